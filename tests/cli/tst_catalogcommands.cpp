/*
 * Tests the catalog command-line tool by running each command in-process, through RunCliCommand or
 * RunCli, on a catalog made fresh in a CatalogFixture folder. Each test checks the exit code,
 * standard output and standard error. Where a command must fail, the test also checks that the
 * file's bytes are unchanged, by SHA-256 hash or by reading the whole file. The _data methods feed
 * rows that their twin reads with QFETCH. Timeout tests pass a fake clock that jumps ahead on each
 * read, so the limit passes without real waiting; one of them runs in a forked child because the
 * tool ends that process itself.
 */
#include "CatalogFixture.h"

#include "CliRunner.h"

#include <QCryptographicHash>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

// kestrowan-cli's commands on files, schema and SQL, run in-process as a script would run them.
class TestCatalogCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createThenInfo();
    void createRefusesAnExistingFile();
    void schemaListsEveryFieldOfANewCatalog();
    void sqlFollowsTheCatalogDialect_data();
    void sqlFollowsTheCatalogDialect();
    void sqlRefusesAnOutOfRangeIntegerAndChangesNothing();
    void sqlListingThatFailsPartWayFails();
    void sqlRefusesAStatementCutByANulCharacter();
    void sqlStopsAfterItsTimeout();
    void sqlTimeoutStopsOneLongFunctionCall();
    void sqlRefusesStatementsThatPutCategoriesOutOfStep_data();
    void sqlRefusesStatementsThatPutCategoriesOutOfStep();
    void compactChecksAndCompacts();
    void compactRefusesWhatOpeningRefuses_data();
    void compactRefusesWhatOpeningRefuses();
    void objectsAnotherProgramMadeAreRefusedUntilCompactRemovesThem();
    void commandsOnFilesThatAreNotCatalogsFail_data();
    void commandsOnFilesThatAreNotCatalogsFail();
    void helpAndUnknownCommands();

private:
    using Run = CliRun;
    // Calls RunCliCommand with its default clock; tests that need a fake clock call RunCliCommand
    // directly.
    static Run Cli(const QStringList& args) { return RunCliCommand(args); }
    static QByteArray Hash(const QString& path)
    {
        QFile file(path);
        // Hashes the whole file, or returns an empty QByteArray if it can't be opened; comparing
        // hashes taken before and after a command shows whether any byte changed.
        return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                              : QByteArray();
    }
};

// A new catalog's info is three settings lines, then a tab-separated table of categories: ID 1 is
// Relational (type 2, title column Title) and ID 2 is People (type 1), both with no items.
void TestCatalogCommands::createThenInfo()
{
    CatalogFixture fx;
    const QString file = fx.path("Books.kst");
    const Run created = Cli({"create", file});
    QCOMPARE(created.code, 0);
    QVERIFY(created.err.isEmpty());
    const Run info = Cli({"info", file});
    QCOMPARE(info.code, 0);
    // SkipEmptyParts drops the empty piece after the final newline; lines.value returns an empty
    // string for a missing index, so short output fails a comparison instead of asserting.
    const QStringList lines = info.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QString("Data version\t12"));
    QVERIFY(lines.value(1).startsWith("Last compaction\t"));
    // The last compaction must hold a real value, not "Unknown", right after create.
    QVERIFY(!lines.value(1).endsWith("Unknown"));
    QCOMPARE(lines.value(2), QString("Password protection\toff"));
    QCOMPARE(lines.mid(3), (QStringList{"ID\tType\tName\tTitle column\tItems", "1\t2\tRelational\tTitle\t0",
                                        "2\t1\tPeople\tName\t0"}));
}

