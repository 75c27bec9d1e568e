#include "CatalogFixture.h"
#include "CliRunner.h"
#include "LegacyCatalog.h"

#include "model/Category.h"
#include "model/Subject.h"
#include "model/clsQuery.h"
#include "storage/modDBUpgrade.h"

#include <QtTest>

using modDBOperations::QueryCount;
using modDBOperations::QueryValue;

// Catalogs of data versions 5 to 11, written in their own layouts, upgraded to 12 by opening them; and the
// file left as it was when a step fails.
class TestUpgrade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyOlderVersionReachesTheCurrentLayout_data();
    void everyOlderVersionReachesTheCurrentLayout();
    void versionFourIsRefusedUnchanged();
    void readingCommandsRefuseAnOlderCatalogUnchanged();
    void aFailureAtAnyStepLeavesTheFileAsItWas_data();
    void aFailureAtAnyStepLeavesTheFileAsItWas();

private:
    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString Picture(CatalogFixture& fx)
    {
        const QString path = fx.path("cover.png");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("\x89PNG\r\n\x1a\n-a-small-cover-", 24));
        return path;
    }
    // Every subject of the category as its path of names, query subjects marked with "?".
    static QStringList SubjectPaths(Database& db, int categoryId);
};

QStringList TestUpgrade::SubjectPaths(Database& db, int categoryId)
{
    QHash<qint64, QPair<qint64, QString>> rows;
    Result<std::unique_ptr<Recordset>> rs = db.OpenRecordset(
        QStringLiteral("SELECT [ID],[ParentID],[Subject],[Type] FROM [Tree] WHERE [CID] = %1").arg(categoryId),
        RecordsetType::Snapshot, true);
    if (!rs)
        return {"unreadable"};
    for (Recordset& r = *rs.value(); !r.Eof(); static_cast<void>(r.MoveNext()))
        rows.insert(r.Value(0).toLongLong(),
                    {r.Value(1).toLongLong(), r.Value(2).toString() + (r.Value(3).toInt() == 1 ? "?" : "")});
    QStringList paths;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        QString path = it->second;
        for (qint64 parent = it->first; parent != 0 && rows.contains(parent); parent = rows[parent].first)
            path = rows[parent].second + "/" + path;
        paths << path;
    }
    paths.sort();
    return paths;
}

void TestUpgrade::everyOlderVersionReachesTheCurrentLayout_data()
{
    QTest::addColumn<int>("version");
    for (int version = 5; version <= 11; ++version)
        QTest::addRow("version %d", version) << version;
}

