#include "EngineTestHelpers.h"
#include "RecordingUserInterface.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"
#include "platform/SqliteValues.h"
#include "platform/StatementWatchdog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The catalog engine's database object: the files it refuses to open, repair and compaction,
// and the catalog dialect run end to end on real tables.
class TestDatabase : public QObject, private EngineTest::Fixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { createCatalog(); }
    void cleanup() { dropCatalog(); }

    void openRefusesFilesThatAreNotCatalogs_data();
    void openRefusesFilesThatAreNotCatalogs();
    void openRefusesAFileLockedByAnotherProgram();
    void aCatalogOpenForWritingIsLockedUntilClosed();
    void aCatalogAnotherProgramHasOpenIsNotWritten();
    void openWithAnUnfinishedChange();
    void createRefusesAnExistingFile();
    void integrityCheckReportsDamage();
    void compactMakesADenseCopy();
    void stockSqliteToolReadsEveryTable();
    void everyConnectionGivesTheSchemaNoPower_data();
    void everyConnectionGivesTheSchemaNoPower();

    void dialectEndToEnd_data();
    void dialectEndToEnd();
    void dialectChangesRows_data();
    void dialectChangesRows();
    void lookupThroughTheCacheStaysCorrect();
    void sqliteTextWithANulCharacterIsRefused();
    void cancelRequestStopsAStatement();
    void stepBudgetEndsAReadThatNeverEnds();
    void watchdogInterruptsThenGivesUpOnOneLongCall_data();
    void watchdogInterruptsThenGivesUpOnOneLongCall();

private:
    void makePeople();
};

