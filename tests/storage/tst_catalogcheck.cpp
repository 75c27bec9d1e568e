/*
 * Checks how opening a catalog treats schema objects it did not make, and damage it cannot accept.
 * SearchIndex::IsIndexObject is tried on exact definitions; whole files are then changed through
 * the stock SQLite library with Foreign and opened with Catalog().OpenCatalog in read-write and
 * read-only mode, compacted with CompactCatalogFile, or checked with CatalogCheck::ForeignObjects.
 * A SHA-256 of the file taken before and after each refusal shows nothing was written, and Rows
 * gives a snapshot of names, notes and People subjects that a repair or an edit must keep. Helpers
 * that make a catalog end by marking it not loaded, so each test reaches the file again itself.
 */
#include "CatalogFixture.h"

#include "model/Category.h"
#include "search/QuickSearch.h"
#include "search/SearchIndex.h"
#include "storage/CatalogCheck.h"
#include "storage/modDBOperations.h"

#include <QCryptographicHash>
#include <QtTest>

// What opening trusts in a catalog file, asked in one place: objects another program put in the file are never
// run, a catalog opening refuses is neither compacted nor changed, and the answers are the same for every command.
class TestCatalogCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void indexObjectsAreKnownByTheirWholeDefinition_data();
    void indexObjectsAreKnownByTheirWholeDefinition();
    void foreignObjectsAreRefusedAndRepairRemovesThem_data();
    void foreignObjectsAreRefusedAndRepairRemovesThem();
    void removingThemWhenOpeningKeepsEveryRow();
    void theProgramsOwnObjectsAreNotForeign();
    void fieldTriggersBesideARowidColumnAreMadeAgain();
    void theIndexAsEarlierBuildsWroteItIsRebuilt_data();
    void theIndexAsEarlierBuildsWroteItIsRebuilt();
    void damageOpeningRefusesIsNeitherCompactedNorWritten_data();
    void damageOpeningRefusesIsNeitherCompactedNorWritten();

private:
    // A new catalog, opened once by the program (which builds the quick-search index), with three people who
    // have notes, and a subject of the People category.
    static QString MakePeople(CatalogFixture& fx);
    // Runs SQL on the file as another program would: the stock SQLite library, none of the program's rules.
    static bool Foreign(const QString& path, const QString& sql);
    static QByteArray Hash(const QString& path);
    // What the program must never lose: every person's name and notes, and the subjects of People.
    static QStringList Rows(const QString& path);
    // The first value of a statement in SQLite's own dialect, its texts bound as ?1, ?2, ...; -1 when it fails.
    static qint64 Number(Database& db, const QString& sql, const QStringList& texts = {});
};

