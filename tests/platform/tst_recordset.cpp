/*
 * Checks the Recordset objects that Database::OpenRecordset returns, working on a database file
 * with two tables. initTestCase builds that file once, init copies it into a new temporary
 * directory and opens the copy, and cleanup releases both. Each test opens a result set, moves
 * through it, adds, edits or deletes rows, and sometimes changes rows behind it with
 * Database::Execute. It then compares what the result set reports with what a query through
 * EngineTest::Raw reads back. Error numbers are compared as plain integers taken from
 * DbError.number or lastError().
 */
#include "EngineTestHelpers.h"
#include "platform/Database.h"
#include "platform/SqliteValues.h"

#include <QTemporaryDir>
#include <QtTest>

// Result sets: the kinds and what each allows, moving, bookmarks, adding and editing rows, rows changed
// behind the result set's back, long values in chunks, and statements shared through the cache.
class TestRecordset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void kinds_data();
    void kinds();
    void openRefusals_data();
    void openRefusals();
    void movingThroughRows();
    void emptyResult_data();
    void emptyResult();
    void moveNextAfterDelete();
    void deleteEveryRowInALoop();
    void bookmarks();
    void addNewAppendsAndKeepsThePosition();
    void cancelUpdateDiscards();
    void editOfARowChangedMeanwhile();
    void rowDeletedMeanwhile();
    void snapshotKeepsTheRowsAsTheyWere();
    void readOnlyRefusals_data();
    void readOnlyRefusals();
    void fieldsByNameIgnoreCase();
    void chunks_data();
    void chunks();
    void chunksAfterEditReplaceTheValue();
    void forwardOnlyMovesForwardOnly();
    void twoStreamsOnTheSameStatement();
    void rowsKeepTheirPlaceThroughATableRebuild_data();
    void rowsKeepTheirPlaceThroughATableRebuild();
    void resultSetOutlivesItsDatabase_data();
    void resultSetOutlivesItsDatabase();

private:
    // Dereferences m_db without a check. It is valid between init and cleanup, and in
    // resultSetOutlivesItsDatabase only while m_db is set.
    Database& db() { return *m_db; }
    // Reads back through EngineTest::Raw on the database that is open now. The queries use SQLite
    // functions such as group_concat and the || operator, and counts compare as qint64.
    QVariant raw(const QString& sql) { return EngineTest::Raw(db(), sql); }
    QString titles(Recordset& rs); // all rows from the current one on, as "a,b,c"

    // Holds template.kst for the whole run. init copies the file from here, so this directory must
    // outlive every test.
    QTemporaryDir m_templateDir;
    // The directory for the current test's copy, test.kst. It is replaced in each init.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
};

namespace
{
// Shorthand for EngineTest::Field with the last argument fixed to true for each field made here.
// The size stays 0 unless a size is given.
FieldDef Field(const char* name, FieldType type, int size = 0)
{
    return EngineTest::Field(name, type, size, true);
}

// The Result is taken by value so its pointer can be moved out. On failure the error message is
// logged and null is returned, so the caller's QVERIFY(rs) fails with the reason already printed.
std::unique_ptr<Recordset> Take(Result<std::unique_ptr<Recordset>> opened)
{
    if (!opened) {
        qWarning("result set not opened: %s", qPrintable(opened.error().message));
        return nullptr;
    }
    return std::move(opened.value());
}
} // namespace

// Starts wherever rs stands and leaves it at Eof, so a caller that needs the rows again must move
// back first. For example, a result set standing on c of a..e gives "c,d,e".
QString TestRecordset::titles(Recordset& rs)
{
    QStringList found;
    while (!rs.Eof()) {
        found << rs.Value("Title").toString();
        // A failed step ends the rows; the mark makes the comparison that follows fail.
        if (const DbError error = rs.MoveNext(); !error.ok())
            found << QString("error %1").arg(error.number);
    }
    return found.join(',');
}

// Items: ID, Title, Big, Image (Long Binary), Notes (Memo); rows a..e with Big 1..5. Tags: a second table.
// Made once; each test works on a fresh copy.
void TestRecordset::initTestCase()
{
    QVERIFY(m_templateDir.isValid());
    auto created = Database::Create(m_templateDir.filePath("template.kst"));
    QVERIFY(created);
    Database& db = *created.value();
    // ID is auto-incremented, so the five inserts below get IDs 1 to 5 in order. The tests that
    // add rows later expect 6 and then 7.
    FieldDef id = Field("ID", FieldType::Long);
    id.attributes = FieldAttribute::FixedSize | FieldAttribute::AutoIncrement;
    TableDef items;
    items.name = "Items";
    items.fields = {id, Field("Title", FieldType::Text, 50), Field("Big", FieldType::Long),
                    Field("Image", FieldType::LongBinary), Field("Notes", FieldType::Memo)};
    QVERIFY(db.CreateTable(items).ok());
    TableDef tags;
    tags.name = "Tags";
    tags.fields = {Field("ItemID", FieldType::Long), Field("Tag", FieldType::Text, 20)};
    QVERIFY(db.CreateTable(tags).ok());
    // Row i gets ID i+1, Title 'a'+i and Big i+1, and its Tags row gets ItemID i+1 and Tag "t"
    // followed by the same number. For i = 2 that is c with Big 3, and tag t3 for item 3. So in
    // every template row, Big equals ID.
    QVERIFY(db.BeginTrans().ok());
    for (int i = 0; i < 5; ++i) {
        QVERIFY(db.Execute(
            QStringLiteral("INSERT INTO [Items] ([Title], [Big]) VALUES ('%1', %2)").arg(QChar('a' + i)).arg(i + 1)));
        QVERIFY(db.Execute(QStringLiteral("INSERT INTO [Tags] ([ItemID], [Tag]) VALUES (%1, 't%1')").arg(i + 1)));
    }
    QVERIFY(db.CommitTrans().ok());
}

