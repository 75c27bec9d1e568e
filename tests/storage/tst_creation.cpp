/*
 * Checks that a new catalog file holds exactly the tables, rows, fields and indexes the rest of
 * the program reads, and that CreateCategory and CreateColumnsTable add to an open catalog as
 * expected. CreateCatalogFile never overwrites an existing file, and leaves nothing when it fails.
 * It takes an optional callback run partway through, before the file appears under its name, which
 * the tests use to stop the creation or to put another file at that name first. A last test blocks
 * the upgrade from version 11 inside SQLite and checks that the catalog stays unloaded and the
 * user is told.
 */
#include "../platform/EngineTestHelpers.h"
#include "CatalogFixture.h"

#include "storage/modDBOperations.h"

#include <QtTest>

using modDBOperations::QueryCount;
using modDBOperations::QueryValue;

// A new catalog's layout, field by field, as every later part of the program expects to find it; the upgrade of
// an older one.
class TestCreation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newCatalogHoldsExactlyTheStartingContent();
    void tablesHaveTheirFieldsInOrder_data();
    void tablesHaveTheirFieldsInOrder();
    void createCategoryMakesRowAndTable();
    void createCategoryTitleColumnDefaultsToTitle();
    void createColumnsTableLeavesAnExistingOneAlone();
    void createCatalogFileRefusesAnExistingPath();
    void anInterruptedCreationLeavesNoFile();
    void aFileThatTakesTheNameMeanwhileIsKept();
    void aKilledCreationsLeftoverIsRemoved();
    void newCatalogIsStampedWithItsCompaction();
    void upgradeThatCannotRecordTheNewVersionSaysSo();
};

void TestCreation::newCatalogHoldsExactlyTheStartingContent()
{
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    QVERIFY(!file.isEmpty());
    Result<std::unique_ptr<Database>> opened = Database::Open(file);
    QVERIFY(opened);
    Database* db = opened.value().get();

    // The table names must come in this order too.
    QCOMPARE(db->TableNames(), (QStringList{"Catalog", "Categories", "Tree", "ktbl1", "ktbl2", "Columns"}));
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [Catalog]", db), 1);
    // 12 is the version a new file starts at; upgradeThatCannotRecordTheNewVersionSaysSo sets it
    // back to 11 to force an upgrade.
    QCOMPARE(QueryValue(db, "SELECT [DataVersion] FROM [Catalog]"), QString("12"));
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [Categories]", db), 2);
    // Category 1, Relational, has type 2 and title column Title; category 2, People, has type 1
    // and title column Name.
    QCOMPARE(QueryValue(db, "SELECT [Name] FROM [Categories] WHERE [ID] = 1"), QString("Relational"));
    QCOMPARE(QueryValue(db, "SELECT [Type] FROM [Categories] WHERE [ID] = 1"), QString("2"));
    QCOMPARE(QueryValue(db, "SELECT [TitleColumn] FROM [Categories] WHERE [ID] = 1"), QString("Title"));
    QCOMPARE(QueryValue(db, "SELECT [Name] FROM [Categories] WHERE [ID] = 2"), QString("People"));
    QCOMPARE(QueryValue(db, "SELECT [Type] FROM [Categories] WHERE [ID] = 2"), QString("1"));
    QCOMPARE(QueryValue(db, "SELECT [TitleColumn] FROM [Categories] WHERE [ID] = 2"), QString("Name"));
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [Tree]", db), 0);
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [ktbl1]", db), 0);
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [ktbl2]", db), 0);

    // The six People columns whose type the field alone cannot tell.
    Result<std::unique_ptr<Recordset>> rows =
        db->OpenRecordset("SELECT [CID],[Name],[Type] FROM [Columns] ORDER BY [ID]", RecordsetType::Snapshot);
    QVERIFY(rows);
    QStringList columns;
    for (Recordset& rs = *rows.value(); !rs.Eof();) {
        // Each row prints as category ID, column name, type number, as in "2 E-Mail 8".
        columns << QString("%1 %2 %3").arg(rs.Value(0).toInt()).arg(rs.Value(1).toString()).arg(rs.Value(2).toInt());
        QVERIFY(rs.MoveNext().ok());
    }
    QCOMPARE(columns, (QStringList{"2 Category 3", "2 Nationality 3", "2 State/Province 3", "2 Country 3", "2 E-Mail 8",
                                   "2 URL 8"}));
}