// Returns the first column as a 64-bit integer, such as a count or an ID; a statement that fails
// to prepare or returns no row gives -1.
qint64 TestCatalogCheck::Number(Database& db, const QString& sql, const QStringList& texts)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        return -1;
    StatementPtr statement(raw);
    // SQLITE_TRANSIENT makes SQLite copy the text at once, which is needed because the UTF-8 array
    // is a temporary that is gone after this statement.
    for (int i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(raw, i + 1, texts[i].toUtf8().constData(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int64(raw, 0) : -1;
}

QString TestCatalogCheck::MakePeople(CatalogFixture& fx)
{
    if (!fx.OpenNew())
        return {};
    // Three people here and one subject below give Rows four lines.
    for (const char* name : {"Ada", "Brian", "Chloe"})
        if (!fx.db().Execute(QStringLiteral("INSERT INTO [ktbl2] ([Name],[Notes]) VALUES ('%1','Notes of %1')")
                                 .arg(QLatin1String(name))))
            return {};
    // A subject with CID 2, the People category whose items are in [ktbl2].
    if (!fx.db().Execute("INSERT INTO [Tree] ([CID],[ParentID],[Subject],[Type]) VALUES (2,0,'Friends',0)"))
        return {};
    const QString path = fx.db().path();
    // Left unloaded, so the test that called this opens the file itself next.
    Catalog().SetLoaded(false);
    return path;
}

bool TestCatalogCheck::Foreign(const QString& path, const QString& sql)
{
    sqlite3* raw = nullptr;
    // A plain sqlite3 connection: none of the program's functions, checks or rules apply to what
    // it writes.
    if (sqlite3_open(QFile::encodeName(path).constData(), &raw) != SQLITE_OK)
        return false;
    char* message = nullptr;
    const int rc = sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
        qWarning("%s", message);
    // sqlite3_free accepts a null message, so this runs whether or not the statement failed.
    sqlite3_free(message);
    sqlite3_close(raw);
    return rc == SQLITE_OK;
}

QByteArray TestCatalogCheck::Hash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList TestCatalogCheck::Rows(const QString& path)
{
    // Read-only, so taking the snapshot does not change the file whose hash a test compares.
    Result<std::unique_ptr<Database>> db = Database::Open(path, 0, Database::OpenMode::ReadOnly);
    // On failure the error message is the only entry, so a comparison fails and shows why.
    if (!db)
        return {db.error().message};
    QStringList rows;
    // [ID] is part of each line, so a renumbered or re-added row does not compare equal.
    for (const char* sql : {"SELECT [ID] & ' ' & [Name] & ': ' & [Notes] FROM [ktbl2] ORDER BY [ID]",
                            "SELECT [CID] & ' ' & [Subject] FROM [Tree] WHERE [CID] = 2 ORDER BY [ID]"}) {
        Result<std::unique_ptr<Recordset>> rs = db.value()->OpenRecordset(sql, RecordsetType::ForwardOnly, true);
        if (!rs)
            return {rs.error().message};
        // MoveNext's result is dropped; Eof ends the loop.
        for (; !rs.value()->Eof(); static_cast<void>(rs.value()->MoveNext()))
            rows << rs.value()->Value(0).toString();
    }
    return rows;
}

void TestCatalogCheck::indexObjectsAreKnownByTheirWholeDefinition_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("own");
    // The index's own definitions, as the program writes them; each case below changes one thing.
    const QString insert = "CREATE TRIGGER \"kst_search:ktbl3:insert\" AFTER INSERT ON \"ktbl3\" BEGIN INSERT OR "
                           "IGNORE INTO \"kst_search_pending_ktbl3\" (id) VALUES (NEW.rowid); END";
    const QString update = "CREATE TRIGGER \"kst_search:ktbl3:update\" AFTER UPDATE OF \"ID\", \"Title\", \"Notes\" "
                           "ON \"ktbl3\" BEGIN INSERT OR IGNORE INTO \"kst_search_pending_ktbl3\" (id) VALUES "
                           "(OLD.rowid); END";
    const QString index = "CREATE VIRTUAL TABLE \"kst_search_ktbl3\" USING fts5(c0, c1, c2, columnsize=0, "
                          "tokenize='trigram case_sensitive 1')";
    // The first four cases are the program's own: the text must match whole, with only the update
    // trigger's field list free.
    QTest::newRow("insert trigger") << "trigger"
                                    << "kst_search:ktbl3:insert" << insert << true;
    QTest::newRow("update trigger, any fields") << "trigger"
                                                << "kst_search:ktbl3:update" << update << true;
    // A field name with a quote, doubled inside the identifier, is still accepted.
    QTest::newRow("update trigger, a name with a quote")
        << "trigger"
        << "kst_search:ktbl3:update" << QString(update).replace("\"Notes\"", "\"Say \"\"hi\"\"\"") << true;
    QTest::newRow("index table") << "table"
                                 << "kst_search_ktbl3" << index << true;
    // Same name and event, but a body that deletes subjects: refused.
    QTest::newRow("another body") << "trigger"
                                  << "kst_search:ktbl3:insert"
                                  << QString(insert).replace("INSERT OR IGNORE INTO \"kst_search_pending_ktbl3\" "
                                                             "(id) VALUES (NEW.rowid);",
                                                             "DELETE FROM \"Tree\";")
                                  << false;
    // The inserted text closes the trigger with a body of its own and turns the rest into a
    // comment, so a check of the start alone would accept it.
    QTest::newRow("a statement after the fields")
        << "trigger"
        << "kst_search:ktbl3:update"
        << QString(update).replace("\"Notes\" ON", "\"Notes\" ON \"ktbl3\" BEGIN DELETE FROM \"Tree\"; END; --")
        << false;
    // The index's prefix with an event the index does not make.
    QTest::newRow("named like the index's, not one of its events")
        << "trigger"
        << "kst_search:ktbl3:audit" << QString(insert).replace("ktbl3:insert", "ktbl3:audit") << false;
    // [Catalog] is the settings table, not a category's items table.
    QTest::newRow("for a table that is no category's")
        << "trigger"
        << "kst_search:Catalog:insert" << QString(insert).replace("ktbl3", "Catalog") << false;
    // content= would make the index table read another table's rows.
    QTest::newRow("index table reading another table")
        << "table"
        << "kst_search_ktbl3" << QString(index).replace("columnsize=0", "content='ktbl2'") << false;
    // Only the exact upper-case form the program writes is accepted.
    QTest::newRow("index table in small letters")
        << "table"
        << "kst_search_ktbl3" << QString(index).replace("CREATE VIRTUAL TABLE", "create virtual table") << false;
    // Right name, wrong kind of object.
    QTest::newRow("a view") << "view"
                            << "kst_search_ktbl3"
                            << "CREATE VIEW \"kst_search_ktbl3\" AS SELECT 1" << false;
}

void TestCatalogCheck::indexObjectsAreKnownByTheirWholeDefinition()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, sql);
    QFETCH(bool, own);
    // own is checked both ways: true for the exact definitions, false for every change.
    QCOMPARE(SearchIndex::IsIndexObject(type, name, sql), own);
}

