#include "CatalogFixture.h"
#include "PeopleRows.h"

#include "platform/SqliteHandles.h"
#include "storage/modDBOperations.h"

#include <QtTest>

#include <sqlite3.h>

using modDBOperations::CompactCatalogFile;
using modDBOperations::CompactReport;

// Repair saves every row a reader can still reach, makes the program's own damaged objects again, and what a
// compaction cut short leaves beside a catalog goes when the catalog is next opened.
class TestRepair : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void salvageSavesEveryRowAReaderReaches_data();
    void salvageSavesEveryRowAReaderReaches();
    void aDamagedDefinitionIsMadeAgain_data();
    void aDamagedDefinitionIsMadeAgain();
    void openingRemovesACompactionsLeftovers_data();
    void openingRemovesACompactionsLeftovers();
    void leftoversStayWhileAnotherProgramHasTheCatalog();

private:
    using Rows = QMap<qint64, QString>;
    static void AddPeople(const QString& path, int count, int notesLength);
    static Rows Reachable(const QString& path, qint64 highestKey);
    static Rows Saved(const QString& path);
    static QStringList TablePages(const QString& path, const QString& table, const QString& type);
    static void Overwrite(const QString& path, qint64 page, char fill);
    static QStringList Leftovers(CatalogFixture& fx);
};

void TestRepair::AddPeople(const QString& path, int count, int notesLength)
{
    std::unique_ptr<Database> db = AddPeopleRows(path, count, notesLength);
    QVERIFY(db);
}

// What a reader reaches by seeking each number, as `SELECT ... WHERE rowid >= N` (and `<= N`, going down) in
// the stock sqlite3 tool does: every row read before the first failure, for every N.
TestRepair::Rows TestRepair::Reachable(const QString& path, qint64 highestKey)
{
    Rows rows;
    Result<std::unique_ptr<Database>> db = Database::Open(path, 0, Database::OpenMode::ReadOnly);
    if (!db)
        return rows;
    for (const char* direction : {">= ?1 ORDER BY rowid", "<= ?1 ORDER BY rowid DESC"}) {
        sqlite3_stmt* raw = nullptr;
        const QByteArray sql = QByteArray("SELECT rowid, [Name] FROM [ktbl2] WHERE rowid ") + direction;
        if (sqlite3_prepare_v2(db.value()->handle(), sql.constData(), -1, &raw, nullptr) != SQLITE_OK)
            return {};
        StatementPtr select(raw);
        for (qint64 n = 0; n <= highestKey + 1; ++n) {
            sqlite3_reset(raw);
            sqlite3_bind_int64(raw, 1, n);
            while (sqlite3_step(raw) == SQLITE_ROW)
                rows.insert(sqlite3_column_int64(raw, 0),
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 1))));
        }
    }
    return rows;
}

TestRepair::Rows TestRepair::Saved(const QString& path)
{
    Rows rows;
    Result<std::unique_ptr<Database>> db = Database::Open(path);
    if (!db)
        return rows;
    Result<std::unique_ptr<Recordset>> read =
        db.value()->OpenRecordset("SELECT [ID], [Name] FROM [ktbl2]", RecordsetType::Snapshot);
    if (!read)
        return rows;
    for (Recordset& rs = *read.value(); !rs.Eof();) {
        rows.insert(rs.Value(0).toLongLong(), rs.Value(1).toString());
        if (!rs.MoveNext().ok())
            return {};
    }
    read.value()->Close();
    return rows;
}

// A table's pages of one type ("leaf", "internal"), in the order of their keys.
QStringList TestRepair::TablePages(const QString& path, const QString& table, const QString& type)
{
    QStringList pages;
    Result<std::unique_ptr<Database>> db = Database::Open(path, 0, Database::OpenMode::ReadOnly);
    if (!db)
        return pages;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.value()->handle(),
                           "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = ?2 ORDER BY path", -1, &raw,
                           nullptr) != SQLITE_OK)
        return pages;
    StatementPtr select(raw);
    const QByteArray name = table.toUtf8(), kind = type.toUtf8();
    sqlite3_bind_text(raw, 1, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(raw, 2, kind.constData(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(raw) == SQLITE_ROW)
        pages << QString::number(sqlite3_column_int64(raw, 0));
    return pages;
}

void TestRepair::Overwrite(const QString& path, qint64 page, char fill)
{
    constexpr qint64 PageSize = 4096;
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadWrite));
    QVERIFY(raw.seek((page - 1) * PageSize));
    QCOMPARE(raw.write(QByteArray(PageSize, fill)), PageSize);
}