void TestCatalogCommands::createRefusesAnExistingFile()
{
    CatalogFixture fx;
    const QString file = fx.path("Books.kst");
    QCOMPARE(Cli({"create", file}).code, 0);
    // Snapshot of the first catalog's bytes; the refused second create must leave them identical.
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const Run again = Cli({"create", file});
    QCOMPARE(again.code, 1);
    QVERIFY(again.err.contains("already exists"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // A name ending in .txt is refused, and no file is left behind.
    QCOMPARE(Cli({"create", fx.path("Books.txt")}).code, 1);
    QVERIFY(!QFile::exists(fx.path("Books.txt")));
}

void TestCatalogCommands::schemaListsEveryFieldOfANewCatalog()
{
    CatalogFixture fx;
    const QString file = fx.path("Books.kst");
    QCOMPARE(Cli({"create", file}).code, 0);
    const Run schema = Cli({"schema", file});
    QCOMPARE(schema.code, 0);
    const QStringList lines = schema.out.split('\n', Qt::SkipEmptyParts);
    // One line per field across the new catalog's tables: 15+17+8+9+31+10 = 90 lines.
    QCOMPARE(lines.size(), 15 + 17 + 8 + 9 + 31 + 10);
    // Columns are table, field, type, size, then flags; the last column is empty here and holds
    // GenUniqueID() for Categories.ID.
    QVERIFY(lines.contains("Catalog\tName\tText\t255\tzero-length\t-\t-\t-\t"));
    QVERIFY(lines.contains("Catalog\tDataVersion\tInteger\t0\t-\t-\t-\t-\t"));
    QVERIFY(lines.contains("Categories\tID\tLong\t0\t-\t-\tauto-increment\tprimary\tGenUniqueID()"));
    QVERIFY(lines.contains("Categories\tType\tInteger\t0\t-\t-\t-\tindexed\t"));
    QVERIFY(lines.contains("Tree\tCriteria\tMemo\t0\tzero-length\t-\t-\t-\t"));
    QVERIFY(lines.contains("ktbl1\tCategory\tText\t255\tzero-length\t-\t-\tindexed\t"));
    QVERIFY(lines.contains("ktbl2\tImage\tLong Binary\t0\t-\t-\t-\t-\t"));
    QVERIFY(lines.contains("Columns\tHidden\tYes/No\t0\t-\t-\t-\t-\t"));
    // Company sorts before Name alphabetically, yet it must come right after Name, so fields are
    // listed in table order, not sorted.
    QCOMPARE(lines.indexOf("ktbl2\tName\tText\t255\tzero-length\t-\t-\tindexed\t") + 1,
             lines.indexOf("ktbl2\tCompany\tText\t255\tzero-length\t-\t-\t-\t"));
}

// Each row is one statement run on a catalog seeded with four people (Smith, O'Hara, Émile, adams)
// and with category 1 hidden.
void TestCatalogCommands::sqlFollowsTheCatalogDialect_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("output");
    const QString header = "Name\tBirth Date\n";
    // 'SMITH' matches Smith, so equality ignores case; the date inserted as #1/2/1950# is
    // month/day/year and prints as 1950-01-02 00:00:00.
    QTest::newRow("case-insensitive equals")
        << "SELECT [Name],[Birth Date] FROM [ktbl2] WHERE [Name] = 'SMITH'" << header + "Smith\t1950-01-02 00:00:00\n";
    // Émile was inserted without a birth date, so nothing follows the tab.
    QTest::newRow("accents ignore case") << "SELECT [Name],[Birth Date] FROM [ktbl2] WHERE [Name] = 'éMILE'"
                                         << header + "Émile\t\n";
    // A doubled quote stands for one quote and * is the wildcard, so 'o''h*' matches O'Hara
    // whatever the case.
    QTest::newRow("like with star") << "SELECT [Name],[Birth Date] FROM [ktbl2] WHERE [Name] LIKE 'o''h*'"
                                    << header + "O'Hara\t1961-07-04 10:30:00\n";
    // #7/4/1961 10:30:00 AM# is 4 July 1961; Smith's 1950 date is earlier, so only O'Hara passes.
    QTest::newRow("date literal") << "SELECT [Name],[Birth Date] FROM [ktbl2] WHERE [Birth Date] > #1955-01-01#"
                                  << header + "O'Hara\t1961-07-04 10:30:00\n";
    // Ordering ignores case and accents: adams, Émile, O'Hara, Smith.
    QTest::newRow("order ignores case") << "SELECT [Name] FROM [ktbl2] ORDER BY [Name]"
                                        << "Name\nadams\nÉmile\nO'Hara\nSmith\n";
    // Émile and adams have no birth date, giving 2.
    QTest::newRow("count") << "SELECT COUNT(*) AS [N] FROM [ktbl2] WHERE [Birth Date] IS NULL"
                           << "N\n2\n";
    // A Yes/No value prints as True.
    QTest::newRow("yes/no") << "SELECT [Hidden] FROM [Categories] WHERE [ID] = 1"
                            << "Hidden\nTrue\n";
    // Of the four names only Émile ends in e, so one row changes; a statement that changes rows
    // prints only their count.
    QTest::newRow("update") << "UPDATE [ktbl2] SET [City] = 'Paris' WHERE [Name] LIKE '*e'"
                            << "1\n";
    // DELETE * is accepted, and 'ADAMS' matches adams.
    QTest::newRow("delete star") << "DELETE * FROM [ktbl2] WHERE [Name] = 'ADAMS'"
                                 << "1\n";
}

void TestCatalogCommands::sqlFollowsTheCatalogDialect()
{
    QFETCH(QString, statement);
    QFETCH(QString, output);
    CatalogFixture fx;
    const QString file = fx.path("People.kst");
    QCOMPARE(Cli({"create", file}).code, 0);
    // The seed statements must all succeed; on failure the message shows the tool's error text.
    for (const char* insert :
         {"INSERT INTO [ktbl2] ([Name],[Birth Date]) VALUES ('Smith', #1/2/1950#)",
          "INSERT INTO [ktbl2] ([Name],[Birth Date]) VALUES ('O''Hara', #7/4/1961 10:30:00 AM#)",
          "INSERT INTO [ktbl2] ([Name]) VALUES ('Émile')", "INSERT INTO [ktbl2] ([Name]) VALUES ('adams')",
          "UPDATE [Categories] SET [Hidden] = True WHERE [ID] = 1"}) {
        const Run run = Cli({"sql", file, insert});
        QVERIFY2(run.code == 0, qPrintable(run.err));
    }
    // Each row gets its own fresh catalog, so the update and delete rows can't affect the others.
    const Run run = Cli({"sql", file, statement});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(run.out, output);
}

void TestCatalogCommands::sqlRefusesAnOutOfRangeIntegerAndChangesNothing()
{
    CatalogFixture fx;
    const QString file = fx.path("Books.kst");
    QCOMPARE(Cli({"create", file}).code, 0);
    // Type has to hold -32768 (accepted below) but not 32768, one past 32767; the refusal is error
    // 3421 and the row keeps its value 2.
    const Run refused = Cli({"sql", file, "UPDATE [Categories] SET [Type] = 32768 WHERE [ID] = 1"});
    QCOMPARE(refused.code, 1);
    QVERIFY(refused.err.contains("3421"));
    QCOMPARE(Cli({"sql", file, "SELECT [Type] FROM [Categories] WHERE [ID] = 1"}).out, QString("Type\n2\n"));
    QCOMPARE(Cli({"sql", file, "UPDATE [Categories] SET [Type] = -32768 WHERE [ID] = 1"}).out, QString("1\n"));
    // A statement that can't be parsed fails with a non-empty message.
    const Run syntax = Cli({"sql", file, "SELEKT nothing"});
    QCOMPARE(syntax.code, 1);
    QVERIFY(!syntax.err.isEmpty());
}

void TestCatalogCommands::sqlListingThatFailsPartWayFails()
{
    CatalogFixture fx;
    const QString file = fx.path("Books.kst");
    QCOMPARE(Cli({"create", file}).code, 0);
    // The second row's value overflows while it is read.
    const Run run =
        Cli({"sql", file, "SELECT [ID], Abs([ID] - 9223372036854775807 - 2) FROM [Categories] ORDER BY [ID] DESC"});
    QCOMPARE(run.code, 1);
    // The row read before the overflow is already printed, yet the command still exits 1.
    QVERIFY(run.out.endsWith("\n2\t9223372036854775807\n"));
    QVERIFY2(run.err.startsWith("Error 3075: "), qPrintable(run.err));
}

void TestCatalogCommands::sqlRefusesAStatementCutByANulCharacter()
{
    CatalogFixture fx;
    const QString file = fx.path("Books.kst");
    QCOMPARE(Cli({"create", file}).code, 0);
    QCOMPARE(Cli({"sql", file, "INSERT INTO [ktbl2] ([Name]) VALUES ('Smith')"}).code, 0);
    // Cut at the NUL, the statement would delete every row; the tool must refuse it whole, and the
    // later count shows Smith is still there.
    const Run run = Cli({"sql", file, QStringLiteral("DELETE * FROM [ktbl2]") + QChar(u'\0') + " WHERE [ID] = 0"});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.startsWith("Error 3075: ") && run.err.contains("NUL"), qPrintable(run.err));
    QCOMPARE(Cli({"sql", file, "SELECT COUNT(*) AS [N] FROM [ktbl2]"}).out, QString("N\n1\n"));
}

