#include "CatalogFixture.h"

#include "CliRunner.h"

#include <QtTest>

// kestrowan-cli search and replace, run in-process as a script would run them.
class TestSearchCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<CatalogFixture> m_fx;
    QString m_file;

    static CliRun Cli(const QStringList& args) { return RunCliCommand(args); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<CatalogFixture>();
        m_file = m_fx->path("c.kst");
        QCOMPARE(Cli({"create", m_file}).code, 0);
        QCOMPARE(Cli({"add-category", m_file, "Books"}).code, 0);
        QCOMPARE(Cli({"add-category", m_file, "Films"}).code, 0);
        // A new catalog holds People (1) and Relational (2): Books is ktbl3, Films ktbl4.
        for (const char* insert :
             {"INSERT INTO [ktbl3] ([Title]) VALUES ('The Cat and CAT')",
              "INSERT INTO [ktbl4] ([Title]) VALUES ('Catwoman')", "INSERT INTO [ktbl3] ([Title]) VALUES ('Dogs')"})
            QCOMPARE(Cli({"sql", m_file, insert}).code, 0);
    }
    void cleanup() { m_fx.reset(); }

    void searchListsHitsByCategory()
    {
        const CliRun run = Cli({"search", m_file, "CAT"});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, "Books\t1\tThe Cat and CAT\nFilms\t1\tCatwoman\n");
    }

    void replaceCountsTheItemsChanged()
    {
        const CliRun run = Cli({"replace", m_file, "Books", "Title", "cat", "dog"});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, "1\n");
        QCOMPARE(Cli({"search", m_file, "dog"}).out, "Books\t1\tThe dog and dog\nBooks\t2\tDogs\n");
        QCOMPARE(Cli({"search", m_file, "cat"}).out, "Films\t1\tCatwoman\n");
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank search") << QStringList{"search", "FILE", "  "} << "The search text is empty.";
        QTest::newRow("empty find") << QStringList{"replace", "FILE", "Books", "Title", "", "x"}
                                    << "The text to find is empty.";
        QTest::newRow("no such category")
            << QStringList{"replace", "FILE", "Nope", "Title", "a", "b"} << "No category has the ID or name 'Nope'.";
        QTest::newRow("no text column") << QStringList{"replace", "FILE", "Books", "ID", "1", "2"}
                                        << "The column 'ID' of 'Books' holds no text to replace.";
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        args.replace(1, m_file);
        const CliRun run = Cli(args);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(Cli({"search", m_file, "cat"}).out, "Books\t1\tThe Cat and CAT\nFilms\t1\tCatwoman\n");
    }
};

QTEST_GUILESS_MAIN(TestSearchCommands)
#include "tst_searchcommands.moc"