void TestCreation::tablesHaveTheirFieldsInOrder_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("fields"); // name:type:size, "*" marks an index, "!" the primary key
    // Text fields give their size, every other type 0, matching how tablesHaveTheirFieldsInOrder
    // prints them.
    QTest::newRow("Catalog") << "Catalog"
                             << QStringList{"Name:Text:255",
                                            "Description:Text:255",
                                            "FontName:Text:255",
                                            "GridLines:Yes/No:0",
                                            "AutoAddName:Yes/No:0",
                                            "AutoComplete:Yes/No:0",
                                            "ItemEditorWindowState:Integer:0",
                                            "ItemEditorWidth:Long:0",
                                            "ItemEditorHeight:Long:0",
                                            "ItemEditorVisible:Yes/No:0",
                                            "LastCompact:Date/Time:0",
                                            "PasswordProtected:Yes/No:0",
                                            "ProtectName:Text:255",
                                            "ProtectPassword:Text:255",
                                            "DataVersion:Integer:0"};
    QTest::newRow("Categories") << "Categories"
                                << QStringList{"ID:Long:0!",
                                               "Name:Text:255*",
                                               "Description:Text:255",
                                               "Parent:Long:0",
                                               "Hidden:Yes/No:0",
                                               "SingleDisplay:Text:255",
                                               "DrawFromParent:Yes/No:0",
                                               "DefaultMedia:Text:255",
                                               "DefaultMemo:Text:255",
                                               "Type:Integer:0*",
                                               "TitleColumn:Text:255",
                                               "BinImageMain:Long Binary:0",
                                               "BinImageSelected:Long Binary:0",
                                               "BinImageRoot:Long Binary:0",
                                               "Flags:Memo:0",
                                               "Groups:Text:255",
                                               "Criteria:Memo:0"};
    QTest::newRow("Tree") << "Tree"
                          << QStringList{"ID:Long:0!",       "CID:Long:0*",     "ParentID:Long:0", "Notes:Memo:0",
                                         "Subject:Text:255", "Criteria:Memo:0", "Type:Long:0",     "Groups:Text:255"};
    QTest::newRow("Columns") << "Columns" << QStringList{"ID:Long:0!",         "CID:Long:0*",     "Name:Text:255*",
                                                         "Display:Text:255",   "Hidden:Yes/No:0", "Type:Integer:0",
                                                         "Position:Integer:0", "Width:Long:0",    "Sorting:Integer:0",
                                                         "Format:Text:255"};
    QTest::newRow("Relational") << "ktbl1"
                                << QStringList{"ID:Long:0!",          "TreeID:Long:0*",       "RecordID:Long:0*",
                                               "Created:Date/Time:0", "Modified:Date/Time:0", "RecordTreeID:Long:0*",
                                               "Flag:Long:0*",        "Title:Text:255*",      "Category:Text:255*"};
    QTest::newRow("People") << "ktbl2"
                            << QStringList{"ID:Long:0!",
                                           "TreeID:Long:0*",
                                           "ParentID:Long:0*",
                                           "Created:Date/Time:0",
                                           "Modified:Date/Time:0",
                                           "Flag:Long:0*",
                                           "Name:Text:255*",
                                           "Company:Text:255",
                                           "Title:Text:255",
                                           "Category:Text:255",
                                           "Nationality:Text:255",
                                           "Birth Place:Text:255",
                                           "Birth Date:Date/Time:0",
                                           "Death Date:Date/Time:0",
                                           "Address:Text:255",
                                           "City:Text:255",
                                           "State/Province:Text:255",
                                           "Postal Code:Text:255",
                                           "Region:Text:255",
                                           "Country:Text:255",
                                           "Home Phone:Text:255",
                                           "Work Phone:Text:255",
                                           "Work Ext:Text:255",
                                           "Mobile Phone:Text:255",
                                           "Pager:Text:255",
                                           "Fax:Text:255",
                                           "E-Mail:Text:255",
                                           "Major Influences:Memo:0",
                                           "Notes:Memo:0",
                                           "Image:Long Binary:0",
                                           "URL:Text:255"};
}