void TestRecordset::init()
{
    // A new directory per test keeps the template untouched by tests that delete rows or rebuild
    // tables.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // QFile::copy will not overwrite an existing file; the directory is new, so the target does
    // not exist yet.
    QVERIFY(QFile::copy(m_templateDir.filePath("template.kst"), m_dir->filePath("test.kst")));
    auto opened = Database::Open(m_dir->filePath("test.kst"));
    QVERIFY(opened);
    m_db = std::move(opened.value());
}

void TestRecordset::cleanup()
{
    // The database is released before its directory, so the file is no longer held open when
    // QTemporaryDir deletes it.
    m_db.reset();
    m_dir.reset();
}

// Each row gives the source, the kind, the readOnly flag, whether updatable() should be true, and
// the Titles expected in order. Table names match in any case. The read-only flag, Snapshot,
// ForwardOnly, a join, DISTINCT and GROUP BY each give a result set that cannot be updated. A
// dynaset on a one-table SELECT with WHERE and ORDER BY can still be updated.
void TestRecordset::kinds_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("updatable");
    QTest::addColumn<QString>("rows");
    // The enum goes through the QTest columns as an int and is cast back in kinds.
    const int table = int(RecordsetType::Table), dynaset = int(RecordsetType::Dynaset),
              snapshot = int(RecordsetType::Snapshot), forward = int(RecordsetType::ForwardOnly);
    QTest::newRow("table") << "Items" << table << false << true << "a,b,c,d,e";
    QTest::newRow("table, name in other case") << "iTEMS" << table << false << true << "a,b,c,d,e";
    QTest::newRow("table read-only") << "Items" << table << true << false << "a,b,c,d,e";
    QTest::newRow("dynaset on a table") << "Items" << dynaset << false << true << "a,b,c,d,e";
    QTest::newRow("dynaset on a statement") << "SELECT [ID], [Title] FROM [Items] WHERE [Big] > 2 ORDER BY [Big] DESC"
                                            << dynaset << false << true << "e,d,c";
    // Notes is NULL in every template row, so only Title <> 'b' filters here. The date literal and
    // the text literal must still parse for the statement to open.
    QTest::newRow("dynaset with a date and text literal")
        << "SELECT * FROM [Items] WHERE [Title] <> 'b' AND ([Notes] IS NULL OR [Notes] > #1/1/2000#)" << dynaset
        << false << true << "a,c,d,e";
    QTest::newRow("dynaset read-only") << "SELECT * FROM [Items]" << dynaset << true << false << "a,b,c,d,e";
    QTest::newRow("snapshot") << "SELECT * FROM [Items] WHERE [Big] < 3" << snapshot << false << false << "a,b";
    QTest::newRow("snapshot of a table") << "Items" << snapshot << false << false << "a,b,c,d,e";
    QTest::newRow("forward-only") << "SELECT * FROM [Items] ORDER BY [Title] DESC" << forward << false << false
                                  << "e,d,c,b,a";
    QTest::newRow("forward-only table") << "Items" << forward << false << false << "a,b,c,d,e";
    QTest::newRow("join") << "SELECT [Items].[Title], [Tag] FROM [Items] INNER JOIN [Tags] ON [Items].[ID] = "
                             "[Tags].[ItemID] WHERE [Tag] <> 't2'"
                          << dynaset << false << false << "a,c,d,e";
    QTest::newRow("distinct") << "SELECT DISTINCT [Title] FROM [Items] WHERE [Big] <= 2" << dynaset << false << false
                              << "a,b";
    QTest::newRow("grouped") << "SELECT [Title], COUNT(*) AS [N] FROM [Items] GROUP BY [Title] HAVING [Title] < 'c'"
                             << dynaset << false << false << "a,b";
}

// Reads every Title first. A result set that cannot be updated must refuse AddNew with 3027, and
// the row ends there. Otherwise, editing the first row's Title must show both in the result set
// and in the table.
void TestRecordset::kinds()
{
    QFETCH(QString, source);
    QFETCH(int, type);
    QFETCH(bool, readOnly);
    QFETCH(bool, updatable);
    QFETCH(QString, rows);
    auto rs = Take(db().OpenRecordset(source, RecordsetType(type), readOnly));
    QVERIFY(rs);
    QCOMPARE(rs->updatable(), updatable);
    QCOMPARE(titles(*rs), rows);
    QVERIFY(rs->Eof());
    if (!updatable) {
        QCOMPARE(rs->AddNew().number, 3027);
        return;
    }
    // An updatable result set writes through to its table.
    QVERIFY(rs->MoveFirst().ok());
    const QString first = rs->Value("Title").toString();
    QVERIFY(rs->Edit().ok());
    QVERIFY(rs->SetValue("Title", first + "!").ok());
    QVERIFY(rs->Update().ok());
    QCOMPARE(rs->Value("Title"), QVariant(first + "!"));
    // For the row "dynaset on a statement" the first row is e, so this counts the rows whose Title
    // is 'e!'.
    QCOMPARE(raw("SELECT count(*) FROM Items WHERE Title = '" + first + "!'"), QVariant(qint64(1)));
}