void TestCatalogCheck::foreignObjectsAreRefusedAndRepairRemovesThem_data()
{
    QTest::addColumn<QString>("sql");
    // described is how the refusal message and the compaction report name the object.
    QTest::addColumn<QString>("described");
    // The trigger of the report: named like the quick-search index's, it emptied every item's notes and deleted the
    // category's subjects on the first edit.
    QTest::newRow("trigger named like the index's")
        << "CREATE TRIGGER \"kst_search:ktbl2:audit\" AFTER UPDATE ON \"ktbl2\" BEGIN UPDATE \"ktbl2\" SET "
           "\"Notes\" = NULL; DELETE FROM \"Tree\" WHERE \"CID\" = 2; END"
        << "trigger 'kst_search:ktbl2:audit'";
    // Replaces the program's own update trigger with one of the same name and event, so only the
    // body tells them apart.
    QTest::newRow("the index's own trigger, another body")
        << "DROP TRIGGER \"kst_search:ktbl2:update\"; CREATE TRIGGER \"kst_search:ktbl2:update\" AFTER UPDATE OF "
           "\"Name\" ON \"ktbl2\" BEGIN DELETE FROM \"Tree\"; END"
        << "trigger 'kst_search:ktbl2:update'";
    // Named like the engine's field triggers.
    QTest::newRow("trigger named like a field's")
        << "CREATE TRIGGER \"kst:ktbl2:Name:insert\" AFTER INSERT ON \"ktbl2\" BEGIN DELETE FROM \"Tree\"; END"
        << "trigger 'kst:ktbl2:Name:insert'";
    // On the settings table rather than an items table.
    QTest::newRow("trigger on the settings")
        << "CREATE TRIGGER \"Watch\" AFTER UPDATE ON \"Catalog\" BEGIN DELETE FROM \"ktbl2\"; END"
        << "trigger 'Watch'";
    // A view is never the program's, whatever it selects.
    QTest::newRow("view") << "CREATE VIEW \"Everyone\" AS SELECT * FROM \"ktbl2\""
                          << "view 'Everyone'";
    // A virtual table that is not the index's.
    QTest::newRow("virtual table") << "CREATE VIRTUAL TABLE \"Words\" USING fts5(body)"
                                   << "virtual table 'Words'";
    // writable_schema puts a schema row in directly, since CREATE VIRTUAL TABLE would fail for a
    // module SQLite lacks; the row's values are type, name, table name, root page 0 and the SQL.
    QTest::newRow("virtual table of a module SQLite does not have")
        << "PRAGMA writable_schema = ON; INSERT INTO sqlite_schema VALUES ('table', 'Elsewhere', 'Elsewhere', 0, "
           "'CREATE VIRTUAL TABLE \"Elsewhere\" USING nowhere(x)'); PRAGMA writable_schema = OFF"
        << "virtual table 'Elsewhere'";
}

