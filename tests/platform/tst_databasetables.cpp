/*
 * Tests how the catalog engine defines tables: creating them, reading the definition back,
 * ordering and renaming fields, setting defaults, renaming and deleting tables. Most tests build
 * the Items table with makeItems and take a fingerprint of it. They then make one change and
 * compare the fingerprint, often after closing and reopening the file, so the engine's view and
 * the stored file are both checked. Data-driven tests pick one change per row through a step
 * number in a switch, and each row expects an error number. init and cleanup give every test
 * function a new catalog.
 */
#include "EngineTestHelpers.h"
#include "platform/Database.h"

#include <QtTest>

// The catalog engine's table definitions: made, read back, reordered, renamed and deleted with their data,
// indexes and properties; a change that is refused leaves the table as it was.
class TestDatabaseTables : public QObject, private EngineTest::Fixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { createCatalog(); }
    void cleanup() { dropCatalog(); }

    void tableDefinitionRoundTrip();
    void ordinalPositionsOrderTheFields();
    void renameFieldKeepsDataIndexAndProperties();
    void deleteFieldTakesItsIndexAndProperties();
    void renameTableKeepsDataIndexesRulesAndProperties_data();
    void renameTableKeepsDataIndexesRulesAndProperties();
    void setFieldDefaultKeepsRowsAndAppliesToNewOnes();
    void setFieldOrdinalsReordersTheColumns();
    void duplicateNamesAreRefused_data();
    void duplicateNamesAreRefused();
    void failedChangesLeaveTheTableAsItWas_data();
    void failedChangesLeaveTheTableAsItWas();
    void deleteTableTakesItsDefinitionAndProperties();
};

namespace
{
using EngineTest::Describe;
using EngineTest::Field;
using EngineTest::Id;
using EngineTest::Index;

// Field names in the order the definition lists them, which the tests take to be ordinal order.
QStringList FieldNames(const TableDef& t)
{
    QStringList names;
    for (const FieldDef& f : t.fields)
        names << f.name;
    return names;
}
} // namespace

void TestDatabaseTables::tableDefinitionRoundTrip()
{
    makeItems();
    // If building Items already failed, stop rather than compare against a half-made table.
    if (QTest::currentTestFailed())
        return;
    // Describe's output for each field in definition order; the order is part of the check.
    const QStringList expectedFields{
        "ID type=4 size=0 attr=17 req=false zl=false default=GenUniqueID()",
        "Title type=10 size=100 attr=0 req=true zl=true default=",
        "Notes type=12 size=0 attr=0 req=false zl=true default=",
        "Count type=3 size=0 attr=0 req=false zl=false default=0",
        "Big type=4 size=0 attr=0 req=false zl=false default=",
        "Price type=5 size=0 attr=0 req=false zl=false default=1.5",
        "Ratio type=7 size=0 attr=0 req=false zl=false default=",
        "Done type=1 size=0 attr=0 req=false zl=false default=False",
        "When type=8 size=0 attr=0 req=false zl=false default=Now()",
        "Image type=11 size=0 attr=0 req=false zl=false default=",
        "Code type=10 size=50 attr=0 req=false zl=false default=",
    };
    // Index order is not checked, so both lists are sorted before comparing.
    const QStringList expectedIndexes{"ID on ID primary=true unique=true", "Title on Title primary=false unique=false",
                                      "CodeKey on Code primary=false unique=true"};
    // Read back while open, and again from the file after reopening.
    for (int round = 0; round < 2; ++round) {
        // A lower-case name finds the table, and the name comes back with its stored case.
        const Result<TableDef> def = db().Table("items");
        QVERIFY(def);
        QCOMPARE(def->name, QString("Items"));
        QStringList fields, indexes;
        for (int i = 0; i < def->fields.size(); ++i) {
            fields << Describe(def->fields[i]);
            // Ordinals are read back as 0, 1, 2 … matching list position.
            QCOMPARE(def->fields[i].ordinalPosition, i);
        }
        for (const IndexDef& index : def->indexes)
            indexes << Describe(index);
        QCOMPARE(fields, expectedFields);
        indexes.sort();
        QStringList sortedExpected = expectedIndexes;
        sortedExpected.sort();
        QCOMPARE(indexes, sortedExpected);
        QCOMPARE(db().TableNames(), QStringList{"Items"});

        // The first round reads the open catalog; closing and reopening here makes the second
        // round read the file.
        db().Close();
        auto reopened = Database::Open(path("test.kst"));
        QVERIFY2(reopened, qPrintable(reopened.error().message));
        m_db = std::move(reopened.value());
    }
    QVERIFY(!db().Table("Nothing"));
    QCOMPARE(db().Table("Nothing").error().number, 3265);
}