// Sources that OpenRecordset must refuse, with the number expected for each. A missing table, or a
// statement given as the Table kind, gives 3078. An unknown field gives 3061. Broken syntax or
// unterminated text gives 3075. A statement that is not a SELECT gives 3065 for each kind listed.
void TestRecordset::openRefusals_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("error");
    QTest::newRow("missing table") << "Nothing" << int(RecordsetType::Table) << 3078;
    QTest::newRow("statement as table") << "SELECT * FROM [Items]" << int(RecordsetType::Table) << 3078;
    QTest::newRow("statement on a missing table") << "SELECT * FROM [Nothing]" << int(RecordsetType::Dynaset) << 3078;
    QTest::newRow("missing field") << "SELECT [Nothing] FROM [Items]" << int(RecordsetType::Dynaset) << 3061;
    QTest::newRow("missing field, forward-only")
        << "SELECT [Nothing] FROM [Items]" << int(RecordsetType::ForwardOnly) << 3061;
    QTest::newRow("syntax") << "SELECT FROM WHERE" << int(RecordsetType::Dynaset) << 3075;
    QTest::newRow("unterminated text") << "SELECT * FROM [Items] WHERE [Title] = 'a" << int(RecordsetType::Snapshot)
                                       << 3075;
    QTest::newRow("not a SELECT") << "DELETE * FROM [Items]" << int(RecordsetType::Dynaset) << 3065;
    QTest::newRow("not a SELECT, forward-only") << "DELETE * FROM [Items]" << int(RecordsetType::ForwardOnly) << 3065;
    QTest::newRow("not a SELECT, snapshot") << "UPDATE [Items] SET [Big] = 0" << int(RecordsetType::Snapshot) << 3065;
}

void TestRecordset::openRefusals()
{
    QFETCH(QString, source);
    QFETCH(int, type);
    QFETCH(int, error);
    const Result<std::unique_ptr<Recordset>> rs = db().OpenRecordset(source, RecordsetType(type));
    QVERIFY(!rs);
    QCOMPARE(rs.error().number, error);
    // The refused DELETE and UPDATE must not have run, so all five rows remain.
    QCOMPARE(raw("SELECT count(*) FROM Items"), QVariant(qint64(5)));
}

void TestRecordset::movingThroughRows()
{
    auto rs = Take(db().OpenRecordset("SELECT * FROM [Items] ORDER BY [Big]"));
    QVERIFY(rs);
    // Right after opening, with no move yet, the count is already 5.
    QCOMPARE(rs->RecordCount(), 5);
    QVERIFY(!rs->Bof() && !rs->Eof());
    QCOMPARE(rs->Value("Title"), QVariant("a"));
    QVERIFY(rs->MoveLast().ok());
    QCOMPARE(rs->Value("Title"), QVariant("e"));
    QVERIFY(rs->MovePrevious().ok());
    QCOMPARE(rs->Value("Title"), QVariant("d"));
    QVERIFY(rs->MoveNext().ok());
    // From d, two steps pass e and land after the end. A step onto Eof succeeds; only a step taken
    // from Eof fails.
    QVERIFY(rs->MoveNext().ok());
    QVERIFY(rs->Eof());
    // At Eof, Value gives an invalid QVariant and records 3021 in lastError. MoveNext and Edit
    // return the same number from there.
    QCOMPARE(rs->Value("Title"), QVariant());
    QCOMPARE(rs->lastError().number, 3021);
    QCOMPARE(rs->MoveNext().number, 3021);
    QCOMPARE(rs->Edit().number, 3021);
    QVERIFY(rs->MoveFirst().ok());
    // MovePrevious from the first row succeeds and lands before the start. A second step back then
    // fails with 3021.
    QVERIFY(rs->MovePrevious().ok());
    QVERIFY(rs->Bof());
    QCOMPARE(rs->MovePrevious().number, 3021);
    QVERIFY(rs->MoveNext().ok());
    QCOMPARE(rs->Value("Title"), QVariant("a"));
    // Value also takes a position: field 2 is Big, which is 1 on row a.
    QCOMPARE(rs->Value(2), QVariant(1));
    // A position outside the fields gives an invalid QVariant and records 3265, the same number an
    // unknown name gives.
    QCOMPARE(rs->Value(99), QVariant());
    QCOMPARE(rs->lastError().number, 3265);
}

void TestRecordset::emptyResult_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("dynaset") << int(RecordsetType::Dynaset);
    QTest::newRow("snapshot") << int(RecordsetType::Snapshot);
    QTest::newRow("forward-only") << int(RecordsetType::ForwardOnly);
}