void TestCatalogCommands::sqlStopsAfterItsTimeout()
{
    CatalogFixture fx;
    const QString file = fx.path("Books.kst");
    QCOMPARE(Cli({"create", file}).code, 0);
    QCOMPARE(Cli({"sql", file, "INSERT INTO [ktbl2] ([Name]) VALUES ('Smith')"}).code, 0);
    // A clock that moves on a second each time it is read: the engine reads it as the statement runs.
    qint64 now = 0;
    // Starts at 0 and adds 1000 per read, so five reads reach 5000, matching the 5-second limit in
    // the expected message.
    const auto clock = [&now] { return now += 1000; };
    // The three-way cross join of kst_fields makes the subquery long enough for the engine to read
    // the clock many times.
    const QString update = "UPDATE [ktbl2] SET [City] = 'Paris' WHERE [ID] > (SELECT COUNT(*) FROM [kst_fields] AS a, "
                           "[kst_fields] AS b, [kst_fields] AS c)";
    const Run run = RunCliCommand({"sql", file, "--timeout", "5", update}, clock);
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err.trimmed(), QString("Error 3059: The statement was stopped after 5 seconds; it changed nothing."));
    QVERIFY(now >= 5000);
    // City is still null on the only row, so the stopped update was rolled back.
    QCOMPARE(Cli({"sql", file, "SELECT COUNT(*) AS [N] FROM [ktbl2] WHERE [City] IS NULL"}).out, QString("N\n1\n"));
    // A timeout of 0 is refused.
    QCOMPARE(Cli({"sql", file, "--timeout", "0", "SELECT 1"}).code, 1);
}

