#include "search/SearchIndex.h"

#include "platform/Database.h"
#include "platform/JetSql.h"
#include "platform/SqliteStatement.h"
#include "platform/UserInterface.h"

#include <QHash>
#include <QRegularExpression>

#include <memory>

namespace SearchIndex
{
namespace
{

QString Q(const QString& name)
{
    return JetSql::QuoteIdentifier(name);
}

DbError Run(Database& db, const QString& sql)
{
    StatementPtr statement;
    if (DbError error = SqliteStatement::Prepare(db.handle(), sql, &statement); !error.ok())
        return error;
    return SqliteStatement::Step(db.handle(), statement.get(), {}, [](sqlite3_stmt*) {});
}

QStringList Column(Database& db, const QString& sql, const QVariantList& params = {})
{
    QStringList values;
    StatementPtr statement;
    if (!SqliteStatement::Prepare(db.handle(), sql, &statement).ok())
        return values;
    static_cast<void>(SqliteStatement::Step(db.handle(), statement.get(), params, [&](sqlite3_stmt* stmt) {
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    })); // a schema question that cannot be asked reads as no rows: the index then counts as stale
    return values;
}

QString TriggerName(const QString& table, const char* event)
{
    return QStringLiteral("kst_search:%1:%2").arg(table, QLatin1String(event));
}

QString FoldedValues(const QList<IndexedField>& fields, const char* row)
{
    QStringList values;
    for (const IndexedField& field : fields)
        values
            << QStringLiteral("kst_search_text(%1.%2, %3)").arg(QLatin1String(row), Q(field.name)).arg(int(field.memo));
    return values.join(QStringLiteral(", "));
}

QString ColumnList(int count)
{
    QStringList columns;
    for (int i = 0; i < count; ++i)
        columns << QStringLiteral("c%1").arg(i);
    return columns.join(QStringLiteral(", "));
}

// The statements of a table's index, in the form sqlite_schema keeps them: the index table, then its triggers
// for insert, delete and update.
struct Schema {
    QString table;
    QStringList triggers;
};

QString AutoIncrementField(const QList<FieldDef>& fields)
{
    for (const FieldDef& field : fields)
        if (field.isAutoIncrement())
            return field.name;
    return {};
}

Schema ExpectedSchema(const QString& table, const QList<FieldDef>& fields)
{
    const QList<IndexedField> indexed = IndexedFields(fields);
    const QString index = Q(IndexTableName(table));
    const QString columns = ColumnList(int(indexed.size()));
    Schema schema;
    schema.table = QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='', "
                                  "tokenize='trigram case_sensitive 1')")
                       .arg(index, columns);
    const QString insertNew = QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (NEW.rowid, %3);")
                                  .arg(index, columns, FoldedValues(indexed, "NEW"));
    const QString deleteOld = QStringLiteral("INSERT INTO %1(%1, rowid, %2) VALUES ('delete', OLD.rowid, %3);")
                                  .arg(index, columns, FoldedValues(indexed, "OLD"));
    schema.triggers << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
                           .arg(Q(TriggerName(table, "insert")), Q(table), insertNew);
    schema.triggers << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
                           .arg(Q(TriggerName(table, "delete")), Q(table), deleteOld);
    // Only a change of an indexed value (or of the ID) touches the index; binary comparison, so that a change of
    // letter case alone counts too.
    QStringList watched{Q(AutoIncrementField(fields))};
    QStringList changed{QStringLiteral("NEW.rowid IS NOT OLD.rowid")};
    for (const IndexedField& field : indexed) {
        watched << Q(field.name);
        changed << QStringLiteral("NEW.%1 IS NOT OLD.%1 COLLATE BINARY").arg(Q(field.name));
    }
    schema.triggers << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN %5 %6 END")
                           .arg(Q(TriggerName(table, "update")), watched.join(QStringLiteral(", ")), Q(table),
                                changed.join(QStringLiteral(" OR ")), deleteOld, insertNew);
    return schema;
}

DbError DropTriggers(Database& db, const QString& table)
{
    for (const char* event : {"insert", "delete", "update"})
        if (DbError error = Run(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(Q(TriggerName(table, event))));
            !error.ok())
            return error;
    return {};
}

DbError CreateTriggers(Database& db, const Schema& schema)
{
    for (const QString& trigger : schema.triggers)
        if (DbError error = Run(db, trigger); !error.ok())
            return error;
    return {};
}

// Tables whose definition the index can follow: a data table numbered by its own ID.
bool Indexable(const Result<TableDef>& def)
{
    return def.ok() && !AutoIncrementField(def->fields).isEmpty() && !IndexedFields(def->fields).isEmpty();
}

} // namespace