void TestUpgrade::everyOlderVersionReachesTheCurrentLayout()
{
    QFETCH(int, version);
    CatalogFixture fx;
    const QString file = fx.path("old.kst");
    const QString picture = Picture(fx);
    const DbError written = LegacyCatalog::Write(file, version, picture);
    QVERIFY2(written.ok(), qPrintable(written.message));

    Catalog().OpenCatalog(clsFile(file));
    QVERIFY2(Catalog().Loaded(), qPrintable(fx.ui.messages.join(" | ")));
    QCOMPARE(fx.ui.messages,
             (QStringList{"This catalog needs to be upgraded to a newer version to support additional features of the "
                          "software.",
                          "The catalog has been successfully updated."}));
    QVERIFY2(fx.Files().filter("upgrade").isEmpty(), qPrintable(fx.Files().join(' '))); // no copy or backup left
    Database& db = fx.db();
    QCOMPARE(Catalog().Setting(clsCatalog::DataVersion), QString("12"));

    // Categories: the two built-in ones recognised by name, the sub category under its parent.
    Categories& categories = Catalog().categories();
    QCOMPARE(categories.Count(), 4);
    auto id = [&](const QString& name) {
        return QueryValue(
                   &db,
                   QString("SELECT [ID] FROM [Categories] WHERE [Name] = '%1'").arg(QString(name).replace("'", "''")))
            .toInt();
    };
    const int books = id("Books"), films = id("Bob's Films"), people = id("People"), relational = id("Relational");
    QCOMPARE(categories.Item(people)->CType(), Category::People);
    QCOMPARE(categories.Item(people)->TitleColumn(), QString("Name"));
    QCOMPARE(categories.Item(relational)->CType(), Category::Relational);
    QCOMPARE(categories.Item(relational)->TitleColumn(), QString("Title"));
    QCOMPARE(categories.Item(books)->TitleColumn(), QString("Title"));
    QCOMPARE(categories.Item(films)->TitleColumn(), QString("Film"));
    QCOMPARE(categories.Item(films)->Parent(), books);
    QVERIFY(categories.Item(films)->DrawFromParent());
    QCOMPARE(QueryValue(&db, QString("SELECT [SingleDisplay] FROM [Categories] WHERE [ID] = %1").arg(films)),
             QString("Film"));

    // Tables: one data table per category by its ID, the old ones gone, [Columns] there.
    const QStringList tables = db.TableNames();
    for (const char* gone : {"Books", "Bob's Films", "People", "Relational", "Query", "TreeOld"})
        QVERIFY2(!modDBOperations::ItemExists(tables, gone), gone);
    for (const char* present : {"Catalog", "Categories", "Tree", "Columns"})
        QVERIFY2(modDBOperations::ItemExists(tables, present), present);
    for (int category : {books, films, people, relational})
        QVERIFY(db.TableExists(QString("ktbl%1").arg(category)));
    const Result<TableDef> tree = db.Table("Tree");
    QVERIFY(tree);
    for (const char* field : {"ID", "CID", "ParentID", "Notes", "Subject", "Criteria", "Type", "Groups"})
        QVERIFY2(tree->field(field), field);

    // Subjects with their nesting and names; the saved query is a query subject of Books.
    QCOMPARE(SubjectPaths(db, books), (QStringList{"Austen?", "Fiction", "Fiction/Jane's Picks",
                                                   "Fiction/Jane's Picks/Classics", "Non-fiction"}));
    QCOMPARE(SubjectPaths(db, films), QStringList{"Drama"});
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [Tree] WHERE [CID] IS NULL OR [CID] NOT IN (SELECT [ID] FROM "
                        "[Categories])",
                        &db),
             0);
    QCOMPARE(QueryValue(&db, "SELECT [Criteria] FROM [Tree] WHERE [Type] = 1"), LegacyCatalog::AustenCriteria);
    QCOMPARE(QueryValue(&db, "SELECT [Notes] FROM [Tree] WHERE [Subject] = 'Fiction'"), QString("Novels, mostly"));
    const QString classics = QueryValue(&db, "SELECT [ID] FROM [Tree] WHERE [Subject] = 'Classics'");
    const QString booksTable = QString("ktbl%1").arg(books);
    QCOMPARE(QueryValue(&db, QString("SELECT [TreeID] FROM [%1] WHERE [Title] = 'Emma'").arg(booksTable)), classics);
    QCOMPARE(QueryValue(&db, QString("SELECT [Summary] FROM [%1] WHERE [Title] = 'Emma'").arg(booksTable)),
             QString("A matchmaker's tale"));

    // Links and people name their category by ID now.
    QCOMPARE(QueryValue(&db, QString("SELECT [Category] FROM [ktbl%1] WHERE [Name] = 'Jane Austen'").arg(people)),
             QString::number(books));
    QCOMPARE(QueryValue(&db, QString("SELECT [Category] FROM [ktbl%1] WHERE [Title] = 'Emma'").arg(relational)),
             QString::number(books));
    QCOMPARE(QueryCount(QString("SELECT COUNT(*) FROM [ktbl%1]").arg(relational), &db), 1);

    // Items have their dates; the Media column holds the picture the old path named.
    QCOMPARE(QueryCount(QString("SELECT COUNT(*) FROM [%1] WHERE [Created] IS NULL").arg(booksTable), &db), 0);
    const Result<TableDef> items = db.Table(booksTable);
    QVERIFY(items);
    QCOMPARE(items->fields.value(3).name, QString("Created"));
    QCOMPARE(items->fields.value(4).name, QString("Modified"));
    QCOMPARE(items->fields.value(6).name, QString("Title"));
    QCOMPARE(items->field("Cover")->type, FieldType::LongBinary);
    Result<std::unique_ptr<Recordset>> rows =
        db.OpenRecordset(QString("SELECT * FROM [%1] ORDER BY [ID]").arg(booksTable), RecordsetType::Snapshot, true);
    QVERIFY(rows);
    Recordset& rs = *rows.value();
    const int cover = rs.FieldIndex("Cover");
    QCOMPARE(modBinaryField::ReadStoredFile(rs, cover), Bytes(picture));
    QCOMPARE(modBinaryField::ReadStoredFileName(rs, cover), QString("cover.png"));
    QVERIFY(rs.MoveNext().ok());
    QVERIFY(modBinaryField::ReadStoredFile(rs, cover).isEmpty()); // its path named no file
    if (version <= 8)
        QCOMPARE(rs.Value("Cover_o").toString(), QString("/no/such/cover.png"));

    // And the program finds them: the query subject Austen's two books, the subject Classics Emma.
    const QString austen = QueryValue(&db, "SELECT [ID] FROM [Tree] WHERE [Type] = 1");
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM " + Subject(austen).Query().SQLString(false), &db), 2);
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM " + Subject(classics).Query().SQLString(false), &db), 1);
    QVERIFY(categories.Item(books)->Columns().Item("Cover"));
}