void TestCatalogCommands::sqlTimeoutStopsOneLongFunctionCall()
{
    CatalogFixture fx;
    const QString file = fx.path("Books.kst");
    QCOMPARE(Cli({"create", file}).code, 0);
    QCOMPARE(Cli({"sql", file, "SELECT 1"}).code, 0); // the first opening makes the quick-search index
    QFile catalog(file);
    QVERIFY(catalog.open(QIODevice::ReadOnly));
    // Taken after the first opening has made the index, so the index is already in the snapshot
    // compared at the end.
    const QByteArray before = catalog.readAll();
    catalog.close();
    // SQLite looks at nothing inside one printf call of two thousand million characters; the tool ends itself
    // then, so the command runs in a process of its own. Its clock is past the time limit at once.
    int errPipe[2];
    QCOMPARE(pipe(errPipe), 0);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    // Child branch: _Exit ends it without running the destructors and exit handlers copied from
    // the test process; 20 marks a pipe that couldn't be opened.
    if (child == 0) {
        ::close(errPipe[0]);
        QFile errFile;
        if (!errFile.open(errPipe[1], QIODevice::WriteOnly))
            std::_Exit(20);
        QString out, input;
        QTextStream outStream(&out), errStream(&errFile), inStream(&input, QIODevice::ReadOnly);
        std::atomic<qint64> now{0};
        const int code = RunCli(
            {"sql", file, "--timeout", "3", "SELECT printf('%.*c', 2000000000, 'x') AS [V]"}, outStream, errStream,
            [&now] { return now += 10000; }, &inStream);
        errStream.flush();
        // A statement that ended by itself exits with 10 or 11, which the parent tells apart from
        // the 1 expected when the tool ends the process.
        std::_Exit(10 + code); // only when the statement ended by itself
    }
    ::close(errPipe[1]);
    QFile errRead;
    QVERIFY(errRead.open(errPipe[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    // Reads until the child's write end closes, that is until the child exits.
    const QString err = QString::fromUtf8(errRead.readAll());
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    // Status 1 rather than 10+code shows that the tool ended the process itself.
    QCOMPARE(WEXITSTATUS(status), 1);
    QCOMPARE(err.trimmed(), QString("Error 3059: The statement was stopped after 3 seconds; it changed nothing."));
    QVERIFY(catalog.open(QIODevice::ReadOnly));
    // The catalog's bytes match the snapshot, so the stopped statement changed nothing.
    QVERIFY(catalog.readAll() == before);
}

void TestCatalogCommands::compactChecksAndCompacts()
{
    CatalogFixture fx;
    const QString file = fx.path("Books.kst");
    QCOMPARE(Cli({"create", file}).code, 0);
    // An old date is set first, so info can show that compaction wrote a new one.
    QCOMPARE(Cli({"sql", file, "UPDATE [Catalog] SET [LastCompact] = #2001-01-01#"}).code, 0);
    const Run run = Cli({"compact", file});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QString("Checked and compacted %1 (no damage found)\n").arg(file));
    // Compaction leaves no other file in the folder.
    QCOMPARE(fx.Files(), QStringList{"Books.kst"});
    QVERIFY(!Cli({"info", file}).out.contains("2001"));
}

void TestCatalogCommands::sqlRefusesStatementsThatPutCategoriesOutOfStep_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("reason");
    // A category's items live in ktbl<ID> (People, ID 2, uses ktbl2); a third category would need
    // ktbl3.
    QTest::newRow("a category without its items table") << "INSERT INTO [Categories] ([Name]) VALUES ('Oops')"
                                                        << "no table ktbl3 (the items of the category 'Oops')";
    QTest::newRow("an items table dropped") << "DROP TABLE [ktbl2]"
                                            << "no table ktbl2 (the items of the category 'People')";
    QTest::newRow("a category's row deleted") << "DELETE * FROM [Categories] WHERE [ID] = 2"
                                              << "the table ktbl2 would hold the items of no category";
    // No category has ID 9, so ktbl9 would belong to none.
    QTest::newRow("an items table of no category") << "CREATE TABLE [ktbl9] ([ID] COUNTER, [Name] TEXT(50))"
                                                   << "the table ktbl9 would hold the items of no category";
    QTest::newRow("a system table dropped") << "DROP TABLE [Tree]"
                                            << "it has no table Tree.";
    QTest::newRow("the settings emptied") << "DELETE * FROM [Catalog]"
                                          << "its settings table Catalog has no row.";
}

// The commands that add and delete categories do both halves in one transaction; a statement typed by hand may
// not do one half only.
void TestCatalogCommands::sqlRefusesStatementsThatPutCategoriesOutOfStep()
{
    QFETCH(QString, statement);
    QFETCH(QString, reason);
    CatalogFixture fx;
    const QString file = fx.path("Books.kst");
    QCOMPARE(Cli({"create", file}).code, 0);
    QCOMPARE(Cli({"sql", file, "INSERT INTO [ktbl2] ([Name]) VALUES ('Smith')"}).code, 0);
    // Hashed after the seed insert; the refused statement must print nothing and leave this hash
    // unchanged.
    const QByteArray before = Hash(file);
    const Run run = Cli({"sql", file, statement});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains("The statement was not carried out, and nothing was changed: ") &&
                 run.err.contains(reason),
             qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QCOMPARE(Hash(file), before);
    // Smith's row is still there.
    QCOMPARE(Cli({"sql", file, "SELECT COUNT(*) AS [N] FROM [ktbl2]"}).out, QString("N\n1\n"));
}

// Each row damages the catalog through the engine directly, then expects compact, info and schema
// to give the same reason.
void TestCatalogCommands::compactRefusesWhatOpeningRefuses_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a system table dropped") << "DROP TABLE [Columns]"
                                            << "it has no table Columns.";
    QTest::newRow("an empty settings table") << "DELETE * FROM [Catalog]"
                                             << "its settings table Catalog has no row.";
    // The settings row stays, but its DataVersion is emptied.
    QTest::newRow("no data version") << "UPDATE [Catalog] SET [DataVersion] = Null"
                                     << "its settings (table Catalog) record no data version.";
    QTest::newRow("a category without its items table") << "INSERT INTO [Categories] ([Name]) VALUES ('Oops')"
                                                        << "it has no table ktbl3 (the items of the category 'Oops')";
}

