#pragma once
// Building blocks of the engine's tests: field and index definitions, a look at what SQLite itself holds, and a
// fresh catalog file for each test function.
#include "platform/Database.h"
#include "platform/FieldDef.h"
#include "platform/SqliteValues.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <memory>

#include <sqlite3.h>

namespace EngineTest
{
inline FieldDef Field(const char* name, FieldType type, int size = 0, bool zeroLength = false, bool required = false,
                      const char* defaultValue = "")
{
    FieldDef field;
    field.name = QString::fromUtf8(name);
    field.type = type;
    field.size = size;
    field.allowZeroLength = zeroLength;
    field.required = required;
    field.defaultValue = QString::fromUtf8(defaultValue);
    return field;
}

// An auto-numbered ID field as catalogs have them.
inline FieldDef Id(const char* name = "ID")
{
    FieldDef id = Field(name, FieldType::Long, 0, false, false, "GenUniqueID()");
    id.attributes = FieldAttribute::FixedSize | FieldAttribute::AutoIncrement;
    return id;
}

inline IndexDef Index(const char* name, const QStringList& fields, bool unique = false)
{
    IndexDef index;
    index.name = QString::fromUtf8(name);
    index.fields = fields;
    index.unique = unique;
    return index;
}

// The first value of a statement in SQLite's own dialect, as SQLite holds it, without the engine's typing.
inline QVariant Raw(Database& db, const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("prepare failed: ") + QString::fromUtf8(sqlite3_errmsg(db.handle()));
    QVariant value;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        value = SqliteValues::Column(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

// Makes the file refuse every change of one field of a table, as a failing disk would, so that a test can see
// what the program does with the refusal.
inline bool RefuseUpdates(Database& db, const QString& table, const QString& field)
{
    const QString sql = QStringLiteral("CREATE TRIGGER \"refuse %1 %2\" BEFORE UPDATE OF \"%2\" ON \"%1\" "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                            .arg(table, field);
    return sqlite3_exec(db.handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}
// Makes the file refuse to delete any row of a table.
inline bool RefuseDeletes(Database& db, const QString& table)
{
    const QString sql = QStringLiteral("CREATE TRIGGER \"refuse deletes %1\" BEFORE DELETE ON \"%1\" "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                            .arg(table);
    return sqlite3_exec(db.handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

inline QString YesNo(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// Definitions as one line of text each, so that a test compares them whole and shows what differs.
inline QString Describe(const FieldDef& f)
{
    return QStringLiteral("%1 type=%2 size=%3 attr=%4 req=%5 zl=%6 default=%7")
        .arg(f.name)
        .arg(int(f.type))
        .arg(f.size)
        .arg(f.attributes)
        .arg(YesNo(f.required), YesNo(f.allowZeroLength), f.defaultValue);
}

inline QString Describe(const IndexDef& i)
{
    return QStringLiteral("%1 on %2 primary=%3 unique=%4")
        .arg(i.name, i.fields.join(','), YesNo(i.primary), YesNo(i.unique));
}

// A new, empty catalog in a temporary folder, made by init() and dropped by cleanup() of the test class that
// derives from this, so that no test function sees another's tables.
class Fixture
{
protected:
    void createCatalog()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        auto created = Database::Create(path("test.kst"));
        QVERIFY2(created, qPrintable(created.error().message));
        m_db = std::move(created.value());
    }

    void dropCatalog()
    {
        m_db.reset();
        m_dir.reset();
    }

    Database& db() { return *m_db; }
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QVariant raw(const QString& sql) { return Raw(db(), sql); }

    // Everything about a table that a failed change must leave alone.
    QString fingerprint(const QString& table)
    {
        QStringList lines;
        const Result<TableDef> def = db().Table(table);
        if (!def)
            return QStringLiteral("no table %1").arg(table);
        for (const FieldDef& f : def->fields) {
            lines << Describe(f) + QStringLiteral(" ord=%1").arg(f.ordinalPosition);
            for (const Property& p : db().Properties({def->name, f.name}))
                lines << QStringLiteral("  property %1=%2").arg(p.name, p.value.toString());
        }
        for (const IndexDef& i : def->indexes)
            lines << Describe(i);
        for (const Property& p : db().Properties({def->name, {}}))
            lines << QStringLiteral("property %1=%2").arg(p.name, p.value.toString());
        sqlite3_stmt* stmt = nullptr;
        const QString schema =
            QStringLiteral("SELECT type || ' ' || name || ': ' || ifnull(sql, '') FROM sqlite_schema "
                           "WHERE tbl_name = '%1' UNION ALL SELECT 'sequence ' || seq FROM "
                           "sqlite_sequence WHERE name = '%1' ORDER BY 1")
                .arg(def->name);
        sqlite3_prepare_v2(db().handle(), schema.toUtf8().constData(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            lines << SqliteValues::Column(stmt, 0).toString();
        sqlite3_finalize(stmt);
        const QString rows = QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(def->name);
        sqlite3_prepare_v2(db().handle(), rows.toUtf8().constData(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList values;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const QVariant v = SqliteValues::Column(stmt, i);
                values << QString::fromLatin1(v.typeName()) + ':' + v.toString();
            }
            lines << values.join('|');
        }
        sqlite3_finalize(stmt);
        return lines.join('\n');
    }

    // Items: every field type, with sizes, rules, defaults and three kinds of index.
    void makeItems()
    {
        TableDef t;
        t.name = "Items";
        t.fields = {Id(),
                    Field("Title", FieldType::Text, 100, true, true),
                    Field("Notes", FieldType::Memo, 0, true),
                    Field("Count", FieldType::Integer, 0, false, false, "0"),
                    Field("Big", FieldType::Long),
                    Field("Price", FieldType::Currency, 0, false, false, "1.5"),
                    Field("Ratio", FieldType::Double),
                    Field("Done", FieldType::Boolean, 0, false, false, "False"),
                    Field("When", FieldType::DateTime, 0, false, false, "Now()"),
                    Field("Image", FieldType::LongBinary),
                    Field("Code", FieldType::Text)};
        IndexDef primary = Index("ID", {"ID"}, true);
        primary.primary = primary.required = true;
        t.indexes = {primary, Index("Title", {"Title"}), Index("CodeKey", {"Code"}, true)};
        const DbError error = db().CreateTable(t);
        QVERIFY2(error.ok(), qPrintable(error.message));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
};
} // namespace EngineTest