void TestDatabaseTables::ordinalPositionsOrderTheFields()
{
    TableDef t;
    t.name = "Ordered";
    // Listed as C, A, B but given ordinals 3, 1, 2; both the definition and SELECT * must come out
    // as A, B, C.
    t.fields = {Field("C", FieldType::Long), Field("A", FieldType::Long), Field("B", FieldType::Long)};
    t.fields[0].ordinalPosition = 3;
    t.fields[1].ordinalPosition = 1;
    t.fields[2].ordinalPosition = 2;
    QVERIFY(db().CreateTable(t).ok());
    QCOMPARE(FieldNames(*db().Table("Ordered")), (QStringList{"A", "B", "C"}));
    auto rs = db().OpenRecordset("SELECT * FROM [Ordered]");
    QVERIFY(rs);
    QCOMPARE((*rs)->FieldName(0), QString("A"));
    QCOMPARE((*rs)->FieldName(2), QString("C"));
}

void TestDatabaseTables::renameFieldKeepsDataIndexAndProperties()
{
    makeItems();
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title], [Code], [Done]) VALUES ('one', 'A', True)"));
    QVERIFY(db().SetProperty({"Items", "Code"}, "Caption", "Code text").ok());
    QVERIFY(db().SetProperty({"Items", "Done"}, "Format", "Yes/No").ok());

    // The old name is given in lower case and still matches Code.
    QVERIFY(db().RenameField("Items", "code", "Key").ok());
    QVERIFY(db().RenameField("Items", "Done", "Finished").ok());
    const Result<TableDef> def = db().Table("Items");
    QVERIFY(!def->field("Code"));
    QVERIFY(def->field("Key"));
    // Key keeps Code's place, the last of the eleven fields (index 10).
    QCOMPARE(def->fieldIndex("Key"), 10);
    QCOMPARE(def->index("CodeKey")->fields, QStringList{"Key"});
    QCOMPARE(db().LookupValue("SELECT [Key] FROM [Items]").valueOr(QVariant()), QVariant("A"));
    QCOMPARE(db().GetProperty({"Items", "Key"}, "Caption")->value, QVariant("Code text"));
    QCOMPARE(db().GetProperty({"Items", "Code"}, "Caption").error().number, 3270);
    // The unique index still holds, and the renamed Yes/No field still keeps -1/0.
    QCOMPARE(db().Execute("INSERT INTO [Items] ([Title], [Key]) VALUES ('two', 'a')").error().number, 3022);
    QVERIFY(db().Execute("UPDATE [Items] SET [Finished] = 5"));
    // The 5 written above is stored as -1.
    QCOMPARE(raw("SELECT Finished FROM Items"), QVariant(qint64(-1)));
    QCOMPARE(db().GetProperty({"Items", "Finished"}, "Format")->value, QVariant("Yes/No"));
    // A change of letter case only.
    QVERIFY(db().RenameField("Items", "Finished", "FINISHED").ok());
    // Position 7 is where Done was; only its letter case changed.
    QCOMPARE(db().Table("Items")->fields[7].name, QString("FINISHED"));
    QVERIFY(db().Execute("UPDATE [Items] SET [finished] = 7"));
    // The update through the lower-case [finished] also turns 7 into -1.
    QCOMPARE(raw("SELECT FINISHED FROM Items"), QVariant(qint64(-1)));
}

