#include "model/ValueFormat.h"
#include "model/clsColumn.h"

#include <QDateTime>
#include <QtTest>

// How dates, currency and check boxes read as text: one rule for every place that shows them, following the
// person's locale.
class TestValueFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void columnValuesFollowTheLocale_data();
    void columnValuesFollowTheLocale();
    void datesReadBackFromText_data();
    void datesReadBackFromText();
};

void TestValueFormat::columnValuesFollowTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    const QVariant christmas = QDateTime(QDate(2026, 12, 25), QTime(0, 0));
    const QVariant evening = QDateTime(QDate(2026, 12, 25), QTime(18, 30));
    // A session without a locale of its own reads as United States English.
    QTest::newRow("C date") << "C" << int(clsColumn::Date) << christmas << "12/25/2026";
    QTest::newRow("date") << "en_US" << int(clsColumn::Date) << christmas << "12/25/2026";
    QTest::newRow("date keeps no time") << "en_US" << int(clsColumn::Date) << evening << "12/25/2026";
    QTest::newRow("German date") << "de_DE" << int(clsColumn::Date) << christmas << "25.12.2026";
    QTest::newRow("old year in full") << "en_GB" << int(clsColumn::Date) << QVariant(QDateTime(QDate(1899, 3, 4), {}))
                                      << "04/03/1899";
    QTest::newRow("currency") << "en_US" << int(clsColumn::Currency) << QVariant(12.5) << "$12.50";
    QTest::newRow("C currency") << "C" << int(clsColumn::Currency) << QVariant(1234.5) << "$1,234.50";
    QTest::newRow("German currency") << "de_DE" << int(clsColumn::Currency) << QVariant(12.5)
                                     << QStringLiteral("12,50\u00A0\u20AC");
    QTest::newRow("ticked") << "en_US" << int(clsColumn::Checkbox) << QVariant(true) << QStringLiteral("\u2611");
    QTest::newRow("not ticked") << "en_US" << int(clsColumn::Checkbox) << QVariant(false) << QStringLiteral("\u2610");
    QTest::newRow("ticked as -1") << "en_US" << int(clsColumn::Checkbox) << QVariant(-1) << QStringLiteral("\u2611");
    QTest::newRow("ticked as text") << "de_DE" << int(clsColumn::Checkbox) << QVariant("True")
                                    << QStringLiteral("\u2611");
    // A Date Selection keeps the calendar's text; the date-time earlier versions stored reads as its date.
    QTest::newRow("selection as given") << "en_US" << int(clsColumn::DateSelection) << QVariant("12/25/2026")
                                        << "12/25/2026";
    QTest::newRow("selection stored as date-time")
        << "en_US" << int(clsColumn::DateSelection) << QVariant("2020-01-02 00:00:00") << "1/2/2020";
    QTest::newRow("German selection stored as date-time")
        << "de_DE" << int(clsColumn::DateSelection) << QVariant("2020-01-02 00:00:00") << "02.01.2020";
    QTest::newRow("selection that is no date")
        << "en_US" << int(clsColumn::DateSelection) << QVariant("someday") << "someday";
    QTest::newRow("text stays text") << "en_US" << int(clsColumn::PlainText) << QVariant("2020-01-02 00:00:00")
                                     << "2020-01-02 00:00:00";
    QTest::newRow("null") << "en_US" << int(clsColumn::Currency) << QVariant() << "";
    QTest::newRow("null check box") << "en_US" << int(clsColumn::Checkbox) << QVariant() << "";
}

void TestValueFormat::columnValuesFollowTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(ValueFormat::ForColumnType(value, type), expected);
    // The column's display format gives the same text: what the grid's cells and group headers use.
    if (type != clsColumn::PlainText)
        QCOMPARE(ValueFormat::Format(value, ValueFormat::FormatOf(type)), expected);
}

void TestValueFormat::datesReadBackFromText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("short date") << "en_US"
                                << "12/25/2026" << QDate(2026, 12, 25);
    QTest::newRow("German short date") << "de_DE"
                                       << "25.12.2026" << QDate(2026, 12, 25);
    QTest::newRow("year-month-day anywhere") << "de_DE"
                                             << "2026-12-25" << QDate(2026, 12, 25);
    QTest::newRow("stored date-time") << "en_US"
                                      << "2020-01-02 00:00:00" << QDate(2020, 1, 2);
    QTest::newRow("no date") << "en_US"
                             << "soon" << QDate();
    QTest::newRow("empty") << "en_US"
                           << "" << QDate();
}

void TestValueFormat::datesReadBackFromText()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(ValueFormat::ParseDate(text), expected);
    // What the calendar writes reads back as the same date.
    if (expected.isValid())
        QCOMPARE(ValueFormat::ParseDate(ValueFormat::ShortDate(expected)), expected);
}

QTEST_GUILESS_MAIN(TestValueFormat)
#include "tst_valueformat.moc"