// With no rows, the result set is both Bof and Eof yet still describes its five fields. MoveFirst
// succeeds and stays at Eof, while MoveNext fails with 3021.
void TestRecordset::emptyResult()
{
    QFETCH(int, type);
    auto rs = Take(db().OpenRecordset("SELECT * FROM [Items] WHERE [Big] > 100", RecordsetType(type)));
    QVERIFY(rs);
    QVERIFY(rs->Eof());
    QVERIFY(rs->Bof());
    QCOMPARE(rs->RecordCount(), 0);
    QCOMPARE(rs->FieldCount(), 5);
    QCOMPARE(rs->FieldName(1), QString("Title"));
    QCOMPARE(rs->Value("Title"), QVariant());
    QCOMPARE(rs->lastError().number, 3021);
    QCOMPARE(rs->MoveNext().number, 3021);
    QVERIFY(rs->MoveFirst().ok());
    QVERIFY(rs->Eof());
}

// Delete leaves the position on the removed row, where Value and Edit report 3167. Trace: b is
// deleted and MoveNext reaches c; then e is deleted and MoveNext reaches Eof. The result set and
// the table both hold a,c,d, and RecordCount drops to 3.
void TestRecordset::moveNextAfterDelete()
{
    auto rs = Take(db().OpenRecordset("SELECT * FROM [Items] ORDER BY [Big]"));
    QVERIFY(rs);
    QVERIFY(rs->MoveNext().ok()); // b
    QVERIFY(rs->Delete().ok());
    // The deleted row is current but gone; the next move goes to the row after it.
    QCOMPARE(rs->Value("Title"), QVariant());
    QCOMPARE(rs->lastError().number, 3167);
    QCOMPARE(rs->Edit().number, 3167);
    QVERIFY(rs->MoveNext().ok());
    QCOMPARE(rs->Value("Title"), QVariant("c"));
    QVERIFY(rs->MoveLast().ok());
    QVERIFY(rs->Delete().ok());
    QVERIFY(rs->MoveNext().ok());
    QVERIFY(rs->Eof());
    QVERIFY(rs->MoveFirst().ok());
    QCOMPARE(titles(*rs), QString("a,c,d"));
    QCOMPARE(rs->RecordCount(), 3);
    QCOMPARE(raw("SELECT group_concat(Title, ',') FROM (SELECT Title FROM Items ORDER BY Big)"), QVariant("a,c,d"));
    // MovePrevious after a delete goes to the row before it.
    QVERIFY(rs->MoveFirst().ok());
    QVERIFY(rs->MoveNext().ok());
    QVERIFY(rs->Delete().ok());
    QVERIFY(rs->MovePrevious().ok());
    QCOMPARE(rs->Value("Title"), QVariant("a"));
}

// Delete followed by MoveNext is the loop that clears a result set. The WHERE selects a,b,d,e, so
// exactly four deletes must happen before Eof, leaving only c in the table. A MoveNext that
// skipped a row after a delete would stop the count short of 4.
void TestRecordset::deleteEveryRowInALoop()
{
    auto rs = Take(db().OpenRecordset("SELECT * FROM [Items] WHERE [Big] <> 3"));
    QVERIFY(rs);
    int deleted = 0;
    while (!rs->Eof()) {
        QVERIFY(rs->Delete().ok());
        ++deleted;
        QVERIFY(rs->MoveNext().ok());
    }
    QCOMPARE(deleted, 4);
    QCOMPARE(raw("SELECT group_concat(Title) FROM Items"), QVariant("c"));
}

// Two MoveNext steps from a reach c, whose bookmark is kept. Then MoveLast reaches e, and the two
// bookmarks must differ. SetBookmark returns to c, and MoveNext from there continues to d.
void TestRecordset::bookmarks()
{
    auto rs = Take(db().OpenRecordset("Items", RecordsetType::Dynaset));
    QVERIFY(rs);
    QVERIFY(rs->MoveNext().ok());
    QVERIFY(rs->MoveNext().ok());
    const QVariant c = rs->Bookmark();
    QVERIFY(c.isValid());
    QVERIFY(rs->MoveLast().ok());
    const QVariant e = rs->Bookmark();
    QVERIFY(e != c);
    QVERIFY(rs->SetBookmark(c).ok());
    QCOMPARE(rs->Value("Title"), QVariant("c"));
    QVERIFY(rs->MoveNext().ok());
    QCOMPARE(rs->Value("Title"), QVariant("d"));
    // A bookmark of a deleted row is no longer valid; the others are.
    QVERIFY(rs->SetBookmark(e).ok());
    QVERIFY(rs->Delete().ok());
    QCOMPARE(rs->SetBookmark(e).number, 3159);
    QVERIFY(rs->SetBookmark(c).ok());
    QCOMPARE(rs->Value("Title"), QVariant("c"));
    // LastModified is the bookmark of the row last saved.
    QVERIFY(rs->AddNew().ok());
    QVERIFY(rs->SetValue("Title", "new").ok());
    QVERIFY(rs->Update().ok());
    QVERIFY(rs->SetBookmark(rs->LastModified()).ok());
    QCOMPARE(rs->Value("Title"), QVariant("new"));

    // Read-only result sets have bookmarks too.
    auto snap = Take(db().OpenRecordset("SELECT [Title] FROM [Items] ORDER BY [Title] DESC", RecordsetType::Snapshot));
    QVERIFY(snap);
    QVERIFY(snap->MoveNext().ok());
    const QVariant second = snap->Bookmark();
    QVERIFY(snap->MoveLast().ok());
    QVERIFY(snap->SetBookmark(second).ok());
    QCOMPARE(snap->Value("Title"), QVariant("d"));
}

