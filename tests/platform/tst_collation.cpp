#include "StockSqliteTool.h"
#include "platform/Database.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace
{

// The first column of every row the program's own connection gives for sql.
QStringList ProgramRows(Database& db, const char* sql)
{
    QStringList rows;
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db.handle(), sql, -1, &raw, nullptr);
    StatementPtr stmt(raw);
    while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
    return rows;
}

// Titles that SQLite's ASCII-only NOCASE orders and matches otherwise than the catalog does.
const QStringList Titles{QStringLiteral("zoe"), QStringLiteral("Émile"), QStringLiteral("emma"), QStringLiteral("Adam"),
                         QStringLiteral("éclair")};
const QStringList TitlesInOrder{QStringLiteral("Adam"), QStringLiteral("éclair"), QStringLiteral("Émile"),
                                QStringLiteral("emma"), QStringLiteral("zoe")};

} // namespace

class TestCollation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // A catalog with table Books (ID, Title) and an index on Title, as the program makes it.
    std::unique_ptr<Database> NewCatalog(const QString& file)
    {
        Result<std::unique_ptr<Database>> created = Database::Create(file);
        if (!created)
            return nullptr;
        TableDef books;
        books.name = QStringLiteral("Books");
        FieldDef id, title;
        id.name = QStringLiteral("ID");
        id.type = FieldType::Long;
        id.attributes = FieldAttribute::FixedSize | FieldAttribute::AutoIncrement;
        title.name = QStringLiteral("Title");
        books.fields = {id, title};
        std::unique_ptr<Database> db = std::move(created.value());
        if (!db->CreateTable(books).ok() ||
            !db->CreateIndex(QStringLiteral("Books"), IndexDef{QStringLiteral("Title"), {QStringLiteral("Title")}})
                 .ok())
            return nullptr;
        return db;
    }

    // A catalog as the program wrote it while it replaced SQLite's NOCASE, here written by the stock tool, whose
    // NOCASE puts accented titles into the index in another order.
    QString OldCatalog(const char* name, const QString& more = QString())
    {
        QString sql = QStringLiteral(
            "PRAGMA application_id = 1263752268; PRAGMA user_version = 1;"
            "CREATE TABLE kst_fields (table_name TEXT NOT NULL COLLATE NOCASE, field_name TEXT NOT NULL COLLATE "
            "NOCASE, type INTEGER NOT NULL, size INTEGER NOT NULL DEFAULT 0, attributes INTEGER NOT NULL DEFAULT 0, "
            "required INTEGER NOT NULL DEFAULT 0, allow_zero_length INTEGER NOT NULL DEFAULT 0, default_value TEXT, "
            "ordinal INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (table_name, field_name)) WITHOUT ROWID;"
            "CREATE TABLE kst_properties (table_name TEXT NOT NULL COLLATE NOCASE, field_name TEXT NOT NULL COLLATE "
            "NOCASE, name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, value, PRIMARY KEY (table_name, "
            "field_name, name)) WITHOUT ROWID;"
            "CREATE TABLE \"Books\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Title\" VARCHAR(50) COLLATE NOCASE "
            "CONSTRAINT kst_note CHECK (\"Title\" <> 'COLLATE NOCASE'));"
            "CREATE INDEX \"Books.Title\" ON \"Books\" (\"Title\");"
            "INSERT INTO kst_fields (table_name, field_name, type, size, ordinal) VALUES ('Books', 'ID', 4, 0, 0), "
            "('Books', 'Title', 10, 50, 1);"
            "INSERT INTO kst_properties VALUES ('', '', 'Édition', 10, 'one');");
        for (const QString& title : Titles)
            sql += QStringLiteral("INSERT INTO \"Books\" (\"Title\") VALUES ('%1');").arg(title);
        const ToolRun run = StockTool(path(name), sql + more, false);
        return run.exitCode == 0 ? path(name) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("the stock sqlite3 tool is not installed");
    }

    void programCatalogInTheStockTool()
    {
        const QString file = path("program.kst");
        {
            std::unique_ptr<Database> db = NewCatalog(file);
            QVERIFY(db);
            for (const QString& title : Titles)
                QVERIFY(db->Execute(QStringLiteral("INSERT INTO [Books] ([Title]) VALUES ('%1')").arg(title)));
            QCOMPARE(ProgramRows(*db, "SELECT Title FROM Books ORDER BY Title"), TitlesInOrder);
            QCOMPARE(ProgramRows(*db, "SELECT Title FROM Books WHERE Title = 'ÉMILE'"), QStringList{"Émile"});
        }

        // Without the extension every row is there, and a comparison fails instead of missing rows.
        ToolRun run = StockTool(file, QStringLiteral("SELECT Title FROM Books; SELECT * FROM kst_fields;"), false);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.split(QLatin1Char('\n')).mid(0, Titles.size()), Titles);
        run = StockTool(file, QStringLiteral("SELECT Title FROM Books WHERE Title = 'émile';"), false);
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.err.contains(QLatin1String("no such collation sequence: KST_NOCASE")), qPrintable(run.err));

        // With it, the same rows as the program, and a file that is whole.
        run =
            StockTool(file,
                      QStringLiteral("SELECT Title FROM Books WHERE Title = 'ÉMILE'; SELECT Title FROM Books ORDER BY "
                                     "Title; SELECT kst_upper('é'), kst_like('é*', 'Émile'); PRAGMA integrity_check;"),
                      true);
        QCOMPARE(run.exitCode, 0);
        const QStringList expected = QStringList{"Émile"} + TitlesInOrder + QStringList{"É|1", "ok"};
        QCOMPARE(run.out.split(QLatin1Char('\n')), expected);
    }

    void stockToolCatalogReadByTheProgram()
    {
        const QString file = path("stock.kst");
        QVERIFY(NewCatalog(file));
        QString sql;
        for (const QString& title : Titles)
            sql += QStringLiteral("INSERT INTO Books (Title) VALUES ('%1');").arg(title);
        QCOMPARE(StockTool(file, sql, true).exitCode, 0);

        Result<std::unique_ptr<Database>> db = Database::Open(file);
        QVERIFY(db);
        QCOMPARE(ProgramRows(**db, "SELECT Title FROM Books WHERE Title = 'ÉCLAIR'"), QStringList{"éclair"});
        QCOMPARE(ProgramRows(**db, "SELECT Title FROM Books ORDER BY Title"), TitlesInOrder);
        QCOMPARE(ProgramRows(**db, "PRAGMA integrity_check"), QStringList{"ok"});
    }

    void oldCatalogIsConvertedOnOpen()
    {
        const QString file = OldCatalog("old.kst");
        QVERIFY(!file.isEmpty());
        {
            Result<std::unique_ptr<Database>> db = Database::Open(file);
            QVERIFY2(db, qPrintable(db ? QString() : db.error().message));
            QCOMPARE(ProgramRows(**db, "SELECT Title FROM Books WHERE Title = 'émile'"), QStringList{"Émile"});
            QCOMPARE((*db)->GetProperty({}, QStringLiteral("ÉDITION"))->value.toString(), QStringLiteral("one"));
        }
        ToolRun run = StockTool(file,
                                QStringLiteral("PRAGMA integrity_check; PRAGMA user_version; "
                                               "SELECT Title FROM Books ORDER BY Title;"),
                                true);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.split(QLatin1Char('\n')), QStringList({"ok", "2"}) + TitlesInOrder);
        // Quoted text that reads like the old declaration is left as it was.
        run = StockTool(file,
                        QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%''COLLATE NOCASE''%';"
                                       "SELECT * FROM kst_fields;"),
                        false);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.section(QLatin1Char('\n'), 0, 0), QStringLiteral("1"));
    }

    void oldCatalogThatCannotBeConvertedIsRefusedUnchanged_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only file") << true << QString() << "cannot be written";
        // SQLite's NOCASE let both in; under the catalog's collation the unique index finds them equal.
        QTest::newRow("duplicates under the new collation")
            << false
            << "CREATE UNIQUE INDEX \"Books.Unique\" ON \"Books\" (\"Title\"); "
               "INSERT INTO \"Books\" (\"Title\") VALUES ('émile');"
            << "duplicate values";
    }
    void oldCatalogThatCannotBeConvertedIsRefusedUnchanged()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, more);
        QFETCH(QString, message);
        const QString file = OldCatalog(readOnly ? "readonly.kst" : "duplicates.kst", more);
        QVERIFY(!file.isEmpty());
        if (readOnly) {
            QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            if (QFileInfo(file).isWritable())
                QSKIP("this user can write read-only files");
        }
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        const Result<std::unique_ptr<Database>> db = Database::Open(file);
        QVERIFY(!db);
        QVERIFY2(db.error().message.contains(message), qPrintable(db.error().message));
        QVERIFY(before.open(QIODevice::ReadOnly));
        QCOMPARE(before.readAll(), bytes);
    }
};

QTEST_GUILESS_MAIN(TestCollation)
#include "tst_collation.moc"