void TestCatalogCheck::foreignObjectsAreRefusedAndRepairRemovesThem()
{
    QFETCH(QString, sql);
    QFETCH(QString, described);
    CatalogFixture fx;
    const QString path = MakePeople(fx);
    QVERIFY(!path.isEmpty());
    const QStringList rows = Rows(path);
    // Three people and one subject.
    QCOMPARE(rows.size(), 4);
    QVERIFY(Foreign(path, sql));
    // Taken after the foreign SQL, so any later write by the program changes it.
    const QByteArray before = Hash(path);

    // Refused, the person asked (and answering No); read-only, without a question. The file stays as it was.
    for (const Database::OpenMode mode : {Database::OpenMode::ReadWrite, Database::OpenMode::ReadOnly}) {
        // Cleared so each mode's messages are counted alone.
        fx.ui.messages.clear();
        Catalog().OpenCatalog(clsFile(path), mode);
        QVERIFY(!Catalog().Loaded());
        QVERIFY(!Catalog().database());
        QVERIFY(Catalog().lastOpenFoundForeignObjects());
        // Exactly one message per open: the refusal, naming the object.
        QCOMPARE(fx.ui.messages.size(), 1);
        QVERIFY2(fx.ui.messages.first().contains("The catalog holds a " + described + " that Kestrowan did not make."),
                 qPrintable(fx.ui.messages.first()));
        QVERIFY(Catalog().lastOpenError().message.contains(described));
        QCOMPARE(Hash(path), before);
    }

    // Repair removes it and keeps every row.
    DbError error;
    modDBOperations::CompactReport report;
    // Compaction is the repair: it drops the foreign object, lists it in the report and must keep
    // every row.
    QVERIFY2(modDBOperations::CompactCatalogFile(clsFile(path), &error, &report), qPrintable(error.message));
    QCOMPARE(report.removed, QStringList{"the " + described});
    QVERIFY(report.RemovedSummary().contains("the " + described));
    QCOMPARE(Rows(path), rows);
    fx.ui.messages.clear();
    // Reopened in the default mode; it must load without showing any message.
    Catalog().OpenCatalog(clsFile(path));
    QVERIFY2(Catalog().Loaded(), qPrintable(fx.ui.messages.join('|')));
    QVERIFY(fx.ui.messages.isEmpty());
    const Result<QList<CatalogCheck::ForeignObject>> left = CatalogCheck::ForeignObjects(fx.db());
    QVERIFY(left && left->isEmpty());
    // An edit now runs only the program's own triggers.
    QVERIFY(fx.db().Execute("UPDATE [ktbl2] SET [Name] = 'Ada B.' WHERE [Name] = 'Ada'"));
    // An edit of the settings, which the settings trigger of one case would act on if it were
    // still there.
    QVERIFY(fx.db().Execute("UPDATE [Catalog] SET [Name] = 'Friends'"));
    // Unloaded before the file is read again through Rows.
    Catalog().SetLoaded(false);
    QStringList edited = rows;
    // Only the edited name differs; the audit trigger would have emptied the notes and removed the
    // subject.
    edited.replaceInStrings("Ada: Notes of Ada", "Ada B.: Notes of Ada");
    QCOMPARE(Rows(path), edited);
}

void TestCatalogCheck::removingThemWhenOpeningKeepsEveryRow()
{
    CatalogFixture fx;
    const QString path = MakePeople(fx);
    QVERIFY(!path.isEmpty());
    const QStringList rows = Rows(path);
    QVERIFY(Foreign(path, "CREATE TRIGGER \"kst_search:ktbl2:audit\" AFTER UPDATE ON \"ktbl2\" BEGIN UPDATE \"ktbl2\" "
                          "SET \"Notes\" = NULL; DELETE FROM \"Tree\" WHERE \"CID\" = 2; END; CREATE VIEW \"Everyone\" "
                          "AS SELECT * FROM \"ktbl2\""));
    // The single question is answered Yes, so opening removes both objects and loads.
    fx.ui.answers = {UserInterface::Yes};
    Catalog().OpenCatalog(clsFile(path));
    QVERIFY(Catalog().Loaded());
    QCOMPARE(fx.ui.messages.size(), 1);
    // Both objects are named in one message, followed by one question.
    QVERIFY2(fx.ui.messages.first().contains("The catalog holds a trigger 'kst_search:ktbl2:audit', a view "
                                             "'Everyone' that Kestrowan did not make.") &&
                 fx.ui.messages.first().contains("Remove them now?"),
             qPrintable(fx.ui.messages.first()));
    QVERIFY(fx.db().Execute("UPDATE [ktbl2] SET [Name] = 'Ada B.' WHERE [Name] = 'Ada'"));
    Catalog().SetLoaded(false);
    QStringList edited = rows;
    edited.replaceInStrings("Ada: Notes of Ada", "Ada B.: Notes of Ada");
    QCOMPARE(Rows(path), edited);
    // The view is gone: selecting from it fails for the stock library too.
    QVERIFY(!Foreign(path, "SELECT * FROM \"Everyone\""));
}

