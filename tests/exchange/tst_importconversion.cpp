#include "exchange/ImportConversion.h"
#include "platform/FieldValue.h"

#include <QtTest>

// The import's quick readings against the general conversion: for every text, either the quick reading gives the
// very value the general one stores, or it declines and the general one decides (refusals included).
class TestImportConversion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); } // a decimal comma must not matter

    void numbersReadAsTheGeneralConversionReadsThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("quick"); // whether the quick reading takes the text at all
        QTest::newRow("whole") << "1999" << true;
        QTest::newRow("negative") << "-5" << true;
        QTest::newRow("minus zero") << "-0" << true;
        QTest::newRow("leading zeros") << "007" << true;
        QTest::newRow("decimal") << "1234.56" << true;
        QTest::newRow("a half, to the even neighbour") << "2.5" << true;
        QTest::newRow("four decimals and more") << "0.123456789" << true;
        QTest::newRow("beyond Integer") << "70000" << true;
        QTest::newRow("beyond Long") << "2147483648" << true;
        QTest::newRow("many digits") << "123456789012345678901234567890.5" << true;
        QTest::newRow("rounding near a tie") << "0.30000000000000004441" << true;
        QTest::newRow("point first") << ".5" << false;
        QTest::newRow("point last") << "5." << false;
        QTest::newRow("two points") << "1.2.3" << false;
        QTest::newRow("exponent") << "1e5" << false;
        QTest::newRow("plus sign") << "+5" << false;
        QTest::newRow("blanks") << " 5 " << false;
        QTest::newRow("decimal comma") << "1,5" << false;
        QTest::newRow("minus alone") << "-" << false;
        QTest::newRow("no number") << "lots" << false;
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662") << false;
        QTest::newRow("too long for the quick way") << QString(41, QLatin1Char('9')) << false;
    }
    void numbersReadAsTheGeneralConversionReadsThem()
    {
        QFETCH(QString, text);
        QFETCH(bool, quick);
        const std::optional<double> number = ImportConversion::PlainDecimal(text);
        QCOMPARE(number.has_value(), quick);
        if (!number)
            return;
        for (FieldType type : {FieldType::Integer, FieldType::Long, FieldType::Double, FieldType::Currency}) {
            FieldDef field;
            field.name = "N";
            field.type = type;
            const Result<QVariant> general = FieldValue::ToStorage(field, text);
            const Result<QVariant> fast = FieldValue::ToStorage(field, *number);
            QCOMPARE(fast.ok(), general.ok());
            if (general.ok()) {
                QCOMPARE(fast->typeId(), general->typeId());
                QCOMPARE(*fast, *general);
            }
        }
    }

    void datesReadAsTheGeneralConversionReadsThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("quick");
        QTest::newRow("ordinary") << "2024-12-31" << true;
        QTest::newRow("leap day") << "2024-02-29" << true;
        QTest::newRow("year 100") << "0100-01-01" << true;
        QTest::newRow("no leap day") << "2023-02-29" << false;
        QTest::newRow("month 13") << "2024-13-01" << false;
        QTest::newRow("day 0") << "2024-01-00" << false;
        QTest::newRow("year 99") << "0099-12-31" << false;
        QTest::newRow("slashes") << "2024/12/31" << false;
        QTest::newRow("with a time") << "2024-12-31 10:30" << false;
        QTest::newRow("one-digit month") << "2024-1-31" << false;
        QTest::newRow("full-width digits") << QStringLiteral("２０２４-12-31") << false;
        QTest::newRow("month/day/year") << "12/31/2024" << false;
    }
    void datesReadAsTheGeneralConversionReadsThem()
    {
        QFETCH(QString, text);
        QFETCH(bool, quick);
        char stored[19];
        QCOMPARE(ImportConversion::StoredIsoDate(text, stored), quick);
        FieldDef field;
        field.name = "D";
        field.type = FieldType::DateTime;
        const Result<QVariant> general = FieldValue::ToStorage(field, text);
        if (quick)
            QCOMPARE(QString::fromLatin1(stored, sizeof stored), general.valueOr(QVariant()).toString());
    }
};

QTEST_GUILESS_MAIN(TestImportConversion)
#include "tst_importconversion.moc"