// AddNew is called while b is current. The new row shows ID 6 before Update, since IDs 1 to 5 are
// taken. After Update, b is current again, and the count goes from 2 to 3 although Big 60 fails
// Big <= 2.
void TestRecordset::addNewAppendsAndKeepsThePosition()
{
    auto rs = Take(db().OpenRecordset("SELECT * FROM [Items] WHERE [Big] <= 2"));
    QVERIFY(rs);
    QVERIFY(rs->MoveNext().ok()); // b
    QVERIFY(rs->AddNew().ok());
    QCOMPARE(rs->editMode(), Recordset::EditMode::Adding);
    QCOMPARE(rs->Value("ID"), QVariant(6));
    QVERIFY(rs->SetValue("Title", "f").ok());
    QVERIFY(rs->SetValue("Big", 60).ok());
    QCOMPARE(rs->Value("Title"), QVariant("f"));
    QVERIFY(rs->Update().ok());
    // The row that was current before AddNew is current again; the new row is at the end of this result set
    // even though it does not meet the statement's condition.
    QCOMPARE(rs->Value("Title"), QVariant("b"));
    QCOMPARE(rs->RecordCount(), 3);
    QVERIFY(rs->MoveLast().ok());
    QCOMPARE(rs->Value("Big"), QVariant(60));
    // || joins ID, Title and Big as text: 6, f and 60 give "6f60".
    QCOMPARE(raw("SELECT ID || Title || Big FROM Items WHERE Title = 'f'"), QVariant("6f60"));
    // A row with nothing set is still added.
    QVERIFY(rs->AddNew().ok());
    QVERIFY(rs->Update().ok());
    QCOMPARE(raw("SELECT count(*) FROM Items WHERE ID = 7 AND Title IS NULL"), QVariant(qint64(1)));
}

// CancelUpdate ends AddNew and Edit alike and shows b's stored values again. With no edit open
// afterwards, Update and SetValue return 3020.
void TestRecordset::cancelUpdateDiscards()
{
    auto rs = Take(db().OpenRecordset("Items"));
    QVERIFY(rs);
    QVERIFY(rs->MoveNext().ok());
    QVERIFY(rs->AddNew().ok());
    QVERIFY(rs->SetValue("Title", "never").ok());
    rs->CancelUpdate();
    QCOMPARE(rs->editMode(), Recordset::EditMode::None);
    QCOMPARE(rs->Value("Title"), QVariant("b"));
    QVERIFY(rs->Edit().ok());
    QVERIFY(rs->SetValue("Title", "changed").ok());
    QCOMPARE(rs->Value("Title"), QVariant("changed"));
    rs->CancelUpdate();
    QCOMPARE(rs->Value("Title"), QVariant("b"));
    QCOMPARE(rs->Update().number, 3020);
    QCOMPARE(rs->SetValue("Title", "x").number, 3020);
    // The row count followed by the Titles joined with nothing: five untouched rows a to e give
    // "5abcde".
    QCOMPARE(raw("SELECT count(*) || group_concat(Title, '') FROM Items"), QVariant("5abcde"));
    // Moving away from an edit discards it too.
    QVERIFY(rs->Edit().ok());
    QVERIFY(rs->SetValue("Title", "changed").ok());
    // Stepping away and back returns to b, and the pending "changed" was never written.
    QVERIFY(rs->MoveNext().ok());
    QVERIFY(rs->MovePrevious().ok());
    QCOMPARE(rs->Value("Title"), QVariant("b"));
    QCOMPARE(raw("SELECT Title FROM Items WHERE ID = 2"), QVariant("b"));
}

// Traces a row changed twice by SQL while a table result set is open on it. Edit sees Big as 20.
// The later Notes change survives Update, which writes only Title. The table then holds B, 20 and
// "later", and the result set shows "later" too.
void TestRecordset::editOfARowChangedMeanwhile()
{
    auto rs = Take(db().OpenRecordset("Items"));
    QVERIFY(rs);
    QVERIFY(rs->MoveNext().ok());
    QCOMPARE(rs->Value("Big"), QVariant(2));
    QVERIFY(db().Execute("UPDATE [Items] SET [Big] = 20, [Notes] = 'by sql' WHERE [ID] = 2"));
    // Edit starts from the row as it is now, and saving writes only the fields that were set.
    QVERIFY(rs->Edit().ok());
    QCOMPARE(rs->Value("Big"), QVariant(20));
    QVERIFY(rs->SetValue("Title", "B").ok());
    QVERIFY(db().Execute("UPDATE [Items] SET [Notes] = 'later' WHERE [ID] = 2"));
    QVERIFY(rs->Update().ok());
    QCOMPARE(raw("SELECT Title || Big || Notes FROM Items WHERE ID = 2"), QVariant("B20later"));
    QCOMPARE(rs->Value("Notes"), QVariant("later"));
}