// Field triggers of the engine, the quick-search index, and an index another program left behind its table's
// definition (it added a column): all the program's, and the catalog opens without a question.
void TestCatalogCheck::theProgramsOwnObjectsAreNotForeign()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    // Two fields added through the program, so the engine makes its field triggers for them.
    QVERIFY(modDBOperations::AddField(fx.db(), "ktbl2", "Paid", 5, false, false, true, 0));
    QVERIFY(modDBOperations::AddField(fx.db(), "ktbl2", "Met", 12, false, false, true, 0));
    const QString path = fx.db().path();
    Catalog().SetLoaded(false);
    // A column added by another program: the quick-search index no longer covers every field.
    QVERIFY(Foreign(path, "ALTER TABLE \"ktbl2\" ADD COLUMN \"Town\" VARCHAR(50)"));
    const QByteArray before = Hash(path);
    {
        Result<std::unique_ptr<Database>> db = Database::Open(path, 0, Database::OpenMode::ReadOnly);
        QVERIFY(db);
        // The index is behind the table, yet nothing in the schema counts as foreign.
        QVERIFY(!SearchIndex::IsCurrent(*db.value(), "ktbl2"));
        const Result<QList<CatalogCheck::ForeignObject>> foreign = CatalogCheck::ForeignObjects(*db.value());
        QVERIFY(foreign);
        QStringList names;
        for (const CatalogCheck::ForeignObject& object : *foreign)
            names << object.name;
        QCOMPARE(names, QStringList());
    }
    // Neither read-only check wrote to the file.
    QCOMPARE(Hash(path), before);
    Catalog().OpenCatalog(clsFile(path));
    QVERIFY(Catalog().Loaded());
    QVERIFY(fx.ui.messages.isEmpty());
    // Opening brought the index up to the new column.
    QVERIFY(SearchIndex::IsCurrent(fx.db(), "ktbl2"));
}

// Earlier builds let a column be named "rowid" and made the field triggers saying rowid, which that column shadows:
// they are the program's own, but act on the rows the column's values name. Opening takes them without a question
// and makes them again, so that a value is settled on its own row.
void TestCatalogCheck::fieldTriggersBesideARowidColumnAreMadeAgain()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    QVERIFY(modDBOperations::AddField(fx.db(), "ktbl2", "Paid", 5, false, false, true, 0));
    // Explicit IDs 1 and 2, so the values written into the rowid column are known.
    QVERIFY(fx.db().Execute("INSERT INTO [ktbl2] ([ID],[Name]) VALUES (1,'Ada')"));
    QVERIFY(fx.db().Execute("INSERT INTO [ktbl2] ([ID],[Name]) VALUES (2,'Brian')"));
    const QString path = fx.db().path();
    Catalog().SetLoaded(false);
    // Ada's rowid column names Brian's row, and Brian's names Ada's.
    QVERIFY(Foreign(path, "ALTER TABLE \"ktbl2\" ADD COLUMN \"rowid\" VARCHAR(50); "
                          "UPDATE ktbl2 SET rowid = 3 - ID;"));
    // Opened after the column was added: 3 - ID gave the first person 2 and the second 1, so each
    // row's rowid column names the other row.
    Catalog().OpenCatalog(clsFile(path));
    QVERIFY(Catalog().Loaded());
    QCOMPARE(fx.ui.messages, QStringList());
    // No trigger keeps the form that compares rowid with NEW.rowid, which the column now shadows.
    QCOMPARE(
        Number(fx.db(), "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND sql LIKE '%rowid = NEW.rowid%'"),
        0);
    QVERIFY(fx.db().Execute("UPDATE [ktbl2] SET [Paid] = 1.23456 WHERE [Name] = 'Ada'"));
    // 1.23456 is settled to 1.2346 on the first person's own row by the remade trigger.
    QCOMPARE(fx.db().LookupValue("SELECT [Paid] FROM [ktbl2] WHERE [Name] = 'Ada'").value().toDouble(), 1.2346);
    // The second person's row is untouched: the trigger did not act on the row named by the
    // column's value.
    QVERIFY(fx.db().LookupValue("SELECT [Paid] FROM [ktbl2] WHERE [Name] = 'Brian'").value().isNull());
}

