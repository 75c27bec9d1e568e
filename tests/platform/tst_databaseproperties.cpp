/*
 * Tests the custom properties kept for the database itself, for a table and for a field, through a
 * data-driven Qt test. The _data function builds one row for each owner and value kind.
 * propertiesByOwnerAndKind sets that value and checks the error number. It then reopens the file,
 * reads the value back through a differently cased owner and name, replaces it and deletes it.
 * init makes a fresh catalog before each test function and cleanup drops it, so no row sees
 * another's properties.
 */
#include "EngineTestHelpers.h"
#include "platform/Database.h"

#include <QtTest>

// Custom properties of a catalog, its tables and its fields: each kind of value, stored, read back under any
// letter case, replaced and deleted, and only for owners that exist.
class TestDatabaseProperties : public QObject, private EngineTest::Fixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { createCatalog(); }
    void cleanup() { dropCatalog(); }

    void propertiesByOwnerAndKind_data();
    void propertiesByOwnerAndKind();
    void propertiesNeedAnExistingOwner();
};

void TestDatabaseProperties::propertiesByOwnerAndKind_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("read");
    QTest::addColumn<int>("error");

    // An empty table and field stand for the database, a table alone for the table, and both for
    // the field Items.Title.
    const struct {
        const char* name;
        const char* table;
        const char* field;
    } owners[] = {{"database", "", ""}, {"table", "Items", ""}, {"field", "Items", "Title"}};
    for (const auto& o : owners) {
        auto row = [&](const char* what) -> QTestData& {
            return QTest::addRow("%s %s", o.name, what) << QString(o.table) << QString(o.field);
        };
        row("boolean true") << int(PropertyType::Boolean) << QVariant(true) << QVariant(true) << 0;
        // A Boolean set from -1 reads back as true.
        row("boolean from -1") << int(PropertyType::Boolean) << QVariant(-1) << QVariant(true) << 0;
        row("boolean false") << int(PropertyType::Boolean) << QVariant(false) << QVariant(false) << 0;
        row("integer") << int(PropertyType::Integer) << QVariant(-32768) << QVariant(-32768) << 0;
        // 40000 is refused for the Integer kind with 3421, and the error branch below checks that
        // nothing is left stored.
        row("integer too big") << int(PropertyType::Integer) << QVariant(40000) << QVariant() << 3421;
        row("long") << int(PropertyType::Long) << QVariant(2147483647) << QVariant(2147483647) << 0;
        // Text "12" is converted for the Long kind, and the typeId check below makes sure it comes
        // back as a number, not as text.
        row("long from text") << int(PropertyType::Long) << QVariant("12") << QVariant(12) << 0;
        row("long not a number") << int(PropertyType::Long) << QVariant("twelve") << QVariant() << 3421;
        row("text") << int(PropertyType::Text) << QVariant("it's a text") << QVariant("it's a text") << 0;
        row("text novalue") << int(PropertyType::Text) << QVariant("novalue") << QVariant("novalue") << 0;
        row("long text") << int(PropertyType::Text) << QVariant(QString(1000, 't')) << QVariant(QString(1000, 't'))
                         << 0;
        // Empty text reads back as an empty string, not as an invalid QVariant.
        row("empty text") << int(PropertyType::Text) << QVariant("") << QVariant("") << 0;
    }
}

void TestDatabaseProperties::propertiesByOwnerAndKind()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QVariant, read);
    QFETCH(int, error);
    makeItems();
    const PropertyOwner owner{table, field};
    // Always a different owner that exists: the Items table when the row's owner is the database,
    // otherwise the database.
    const PropertyOwner otherOwner{table.isEmpty() ? "Items" : QString(), QString()};

    // 3270 is the number for a property that is not there; the same number is expected after a
    // failed set and after a delete.
    QCOMPARE(db().GetProperty(owner, "Prop").error().number, 3270);
    QCOMPARE(db().SetProperty(owner, "Prop", value, PropertyType(kind)).number, error);
    if (error) {
        QCOMPARE(db().GetProperty(owner, "Prop").error().number, 3270);
        QVERIFY(db().Properties(owner).isEmpty());
        return;
    }
    // Read back under any letter case, after reopening, and only from its own owner.
    db().Close();
    auto reopened = Database::Open(path("test.kst"));
    QVERIFY(reopened);
    // The old handle was closed first, so db() now reads only what reached the file.
    m_db = std::move(reopened.value());
    // The table is upper-cased, the field lower-cased and the name mixed, so the lookup must
    // ignore letter case throughout.
    const Result<Property> property = db().GetProperty({table.toUpper(), field.toLower()}, "pROP");
    QVERIFY(property);
    QCOMPARE(int(property->type), kind);
    QCOMPARE(property->value, read);
    QCOMPARE(property->value.typeId(), read.typeId());
    QCOMPARE(db().Properties(owner).size(), 1);
    QCOMPARE(db().GetProperty(otherOwner, "Prop").error().number, 3270);

    // Replaced, then deleted.
    QVERIFY(db().SetProperty(owner, "Prop", "second", PropertyType::Text).ok());
    QCOMPARE(db().GetProperty(owner, "Prop")->value, QVariant("second"));
    QCOMPARE(db().Properties(owner).size(), 1);
    QVERIFY(db().DeleteProperty(owner, "PROP").ok());
    QCOMPARE(db().GetProperty(owner, "Prop").error().number, 3270);
    // Deleting it a second time fails with the same number as a lookup.
    QCOMPARE(db().DeleteProperty(owner, "Prop").number, 3270);
}

void TestDatabaseProperties::propertiesNeedAnExistingOwner()
{
    makeItems();
    // An unknown table, an unknown field of a known table, and a field with no table all give
    // 3265.
    QCOMPARE(db().SetProperty({"Nothing", {}}, "P", 1, PropertyType::Long).number, 3265);
    QCOMPARE(db().SetProperty({"Items", "Nothing"}, "P", 1, PropertyType::Long).number, 3265);
    QCOMPARE(db().SetProperty({{}, "Title"}, "P", 1, PropertyType::Long).number, 3265);
    // An empty property name gives a different number, 3367.
    QCOMPARE(db().SetProperty({}, "", 1, PropertyType::Long).number, 3367);
    // The raw count checks that none of the refused calls wrote a row.
    QCOMPARE(raw("SELECT count(*) FROM kst_properties"), QVariant(qint64(0)));
}

QTEST_GUILESS_MAIN(TestDatabaseProperties)
#include "tst_databaseproperties.moc"