// The row under an open edit is deleted by SQL, so Update fails with 3167 and writes nothing.
// After CancelUpdate the position still sits on the missing row, where Value, Edit and Delete
// report 3167. MoveNext still reaches c.
void TestRecordset::rowDeletedMeanwhile()
{
    auto rs = Take(db().OpenRecordset("Items"));
    QVERIFY(rs);
    QVERIFY(rs->MoveNext().ok());
    QVERIFY(rs->Edit().ok());
    QVERIFY(rs->SetValue("Title", "B").ok());
    QVERIFY(db().Execute("DELETE * FROM [Items] WHERE [ID] = 2"));
    QCOMPARE(rs->Update().number, 3167);
    rs->CancelUpdate();
    QCOMPARE(rs->Value("Title"), QVariant());
    QCOMPARE(rs->lastError().number, 3167);
    QCOMPARE(rs->Edit().number, 3167);
    QCOMPARE(rs->Delete().number, 3167);
    QVERIFY(rs->MoveNext().ok());
    QCOMPARE(rs->Value("Title"), QVariant("c"));
    QCOMPARE(raw("SELECT count(*) FROM Items WHERE Title = 'B'"), QVariant(qint64(0)));
}

// The change to row 1 and the removal of row 2 both happen after the snapshot opened, so it still
// reads a to e unchanged.
void TestRecordset::snapshotKeepsTheRowsAsTheyWere()
{
    auto snap = Take(db().OpenRecordset("SELECT * FROM [Items]", RecordsetType::Snapshot));
    QVERIFY(snap);
    QVERIFY(db().Execute("UPDATE [Items] SET [Title] = 'changed' WHERE [ID] = 1"));
    QVERIFY(db().Execute("DELETE * FROM [Items] WHERE [ID] = 2"));
    QCOMPARE(titles(*snap), QString("a,b,c,d,e"));
}

// Each source opens fine but must refuse writes: a dynaset opened read-only, a snapshot, a
// forward-only set and a two-table join.
void TestRecordset::readOnlyRefusals_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("read-only dynaset") << "Items" << int(RecordsetType::Dynaset) << true;
    QTest::newRow("snapshot") << "SELECT * FROM [Items]" << int(RecordsetType::Snapshot) << false;
    QTest::newRow("forward-only") << "SELECT * FROM [Items]" << int(RecordsetType::ForwardOnly) << false;
    QTest::newRow("join") << "SELECT * FROM [Items], [Tags] WHERE [ID] = [ItemID]" << int(RecordsetType::Dynaset)
                          << false;
}

// Calls that start a write (AddNew, Edit, Delete) give 3027. Calls that need an open edit
// (SetValue, AppendChunk, Update) give 3020, because no edit could start. The table stays
// "5abcde".
void TestRecordset::readOnlyRefusals()
{
    QFETCH(QString, source);
    QFETCH(int, type);
    QFETCH(bool, readOnly);
    auto rs = Take(db().OpenRecordset(source, RecordsetType(type), readOnly));
    QVERIFY(rs);
    QVERIFY(!rs->Eof());
    QCOMPARE(rs->AddNew().number, 3027);
    QCOMPARE(rs->Edit().number, 3027);
    QCOMPARE(rs->Delete().number, 3027);
    QCOMPARE(rs->SetValue(0, "x").number, 3020);
    QCOMPARE(rs->AppendChunk(0, "x").number, 3020);
    QCOMPARE(rs->Update().number, 3020);
    QCOMPARE(raw("SELECT count(*) || group_concat(Title, '') FROM Items"), QVariant("5abcde"));
}

// Names are looked up as the result set exposes them, ignoring case. The alias Heading is found,
// but the underlying name Title gives -1. FieldInfo still reports the table field at position 1:
// Title, size 50. SetValue with the text "10" on Big reads back in "A10".
void TestRecordset::fieldsByNameIgnoreCase()
{
    auto rs = Take(db().OpenRecordset("SELECT [ID], [Title] AS [Heading], [Big] FROM [Items]"));
    QVERIFY(rs);
    QCOMPARE(rs->FieldIndex("heading"), 1);
    QCOMPARE(rs->FieldIndex("title"), -1);
    QCOMPARE(rs->Value("HEADING"), QVariant("a"));
    QCOMPARE(rs->Value("big"), QVariant(1));
    QCOMPARE(rs->Value("Nothing"), QVariant());
    QCOMPARE(rs->lastError().number, 3265);
    QVERIFY(rs->Edit().ok());
    QCOMPARE(rs->SetValue("Nothing", 1).number, 3265);
    QVERIFY(rs->SetValue("hEADING", "A").ok());
    QVERIFY(rs->SetValue("BIG", "10").ok());
    QVERIFY(rs->Update().ok());
    QCOMPARE(raw("SELECT Title || Big FROM Items WHERE ID = 1"), QVariant("A10"));
    QCOMPARE(rs->FieldInfo(1)->name, QString("Title"));
    QCOMPARE(rs->FieldInfo(1)->size, 50);
}

// adding selects AddNew or Edit before the chunks are written; field names the Long Binary or the
// Memo column.
void TestRecordset::chunks_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("field");
    QTest::newRow("long binary, new row") << true << "Image";
    QTest::newRow("long binary, edited row") << false << "Image";
    QTest::newRow("memo, new row") << true << "Notes";
}

