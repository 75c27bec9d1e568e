#include "CatalogFixture.h"

#include "CliRunner.h"

#include <QtTest>

// kestrowan-cli import and export, run in-process as a script would run them.
class TestExchangeCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<CatalogFixture>();
        m_file = m_fx->path("library.kst");
        QCOMPARE(RunCliCommand({"create", m_file}).code, 0);
        QCOMPARE(RunCliCommand({"add-category", m_file, "Books"}).code, 0);
        for (const auto& [name, type] :
             {std::pair{"Author", "People"}, {"Year", "Integer"}, {"Notes", "Memo/Rich Text"}})
            QCOMPARE(RunCliCommand({"add-column", m_file, "Books", name, type}).code, 0);
    }
    void cleanup() { m_fx.reset(); }

    void importAssignsHeaderNamesOrMaps_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("listed");
        QTest::newRow("header names") << QByteArray("Book Title;Year;ISBN\r\n'Dune';'1965';'x'\r\n")
                                      << QStringList{"--header", "--delimiter", ";", "--qualifier", "Single Quote"}
                                      << "Dune\t\t1965";
        QTest::newRow("map by position and name")
            << QByteArray("Name\tWhen\r\nHerbert\t1965\r\n")
            << QStringList{"--header", "--delimiter", "\\t", "--map", "1=Author", "--map", "When=year"}
            << "\tHerbert\t1965";
        QTest::newRow("map without header") << QByteArray("\"Emma\",\"Austen\"\r\n")
                                            << QStringList{"--map", "2=Author", "--map", "1=Title"} << "Emma\tAusten\t";
    }
    void importAssignsHeaderNamesOrMaps()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, options);
        QFETCH(QString, listed);
        const CliRun run = RunCliCommand(QStringList{"import", m_file, "Books", WriteFile(bytes)} + options);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.startsWith("Imported 1 items into 'Books' (UTF-8), 0 values refused."));
        QCOMPARE(List().value(1), listed);
    }

    void importPrintsRefusalsAndEncoding()
    {
        const CliRun run = RunCliCommand(
            {"import", m_file, "Books", WriteFile("Caf\xe9,lots\r\n"), "--map", "1=Title", "--map", "2=Year"});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, QStringLiteral("Imported 1 items into 'Books' (Windows-1252), 1 values refused.\n"
                                         "1 value could not be stored and was left empty:\n"
                                         "Line 1, column Year: 'lots'\n"));
        QCOMPARE(List().value(1), QStringLiteral("Café\t\t"));
    }

    void badArgumentsChangeNothing_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing assigned") << QStringList{} << "No field of the file is assigned";
        QTest::newRow("unknown column") << QStringList{"--map", "1=ISBN"} << "has no column 'ISBN'";
        QTest::newRow("unknown field") << QStringList{"--map", "3=Title"} << "maps no field";
        QTest::newRow("bad delimiter") << QStringList{"--delimiter", "ab"} << "is no character";
        QTest::newRow("same characters") << QStringList{"--qualifier", ","} << "must be different";
        QTest::newRow("bad encoding") << QStringList{"--encoding", "latin9"} << "utf-8 or windows-1252";
        QTest::newRow("unknown option") << QStringList{"--fast"} << "Unknown option";
        QTest::newRow("relational") << QStringList{"--map", "1=Title", "--category", "Relational"} << "Relational";
    }
    void badArgumentsChangeNothing()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        QString category = "Books";
        if (const qsizetype at = options.indexOf("--category"); at >= 0) {
            category = options.at(at + 1);
            options.remove(at, 2);
        }
        const CliRun run = RunCliCommand(QStringList{"import", m_file, category, WriteFile("a,b\r\n")} + options);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(List().size(), 1);
    }

    void exportWritesChosenColumns()
    {
        QCOMPARE(RunCliCommand({"import", m_file, "Books", WriteFile("\"A \"\"b\"\"\",1\r\nC,\"two\r\nlines\"\r\n"),
                                "--map", "1=Title", "--map", "2=Notes"})
                     .code,
                 0);
        const QString out = m_fx->path("out.txt");
        const CliRun run = RunCliCommand(
            {"export", m_file, "Books", out, "--columns", "Notes,Title", "--header", "--delimiter", "Pipe"});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, QStringLiteral("Exported 2 items of 'Books' to %1.\n").arg(out));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("\"Notes\"|\"Title\"\r\n\"1\"|\"A \"\"b\"\"\"\r\n\"two\r\nlines\"|\"C\"\r\n"));

        const CliRun wrong = RunCliCommand({"export", m_file, "Books", out, "--columns", "Title,Nope"});
        QCOMPARE(wrong.code, 1);
        QVERIFY(wrong.err.contains("no column 'Nope'"));
    }

private:
    QString WriteFile(const QByteArray& bytes)
    {
        QFile file(m_fx->path("in.csv"));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qWarning("cannot write the input file");
        return file.fileName();
    }
    // The lines "list" prints for the Books category (header first); the item's Title, Author and Year.
    QStringList List()
    {
        const CliRun run = RunCliCommand({"list", m_file, "ktbl3"});
        QStringList lines;
        const QStringList all = run.out.split('\n', Qt::SkipEmptyParts);
        for (const QString& line : all) {
            const QStringList fields = line.split('\t');
            lines << fields.mid(6, 3).join('\t');
        }
        return lines;
    }

    std::unique_ptr<CatalogFixture> m_fx;
    QString m_file;
};

QTEST_GUILESS_MAIN(TestExchangeCommands)
#include "tst_exchangecommands.moc"