void TestCreation::tablesHaveTheirFieldsInOrder()
{
    QFETCH(QString, table);
    QFETCH(QStringList, fields);
    CatalogFixture fx;
    Result<std::unique_ptr<Database>> opened = Database::Open(fx.NewCatalog());
    QVERIFY(opened);
    const Result<TableDef> def = opened.value()->Table(table);
    QVERIFY(def);
    QStringList actual;
    for (const FieldDef& field : def->fields) {
        QString mark;
        // A field is marked only by an index on that field alone; an index over several fields
        // marks none of them, and when several indexes match, the last one decides the mark.
        for (const IndexDef& index : def->indexes)
            if (index.fields == QStringList{field.name})
                mark = index.primary ? "!" : "*";
        actual << QString("%1:%2:%3%4")
                      .arg(field.name, FieldTypeName(field.type))
                      .arg(field.type == FieldType::Text ? field.size : 0)
                      .arg(mark);
        // Nothing is required; text fields take the empty text; only the ID numbers itself.
        QVERIFY(!field.required);
        QCOMPARE(field.allowZeroLength, field.type == FieldType::Text || field.type == FieldType::Memo);
        QCOMPARE(field.isAutoIncrement(), field.name == "ID");
        // The ID's default must be GenUniqueID().
        if (field.isAutoIncrement())
            QCOMPARE(field.defaultValue, QString("GenUniqueID()"));
    }
    QCOMPARE(actual, fields);
}

void TestCreation::createCategoryMakesRowAndTable()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    // The quote in the name checks the insert escapes it; with categories 1 and 2 already there,
    // the new one is 3 and its table is ktbl3.
    const Result<int> id = modDBCreation::CreateCategory(fx.db(), "Bo'oks", "Book Title", 0);
    QVERIFY(id);
    QCOMPARE(*id, 3);
    QCOMPARE(QueryValue(&fx.db(), "SELECT [Name] FROM [Categories] WHERE [ID] = 3"), QString("Bo'oks"));
    QCOMPARE(QueryValue(&fx.db(), "SELECT [TitleColumn] FROM [Categories] WHERE [ID] = 3"), QString("Book Title"));
    QCOMPARE(QueryValue(&fx.db(), "SELECT [Type] FROM [Categories] WHERE [ID] = 3"), QString("0"));
    const Result<TableDef> table = fx.db().Table("ktbl3");
    QVERIFY(table);
    QStringList names;
    for (const FieldDef& field : table->fields)
        names << field.name;
    // The six standard fields, then the title column named by the caller.
    QCOMPARE(names, (QStringList{"ID", "TreeID", "ParentID", "Created", "Modified", "Flag", "Book Title"}));
    // The title column gets its own index.
    QVERIFY(table->index("Book Title"));
    // A second category gets the next number, even after the first is gone.
    QVERIFY(fx.db().DeleteTable("ktbl3").ok());
    QVERIFY(fx.db().Execute("DELETE * FROM [Categories] WHERE [ID] = 3"));
    // valueOr(0) makes a failed creation show as 0, not as a number.
    QCOMPARE(modDBCreation::CreateCategory(fx.db(), "Films", "", 0).valueOr(0), 4);
}

void TestCreation::createCategoryTitleColumnDefaultsToTitle()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    // A null title column falls back to Title, both in the Categories row and as a field of the
    // new table.
    const Result<int> id = modDBCreation::CreateCategory(fx.db(), "Films", QString(), 0);
    QVERIFY(id);
    QCOMPARE(QueryValue(&fx.db(), QString("SELECT [TitleColumn] FROM [Categories] WHERE [ID] = %1").arg(*id)),
             QString("Title"));
    QVERIFY(fx.db().Table(QString("ktbl%1").arg(*id))->field("Title"));
}