// Catalogs of the program's earlier builds hold the quick-search index in its earlier form: an FTS5 table without
// its own copy of the text, and triggers that wrote each row's folded values straight into it. Opening takes them
// as the program's own, without a question, and rebuilds the index in the current form; the same statements with
// another body, or for fields the table does not have, are still refused.
void TestCatalogCheck::theIndexAsEarlierBuildsWroteItIsRebuilt_data()
{
    // The earlier form for the Films category (ktbl3: ID, TreeID, ParentID, Created, Modified, Flag, Title, then
    // the memo Notes), word for word as those builds stored it.
    const QString columns = "c0, c1, c2, c3, c4, c5, c6";
    // Builds the folded values of NEW or OLD, one per field after ID; the memo Notes gets 1 as the
    // second argument, the others 0.
    const auto folded = [](const QString& row) {
        return QString("kst_search_text(%1.\"TreeID\", 0), kst_search_text(%1.\"ParentID\", 0), "
                       "kst_search_text(%1.\"Created\", 0), kst_search_text(%1.\"Modified\", 0), "
                       "kst_search_text(%1.\"Flag\", 0), kst_search_text(%1.\"Title\", 0), "
                       "kst_search_text(%1.\"Notes\", 1)")
            .arg(row);
    };
    // content='' makes an FTS5 table that keeps no copy of the text.
    const QString index = "CREATE VIRTUAL TABLE \"kst_search_ktbl3\" USING fts5(" + columns +
                          ", content='', tokenize='trigram case_sensitive 1')";
    const QString insertNew =
        "INSERT INTO \"kst_search_ktbl3\"(rowid, " + columns + ") VALUES (NEW.rowid, " + folded("NEW") + ");";
    // The FTS5 'delete' command with the old values, which a contentless table needs to remove a
    // row.
    const QString deleteOld = "INSERT INTO \"kst_search_ktbl3\"(\"kst_search_ktbl3\", rowid, " + columns +
                              ") VALUES ('delete', OLD.rowid, " + folded("OLD") + ");";
    const QString insert =
        "CREATE TRIGGER \"kst_search:ktbl3:insert\" AFTER INSERT ON \"ktbl3\" BEGIN " + insertNew + " END";
    const QString remove =
        "CREATE TRIGGER \"kst_search:ktbl3:delete\" AFTER DELETE ON \"ktbl3\" BEGIN " + deleteOld + " END";
    // Fires only when the rowid or a field changed, each compared with BINARY collation.
    const QString update =
        "CREATE TRIGGER \"kst_search:ktbl3:update\" AFTER UPDATE OF \"ID\", \"TreeID\", \"ParentID\", \"Created\", "
        "\"Modified\", \"Flag\", \"Title\", \"Notes\" ON \"ktbl3\" WHEN NEW.rowid IS NOT OLD.rowid OR "
        "NEW.\"TreeID\" IS NOT OLD.\"TreeID\" COLLATE BINARY OR NEW.\"ParentID\" IS NOT OLD.\"ParentID\" COLLATE "
        "BINARY OR NEW.\"Created\" IS NOT OLD.\"Created\" COLLATE BINARY OR NEW.\"Modified\" IS NOT OLD.\"Modified\" "
        "COLLATE BINARY OR NEW.\"Flag\" IS NOT OLD.\"Flag\" COLLATE BINARY OR NEW.\"Title\" IS NOT OLD.\"Title\" "
        "COLLATE BINARY OR NEW.\"Notes\" IS NOT OLD.\"Notes\" COLLATE BINARY BEGIN " +
        deleteOld + " " + insertNew + " END";

    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("refused"); // empty: the catalog opens
    // The exact earlier form: accepted and rebuilt.
    QTest::newRow("as earlier builds wrote it") << QStringList{index, insert, remove, update} << QString();
    // One extra statement in the insert trigger makes it foreign.
    QTest::newRow("another statement in a trigger")
        << QStringList{index, QString(insert).replace(" END", " DELETE FROM \"Tree\"; END"), remove, update}
        << "trigger 'kst_search:ktbl3:insert'";
    // An update trigger without Notes no longer matches the table's fields.
    QTest::newRow("a trigger for fields the table does not have")
        << QStringList{index, insert, remove,
                       QString(update)
                           .replace(", \"Notes\" ON", " ON")
                           .replace(" OR NEW.\"Notes\" IS NOT OLD.\"Notes\" COLLATE BINARY", "")}
        << "trigger 'kst_search:ktbl3:update'";
    // Six index columns where the table has seven fields after ID.
    QTest::newRow("an index table for fields the table does not have")
        << QStringList{QString(index).replace(", c6", ""), insert, remove, update}
        << "virtual table 'kst_search_ktbl3'";
}