void TestCatalogCommands::compactRefusesWhatOpeningRefuses()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    CatalogFixture fx;
    const QString file = fx.path("Books.kst");
    QCOMPARE(Cli({"create", file}).code, 0);
    {
        // Another program's doing: the engine alone, without the catalog's checks.
        Result<std::unique_ptr<Database>> db = Database::Open(file);
        QVERIFY(db);
        QVERIFY(db.value()->Execute(damage));
    }
    const QByteArray before = Hash(file);
    // Each of the three commands must refuse with exit code 1, and none may change the file.
    for (const char* command : {"compact", "info", "schema"}) {
        const Run run = Cli({command, file});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains("The catalog is damaged: " + reason), qPrintable(run.err));
        // Compact must not also report a clean check.
        QVERIFY(!run.out.contains("no damage found"));
        QCOMPARE(Hash(file), before);
    }
    // The refused compactions leave no other file behind.
    QCOMPARE(fx.Files(), QStringList{"Books.kst"});
}

void TestCatalogCommands::objectsAnotherProgramMadeAreRefusedUntilCompactRemovesThem()
{
    CatalogFixture fx;
    const QString file = fx.path("Books.kst");
    QCOMPARE(Cli({"create", file}).code, 0);
    QCOMPARE(Cli({"sql", file, "INSERT INTO [ktbl2] ([Name],[Notes]) VALUES ('Smith','Tall')"}).code, 0);
    {
        sqlite3* raw = nullptr;
        // Opened with plain SQLite to add a trigger the tool did not make, named like its own
        // search objects; the trigger would empty Notes after any update.
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &raw), SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw,
                              "CREATE TRIGGER \"kst_search:ktbl2:audit\" AFTER UPDATE ON \"ktbl2\" BEGIN UPDATE "
                              "\"ktbl2\" SET \"Notes\" = NULL; END",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(raw);
    }
    const QByteArray before = Hash(file);
    // An update and info both refuse the catalog, name the trigger, point at compact, and leave
    // the bytes unchanged.
    for (const QStringList& args :
         {QStringList{"sql", file, "UPDATE [ktbl2] SET [Name] = 'Smyth'"}, QStringList{"info", file}}) {
        const Run run = Cli(args);
        QCOMPARE(run.code, 1);
        QVERIFY2(
            run.err.contains("The catalog holds a trigger 'kst_search:ktbl2:audit' that Kestrowan did not make.") &&
                run.err.contains(QString("`kestrowan-cli compact %1` removes").arg(file)),
            qPrintable(run.err));
        QCOMPARE(Hash(file), before);
    }
    const Run compacted = Cli({"compact", file});
    QCOMPARE(compacted.code, 0);
    // Compaction reports the trigger it removed and says the rows are kept.
    QCOMPARE(compacted.out, QString("Checked and compacted %1\nRemoved what Kestrowan did not make, keeping every row: "
                                    "the trigger 'kst_search:ktbl2:audit'.\n")
                                .arg(file));
    QCOMPARE(Cli({"sql", file, "UPDATE [ktbl2] SET [Name] = 'Smyth'"}).code, 0);
    // Notes is still 'Tall' after the update, so the trigger is gone.
    QCOMPARE(Cli({"sql", file, "SELECT [Name],[Notes] FROM [ktbl2]"}).out, QString("Name\tNotes\nSmyth\tTall\n"));
}