void TestDatabaseTables::deleteFieldTakesItsIndexAndProperties()
{
    makeItems();
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title], [Code], [Done]) VALUES ('one', 'A', True)"));
    QVERIFY(db().SetProperty({"Items", "Title"}, "Caption", "Name").ok());
    QVERIFY(db().SetProperty({"Items", "Code"}, "Caption", "Code").ok());

    // Title has an index of its own, while Done has none; both must go cleanly.
    QVERIFY(db().DeleteField("Items", "Title").ok());
    QVERIFY(db().DeleteField("Items", "Done").ok());
    const Result<TableDef> def = db().Table("Items");
    QVERIFY(!def->field("Title"));
    QVERIFY(!def->index("Title"));
    QVERIFY(def->index("CodeKey"));
    // Items had eleven fields, and two were deleted.
    QCOMPARE(def->fields.size(), 9);
    QVERIFY(db().Properties({"Items", "Title"}).isEmpty());
    QCOMPARE(db().Properties({"Items", "Code"}).size(), 1);
    QCOMPARE(db().LookupValue("SELECT [Code] FROM [Items]").valueOr(QVariant()), QVariant("A"));
    // The dropped column can no longer be queried; the engine reports 3061.
    QCOMPARE(db().Execute("SELECT [Title] FROM [Items]").error().number, 3061);

    // A field of the same name added later starts clean.
    QVERIFY(db().AppendField("Items", Field("Title", FieldType::Long)).ok());
    QVERIFY(db().Properties({"Items", "Title"}).isEmpty());
    QVERIFY(!db().Table("Items")->index("Title"));
    QVERIFY(db().Execute("UPDATE [Items] SET [Title] = 5"));
    // ID, the field under the primary index, cannot be deleted (3280); an unknown field gives
    // 3265.
    QCOMPARE(db().DeleteField("Items", "ID").number, 3280);
    QCOMPARE(db().DeleteField("Items", "Nothing").number, 3265);
}

void TestDatabaseTables::renameTableKeepsDataIndexesRulesAndProperties_data()
{
    QTest::addColumn<QString>("newName");
    QTest::newRow("new name") << "Things";
    QTest::newRow("name with a space") << "Old Things";
    QTest::newRow("letter case only") << "ITEMS";
}

void TestDatabaseTables::renameTableKeepsDataIndexesRulesAndProperties()
{
    QFETCH(QString, newName);
    makeItems();
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title], [Code]) VALUES ('one', 'A')"));
    // 'one' takes ID 1 and is deleted, 'two' takes ID 2, so the sequence is ahead of the row
    // count; 'three' below must get ID 3.
    QVERIFY(db().Execute("DELETE * FROM [Items]"));
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title], [Code]) VALUES ('two', 'B')"));
    QVERIFY(db().SetProperty({"Items", {}}, "Description", "all items").ok());
    QVERIFY(db().SetProperty({"Items", "Title"}, "Caption", "Name").ok());
    QString before = fingerprint("Items");

    const DbError error = db().RenameTable("Items", newName);
    QVERIFY2(error.ok(), qPrintable(error.message));
    QCOMPARE(db().TableNames(), QStringList{newName});
    // TableExists ignores case, so for "ITEMS" the old name still matches and only the other
    // renames are checked for absence.
    QVERIFY(newName == "ITEMS" || !db().TableExists("Items"));
    // The same table under its new name: fields, indexes, rows, properties and ID sequence.
    QString after = fingerprint(newName);
    // (Index names inside SQLite keep the old prefix; the catalog's index names are the part after the dot.)
    after.replace(QRegularExpression("\\bItems\\."), newName + ".");
    // Any quoted or bare whole-word table name becomes @ on both sides, so the table name is the
    // only thing allowed to differ.
    before.replace(QRegularExpression("\"?\\bItems\\b\"?"), "@");
    after.replace(QRegularExpression("\"?\\b" + QRegularExpression::escape(newName) + "\\b\"?"), "@");
    QCOMPARE(after, before);
    QCOMPARE(db().Table(newName)->name, newName);

    // Yes/No and Currency rules keep working through the triggers.
    const QString table = "[" + newName + "]";
    QVERIFY(db().Execute("INSERT INTO " + table + " ([Title], [Done], [Price]) VALUES ('three', 1, 1.23456)"));
    // Done 1 becomes -1, Price 1.23456 is cut to 1.2346, and ID continues at 3.
    QCOMPARE(raw("SELECT Done || ' ' || Price || ' ' || ID FROM \"" + newName + "\" WHERE Title = 'three'"),
             QVariant("-1 1.2346 3"));
    // 'b' collides with 'B' through the unique CodeKey index carried over.
    QCOMPARE(db().Execute("INSERT INTO " + table + " ([Title], [Code]) VALUES ('four', 'b')").error().number, 3022);
}