void TestCatalogCheck::theIndexAsEarlierBuildsWroteItIsRebuilt()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, refused);
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    // The new category gets number 3, so its items go in [ktbl3].
    QCOMPARE(modDBCreation::CreateCategory(fx.db(), "Films", "Title", Category::Ordinary).value(), 3);
    QVERIFY(modDBOperations::AddField(fx.db(), "ktbl3", "Notes", 7, false, false, true, 0));
    QVERIFY(fx.db().Execute("INSERT INTO [ktbl3] ([Title],[Notes]) VALUES ('Metropolis','Silent, by Fritz Lang')"));
    QVERIFY(fx.db().Execute("INSERT INTO [ktbl3] ([Title],[Notes]) VALUES ('Alien','Ridley Scott')"));
    const QString path = fx.db().path();
    // Unloaded; then Films' current index (four triggers, the pending table and the index table)
    // is dropped and the case's statements run in its place.
    Catalog().SetLoaded(false);
    // The current index of Films out, the earlier one in, as the stock SQLite library writes them.
    QVERIFY(Foreign(path, "DROP TRIGGER \"kst_search:ktbl3:insert\"; DROP TRIGGER \"kst_search:ktbl3:delete\"; "
                          "DROP TRIGGER \"kst_search:ktbl3:update\"; DROP TRIGGER \"kst_search:ktbl3:renumber\"; "
                          "DROP TABLE \"kst_search_pending_ktbl3\"; DROP TABLE \"kst_search_ktbl3\"; " +
                              statements.join("; ")));

    // A refused case stops at the read-only check, which must describe exactly the one changed
    // object.
    if (!refused.isEmpty()) {
        Result<std::unique_ptr<Database>> db = Database::Open(path, 0, Database::OpenMode::ReadOnly);
        QVERIFY(db);
        const Result<QList<CatalogCheck::ForeignObject>> foreign = CatalogCheck::ForeignObjects(*db.value());
        QVERIFY(foreign);
        QStringList described;
        for (const CatalogCheck::ForeignObject& object : *foreign)
            described << object.Described();
        QCOMPARE(described, QStringList{refused});
        return;
    }

    Catalog().OpenCatalog(clsFile(path));
    QVERIFY2(Catalog().Loaded(), qPrintable(Catalog().lastOpenError().message));
    QVERIFY2(fx.ui.messages.isEmpty(), qPrintable(fx.ui.messages.join('|')));
    QVERIFY(!Catalog().lastOpenFoundForeignObjects());
    // Rebuilt in the current form: nothing of the earlier one is left, and the index holds every item.
    QVERIFY(SearchIndex::IsCurrent(fx.db(), "ktbl3"));
    // The four earlier statements are bound as ?1 to ?4 and compared with the sql column of
    // sqlite_schema; none is left.
    QCOMPARE(Number(fx.db(), "SELECT count(*) FROM sqlite_schema WHERE sql IN (?1, ?2, ?3, ?4)", statements), 0);
    // The earlier table kept the sizes of its columns; the current one keeps none.
    QCOMPARE(Number(fx.db(), "SELECT count(*) FROM sqlite_schema WHERE name = 'kst_search_ktbl3_docsize'"), 0);
    // The current index keeps its own content, one row per film, two in all; with columnsize=0
    // FTS5 makes no _docsize table.
    QCOMPARE(Number(fx.db(), "SELECT count(*) FROM \"kst_search_ktbl3_content\""), 2);
    const auto idOf = [&](const char* title) {
        return int(Number(fx.db(), "SELECT \"ID\" FROM \"ktbl3\" WHERE \"Title\" = ?1", {title}));
    };
    Category* films = Catalog().categories().Item(3);
    QVERIFY(films);
    // Only the first film's notes contain the word.
    const Result<QList<int>> hits = QuickSearch::RunCategory(*films, "fritz");
    QVERIFY(hits);
    QCOMPARE(*hits, QList<int>{idOf("Metropolis")});
    // Edits reach the index through its current triggers.
    QVERIFY(fx.db().Execute("UPDATE [ktbl3] SET [Notes] = 'Fritz Lang again' WHERE [Title] = 'Alien'"));
    // Brings the index up to date with the rows the triggers marked, before searching again.
    QVERIFY(SearchIndex::CatchUpAll(fx.db()).ok());
    const Result<QList<int>> again = QuickSearch::RunCategory(*films, "fritz");
    QVERIFY(again);
    // Now both films match, the first then the second.
    QCOMPARE(*again, (QList<int>{idOf("Metropolis"), idOf("Alien")}));
}