namespace
{
using EngineTest::Field;
using EngineTest::Id;
using EngineTest::Index;

QByteArray ReadAll(const QString& file)
{
    // Opening a named pipe for reading would wait for a writer.
    if (!QFileInfo(file).isFile())
        return QByteArray("(not a file)");
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

bool WriteAll(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A plain SQLite database, made without the engine.
bool MakeForeignDatabase(const QString& file, bool wal)
{
    sqlite3* raw = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &raw) != SQLITE_OK)
        return false;
    SqlitePtr handle(raw);
    const char* sql = wal ? "PRAGMA journal_mode=WAL; CREATE TABLE notes (a TEXT); INSERT INTO notes VALUES ('x');"
                          : "CREATE TABLE kst_fields (a); CREATE TABLE kst_properties (b); INSERT INTO kst_fields "
                            "VALUES (1);";
    return sqlite3_exec(handle.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
} // namespace

void TestDatabase::openRefusesFilesThatAreNotCatalogs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("says"); // what the message must say besides the path
    QTest::newRow("missing") << "missing" << 3024 << "cannot be found";
    QTest::newRow("zero length") << "empty" << 3049 << "is empty, not a catalog file";
    QTest::newRow("text file") << "text" << 3049 << "";
    QTest::newRow("random bytes") << "random" << 3049 << "";
    QTest::newRow("sqlite header, garbage after") << "header" << 3049 << "";
    QTest::newRow("sqlite database, not a catalog") << "foreign" << 3049 << "";
    QTest::newRow("sqlite database in WAL mode") << "wal" << 3049 << "";
    QTest::newRow("catalog cut in the middle of a page") << "cut" << 3049 << "";
    QTest::newRow("catalog cut at a page boundary") << "pages" << 3049 << "";
    // The engine reads its field definitions and properties from these two tables; a view or virtual table in
    // their place answers with whatever it computes, and a recursive view never stops answering.
    QTest::newRow("catalog whose field definitions are a view") << "fields view" << 3049 << "is not a catalog file";
    QTest::newRow("catalog whose properties are a recursive view")
        << "properties recursive view" << 3049 << "is not a catalog file";
    QTest::newRow("catalog whose field definitions are a virtual table")
        << "fields virtual table" << 3049 << "is not a catalog file";
    QTest::newRow("a folder") << "folder" << 3049 << "is a folder, not a catalog file";
    QTest::newRow("a named pipe") << "pipe" << 3049 << "is a named pipe, not a catalog file";
}

void TestDatabase::openRefusesFilesThatAreNotCatalogs()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    QFETCH(QString, says);
    const QString file = path("subject.kst");
    QByteArray random(64 * 1024, '\0');
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);

    if (kind == "empty") {
        QVERIFY(WriteAll(file, {}));
    } else if (kind == "text") {
        QVERIFY(WriteAll(file, QByteArray("Name,Title\r\nSmith,A catalog? No.\r\n").repeated(200)));
    } else if (kind == "random") {
        QVERIFY(WriteAll(file, random));
    } else if (kind == "header") {
        QVERIFY(WriteAll(file, QByteArray("SQLite format 3", 16) + random));
    } else if (kind == "foreign" || kind == "wal") {
        QVERIFY(MakeForeignDatabase(file, kind == "wal"));
    } else if (kind == "cut" || kind == "pages") {
        makeItems();
        QVERIFY(db().BeginTrans().ok());
        for (int i = 0; i < 300; ++i)
            QVERIFY(db().Execute(QStringLiteral("INSERT INTO [Items] ([Title], [Notes]) VALUES ('%1', '%2')")
                                     .arg(i)
                                     .arg(QString(300, 'n'))));
        QVERIFY(db().CommitTrans().ok());
        db().Close();
        const QByteArray whole = ReadAll(path("test.kst"));
        const int pageSize = 4096;
        QVERIFY(whole.size() > 20 * pageSize);
        QVERIFY(WriteAll(file, whole.left(kind == "cut" ? whole.size() / 2 + 100 : 8 * pageSize)));
    } else if (kind.endsWith("view") || kind.endsWith("virtual table")) {
        makeItems();
        const QString replaced =
            kind == "fields view"
                ? "ALTER TABLE kst_fields RENAME TO kst_fields_rows; CREATE VIEW kst_fields AS SELECT * FROM "
                  "kst_fields_rows"
            : kind == "properties recursive view"
                ? "DROP TABLE kst_properties; CREATE VIEW kst_properties (table_name, field_name, name, type, value) "
                  "AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT 'Items', '', 'P' || i, "
                  "4, i FROM n"
                : "ALTER TABLE kst_fields RENAME TO kst_fields_rows; CREATE VIRTUAL TABLE kst_fields USING "
                  "fts5(table_name, field_name, type, size, attributes, required, allow_zero_length, default_value, "
                  "ordinal); INSERT INTO kst_fields SELECT table_name, field_name, type, size, attributes, required, "
                  "allow_zero_length, default_value, ordinal FROM kst_fields_rows";
        QCOMPARE(sqlite3_exec(db().handle(), replaced.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        db().Close();
        QVERIFY(QFile::copy(path("test.kst"), file));
    } else if (kind == "folder") {
        QVERIFY(QDir(m_dir->path()).mkdir("subject.kst"));
    } else if (kind == "pipe") {
        QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    }
    const QByteArray before = ReadAll(file);
    const auto listing = [this] {
        return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList filesBefore = listing();

    auto opened = Database::Open(file);
    QVERIFY(!opened);
    QCOMPARE(opened.error().number, error);
    QVERIFY(!opened.error().message.isEmpty());
    QVERIFY2(opened.error().message.contains(file), qPrintable(opened.error().message));
    QVERIFY2(opened.error().message.contains(says), qPrintable(opened.error().message));
    QCOMPARE(ReadAll(file), before);
    QCOMPARE(listing(), filesBefore);
    // The integrity check and compaction refuse such files the same way and leave them alone.
    QCOMPARE(Database::CheckIntegrity(file).error().number, error);
    QCOMPARE(Database::Compact(file, path("copy.kst")).number, error);
    QVERIFY(!QFileInfo::exists(path("copy.kst")));
    QCOMPARE(ReadAll(file), before);
}

// A journal beside the file holds a change that opening the file would undo in place.
void TestDatabase::openWithAnUnfinishedChange()
{
    makeItems();
    db().Close();
    const QString file = path("test.kst");
    // A journal whose header was zeroed when its change committed (kept so under an exclusive lock) is no
    // unfinished change: the catalog reads as usual.
    QVERIFY(WriteAll(file + "-journal", QByteArray(512, '\0')));
    QVERIFY(Database::Open(file, Database::DefaultBusyTimeoutMs, Database::OpenMode::ReadOnly));
    const QByteArray journal = QByteArray::fromHex("d9d505f920a163d7") + QByteArray(504, 'j');
    QVERIFY(WriteAll(file + "-journal", journal));
    const QByteArray before = ReadAll(file);

    auto reading = Database::Open(file, Database::DefaultBusyTimeoutMs, Database::OpenMode::ReadOnly);
    QVERIFY(!reading);
    QCOMPARE(reading.error().number, DbErrorNumber::CannotOpenFile);
    QVERIFY2(reading.error().message.contains("unfinished change"), qPrintable(reading.error().message));
    QCOMPARE(ReadAll(file), before);
    QCOMPARE(ReadAll(file + "-journal"), journal);

    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool folderReadOnly = !QFileInfo(m_dir->path()).isWritable();
    auto writing = Database::Open(file);
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!folderReadOnly)
        QSKIP("This user writes into read-only folders (root), so the folder cannot be made read-only here.");
    QVERIFY(!writing);
    QCOMPARE(writing.error().number, DbErrorNumber::ReadOnly);
    QVERIFY2(writing.error().message.contains("is read-only"), qPrintable(writing.error().message));
    QCOMPARE(ReadAll(file), before);
}

void TestDatabase::openRefusesAFileLockedByAnotherProgram()
{
    makeItems();
    db().Close();
    sqlite3* raw = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path("test.kst")).constData(), &raw), SQLITE_OK);
    SqlitePtr other(raw);
    QCOMPARE(sqlite3_exec(other.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const QByteArray before = ReadAll(path("test.kst"));
    // A short wait for the lock: the answer is the same as after the default wait, without the seconds.
    constexpr int busyTimeoutMs = 20;
    auto opened = Database::Open(path("test.kst"), busyTimeoutMs);
    QVERIFY(!opened);
    QCOMPARE(opened.error().number, 3045);
    QVERIFY2(opened.error().message.contains("in use"), qPrintable(opened.error().message));
    QCOMPARE(Database::CheckIntegrity(path("test.kst"), busyTimeoutMs).error().number, 3045);
    QCOMPARE(ReadAll(path("test.kst")), before);
    QCOMPARE(sqlite3_exec(other.get(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    other.reset();
    auto again = Database::Open(path("test.kst"));
    QVERIFY(again);
    QVERIFY((*again)->TableExists("Items"));
}

// Another program asks for the lock as a script would, with flock(1).
void TestDatabase::aCatalogOpenForWritingIsLockedUntilClosed()
{
    makeItems();
    const QString file = path("test.kst");
    const auto otherProgramLocks = [&file] { return QProcess::execute("flock", {"--nonblock", file, "true"}) == 0; };
    QVERIFY(!otherProgramLocks());
    // A second connection of this program shares the lock; SQLite keeps it out once the first has written, and
    // its going leaves the first one's locks in place.
    constexpr int busyTimeoutMs = 20;
    QCOMPARE(Database::Open(file, busyTimeoutMs).error().number, 3045);
    QVERIFY(!otherProgramLocks());
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('still writable')"));
    db().Close();
    QVERIFY(otherProgramLocks());
    // Reading leaves the file free for a writer.
    auto reading = Database::Open(file, Database::DefaultBusyTimeoutMs, Database::OpenMode::ReadOnly);
    QVERIFY(reading);
    QVERIFY(otherProgramLocks());
}

void TestDatabase::aCatalogAnotherProgramHasOpenIsNotWritten()
{
    makeItems();
    db().Close();
    const QString file = path("test.kst");
    QProcess other;
    // -o: the lock belongs to flock itself, so that killing it is the other program ending abruptly.
    other.start("flock", {"-o", file, "sh", "-c", "echo held; read line"});
    QVERIFY(other.waitForReadyRead(30000));
    const QByteArray before = ReadAll(file);
    auto opened = Database::Open(file);
    QVERIFY(!opened);
    QCOMPARE(opened.error().number, 3045);
    QVERIFY2(opened.error().message.contains("is in use by another program"), qPrintable(opened.error().message));
    QVERIFY(!Database::Create(file));
    auto reading = Database::Open(file, Database::DefaultBusyTimeoutMs, Database::OpenMode::ReadOnly);
    QVERIFY(reading);
    QVERIFY((*reading)->TableExists("Items"));
    (*reading)->Close();
    QCOMPARE(ReadAll(file), before);
    // A program that ends, even killed, leaves no lock behind.
    other.kill();
    QVERIFY(other.waitForFinished(30000));
    auto again = Database::Open(file);
    QVERIFY(again);
    QVERIFY((*again)->Execute("INSERT INTO [Items] ([Title]) VALUES ('mine now')"));
}

void TestDatabase::createRefusesAnExistingFile()
{
    QVERIFY(WriteAll(path("there.kst"), "keep me"));
    auto created = Database::Create(path("there.kst"));
    QVERIFY(!created);
    QCOMPARE(created.error().number, 3204);
    QCOMPARE(ReadAll(path("there.kst")), QByteArray("keep me"));
    // A new catalog is one opens again, and is nothing but a catalog.
    db().Close();
    auto reopened = Database::Open(path("test.kst"));
    QVERIFY(reopened);
    QVERIFY((*reopened)->TableNames().isEmpty());
}

void TestDatabase::integrityCheckReportsDamage()
{
    makeItems();
    QVERIFY(db().BeginTrans().ok());
    for (int i = 0; i < 400; ++i)
        QVERIFY(db().Execute(QStringLiteral("INSERT INTO [Items] ([Title], [Code], [Notes]) VALUES ('%1', '%1', '%2')")
                                 .arg(i)
                                 .arg(QString(200, 'n'))));
    QVERIFY(db().CommitTrans().ok());
    db().Close();
    QCOMPARE(Database::CheckIntegrity(path("test.kst")).valueOr({"unreadable"}), QStringList());

    QByteArray bytes = ReadAll(path("test.kst"));
    const int pageSize = 4096;
    const int pages = int(bytes.size() / pageSize);
    QVERIFY(pages > 20);
    for (int page = pages / 2; page < pages / 2 + 3; ++page)
        for (int i = 0; i < pageSize; ++i)
            bytes[page * pageSize + i] = char((i * 37 + page) & 0xff);
    QVERIFY(WriteAll(path("test.kst"), bytes));

    const Result<QStringList> problems = Database::CheckIntegrity(path("test.kst"));
    QVERIFY(problems);
    QVERIFY(!problems->isEmpty());
    QCOMPARE(ReadAll(path("test.kst")), bytes);
}

void TestDatabase::compactMakesADenseCopy()
{
    makeItems();
    QVERIFY(db().BeginTrans().ok());
    for (int i = 0; i < 500; ++i)
        QVERIFY(db().Execute(QStringLiteral("INSERT INTO [Items] ([Title], [Code], [Notes]) VALUES ('%1', '%1', '%2')")
                                 .arg(i)
                                 .arg(QString(200, 'n'))));
    QVERIFY(db().CommitTrans().ok());
    QVERIFY(db().Execute("DELETE * FROM [Items] WHERE [ID] > 10"));
    QVERIFY(db().SetProperty({}, "Version", 12, PropertyType::Integer).ok());
    QVERIFY(db().SetProperty({"Items", "Title"}, "Caption", "Name").ok());
    const QString before = fingerprint("Items");
    db().Close();

    QCOMPARE(Database::Compact(path("test.kst"), path("test.kst")).number, 3204);
    QVERIFY(Database::Compact(path("test.kst"), path("dense.kst")).ok());
    QVERIFY(QFileInfo(path("dense.kst")).size() < QFileInfo(path("test.kst")).size() / 4);
    QCOMPARE(Database::Compact(path("test.kst"), path("dense.kst")).number, 3204);
    auto dense = Database::Open(path("dense.kst"));
    QVERIFY(dense);
    m_db = std::move(dense.value());
    QCOMPARE(fingerprint("Items"), before);
    QCOMPARE(db().GetProperty({}, "version")->value, QVariant(12));
    QCOMPARE(Database::CheckIntegrity(path("dense.kst")).valueOr({"unreadable"}), QStringList());
    // The numbering goes on from the original's.
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('new')"));
    QCOMPARE(raw("SELECT max(ID) FROM Items"), QVariant(qint64(501)));
}

void TestDatabase::stockSqliteToolReadsEveryTable()
{
    const QString tool = QStringLiteral("/usr/bin/sqlite3");
    if (!QFileInfo::exists(tool))
        QSKIP("the sqlite3 command-line tool is not installed");
    makeItems();
    makePeople();
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title], [Done], [Price], [When]) VALUES ('a', True, 2.5, #1/2/2000#)"));
    QVERIFY(db().SetProperty({"Items", {}}, "Description", "x").ok());
    QStringList tables = db().TableNames();
    tables << "kst_fields"
           << "kst_properties";
    db().Close();

    for (const QString& table : tables) {
        QProcess sqlite;
        sqlite.start(tool, {"-batch", "-bail", path("test.kst"), QStringLiteral("SELECT * FROM \"%1\";").arg(table)});
        QVERIFY(sqlite.waitForFinished(30000));
        const QString errors = QString::fromLocal8Bit(sqlite.readAllStandardError());
        QVERIFY2(sqlite.exitCode() == 0 && errors.isEmpty(), qPrintable(table + ": " + errors));
        if (table == "Items")
            QCOMPARE(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(),
                     QString("1|a||0||2.5||-1|2000-01-02 00:00:00||"));
    }
    // Checking the indexes compares text, which takes the catalog's collation.
    QProcess check;
    check.start(tool, {"-batch", "-cmd", QStringLiteral(".load ") + KESTROWAN_SQLITE_EXTENSION, path("test.kst"),
                       "PRAGMA quick_check;"});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(check.readAllStandardOutput()).trimmed(), QString("ok"));
    // The extension marks its functions harmless as the engine does, so a reader that trusts no schema (as the
    // engine's own connections do not) still writes through the catalog's definitions and reads views over them.
    QProcess untrusting;
    untrusting.start(
        tool, {"-batch", "-bail", "-cmd", QStringLiteral(".load ") + KESTROWAN_SQLITE_EXTENSION, path("test.kst"),
               "PRAGMA trusted_schema = OFF; CREATE VIEW v AS SELECT kst_upper(Title) || kst_like('a*', "
               "Title) || kst_search_text(Title, 0) FROM Items; CREATE INDEX x ON Items (kst_lower(Title));"
               " UPDATE Items SET Title = 'b' WHERE Title = 'a'; SELECT * FROM v; DROP VIEW v; DROP INDEX "
               "x;"});
    QVERIFY(untrusting.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(untrusting.readAllStandardError()).trimmed(), QString());
    QCOMPARE(QString::fromUtf8(untrusting.readAllStandardOutput()).trimmed(), QString("B0b"));
    QVERIFY(Database::Open(path("test.kst")));
}

// People: names with letter case, accents and quotes; dates; Yes/No; a table and field named with spaces.
void TestDatabase::makePeople()
{
    TableDef t;
    t.name = "Item List";
    t.fields = {Id(), Field("First Name", FieldType::Text, 50, true), Field("Born", FieldType::DateTime),
                Field("Active", FieldType::Boolean), Field("Score", FieldType::Long)};
    t.indexes = {Index("First Name", {"First Name"})};
    QVERIFY(db().CreateTable(t).ok());
    const char* rows[] = {
        "'adam', #1/2/2000#, True, 10",              // 1
        "'Bob', #2000-06-15 10:30:00#, False, 20",   // 2
        "'BOB', #12/31/1999#, True, 30",             // 3
        "'Émile', #3/4/2001#, False, 40",            // 4
        "'éloïse', Null, True, 50",                  // 5
        "'O''Brien', #1/2/2000 8:00 PM#, False, 60", // 6
        "Null, Null, Null, Null",                    // 7
        "'R2D2', #7/8/1977#, True, 70",              // 8
        "'zoë', #1/1/2020#, False, 80",              // 9
        "'a*b', Null, False, 90",                    // 10
    };
    for (const char* values : rows) {
        const Result<int> r =
            db().Execute(QStringLiteral("INSERT INTO [Item List] ([First Name], [Born], [Active], [Score]) VALUES (%1)")
                             .arg(QString::fromUtf8(values)));
        QVERIFY2(r, qPrintable(r.error().message + " " + values));
    }
}

void TestDatabase::everyConnectionGivesTheSchemaNoPower_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("created") << -1;
    QTest::newRow("read-write") << int(Database::OpenMode::ReadWrite);
    QTest::newRow("read-only") << int(Database::OpenMode::ReadOnly);
}

namespace
{
void NotMarkedHarmless(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3_result_int(context, 1);
}
} // namespace

// A view or trigger someone else put in a catalog runs only what is marked harmless, and no statement can rewrite
// the schema behind SQLite's back; the catalog's own functions and triggers work as before.
void TestDatabase::everyConnectionGivesTheSchemaNoPower()
{
    QFETCH(int, mode);
    TableDef things;
    things.name = "Things";
    things.fields = {Id(), Field("Name", FieldType::Text, 20), Field("Done", FieldType::Boolean),
                     Field("Price", FieldType::Currency)};
    QVERIFY(db().CreateTable(things).ok());
    QVERIFY(sqlite3_exec(db().handle(),
                         "CREATE VIEW \"Upper\" AS SELECT kst_upper(\"Name\") AS u, kst_like('a*', \"Name\") AS l, "
                         "kst_search_text(\"Name\", 0) AS s FROM \"Things\"; CREATE INDEX \"ByLower\" ON \"Things\" "
                         "(kst_lower(\"Name\"))",
                         nullptr, nullptr, nullptr) == SQLITE_OK);
    QVERIFY(db().Execute("INSERT INTO [Things] ([Name],[Done],[Price]) VALUES ('apfel',1,1.23456)"));
    if (mode >= 0) {
        m_db.reset();
        auto opened = Database::Open(path("test.kst"), Database::DefaultBusyTimeoutMs, Database::OpenMode(mode));
        QVERIFY2(opened, qPrintable(opened.error().message));
        m_db = std::move(opened.value());
    }
    sqlite3* handle = db().handle();
    int defensive = -1, trusted = -1;
    QCOMPARE(sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive), SQLITE_OK);
    QCOMPARE(sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted), SQLITE_OK);
    QCOMPARE(defensive, 1);
    QCOMPARE(trusted, 0);
    // The catalog's own functions are marked harmless, so the schema may use them.
    QCOMPARE(raw("SELECT u || '|' || l || '|' || s FROM \"Upper\""), QVariant("APFEL|1|apfel"));
    QCOMPARE(raw("SELECT count(*) FROM \"Things\" INDEXED BY \"ByLower\" WHERE kst_lower(\"Name\") = 'apfel'"),
             QVariant(1));
    QCOMPARE(raw("SELECT \"Done\" || '|' || \"Price\" FROM \"Things\""), QVariant("-1|1.2346"));
    // Another function is not, however it is registered.
    QCOMPARE(
        sqlite3_create_function(handle, "not_harmless", 0, SQLITE_UTF8, nullptr, NotMarkedHarmless, nullptr, nullptr),
        SQLITE_OK);
    if (mode != int(Database::OpenMode::ReadOnly)) {
        QCOMPARE(
            sqlite3_exec(handle, "CREATE VIEW \"Unsafe\" AS SELECT not_harmless() AS x", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_stmt* raw = nullptr;
        QCOMPARE(sqlite3_prepare_v2(handle, "SELECT x FROM \"Unsafe\"", -1, &raw, nullptr), SQLITE_ERROR);
        QVERIFY2(QString::fromUtf8(sqlite3_errmsg(handle)).contains("unsafe use of not_harmless"),
                 sqlite3_errmsg(handle));
        sqlite3_finalize(raw);
        // Nor may a statement write the schema as it likes.
        QCOMPARE(sqlite3_exec(handle, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY(sqlite3_exec(handle,
                             "UPDATE sqlite_schema SET sql = 'CREATE VIEW \"Unsafe\" AS SELECT 2 AS x' "
                             "WHERE name = 'Unsafe'",
                             nullptr, nullptr, nullptr) != SQLITE_OK);
    }
}

void TestDatabase::dialectEndToEnd_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("ids"); // the [ID]s the statement gives, in order
    const QString from = "SELECT [ID] FROM [Item List] WHERE ";
    QTest::newRow("= ignores case") << from + "[First Name] = 'bob' ORDER BY [ID]"
                                    << "2,3";
    QTest::newRow("= ignores case of accented letters") << from + "[First Name] = 'ÉLOÏSE'"
                                                        << "5";
    QTest::newRow("quote doubled") << from + "[First Name] = 'O''Brien'"
                                   << "6";
    QTest::newRow("<> leaves Null out") << from + "[First Name] <> 'bob' AND [ID] < 5"
                                        << "1,4";
    QTest::newRow("IS NULL") << from + "[First Name] IS NULL"
                             << "7";
    QTest::newRow("IS NOT NULL count") << "SELECT COUNT(*) FROM [Item List] WHERE [Born] IS NOT NULL"
                                       << "7";
    QTest::newRow("LIKE *") << from + "[First Name] LIKE 'b*' ORDER BY [ID]"
                            << "2,3";
    QTest::newRow("LIKE ?") << from + "[First Name] LIKE 'B?B' ORDER BY [ID]"
                            << "2,3";
    QTest::newRow("LIKE #") << from + "[First Name] LIKE '*#*'"
                            << "8";
    QTest::newRow("LIKE range") << from + "[First Name] LIKE '[a-b]*' ORDER BY [ID]"
                                << "1,2,3,10";
    QTest::newRow("LIKE not in set") << from + "[ID] IN (1, 2, 6, 8) AND [First Name] LIKE '[!a-c]*' ORDER BY [ID]"
                                     << "6,8";
    QTest::newRow("LIKE literal star") << from + "[First Name] LIKE 'a[*]b'"
                                       << "10";
    QTest::newRow("LIKE accented, any case") << from + "[First Name] LIKE 'É*' ORDER BY [ID]"
                                             << "4,5";
    QTest::newRow("% is not a wildcard") << from + "[First Name] LIKE 'a%'"
                                         << "";
    QTest::newRow("NOT LIKE") << from + "[First Name] NOT LIKE '*o*' ORDER BY [ID]"
                              << "1,4,8,10";
    QTest::newRow("date m/d/y") << from + "[Born] = #1/2/2000#"
                                << "1";
    QTest::newRow("date y-m-d") << from + "[Born] = #2000-01-02#"
                                << "1";
    QTest::newRow("date and time 12-hour") << from + "[Born] = #1/2/2000 20:00:00#"
                                           << "6";
    QTest::newRow("date range") << from + "[Born] >= #1/1/2000# AND [Born] < #2001-01-01# ORDER BY [Born]"
                                << "1,6,2";
    QTest::newRow("True") << from + "[Active] = True ORDER BY [ID]"
                          << "1,3,5,8";
    QTest::newRow("False") << from + "[Active] = False AND [ID] < 5"
                           << "2,4";
    QTest::newRow("-1 for True") << from + "[Active] = -1 AND [ID] < 4"
                                 << "1,3";
    QTest::newRow("ORDER BY ignores case")
        << "SELECT [ID] FROM [Item List] WHERE [ID] IN (1, 2, 3, 4, 5) ORDER BY [First Name], [ID]"
        << "1,2,3,5,4";
    QTest::newRow("ORDER BY DESC") << "SELECT [ID] FROM [Item List] WHERE [ID] IN (1, 2, 5) ORDER BY [First Name] DESC"
                                   << "5,2,1";
    QTest::newRow("COUNT(*)") << "SELECT COUNT(*) FROM [Item List] WHERE [Score] > 45"
                              << "5";
    QTest::newRow("COUNT DISTINCT ignores case")
        << "SELECT COUNT(*) FROM (SELECT DISTINCT [First Name] FROM [Item List] WHERE [ID] < 4)"
        << "2";
    QTest::newRow("table!field") << "SELECT [Item List]![ID] FROM [Item List] WHERE [Item List]![Score] = 30"
                                 << "3";
    QTest::newRow("& joins text") << "SELECT [First Name] & '-' & [Score] FROM [Item List] WHERE [ID] = 2"
                                  << "Bob-20";
}

void TestDatabase::dialectEndToEnd()
{
    QFETCH(QString, sql);
    QFETCH(QString, ids);
    makePeople();
    // Through a result set of each kind...
    for (RecordsetType type : {RecordsetType::Dynaset, RecordsetType::Snapshot, RecordsetType::ForwardOnly}) {
        auto rs = db().OpenRecordset(sql, type);
        QVERIFY2(rs, qPrintable(rs.error().message));
        QStringList found;
        while (!(*rs)->Eof()) {
            found << (*rs)->Value(0).toString();
            QVERIFY((*rs)->MoveNext().ok());
        }
        QCOMPARE(found.join(','), ids);
    }
    // ... and as a lookup, which gives the first row's value.
    const Result<QVariant> first = db().LookupValue(sql);
    if (ids.isEmpty())
        QCOMPARE(first.error().number, 3021);
    else
        QCOMPARE(first.valueOr(QVariant()).toString(), ids.section(',', 0, 0));
}

void TestDatabase::dialectChangesRows_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("remaining"); // ids left, or the field values after an update
    QTest::newRow("DELETE * FROM") << "DELETE * FROM [Item List] WHERE [First Name] = 'BOB'" << 2 << "1,4,5,6,7,8,9,10";
    QTest::newRow("DELETE [t].* FROM") << "DELETE [Item List].* FROM [Item List] WHERE [ID] > 3" << 7 << "1,2,3";
    QTest::newRow("DELETE by date") << "DELETE * FROM [Item List] WHERE [Born] < #1/1/2000#" << 2 << "1,2,4,5,6,7,9,10";
    QTest::newRow("DELETE by LIKE") << "DELETE * FROM [Item List] WHERE [First Name] LIKE '*e*'" << 3
                                    << "1,2,3,7,8,9,10";
    QTest::newRow("DELETE everything") << "DELETE * FROM [Item List]" << 10 << "";
    QTest::newRow("UPDATE with True") << "UPDATE [Item List] SET [Active] = True WHERE [Score] <= 30" << 3
                                      << "1,2,3,5,8";
    QTest::newRow("UPDATE with date") << "UPDATE [Item List] SET [Born] = #5/6/2010#, [Active] = -1 WHERE [ID] = 7" << 1
                                      << "1,3,5,7,8";
}

void TestDatabase::dialectChangesRows()
{
    QFETCH(QString, sql);
    QFETCH(int, changed);
    QFETCH(QString, remaining);
    makePeople();
    const Result<int> result = db().Execute(sql);
    QVERIFY2(result, qPrintable(result.error().message));
    QCOMPARE(result.value(), changed);
    const QString check = sql.startsWith("UPDATE")
                              ? "SELECT ifnull(group_concat(ID), '') FROM (SELECT ID FROM \"Item List\" "
                                "WHERE Active = -1 ORDER BY ID)"
                              : "SELECT ifnull(group_concat(ID), '') FROM (SELECT ID FROM \"Item List\" ORDER BY ID)";
    QCOMPARE(raw(check).toString(), remaining);
    if (sql.contains("2010"))
        QCOMPARE(db().LookupValue("SELECT [Born] FROM [Item List] WHERE [ID] = 7").valueOr(QVariant()),
                 QVariant(QDateTime(QDate(2010, 5, 6), QTime(0, 0))));
}

void TestDatabase::lookupThroughTheCacheStaysCorrect()
{
    makeItems();
    QVERIFY(db().BeginTrans().ok());
    for (int i = 1; i <= 250; ++i)
        QVERIFY(db().Execute(
            QStringLiteral("INSERT INTO [Items] ([Title], [Big]) VALUES ('item %1', %2)").arg(i).arg(i * 3)));
    QVERIFY(db().CommitTrans().ok());
    for (int n = 0; n < 10000; ++n) {
        const int id = n % 250 + 1;
        const Result<QVariant> title =
            db().LookupValue(QStringLiteral("SELECT [Title] FROM [Items] WHERE [ID] = %1").arg(id));
        if (!title || title.value() != QVariant(QStringLiteral("item %1").arg(id)))
            QFAIL(qPrintable(
                QStringLiteral("lookup %1 of ID %2 gave %3").arg(n).arg(id).arg(title.valueOr("error").toString())));
        if (n % 1000 == 0) {
            // Lookups that fail and lookups of other shapes in between do not disturb the cached statement.
            QCOMPARE(db().LookupValue(QStringLiteral("SELECT [Title] FROM [Items] WHERE [ID] = %1").arg(1000 + n))
                         .error()
                         .number,
                     3021);
            QCOMPARE(db().LookupValue(QStringLiteral("SELECT [Big] FROM [Items] WHERE [Title] = 'item %1'").arg(id))
                         .valueOr(QVariant()),
                     QVariant(id * 3));
        }
    }
    // A schema change in between: the same text now reads the changed table.
    QVERIFY(db().RenameField("Items", "Big", "Title2").ok());
    QVERIFY(db().RenameField("Items", "Title", "Big").ok());
    QCOMPARE(db().LookupValue("SELECT [Title] FROM [Items] WHERE [ID] = 2").error().number, 3061);
    QCOMPARE(db().LookupValue("SELECT [Big] FROM [Items] WHERE [ID] = 2").valueOr(QVariant()), QVariant("item 2"));
}

// The program's own SQLite text reaches SQLite through the statement cache or SqliteStatement; neither may run
// the part before a NUL.
void TestDatabase::sqliteTextWithANulCharacterIsRefused()
{
    makeItems();
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('kept')"));
    const QString sql = QStringLiteral("DELETE FROM \"Items\"") + QChar(u'\0') + " WHERE \"ID\" = 0";
    StatementCache cache(db().handle());
    DbError error;
    QVERIFY(!cache.acquire(sql, &error));
    QCOMPARE(error.number, DbErrorNumber::SyntaxError);
    StatementPtr statement;
    QCOMPARE(SqliteStatement::Prepare(db().handle(), sql, &statement).number, DbErrorNumber::SyntaxError);
    QVERIFY(!statement);
    QCOMPARE(raw("SELECT count(*) FROM \"Items\""), QVariant(qint64(1)));
}

// The progress window's Cancel, pressed before the engine first asks: the statement stops and changes nothing.
void TestDatabase::cancelRequestStopsAStatement()
{
    makeItems();
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('kept')"));
    RecordingUserInterface ui;
    ui.cancel = true;
    const Result<int> changed =
        db().Execute("UPDATE [Items] SET [Title] = 'changed' WHERE [ID] > (SELECT COUNT(*) FROM [kst_fields] AS a, "
                     "[kst_fields] AS b, [kst_fields] AS c, [kst_fields] AS d)");
    QVERIFY(!changed);
    QCOMPARE(changed.error().number, DbErrorNumber::Cancelled);
    QVERIFY(ui.cancelAsked > 0);
    ui.cancel = false;
    QCOMPARE(raw("SELECT \"Title\" FROM \"Items\""), QVariant("kept"));
}

void TestDatabase::stepBudgetEndsAReadThatNeverEnds()
{
    makeItems();
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('kept')"));
    QCOMPARE(sqlite3_exec(db().handle(),
                          "CREATE VIEW \"Endless\" AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) "
                          "SELECT x FROM r",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    db().SetStepBudget(200000);
    // Within the budget a read goes as ever.
    QCOMPARE(db().LookupValue("SELECT [Title] FROM [Items]").value(), QVariant("kept"));
    QVERIFY(!db().stepBudgetSpent());
    const Result<QVariant> endless = db().LookupValue("SELECT COUNT(*) FROM [Endless]");
    QVERIFY(!endless);
    QCOMPARE(endless.error().number, DbErrorNumber::Cancelled);
    QVERIFY(db().stepBudgetSpent());
    db().SetStepBudget(0);
    QVERIFY(!db().stepBudgetSpent());
    QCOMPARE(db().LookupValue("SELECT [Title] FROM [Items]").value(), QVariant("kept"));
}

namespace
{
// An SQL function that stands for one long call SQLite never looks into: it returns only when released.
struct Blocker {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    static void Call(sqlite3_context* context, int, sqlite3_value**)
    {
        auto* self = static_cast<Blocker*>(sqlite3_user_data(context));
        std::unique_lock<std::mutex> lock(self->mutex);
        self->released.wait(lock, [self] { return self->open; });
        sqlite3_result_int(context, 1);
    }
    void Release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        released.notify_all();
    }
};
} // namespace

void TestDatabase::watchdogInterruptsThenGivesUpOnOneLongCall_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("stuck");
    // Steps that never end stop at the interrupt; one call that does not end is given up on.
    QTest::newRow("steps") << "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT count(*) FROM r"
                           << false;
    QTest::newRow("one long call") << "SELECT kst_test_block()" << true;
}

void TestDatabase::watchdogInterruptsThenGivesUpOnOneLongCall()
{
    QFETCH(QString, sql);
    QFETCH(bool, stuck);
    Blocker blocker;
    QCOMPARE(sqlite3_create_function_v2(db().handle(), "kst_test_block", 0, SQLITE_UTF8, &blocker, &Blocker::Call,
                                        nullptr, nullptr, nullptr),
             SQLITE_OK);
    // A clock already past the deadline and the grace: the watchdog acts at its first looks.
    std::atomic<qint64> now{0};
    const Database::Clock clock = [&now] { return now += 10000; };
    std::atomic<int> stuckCalls{0};
    int rc = SQLITE_OK;
    {
        StatementWatchdog watchdog(db().handle(), 5000, clock, [&] {
            ++stuckCalls;
            blocker.Release(); // as ending the process would
        });
        rc = sqlite3_exec(db().handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        QVERIFY(watchdog.interrupted());
    }
    QCOMPARE(rc, SQLITE_INTERRUPT);
    QCOMPARE(stuckCalls.load(), stuck ? 1 : 0);
    QCOMPARE(raw("SELECT 1"), QVariant(1)); // the connection goes on
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