void TestRepair::salvageSavesEveryRowAReaderReaches_data()
{
    QTest::addColumn<int>("people");
    QTest::addColumn<int>("notes");
    QTest::addColumn<QList<int>>("leaves");    // which leaves of the table are damaged; -1 is the last
    QTest::addColumn<QList<int>>("internals"); // which interior pages, in key order; 0 is the root
    QTest::addColumn<char>("fill");

    QTest::newRow("first leaf zeroed") << 256 << 60 << QList<int>{0} << QList<int>{} << '\0';
    QTest::newRow("first leaf garbled") << 256 << 60 << QList<int>{0} << QList<int>{} << '\x5a';
    QTest::newRow("a middle leaf zeroed") << 256 << 60 << QList<int>{2} << QList<int>{} << '\0';
    QTest::newRow("last leaf garbled") << 256 << 60 << QList<int>{-1} << QList<int>{} << '\x5a';
    QTest::newRow("two leaves with one between") << 400 << 200 << QList<int>{1, 3} << QList<int>{} << '\0';
    QTest::newRow("first leaves and every third")
        << 400 << 200 << QList<int>{0, 1, 4, 7, 10, 13, 16, 19} << QList<int>{} << '\x5a';
    QTest::newRow("many pages, first leaf") << 1200 << 1500 << QList<int>{0} << QList<int>{} << '\0';
    QTest::newRow("many pages, one interior page") << 1200 << 1500 << QList<int>{} << QList<int>{1} << '\x5a';
    QTest::newRow("root page") << 256 << 60 << QList<int>{} << QList<int>{0} << '\0';
}

void TestRepair::salvageSavesEveryRowAReaderReaches()
{
    QFETCH(int, people);
    QFETCH(int, notes);
    QFETCH(QList<int>, leaves);
    QFETCH(QList<int>, internals);
    QFETCH(char, fill);
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    AddPeople(file, people, notes);
    const QStringList leafPages = TablePages(file, "ktbl2", "leaf");
    const QStringList internalPages = TablePages(file, "ktbl2", "internal");
    QVERIFY(leafPages.size() > 4);
    for (int leaf : leaves)
        Overwrite(file, leafPages.value(leaf < 0 ? leafPages.size() + leaf : leaf).toLongLong(), fill);
    for (int internal : internals) {
        QVERIFY2(internal < internalPages.size(), "the table has fewer interior pages");
        Overwrite(file, internalPages.value(internal).toLongLong(), fill);
    }
    const Rows reachable = Reachable(file, people);
    QVERIFY2(reachable.size() < people, "the damage missed the rows");

    DbError error;
    CompactReport report;
    QVERIFY2(CompactCatalogFile(clsFile(file), &error, &report), qPrintable(error.message));
    QVERIFY(report.repaired());
    const Rows saved = Saved(file);
    QCOMPARE(saved.size(), reachable.size());
    QCOMPARE(saved, reachable);
    bool reported = false;
    for (const Database::SalvagedTable& table : report.salvaged)
        if (table.name == "ktbl2") {
            reported = true;
            QCOMPARE(table.saved, qint64(saved.size()));
            // Exact, or said to be unknown: never a wrong number.
            QVERIFY2(table.lost == -1 || table.lost == people - saved.size(), qPrintable(report.Summary(file)));
        }
    QVERIFY(reported);
}

void TestRepair::aDamagedDefinitionIsMadeAgain_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("damage");

    QTest::newRow("index, cut short") << "Columns.CID" << QByteArray("CREATE INDEX [Columns.CID] ON [Colu");
    QTest::newRow("index, not SQL") << "Columns.CID" << QByteArray("\x01\x02 garbage");
    QTest::newRow("trigger, cut short") << "kst:Columns:Hidden:update"
                                        << QByteArray("CREATE TRIGGER [kst:Columns:Hidden:update] AFTER UPDATE OF");
    QTest::newRow("trigger, not SQL") << "kst:Columns:Hidden:insert" << QByteArray("xyzzy");
}