// Writes 100000 bytes in 32768-byte chunks: offsets 0, 32768, 65536 and 98304, the last chunk 1696
// bytes. Reads them back in 7000-byte pieces, fifteen reads with the last one 2000 bytes, and then
// checks the value stored in the table.
void TestRecordset::chunks()
{
    QFETCH(bool, adding);
    QFETCH(QString, field);
    QByteArray data(100000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = field == "Notes" ? "aé€😀"[i % 10] : char((i * 131 + i / 256) & 0xff); // UTF-8 split anywhere
    auto rs = Take(db().OpenRecordset("Items"));
    QVERIFY(rs);
    const int index = rs->FieldIndex(field);
    QVERIFY((adding ? rs->AddNew() : rs->Edit()).ok());
    for (qint64 offset = 0; offset < data.size(); offset += 32768)
        QVERIFY(rs->AppendChunk(index, data.mid(offset, 32768)).ok());
    QVERIFY(rs->SetValue("Title", "chunked").ok());
    QVERIFY(rs->Update().ok());
    // After AddNew the position returns to the row that was current before, so LastModified brings
    // the new row back. After Edit the edited row is already current.
    if (adding)
        QVERIFY(rs->SetBookmark(rs->LastModified()).ok());
    QCOMPARE(rs->Value("Title"), QVariant("chunked"));

    QCOMPARE(rs->FieldSize(index), qint64(data.size()));
    QByteArray back;
    for (qint64 offset = 0; offset < rs->FieldSize(index); offset += 7000)
        back += rs->GetChunk(index, offset, 7000);
    QCOMPARE(back.size(), data.size());
    QVERIFY(back == data);
    // A read past the end is cut short: 100 bytes asked 3 bytes before the end return 3, and a
    // read at the end returns nothing.
    QCOMPARE(rs->GetChunk(index, data.size() - 3, 100), data.right(3));
    QVERIFY(rs->GetChunk(index, data.size(), 100).isEmpty());
    // Stored whole, in the field's own form.
    if (field == "Image")
        QVERIFY(raw("SELECT Image FROM Items WHERE Title = 'chunked'").toByteArray() == data);
    else
        QCOMPARE(raw("SELECT Notes FROM Items WHERE Title = 'chunked'").toString(), QString::fromUtf8(data));
    // After Update no edit is open, so this gives 3020. Inside an edit, the Text field Title
    // refuses chunks with 3259.
    QCOMPARE(rs->AppendChunk(rs->FieldIndex("Title"), "x").number, 3020);
    QVERIFY(rs->Edit().ok());
    QCOMPARE(rs->AppendChunk(rs->FieldIndex("Title"), "x").number, 3259);
}

// The first chunk after AddNew or Edit replaces what the field held; later ones add to it.
void TestRecordset::chunksAfterEditReplaceTheValue()
{
    QVERIFY(db().Execute("UPDATE [Items] SET [Notes] = 'old notes' WHERE [ID] = 1"));
    auto rs = Take(db().OpenRecordset("Items"));
    QVERIFY(rs);
    QVERIFY(rs->Edit().ok());
    QVERIFY(rs->SetValue("Image", QByteArray("old picture")).ok());
    QVERIFY(rs->Update().ok());
    QVERIFY(rs->Edit().ok());
    // The two chunks make "new picture", not "old picturenew picture". The single Notes chunk
    // likewise replaces "old notes".
    QVERIFY(rs->AppendChunk(rs->FieldIndex("Image"), "new ").ok());
    QVERIFY(rs->AppendChunk(rs->FieldIndex("Image"), "picture").ok());
    QVERIFY(rs->AppendChunk(rs->FieldIndex("Notes"), "new notes").ok());
    QVERIFY(rs->Update().ok());
    QCOMPARE(rs->Value("Image"), QVariant(QByteArray("new picture")));
    QCOMPARE(raw("SELECT Notes FROM Items WHERE ID = 1"), QVariant("new notes"));
}

// Big > 1 gives b,c,d,e. MoveFirst is accepted while still on b. Once past it, MovePrevious,
// MoveFirst and SetBookmark give 3219 and leave the position on c. MoveLast reads on and ends at
// Eof rather than on e, and RecordCount then reports 4.
void TestRecordset::forwardOnlyMovesForwardOnly()
{
    auto rs = Take(db().OpenRecordset("SELECT [Title] FROM [Items] WHERE [Big] > 1", RecordsetType::ForwardOnly));
    QVERIFY(rs);
    QCOMPARE(rs->Value(0), QVariant("b"));
    QVERIFY(rs->MoveFirst().ok()); // still on the first row: allowed
    QVERIFY(rs->MoveNext().ok());
    QCOMPARE(rs->Value("title"), QVariant("c"));
    QCOMPARE(rs->MovePrevious().number, 3219);
    QCOMPARE(rs->MoveFirst().number, 3219);
    QCOMPARE(rs->SetBookmark(1).number, 3219);
    QCOMPARE(rs->Value("Title"), QVariant("c"));
    QVERIFY(rs->MoveLast().ok());
    QVERIFY(rs->Eof());
    QCOMPARE(rs->RecordCount(), 4);
}

// Two forward-only sets on the same SQL text must advance independently: a stops on c while b
// reads all five rows.
void TestRecordset::twoStreamsOnTheSameStatement()
{
    const QString sql = "SELECT [ID], [Title] FROM [Items] WHERE [Big] >= 1 ORDER BY [ID]";
    auto a = Take(db().OpenRecordset(sql, RecordsetType::ForwardOnly));
    auto b = Take(db().OpenRecordset(sql, RecordsetType::ForwardOnly));
    QVERIFY(a && b);
    QVERIFY(a->MoveNext().ok());
    QVERIFY(a->MoveNext().ok());
    QString seen;
    while (!b->Eof()) {
        seen += b->Value(1).toString();
        // A lookup of the same shape in between gets its own statement too.
        QCOMPARE(db().LookupValue(QStringLiteral("SELECT [Title] FROM [Items] WHERE [Big] >= %1 ORDER BY [ID]")
                                      .arg(b->Value(0).toInt()))
                     .valueOr(QVariant()),
                 b->Value(1));
        QVERIFY(b->MoveNext().ok());
    }
    QCOMPARE(seen, QString("abcde"));
    QCOMPARE(titles(*a), QString("c,d,e"));
    // Once both are done, the same text runs again from the start.
    auto c = Take(db().OpenRecordset(sql, RecordsetType::ForwardOnly));
    QVERIFY(c);
    QCOMPARE(titles(*c), QString("a,b,c,d,e"));
}

// Changing a default or the field order copies the table; a result set open on it still edits the rows it
// points at, with or without an ID field.
void TestRecordset::rowsKeepTheirPlaceThroughATableRebuild_data()
{
    // Both tables have a field holding 1 to 5 in insert order. Items also has the ID field and
    // Tags has none.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::newRow("with ID") << "Items"
                             << "Big";
    QTest::newRow("without ID") << "Tags"
                                << "ItemID";
}

// Deleting the row whose field is 2 leaves 1,3,4,5, and one MoveNext lands on 3. SetFieldDefault
// and SetFieldOrdinals then change the table under the open result set. Edit must still find the
// row holding 3, write 30 to it, and the bookmark taken earlier must still lead to it, giving
// "1,30,4,5".
void TestRecordset::rowsKeepTheirPlaceThroughATableRebuild()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QVERIFY(db().Execute(QStringLiteral("DELETE * FROM [%1] WHERE [%2] = 2").arg(table, field)));
    auto rs = Take(db().OpenRecordset(table));
    QVERIFY(rs);
    QVERIFY(rs->MoveNext().ok()); // the third row of five
    const QVariant third = rs->Bookmark();
    QCOMPARE(rs->Value(field), QVariant(3));
    QVERIFY(db().SetFieldDefault(table, field, "7").ok());
    QVERIFY(db().SetFieldOrdinals(table, {{field, 9}}).ok());
    QVERIFY(rs->Edit().ok());
    QCOMPARE(rs->Value(field), QVariant(3));
    QVERIFY(rs->SetValue(field, 30).ok());
    QVERIFY(rs->Update().ok());
    QVERIFY(rs->MoveLast().ok());
    QVERIFY(rs->SetBookmark(third).ok());
    QCOMPARE(rs->Value(field), QVariant(30));
    QCOMPARE(raw(QStringLiteral("SELECT group_concat(\"%1\") FROM \"%2\"").arg(field, table)), QVariant("1,30,4,5"));
}