void TestUpgrade::versionFourIsRefusedUnchanged()
{
    CatalogFixture fx;
    const QString file = fx.path("ancient.kst");
    QVERIFY(LegacyCatalog::Write(file, 4, Picture(fx)).ok());
    const QByteArray before = Bytes(file);
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(!Catalog().Loaded());
    QCOMPARE(fx.ui.messages.value(1), QString("This catalog is too old to be updated with this version.  Please visit "
                                              "our website for an Upgrade Utility for converting your data."));
    QCOMPARE(Bytes(file), before);
}

void TestUpgrade::readingCommandsRefuseAnOlderCatalogUnchanged()
{
    CatalogFixture fx;
    const QString file = fx.path("old.kst");
    QVERIFY(LegacyCatalog::Write(file, 8, Picture(fx)).ok());
    const QByteArray before = Bytes(file);
    const CliRun run = RunCliCommand({"info", file});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains("The catalog needs to be upgraded; open it in Kestrowan first."), qPrintable(run.err));
    QVERIFY(!run.err.contains("damaged"));
    QCOMPARE(Bytes(file), before);
}

void TestUpgrade::aFailureAtAnyStepLeavesTheFileAsItWas_data()
{
    QTest::addColumn<int>("failAt"); // the version the failing step reaches; 0 just before the file is replaced
    QTest::addColumn<QString>("says");
    for (int version = 6; version <= 12; ++version)
        QTest::addRow("step to %d", version) << version
                                             << QString("The step %1 (data version %2 to %3) failed")
                                                    .arg(modDBUpgrade::StepName(version))
                                                    .arg(version - 1)
                                                    .arg(version);
    QTest::newRow("before the rename") << 0 << "disk full";
}

void TestUpgrade::aFailureAtAnyStepLeavesTheFileAsItWas()
{
    QFETCH(int, failAt);
    QFETCH(QString, says);
    CatalogFixture fx;
    const QString file = fx.path("old.kst");
    QVERIFY(LegacyCatalog::Write(file, 5, Picture(fx)).ok());
    const QByteArray before = Bytes(file);
    // The catalog object holds the file as the open sequence has it when it calls the upgrade.
    {
        Result<std::unique_ptr<Database>> db = Database::Open(file);
        QVERIFY(db);
        Catalog().SetDatabase(std::move(db.value()));
    }
    const bool upgraded = modDBUpgrade::UpgradeCatalog([&](int version) {
        return version == failAt ? DbError{DbErrorNumber::Io, "disk full"} : DbError{};
    });
    QVERIFY(!upgraded);
    QCOMPARE(fx.ui.messages.size(), 1);
    QVERIFY2(fx.ui.messages.first().contains(says), qPrintable(fx.ui.messages.first()));
    QVERIFY(fx.ui.messages.first().contains("left as it was"));
    QCOMPARE(Bytes(file), before);
    QCOMPARE(fx.Files(), (QStringList{"cover.png", "old.kst"}));
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