void TestCatalogCheck::damageOpeningRefusesIsNeitherCompactedNorWritten_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    // Each case breaks one thing opening requires; reason is the part of the message expected for
    // it.
    QTest::newRow("a system table dropped") << "DROP TABLE [Tree]"
                                            << "The catalog is damaged: it has no table Tree.";
    QTest::newRow("the settings table dropped") << "DROP TABLE [Catalog]"
                                                << "The catalog is damaged: it has no table Catalog (its settings).";
    // Run through the program's own Execute, which takes this form of DELETE.
    QTest::newRow("an empty settings table") << "DELETE * FROM [Catalog]"
                                             << "The catalog is damaged: its settings table Catalog has no row.";
    QTest::newRow("no data version") << "UPDATE [Catalog] SET [DataVersion] = Null"
                                     << "The catalog is damaged: its settings (table Catalog) record no data version.";
    // A category row without its items table; as the third category, its table would be ktbl3.
    QTest::newRow("a category without its items table")
        << "INSERT INTO [Categories] ([Name]) VALUES ('Oops')"
        << "The catalog is damaged: it has no table ktbl3 (the items of the category 'Oops').";
}

void TestCatalogCheck::damageOpeningRefusesIsNeitherCompactedNorWritten()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    CatalogFixture fx;
    const QString path = MakePeople(fx);
    QVERIFY(!path.isEmpty());
    {
        Result<std::unique_ptr<Database>> db = Database::Open(path);
        QVERIFY(db);
        // The damage goes through the program's own connection, closed at the end of the block
        // before the hash is taken.
        const Result<int> done = db.value()->Execute(damage);
        QVERIFY2(done, qPrintable(done.error().message));
    }
    const QByteArray before = Hash(path);

    DbError error;
    modDBOperations::CompactReport report;
    // Compaction must refuse before writing anything.
    QVERIFY(!modDBOperations::CompactCatalogFile(clsFile(path), &error, &report));
    QVERIFY2(error.message.contains(reason), qPrintable(error.message));
    QVERIFY(error.message.endsWith("The original file has been left as it is."));
    QCOMPARE(Hash(path), before);
    // No copy or temporary file is left beside the catalog.
    QCOMPARE(fx.Files(), QStringList{"test.kst"});

    for (const Database::OpenMode mode : {Database::OpenMode::ReadWrite, Database::OpenMode::ReadOnly}) {
        fx.ui.messages.clear();
        // Both modes refuse with one message and leave the file as it was.
        Catalog().OpenCatalog(clsFile(path), mode);
        QVERIFY(!Catalog().Loaded());
        QVERIFY2(Catalog().lastOpenError().message.contains(reason), qPrintable(Catalog().lastOpenError().message));
        QCOMPARE(fx.ui.messages.size(), 1);
        QCOMPARE(Hash(path), before);
    }
}

QTEST_GUILESS_MAIN(TestCatalogCheck)
#include "tst_catalogcheck.moc"
