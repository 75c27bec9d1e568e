#include "EngineTestHelpers.h"
#include "platform/Database.h"

#include <QFile>
#include <QtTest>

// The engine's transactions: nesting, rolling back, and what a commit another program's reading refuses leaves.
class TestTransactions : public QObject, private EngineTest::Fixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { createCatalog(); }
    void cleanup() { dropCatalog(); }

    void nestedTransactions_data();
    void nestedTransactions();
    void transactionObjectRollsBackUnlessCommitted();
    void rolledBackTableDefinitionIsForgotten();
    void aReaderNeverMakesAWriteVanish_data();
    void aReaderNeverMakesAWriteVanish();
    void aTransactionLeftOpenIsReportedBeforeTheNextWrite();
};

namespace
{
using EngineTest::Field;
} // namespace

// Steps: begin/commit/rollback at two levels; rows 'a' and 'b' are inserted inside the outer and inner level.
void TestTransactions::nestedTransactions_data()
{
    QTest::addColumn<bool>("commitInner");
    QTest::addColumn<bool>("commitOuter");
    QTest::addColumn<QString>("kept");
    QTest::newRow("both committed") << true << true << "ab";
    QTest::newRow("inner rolled back") << false << true << "a";
    QTest::newRow("outer rollback undoes committed inner") << true << false << "";
    QTest::newRow("both rolled back") << false << false << "";
}

void TestTransactions::nestedTransactions()
{
    QFETCH(bool, commitInner);
    QFETCH(bool, commitOuter);
    QFETCH(QString, kept);
    makeItems();
    QVERIFY(db().BeginTrans().ok());
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('a')"));
    QVERIFY(db().BeginTrans().ok());
    QCOMPARE(db().transactionDepth(), 2);
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title], [Code]) VALUES ('b', 'x')"));
    QVERIFY((commitInner ? db().CommitTrans() : db().Rollback()).ok());
    QVERIFY((commitOuter ? db().CommitTrans() : db().Rollback()).ok());
    QCOMPARE(db().transactionDepth(), 0);
    QCOMPARE(db().CommitTrans().number, 3034);
    QCOMPARE(db().Rollback().number, 3034);
    QCOMPARE(raw("SELECT ifnull(group_concat(Title, ''), '') FROM (SELECT Title FROM Items ORDER BY ID)"),
             QVariant(kept));
    // Still usable, and the numbering goes on.
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('c')"));
    db().Close();
    auto reopened = Database::Open(path("test.kst"));
    QVERIFY(reopened);
    m_db = std::move(reopened.value());
    QCOMPARE(raw("SELECT group_concat(Title, '') FROM (SELECT Title FROM Items ORDER BY ID)"), QVariant(kept + "c"));
}

void TestTransactions::transactionObjectRollsBackUnlessCommitted()
{
    makeItems();
    {
        Transaction t(db());
        QVERIFY(t.error().ok());
        QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('gone')"));
    }
    QCOMPARE(db().transactionDepth(), 0);
    {
        Transaction t(db());
        QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('kept')"));
        QVERIFY(t.Commit().ok());
        QCOMPARE(t.Commit().number, 3034);
    }
    QCOMPARE(raw("SELECT group_concat(Title) FROM Items"), QVariant("kept"));
}

void TestTransactions::rolledBackTableDefinitionIsForgotten()
{
    makeItems();
    QVERIFY(db().BeginTrans().ok());
    QVERIFY(db().AppendField("Items", Field("Extra", FieldType::Long)).ok());
    QVERIFY(db().RenameField("Items", "Title", "Heading").ok());
    QVERIFY(db().SetProperty({"Items", "Heading"}, "Caption", "x").ok());
    QVERIFY(db().Table("Items")->field("Extra"));
    QVERIFY(db().Rollback().ok());
    const Result<TableDef> def = db().Table("Items");
    QVERIFY(!def->field("Extra"));
    QVERIFY(def->field("Title"));
    QVERIFY(db().Properties({"Items", "Title"}).isEmpty());
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('x')"));
}

// Another program reading the file across the program's commit makes the commit fail. The failure must end the
// whole transaction and be reported, and every later write must be kept: a connection left inside a transaction it
// no longer knows about would report each later write done and undo it when the file closes.
void TestTransactions::aReaderNeverMakesAWriteVanish_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("transaction object") << "transaction";
    QTest::newRow("nested transaction") << "nested";
    QTest::newRow("begin and commit") << "begin";
    QTest::newRow("single statement") << "statement";
    QTest::newRow("result set") << "recordset";
}