void TestDatabaseTables::setFieldDefaultKeepsRowsAndAppliesToNewOnes()
{
    makeItems();
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title], [Code], [Big]) VALUES ('one', 'A', 9)"));
    QVERIFY(db().SetProperty({"Items", "Big"}, "Caption", "Big one").ok());
    const QString before = fingerprint("Items");

    // Defaults are expression text: 42 as a number, 'x' as a quoted literal, and they are stored
    // exactly as given.
    QVERIFY(db().SetFieldDefault("Items", "Big", "42").ok());
    QVERIFY(db().SetFieldDefault("Items", "Code", "'x'").ok());
    QCOMPARE(db().Table("Items")->field("Big")->defaultValue, QString("42"));
    QCOMPARE(db().Table("Items")->field("Code")->defaultValue, QString("'x'"));
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('two')"));
    // A row that gives neither column gets both defaults, so 42 joined with x.
    QCOMPARE(raw("SELECT Big || Code FROM Items WHERE Title = 'two'"), QVariant("42x"));
    // A second row again takes Code's default 'x', which breaks the unique CodeKey index.
    QCOMPARE(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('three')").error().number, 3022); // Code unique

    // Back to no default: the definition is as it was, apart from the row added meanwhile.
    QVERIFY(db().Execute("DELETE * FROM [Items] WHERE [Title] = 'two'"));
    QVERIFY(db().SetFieldDefault("Items", "Big", "").ok());
    QVERIFY(db().SetFieldDefault("Items", "Code", "").ok());
    QString after = fingerprint("Items");
    // Row 'two' used ID 2, so the fingerprint's sequence differs only there; mapping it back to 1
    // must give the original text.
    QCOMPARE(after.replace("sequence 2", "sequence 1"), before);
}

void TestDatabaseTables::setFieldOrdinalsReordersTheColumns()
{
    makeItems();
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title], [Code], [Big]) VALUES ('one', 'A', 9)"));
    // Only three fields are placed; the rest keep their former order after them, so Notes comes
    // fourth.
    QVERIFY(db().SetFieldOrdinals("Items", {{"Code", 0}, {"ID", 1}, {"Title", 2}}).ok());
    const QStringList order = FieldNames(*db().Table("Items"));
    QCOMPARE(order.mid(0, 4), (QStringList{"Code", "ID", "Title", "Notes"}));
    auto rs = db().OpenRecordset("SELECT * FROM [Items]");
    QVERIFY(rs);
    QStringList columns;
    for (int i = 0; i < (*rs)->FieldCount(); ++i)
        columns << (*rs)->FieldName(i);
    QCOMPARE(columns, order);
    QCOMPARE((*rs)->Value(0), QVariant("A"));
    // Values can be read by a lower-case field name.
    QCOMPARE((*rs)->Value("big"), QVariant(9));
    rs->reset();
    QVERIFY(db().Table("Items")->index("Title"));
    QVERIFY(db().Table("Items")->index("CodeKey"));
    // An unknown field in the order list gives 3265.
    QCOMPARE(db().SetFieldOrdinals("Items", {{"Nothing", 1}}).number, 3265);
}