void TestRepair::aDamagedDefinitionIsMadeAgain()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, damage);
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    AddPeople(file, 300, 40);
    QString original;
    int columns = 0;
    {
        Result<std::unique_ptr<Database>> db = Database::Open(file);
        QVERIFY(db);
        original = db.value()
                       ->LookupValue(QString("SELECT sql FROM sqlite_schema WHERE name = '%1'").arg(name))
                       .valueOr({})
                       .toString();
        columns = db.value()->LookupValue("SELECT COUNT(*) FROM [Columns]").valueOr(0).toInt();
    }
    QVERIFY2(!original.isEmpty(), "the catalog has no such object");
    QVERIFY(columns > 0);
    {
        // As another tool would leave it: the stored definition broken, nothing else.
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        SqlitePtr db(raw);
        QCOMPARE(sqlite3_exec(raw, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* update = nullptr;
        QCOMPARE(sqlite3_prepare_v2(raw, "UPDATE sqlite_schema SET sql = ?1 WHERE name = ?2", -1, &update, nullptr),
                 SQLITE_OK);
        StatementPtr statement(update);
        const QByteArray utf8Name = name.toUtf8();
        sqlite3_bind_text(update, 1, damage.constData(), int(damage.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, utf8Name.constData(), -1, SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(update), SQLITE_DONE);
        QCOMPARE(sqlite3_changes(raw), 1);
    }
    QVERIFY2(!Database::Open(file), "the damage went unnoticed");

    DbError error;
    CompactReport report;
    QVERIFY2(CompactCatalogFile(clsFile(file), &error, &report), qPrintable(error.message));
    QVERIFY(report.repaired());
    for (const Database::SalvagedTable& table : report.salvaged)
        QVERIFY2(table.lost == 0, qPrintable(report.Summary(file)));
    Result<std::unique_ptr<Database>> db = Database::Open(file);
    QVERIFY2(db, qPrintable(db.error().message));
    QCOMPARE(db.value()
                 ->LookupValue(QString("SELECT sql FROM sqlite_schema WHERE name = '%1'").arg(name))
                 .valueOr({})
                 .toString(),
             original);
    QCOMPARE(db.value()->LookupValue("SELECT COUNT(*) FROM [ktbl2]").valueOr(0).toInt(), 300);
    QCOMPARE(db.value()->LookupValue("SELECT COUNT(*) FROM [Columns]").valueOr(0).toInt(), columns);
    QCOMPARE(Database::CheckIntegrity(file).valueOr({"unreadable"}), QStringList());
}

QStringList TestRepair::Leftovers(CatalogFixture& fx)
{
    QStringList names = fx.Files();
    names.removeAll("test.kst");
    names.removeAll("test.kst-journal"); // the open catalog's own, kept emptied while it is open
    return names;
}

void TestRepair::openingRemovesACompactionsLeftovers_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("kept");

    // The program's own working copies of this catalog go; another catalog's, another purpose's and names that
    // only look alike stay.
    const QStringList others{".other.kst.compact-Xy34Zw", ".test.kst.template-Ab12Cd", "test.kst.compact-Ab12Cd",
                             ".test.kst.compact-Ab12Cd.bak", ".test.kst.compact-Ab1"};
    QTest::newRow("opened to write") << false << others;
    // Opening only to read writes nothing, not even beside the file.
    QTest::newRow("opened to read") << true
                                    << others + QStringList{".test.kst.compact-Ab12Cd", ".test.kst.compact-Ef56Gh",
                                                            ".test.kst.compact-Ef56Gh-journal"};
}

void TestRepair::openingRemovesACompactionsLeftovers()
{
    QFETCH(bool, readOnly);
    QFETCH(QStringList, kept);
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    QVERIFY(!file.isEmpty());
    // A working copy is a whole catalog, its journal included, left by a compaction killed before its rename.
    QVERIFY(QFile::copy(file, fx.path(".test.kst.compact-Ab12Cd")));
    for (const QString& name :
         QStringList{".other.kst.compact-Xy34Zw", ".test.kst.template-Ab12Cd", "test.kst.compact-Ab12Cd",
                     ".test.kst.compact-Ab12Cd.bak", ".test.kst.compact-Ab1", ".test.kst.compact-Ef56Gh",
                     ".test.kst.compact-Ef56Gh-journal"}) {
        QFile leftover(fx.path(name));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("someone's file");
    }
    Result<std::unique_ptr<Database>> db =
        Database::Open(file, 0, readOnly ? Database::OpenMode::ReadOnly : Database::OpenMode::ReadWrite);
    QVERIFY(db);
    kept.sort();
    QCOMPARE(Leftovers(fx), kept);
}

void TestRepair::leftoversStayWhileAnotherProgramHasTheCatalog()
{
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    // Another program compacting the catalog holds it locked until its copy has taken the catalog's name.
    sqlite3* raw = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    SqlitePtr other(raw);
    QCOMPARE(sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY(QFile::copy(file, fx.path(".test.kst.compact-Ab12Cd")));
    QVERIFY(!Database::Open(file, 0));
    QCOMPARE(Leftovers(fx), QStringList{".test.kst.compact-Ab12Cd"});
    QCOMPARE(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    other.reset();
    // The program itself: the catalog object opens it and the leftover goes.
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(Catalog().Loaded());
    QCOMPARE(Leftovers(fx), QStringList());
}

QTEST_GUILESS_MAIN(TestRepair)
#include "tst_repair.moc"