void TestTransactions::aReaderNeverMakesAWriteVanish()
{
    QFETCH(QString, way);
    makeItems();
    db().Close();
    // Without waiting for the reader: the answer is the same as after the default wait.
    auto reopened = Database::Open(path("test.kst"), 0);
    QVERIFY(reopened);
    m_db = std::move(reopened.value());
    QCOMPARE(raw("SELECT count(*) FROM Items"), QVariant(0));

    sqlite3* rawReader = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path("test.kst")).constData(), &rawReader), SQLITE_OK);
    SqlitePtr reader(rawReader);
    QCOMPARE(sqlite3_exec(reader.get(), "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr),
             SQLITE_OK);

    const QString insert = QStringLiteral("INSERT INTO [Items] ([Title]) VALUES ('refused')");
    DbError failure;
    if (way == "transaction") {
        Transaction t(db());
        QVERIFY(db().Execute(insert));
        failure = t.Commit();
    } else if (way == "nested") {
        Transaction outer(db());
        {
            Transaction inner(db());
            QVERIFY(db().Execute(insert));
            QVERIFY(inner.Commit().ok());
        }
        failure = outer.Commit();
    } else if (way == "begin") {
        QVERIFY(db().BeginTrans().ok());
        QVERIFY(db().Execute(insert));
        failure = db().CommitTrans();
    } else if (way == "recordset") {
        Result<std::unique_ptr<Recordset>> rows = db().OpenRecordset("Items");
        QVERIFY(rows);
        QVERIFY((*rows)->AddNew().ok());
        QVERIFY((*rows)->SetValue("Title", "refused").ok());
        failure = (*rows)->Update();
    } else {
        const Result<int> run = db().Execute(insert);
        failure = run ? DbError{} : run.error();
    }
    QVERIFY2(!failure.ok(), "a commit the reader blocks cannot succeed");
    QCOMPARE(failure.number, 3008);
    QVERIFY2(failure.message.contains("another program is reading"), qPrintable(failure.message));
    QCOMPARE(db().transactionDepth(), 0);
    QVERIFY2(sqlite3_get_autocommit(db().handle()), "the failed commit left a transaction open");

    QCOMPARE(sqlite3_exec(reader.get(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    reader.reset();
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('kept')"));
    {
        Transaction t(db());
        QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('kept too')"));
        QVERIFY(t.Commit().ok());
    }
    db().Close();
    reopened = Database::Open(path("test.kst"));
    QVERIFY(reopened);
    m_db = std::move(reopened.value());
    QCOMPARE(raw("SELECT group_concat(Title, ',') FROM (SELECT Title FROM Items ORDER BY ID)"),
             QVariant("kept,kept too"));
}

// A transaction someone began on the connection behind the engine's back (or one SQLite ended on its own after an
// error) is found before the next write, which is refused with the reason instead of being reported done.
void TestTransactions::aTransactionLeftOpenIsReportedBeforeTheNextWrite()
{
    makeItems();
    QCOMPARE(sqlite3_exec(db().handle(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    const Result<int> stray = db().Execute("INSERT INTO [Items] ([Title]) VALUES ('stray')");
    QVERIFY(!stray);
    QVERIFY2(stray.error().message.contains("unfinished"), qPrintable(stray.error().message));
    QVERIFY(sqlite3_get_autocommit(db().handle()));
    QVERIFY(db().BeginTrans().ok());
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('a')"));
    // SQLite ends the transaction itself (as it does after some errors); the engine still thinks it is open.
    QCOMPARE(sqlite3_exec(db().handle(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    const Result<int> alone = db().Execute("INSERT INTO [Items] ([Title]) VALUES ('alone')");
    QVERIFY2(!alone, "a write outside the transaction it belongs to would be kept on its own");
    QVERIFY(!db().CommitTrans().ok());
    QCOMPARE(db().transactionDepth(), 0);
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('b')"));
    QCOMPARE(raw("SELECT group_concat(Title) FROM Items"), QVariant("b"));
}

QTEST_GUILESS_MAIN(TestTransactions)
#include "tst_transactions.moc"