void TestCreation::createColumnsTableLeavesAnExistingOneAlone()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    const qint64 before = QueryCount("SELECT COUNT(*) FROM [Columns]", &fx.db());
    // Run on a catalog that already has the Columns table and its six People rows.
    QVERIFY(modDBCreation::CreateColumnsTable(fx.db()).ok());
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [Columns]", &fx.db()), before);
    // A new catalog has at least its six People columns, so an unchanged count cannot be a trivial
    // zero.
    QVERIFY(before >= 6);
}

void TestCreation::createCatalogFileRefusesAnExistingPath()
{
    CatalogFixture fx;
    const QString file = fx.path("exists.kst");
    QFile existing(file);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    const DbError error = modDBCreation::CreateCatalogFile(file);
    // The file already there is refused with FileExists and keeps its bytes.
    QCOMPARE(error.number, DbErrorNumber::FileExists);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("keep me"));
}

void TestCreation::anInterruptedCreationLeavesNoFile()
{
    CatalogFixture fx;
    // The callback fails the creation midway.
    const DbError error = modDBCreation::CreateCatalogFile(fx.path("new.kst"), [] {
        return DbError{DbErrorNumber::Io, QStringLiteral("Stopped.")};
    });
    QCOMPARE(error.number, DbErrorNumber::Io);
    // Not even a hidden working file is left.
    QCOMPARE(fx.Files(), QStringList());
}

void TestCreation::aFileThatTakesTheNameMeanwhileIsKept()
{
    CatalogFixture fx;
    const QString file = fx.path("new.kst");
    // The callback puts another file at the target name before creation finishes.
    const DbError error = modDBCreation::CreateCatalogFile(file, [&file] {
        QFile other(file);
        if (other.open(QIODevice::WriteOnly))
            other.write("someone's file");
        return DbError{};
    });
    // Creation reports FileExists instead of replacing the file that appeared, and keeps no
    // working file of its own.
    QCOMPARE(error.number, DbErrorNumber::FileExists);
    QCOMPARE(fx.Files(), QStringList{"new.kst"});
    QFile other(file);
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("someone's file"));
}

void TestCreation::aKilledCreationsLeftoverIsRemoved()
{
    CatalogFixture fx;
    // Only the leftover named for test.kst is removed when test.kst is created; the one named for
    // other.kst stays.
    for (const char* name : {".test.kst.new-Ab12Cd", ".other.kst.new-Ab12Cd"}) {
        QFile leftover(fx.path(name));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
    }
    QVERIFY(!fx.NewCatalog().isEmpty());
    QCOMPARE(fx.Files(), (QStringList{".other.kst.new-Ab12Cd", "test.kst"}));
}

void TestCreation::newCatalogIsStampedWithItsCompaction()
{
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    QCOMPARE(fx.Files(), QStringList{"test.kst"});
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(Catalog().Loaded());
    // A new file counts as freshly compacted: LastCompact holds today, compared by date alone.
    QCOMPARE(fx.db().LookupValue("SELECT [LastCompact] FROM [Catalog]")->toDateTime().date(), QDate::currentDate());
}

void TestCreation::upgradeThatCannotRecordTheNewVersionSaysSo()
{
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    {
        Result<std::unique_ptr<Database>> opened = Database::Open(file);
        QVERIFY(opened);
        // Version 11 makes the next opening run the upgrade to 12.
        QVERIFY(opened.value()->Execute("UPDATE [Catalog] SET [DataVersion] = 11"));
        // As a failing disk would: the new version cannot be written. Not by a trigger, which the program would
        // not run: by an index whose key cannot be worked out for it.
        QCOMPARE(sqlite3_exec(opened.value()->handle(),
                              "CREATE INDEX \"refuse version 12\" ON \"Catalog\" (abs(CASE WHEN \"DataVersion\" = "
                              "12 THEN -9223372036854775808 ELSE 0 END))",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
    }
    // Opening finds version 11 and tries the upgrade, whose final write of version 12 fails.
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(!Catalog().Loaded());
    // The catalog stays unloaded, and the last message tells the user the file was left as it was.
    QVERIFY2(
        fx.ui.messages.last().startsWith("The catalog could not be upgraded, and the file has been left as it was."),
        qPrintable(fx.ui.messages.last()));
}

QTEST_GUILESS_MAIN(TestCreation)
#include "tst_creation.moc"