void TestCatalogCommands::commandsOnFilesThatAreNotCatalogsFail_data()
{
    QTest::addColumn<QString>("command");
    // Each row is named after the command it runs.
    for (const char* command : {"info", "schema", "compact"})
        QTest::newRow(command) << command;
}

void TestCatalogCommands::commandsOnFilesThatAreNotCatalogsFail()
{
    QFETCH(QString, command);
    CatalogFixture fx;
    // A missing file fails.
    QCOMPARE(Cli({command, fx.path("missing.kst")}).code, 1);
    QFile junk(fx.path("junk.kst"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a catalog");
    junk.close();
    const Run run = Cli({command, junk.fileName()});
    QCOMPARE(run.code, 1);
    QVERIFY(!run.err.isEmpty());
    // The junk file's content must be exactly as written, so the failed command left it alone.
    QVERIFY(junk.open(QIODevice::ReadOnly));
    QCOMPARE(junk.readAll(), QByteArray("not a catalog"));
    // A folder is called one, not reported as missing.
    QVERIFY(QDir(fx.path("")).mkdir("folder.kst"));
    const Run folder = Cli({command, fx.path("folder.kst")});
    QCOMPARE(folder.code, 1);
    QVERIFY2(folder.err.contains("is a folder, not a catalog file"), qPrintable(folder.err));
}

void TestCatalogCommands::helpAndUnknownCommands()
{
    const Run help = Cli({"--help"});
    QCOMPARE(help.code, 0);
    for (const char* command : {"create", "info", "schema", "sql", "compact"})
        QVERIFY(help.out.contains(QString("  %1 ").arg(command)));
    // An unknown command, no arguments at all, and sql without a statement each exit with 1.
    QCOMPARE(Cli({"frobnicate"}).code, 1);
    QCOMPARE(Cli({}).code, 1);
    QCOMPARE(Cli({"sql", "x.kst"}).code, 1);
}

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestCatalogCommands)
#include "tst_catalogcommands.moc"