// Each of the three kinds runs twice: once with Database::Close and once with the Database object
// destroyed.
void TestRecordset::resultSetOutlivesItsDatabase_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("destroy");
    for (const auto& [name, type] :
         {std::pair{"dynaset", RecordsetType::Dynaset}, std::pair{"snapshot", RecordsetType::Snapshot},
          std::pair{"forward-only", RecordsetType::ForwardOnly}}) {
        QTest::addRow("%s, database closed", name) << int(type) << false;
        QTest::addRow("%s, database destroyed", name) << int(type) << true;
    }
}

// A dynaset first opens an edit with a pending Title, to show it is never written. Once the
// database is gone, the result set reports Eof, Value records 3420, and MoveNext, Update and
// AddNew fail. rs is released before the file is reopened into m_db, so raw and cleanup work
// again. The Titles are still "abcde".
void TestRecordset::resultSetOutlivesItsDatabase()
{
    QFETCH(int, type);
    QFETCH(bool, destroy);
    auto rs = Take(db().OpenRecordset("SELECT * FROM [Items]", RecordsetType(type)));
    QVERIFY(rs);
    QCOMPARE(rs->Value("Title"), QVariant("a"));
    if (type == int(RecordsetType::Dynaset)) {
        QVERIFY(rs->Edit().ok());
        QVERIFY(rs->SetValue("Title", "x").ok());
    }
    // With destroy set, m_db is null from here on, so db() must not be called until m_db is
    // reassigned below.
    if (destroy)
        m_db.reset();
    else
        db().Close();
    // Everything fails cleanly; nothing is written.
    QVERIFY(rs->Eof());
    QCOMPARE(rs->Value("Title"), QVariant());
    QCOMPARE(rs->lastError().number, 3420);
    QVERIFY(!rs->MoveNext().ok());
    QVERIFY(!rs->Update().ok());
    QVERIFY(!rs->AddNew().ok());
    rs.reset();
    auto reopened = Database::Open(m_dir->filePath("test.kst"));
    QVERIFY(reopened);
    m_db = std::move(reopened.value());
    QCOMPARE(raw("SELECT group_concat(Title, '') FROM Items"), QVariant("abcde"));
}

QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
