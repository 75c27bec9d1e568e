#include "CliRunner.h"

#include "tools/DeweyTable.h"

#include <QtTest>

// The Dewey decimal lookup and its command-line form.
class TestDewey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lookup_data();
    void lookup();
    void tableHasTenClassesOfNineDivisions();
    void cliPrintsClassAndDivision_data();
    void cliPrintsClassAndDivision();
    void cliRefusesWhatIsNoClassNumber();
};

void TestDewey::lookup_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("subject"); // empty: nothing to show, the subject box keeps its text
    QTest::newRow("0") << "0"
                       << "Generalities";
    QTest::newRow("5") << "5"
                       << "Generalities";
    QTest::newRow("15") << "15"
                        << "Generalities: Bibliographies & Catalogs";
    QTest::newRow("040 leading zero") << "040"
                                      << "Generalities: Unassigned";
    QTest::newRow("100 class alone") << "100"
                                     << "Philosophy & Psychology";
    QTest::newRow("109 class alone") << "109"
                                     << "Philosophy & Psychology";
    QTest::newRow("210") << "210"
                         << "Religion: Philosophy & Theory of Religion";
    QTest::newRow("551") << "551"
                         << "Natural Sciences & Mathematics: Earth Sciences";
    QTest::newRow("780") << "780"
                         << "Arts: Music";
    QTest::newRow("999") << "999"
                         << "Geography & History: General History of Other Areas";
    QTest::newRow("530.5 half to even down") << "530.5"
                                             << "Natural Sciences & Mathematics: Physics";
    QTest::newRow("531.5 half to even up") << "531.5"
                                           << "Natural Sciences & Mathematics: Physics";
    QTest::newRow("539.5 rounds into the next division")
        << "539.5"
        << "Natural Sciences & Mathematics: Chemistry & Allied Sciences";
    QTest::newRow("99.6 rounds into the next class") << "99.6"
                                                     << "Philosophy & Psychology";
    QTest::newRow("999.5 rounds to 1000") << "999.5"
                                          << "";
    QTest::newRow("1000") << "1000"
                          << "";
    QTest::newRow("-1") << "-1"
                        << "";
    QTest::newRow("abc") << "abc"
                         << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("inf") << "inf"
                         << "";
    QTest::newRow("nan") << "nan"
                         << "";
}

void TestDewey::lookup()
{
    QFETCH(QString, number);
    QFETCH(QString, subject);
    const std::optional<QString> found = DeweyTable().Lookup(number);
    QCOMPARE(found.value_or(QString()), subject);
    QCOMPARE(found.has_value(), !subject.isEmpty());
}

void TestDewey::tableHasTenClassesOfNineDivisions()
{
    const DeweyTable table;
    QCOMPARE(table.Classes().size(), 10);
    for (int c = 0; c < 10; ++c) {
        QCOMPARE(table.Classes()[c].lowerBound, 100 * c);
        QCOMPARE(table.Classes()[c].upperBound, 100 * c + 99);
        QCOMPARE(table.Classes()[c].divisions.size(), 9);
    }
    QCOMPARE(table.Number(7, 8), 780);
    QCOMPARE(table.Number(5), 500);
}

void TestDewey::cliPrintsClassAndDivision_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("out");
    QTest::newRow("division") << "780"
                              << "Class\tArts\nDivision\tMusic\n";
    QTest::newRow("class alone") << "805"
                                 << "Class\tLiterature & Rhetoric\nDivision\t\n";
}

void TestDewey::cliPrintsClassAndDivision()
{
    QFETCH(QString, number);
    QFETCH(QString, out);
    const CliRun run = RunCliCommand({"dewey", number});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, out);
    QVERIFY(run.err.isEmpty());
}

void TestDewey::cliRefusesWhatIsNoClassNumber()
{
    for (const QString& number : {QString("abc"), QString("1000")}) {
        const CliRun run = RunCliCommand({"dewey", number});
        QCOMPARE(run.code, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains("not a Dewey decimal class number"), qPrintable(run.err));
    }
}

QTEST_GUILESS_MAIN(TestDewey)
#include "tst_dewey.moc"