void TestDatabaseTables::duplicateNamesAreRefused_data()
{
    // step chooses a case of the switch in duplicateNamesAreRefused, and error is the number that
    // call must return.
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    QTest::newRow("table") << 0 << 3010;
    QTest::newRow("table, other case") << 1 << 3010;
    QTest::newRow("field twice in a new table") << 2 << 3191;
    QTest::newRow("appended field") << 3 << 3191;
    QTest::newRow("renamed field") << 4 << 3191;
    QTest::newRow("renamed table") << 5 << 3010;
    QTest::newRow("index") << 6 << 3284;
}

void TestDatabaseTables::duplicateNamesAreRefused()
{
    QFETCH(int, step);
    QFETCH(int, error);
    makeItems();
    TableDef other;
    other.name = "Other";
    other.fields = {Field("A", FieldType::Long)};
    QVERIFY(db().CreateTable(other).ok());
    // Snapshots of both tables, to show that a refused call changes neither.
    const QString items = fingerprint("Items");
    const QString others = fingerprint("Other");

    TableDef t;
    DbError result;
    switch (step) {
    case 0:
        t.name = "Items", t.fields = {Field("X", FieldType::Long)}, result = db().CreateTable(t);
        break;
    case 1:
        // A name that differs from Items only in letter case is still a duplicate.
        t.name = "iTEMS", t.fields = {Field("X", FieldType::Long)}, result = db().CreateTable(t);
        break;
    case 2:
        // X and x collide even within a single new table.
        t.name = "New", t.fields = {Field("X", FieldType::Long), Field("x", FieldType::Text)};
        result = db().CreateTable(t);
        break;
    case 3:
        result = db().AppendField("Items", Field("title", FieldType::Long));
        break;
    case 4:
        result = db().RenameField("Items", "Code", "TITLE");
        break;
    case 5:
        result = db().RenameTable("Other", "items");
        break;
    case 6:
        // An index named like CodeKey but in another case is refused, even though it covers
        // another field.
        result = db().CreateIndex("Items", Index("codekey", {"Big"}));
        break;
    }
    QCOMPARE(result.number, error);
    QCOMPARE(fingerprint("Items"), items);
    QCOMPARE(fingerprint("Other"), others);
    // No table is left over from the refused CreateTable cases.
    QCOMPARE(db().TableNames(), (QStringList{"Items", "Other"}));
}

void TestDatabaseTables::failedChangesLeaveTheTableAsItWas_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    QTest::newRow("default that does not fit") << 0 << 3421;
    QTest::newRow("delete a missing field") << 1 << 3265;
    QTest::newRow("required field added to filled table") << 2 << 3314;
    QTest::newRow("required field placed first") << 3 << 3314;
    QTest::newRow("unique index over duplicates") << 4 << 3022;
    QTest::newRow("order naming a missing field") << 5 << 3265;
    QTest::newRow("rename to an invalid name") << 6 << 3125;
    QTest::newRow("default too long for the field") << 7 << 3163;
    QTest::newRow("index on a missing field") << 8 << 3265;
}