bool IsDataTable(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^ktbl[0-9]+$"), QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

QString IndexTableName(const QString& dataTable)
{
    return QStringLiteral("kst_search_") + dataTable;
}

QList<IndexedField> IndexedFields(const QList<FieldDef>& fields)
{
    QList<IndexedField> indexed;
    for (const FieldDef& field : fields)
        if (field.type != FieldType::LongBinary && field.type != FieldType::Boolean && !field.isAutoIncrement())
            indexed.append({field.name, field.type == FieldType::Memo});
    return indexed;
}

QString IndexColumn(const QList<IndexedField>& indexed, const QString& field)
{
    for (int i = 0; i < indexed.size(); ++i)
        if (indexed[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return QStringLiteral("c%1").arg(i);
    return {};
}

bool IsCurrent(Database& db, const QString& table)
{
    const Result<TableDef> def = db.Table(table);
    if (!Indexable(def))
        return false;
    const Schema expected = ExpectedSchema(def->name, def->fields);
    const QStringList stored =
        Column(db, QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = ?1"), {IndexTableName(def->name)});
    if (stored != QStringList{expected.table})
        return false;
    for (int i = 0; i < expected.triggers.size(); ++i) {
        const char* events[] = {"insert", "delete", "update"};
        if (Column(db, QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'trigger' AND name = ?1"),
                   {TriggerName(def->name, events[i])}) != QStringList{expected.triggers[i]})
            return false;
    }
    return true;
}

DbError Drop(Database& db, const QString& table)
{
    if (DbError error = DropTriggers(db, table); !error.ok())
        return error;
    return Run(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(Q(IndexTableName(table))));
}

DbError Rebuild(Database& db, const QString& table)
{
    const Result<TableDef> def = db.Table(table);
    if (!def)
        return def.error();
    if (DbError error = Drop(db, def->name); !error.ok())
        return error;
    if (!Indexable(def))
        return {}; // searches of this table scan
    const Schema schema = ExpectedSchema(def->name, def->fields);
    const QList<IndexedField> indexed = IndexedFields(def->fields);
    if (DbError error = Run(db, schema.table); !error.ok())
        return error;
    QStringList values;
    for (const IndexedField& field : indexed)
        values << QStringLiteral("kst_search_text(%1, %2)").arg(Q(field.name)).arg(int(field.memo));
    if (DbError error = Run(db, QStringLiteral("INSERT INTO %1(rowid, %2) SELECT rowid, %3 FROM %4")
                                    .arg(Q(IndexTableName(def->name)), ColumnList(int(indexed.size())),
                                         values.join(QStringLiteral(", ")), Q(def->name)));
        !error.ok())
        return error;
    return CreateTriggers(db, schema);
}

DbError Prepare(Database& db)
{
    if (db.readOnly())
        return {};
    // Before a definition changes, the index learns what it held; afterwards it keeps its rows when the indexed
    // fields are the same (a new index, a new default) and is made afresh otherwise.
    auto before = std::make_shared<QHash<QString, QList<IndexedField>>>();
    db.SetTableChangeHook([&db, before](const QString& table, Database::TableChange change) -> DbError {
        if (!IsDataTable(table))
            return {};
        switch (change) {
        case Database::TableChange::Before: {
            const Result<TableDef> def = db.Table(table);
            if (IsCurrent(db, table) && def)
                before->insert(table.toLower(), IndexedFields(def->fields));
            else
                before->remove(table.toLower());
            return DropTriggers(db, table);
        }
        case Database::TableChange::After: {
            const Result<TableDef> def = db.Table(table);
            const auto held = before->find(table.toLower());
            const bool keepRows = def && held != before->end() && *held == IndexedFields(def->fields);
            before->remove(table.toLower());
            if (keepRows)
                return CreateTriggers(db, ExpectedSchema(def->name, def->fields));
            return Rebuild(db, table);
        }
        case Database::TableChange::Dropped:
            before->remove(table.toLower());
            return Drop(db, table);
        }
        return {};
    });
    QStringList stale;
    for (const QString& table : db.TableNames())
        if (IsDataTable(table) && !IsCurrent(db, table))
            stale << table;
    QStringList orphans;
    for (const QString& index : Column(
             db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name GLOB 'kst_search_*' AND "
                                "sql GLOB 'CREATE VIRTUAL TABLE*'"))) {
        const QString table = index.mid(IndexTableName(QString()).size());
        if (!db.TableExists(table))
            orphans << table;
    }
    if (!stale.isEmpty() || !orphans.isEmpty()) {
        Transaction transaction(db);
        if (!transaction.error().ok())
            return transaction.error();
        Ui().ProgressShow(QStringLiteral("Building the quick search index..."), int(stale.size()));
        DbError error;
        for (const QString& table : orphans)
            if (error.ok())
                error = Drop(db, table);
        for (const QString& table : stale) {
            if (error.ok())
                error = Rebuild(db, table);
            Ui().ProgressStep();
        }
        Ui().ProgressClose();
        if (!error.ok())
            return error;
        if (DbError committed = transaction.Commit(); !committed.ok())
            return committed;
    }

    return {};
}

Result<qint64> SizeInBytes(Database& db)
{
    // The bytes of the index's own tables (its blocks and document sizes); SQLite builds without the dbstat table
    // cannot count pages.
    qint64 bytes = 0;
    for (const QString& table :
         Column(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND (name GLOB "
                                   "'kst_search_*_data' OR name GLOB 'kst_search_*_docsize')"))) {
        const QString sum =
            QStringLiteral("SELECT coalesce(sum(length(%1)), 0) FROM %2")
                .arg(table.endsWith(QLatin1String("_data")) ? QStringLiteral("block") : QStringLiteral("sz"), Q(table));
        const QStringList size = Column(db, sum);
        if (size.size() != 1)
            return DbError{DbErrorNumber::Unexpected, QStringLiteral("The size of the quick search index is unknown.")};
        bytes += size.first().toLongLong();
    }
    return bytes;
}

} // namespace SearchIndex