void TestDatabaseTables::failedChangesLeaveTheTableAsItWas()
{
    QFETCH(int, step);
    QFETCH(int, error);
    makeItems();
    // Two rows with the same Big: a unique index on Big (step 4) must fail, and the table is not
    // empty for the required-field steps.
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title], [Code], [Big]) VALUES ('one', 'A', 1)"));
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title], [Code], [Big]) VALUES ('two', 'B', 1)"));
    QVERIFY(db().SetProperty({"Items", "Big"}, "Caption", "Big one").ok());
    const QString before = fingerprint("Items");

    // Used by the two required-field rows, once appended at the end and once asked to go at
    // ordinal 1.
    FieldDef required = Field("Must", FieldType::Text, 10, false, true);
    DbError result;
    switch (step) {
    case 0:
        // A quoted text default for Count is refused with 3421.
        result = db().SetFieldDefault("Items", "Count", "\"many\"");
        break;
    case 1:
        result = db().DeleteField("Items", "Nothing");
        break;
    case 2:
        result = db().AppendField("Items", required);
        break;
    case 3:
        required.ordinalPosition = 1;
        result = db().AppendField("Items", required);
        break;
    case 4:
        result = db().CreateIndex("Items", Index("BigKey", {"Big"}, true));
        break;
    case 5:
        // The first pair is valid, but the unknown field stops the whole reorder, so Code must not
        // move either.
        result = db().SetFieldOrdinals("Items", {{"Code", 0}, {"Nothing", 1}});
        break;
    case 6:
        result = db().RenameField("Items", "Big", "Big.One");
        break;
    case 7:
        // 51 characters inside quotes, one more than Code's size of 50.
        result = db().SetFieldDefault("Items", "Code", "'" + QString(51, 'x') + "'");
        break;
    case 8: {
        // A new table whose index cannot be made is not created at all.
        TableDef t;
        t.name = "Half";
        t.fields = {Id(), Field("A", FieldType::Long)};
        // Index B names a field B that the table does not have, so CreateTable fails after its
        // fields were accepted.
        t.indexes = {Index("A", {"A"}), Index("B", {"B"})};
        result = db().CreateTable(t);
        QVERIFY(!db().TableExists("Half"));
        // Neither the SQLite schema nor kst_fields keeps any trace of Half.
        QCOMPARE(raw("SELECT count(*) FROM sqlite_schema WHERE tbl_name = 'Half'"), QVariant(qint64(0)));
        QCOMPARE(raw("SELECT count(*) FROM kst_fields WHERE table_name = 'Half'"), QVariant(qint64(0)));
        break;
    }
    }
    QCOMPARE(result.number, error);
    QCOMPARE(fingerprint("Items"), before);
    // The engine's own picture of the table agrees with the file.
    db().Close();
    auto reopened = Database::Open(path("test.kst"));
    QVERIFY(reopened);
    m_db = std::move(reopened.value());
    QCOMPARE(fingerprint("Items"), before);
}

void TestDatabaseTables::deleteTableTakesItsDefinitionAndProperties()
{
    makeItems();
    QVERIFY(db().SetProperty({"Items", {}}, "Description", "all").ok());
    QVERIFY(db().SetProperty({"Items", "Title"}, "Caption", "Name").ok());
    // The lower-case name deletes Items.
    QVERIFY(db().DeleteTable("items").ok());
    QVERIFY(!db().TableExists("Items"));
    // The sum checks that no field definition or property row is left behind.
    QCOMPARE(raw("SELECT (SELECT count(*) FROM kst_fields) + (SELECT count(*) FROM kst_properties)"),
             QVariant(qint64(0)));
    QCOMPARE(db().DeleteTable("Items").number, 3265);
    // A new Items starts clean: no properties from the deleted one, and its IDs start again at 1.
    makeItems();
    QVERIFY(db().Properties({"Items", {}}).isEmpty());
    QVERIFY(db().Properties({"Items", "Title"}).isEmpty());
    QVERIFY(db().Execute("INSERT INTO [Items] ([Title]) VALUES ('again')"));
    QCOMPARE(raw("SELECT ID FROM Items"), QVariant(qint64(1)));
}

QTEST_GUILESS_MAIN(TestDatabaseTables)
#include "tst_databasetables.moc"
