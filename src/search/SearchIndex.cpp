#include "search/SearchIndex.h"

#include "platform/Database.h"
#include "platform/JetSql.h"
#include "platform/SchemaSql.h"
#include "platform/SqliteStatement.h"
#include "platform/UserInterface.h"

#include <QHash>
#include <QRegularExpression>

#include <limits>
#include <memory>

namespace SearchIndex
{
namespace
{

QString Q(const QString& name)
{
    return JetSql::QuoteIdentifier(name);
}

DbError Run(Database& db, const QString& sql, const QVariantList& params = {})
{
    return SqliteStatement::RunOnce(db.handle(), sql, params);
}

// The first column of the one row a statement gives.
Result<qint64> Number(Database& db, const QString& sql, const QVariantList& params = {})
{
    return SqliteStatement::NumberOnce(db.handle(), sql, params);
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

constexpr const char* TriggerEvents[] = {"insert", "delete", "update", "renumber"};

QString TriggerName(const QString& table, const char* event)
{
    return QStringLiteral("kst_search:%1:%2").arg(table, QLatin1String(event));
}

// The folded text of each field, of a row of a trigger ("NEW", "OLD") when one is named.
QString FoldedValues(const QList<IndexedField>& fields, const QString& row = {})
{
    const QString prefix = row.isEmpty() ? QString() : row + QLatin1Char('.');
    QStringList values;
    for (const IndexedField& field : fields)
        values << QStringLiteral("kst_search_text(%1%2, %3)").arg(prefix, Q(field.name)).arg(int(field.memo));
    return values.join(QStringLiteral(", "));
}

QString ColumnList(int count)
{
    QStringList columns;
    for (int i = 0; i < count; ++i)
        columns << QStringLiteral("c%1").arg(i);
    return columns.join(QStringLiteral(", "));
}

// The statements of a table's index, in the form sqlite_schema keeps them: the index table, the table of pending
// items, then the triggers in the order of TriggerEvents.
struct Schema {
    QString table;
    QString pending;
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
    const QString pending = Q(PendingTableName(table));
    Schema schema;
    // The index keeps its own copy of the text it holds, which is what lets the catch-up remove an entry by ID;
    // no column sizes, which only ranking would read.
    schema.table = QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, columnsize=0, "
                                  "tokenize='trigram case_sensitive 1')")
                       .arg(Q(IndexTableName(table)), ColumnList(int(indexed.size())));
    schema.pending = QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY)").arg(pending);
    const QString rowid = SchemaSql::RowIdName(fields);
    const auto mark = [&](const char* row) {
        return QStringLiteral("INSERT OR IGNORE INTO %1 (id) VALUES (%2.%3);").arg(pending, QLatin1String(row), rowid);
    };
    schema.triggers << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
                           .arg(Q(TriggerName(table, "insert")), Q(table), mark("NEW"));
    schema.triggers << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
                           .arg(Q(TriggerName(table, "delete")), Q(table), mark("OLD"));
    // Any write to an indexed field (or the ID) notes the item; comparing old and new values here would cost the
    // write more than an item caught up for nothing now and then.
    const QString id = Q(AutoIncrementField(fields));
    QStringList watched{id};
    for (const IndexedField& field : indexed)
        watched << Q(field.name);
    schema.triggers << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 BEGIN %4 END")
                           .arg(Q(TriggerName(table, "update")), watched.join(QStringLiteral(", ")), Q(table),
                                mark("OLD"));
    // An item given another ID is also new under that ID.
    schema.triggers << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN NEW.%5 IS NOT OLD.%5 "
                                      "BEGIN %4 END")
                           .arg(Q(TriggerName(table, "renumber")), id, Q(table), mark("NEW"), rowid);
    return schema;
}

// The index as the program's earlier builds wrote it, before it caught up in chunks: an FTS5 table without its own
// copy of the text, and insert, delete and update triggers (TriggerEvents' first three) that wrote each row's folded
// values straight into it. Never made any more; catalogs of those builds still hold it until opening rebuilds the
// index (it is not current), so it is recognised word for word, as those builds wrote it for the table's fields.
Schema LegacyIndexSchema(const QString& table, const QList<FieldDef>& fields)
{
    const QList<IndexedField> indexed = IndexedFields(fields);
    const QString index = Q(IndexTableName(table));
    const QString columns = ColumnList(int(indexed.size()));
    Schema schema;
    schema.table = QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='', "
                                  "tokenize='trigram case_sensitive 1')")
                       .arg(index, columns);
    const QString insertNew = QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (NEW.rowid, %3);")
                                  .arg(index, columns, FoldedValues(indexed, QStringLiteral("NEW")));
    const QString deleteOld = QStringLiteral("INSERT INTO %1(%1, rowid, %2) VALUES ('delete', OLD.rowid, %3);")
                                  .arg(index, columns, FoldedValues(indexed, QStringLiteral("OLD")));
    schema.triggers << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
                           .arg(Q(TriggerName(table, "insert")), Q(table), insertNew);
    schema.triggers << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
                           .arg(Q(TriggerName(table, "delete")), Q(table), deleteOld);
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
    for (const char* event : TriggerEvents)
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

// The pending items in ID order: those noted, and those above the index's highest ID (?2), each once; at most ?1.
QString PendingIdsSql(const QString& table, const QString& rowid)
{
    return QStringLiteral("SELECT id FROM %1 UNION SELECT %3 FROM %2 WHERE %3 > ?2 ORDER BY 1 LIMIT ?1")
        .arg(Q(PendingTableName(table)), Q(table), rowid);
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

QString PendingTableName(const QString& dataTable)
{
    return QStringLiteral("kst_search_pending_") + dataTable;
}

bool IsCurrent(Database& db, const QString& table)
{
    const Result<TableDef> def = db.Table(table);
    if (!Indexable(def))
        return false;
    const Schema expected = ExpectedSchema(def->name, def->fields);
    const QString stored = QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = ?1 AND name = ?2");
    if (Column(db, stored, {QStringLiteral("table"), IndexTableName(def->name)}) != QStringList{expected.table} ||
        Column(db, stored, {QStringLiteral("table"), PendingTableName(def->name)}) != QStringList{expected.pending})
        return false;
    for (int i = 0; i < expected.triggers.size(); ++i)
        if (Column(db, stored, {QStringLiteral("trigger"), TriggerName(def->name, TriggerEvents[i])}) !=
            QStringList{expected.triggers[i]})
            return false;
    return true;
}

DbError Drop(Database& db, const QString& table)
{
    if (DbError error = DropTriggers(db, table); !error.ok())
        return error;
    if (DbError error = Run(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(Q(PendingTableName(table)))); !error.ok())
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
    for (const QString& statement : {schema.table, schema.pending})
        if (DbError error = Run(db, statement); !error.ok())
            return error;
    if (DbError error = Run(db, QStringLiteral("INSERT INTO %1(rowid, %2) SELECT %5, %3 FROM %4")
                                    .arg(Q(IndexTableName(def->name)), ColumnList(int(indexed.size())),
                                         FoldedValues(indexed), Q(def->name), SchemaSql::RowIdName(def->fields)));
        !error.ok())
        return error;
    return CreateTriggers(db, schema);
}

QString HighestIndexedIdSql(const QString& dataTable)
{
    // FTS5 keeps its copy of the text in this table, by rowid: its largest key is one step down the tree.
    return QStringLiteral("(SELECT coalesce(max(id), 0) FROM %1)").arg(Q(IndexTableName(dataTable) + "_content"));
}

Result<qint64> PendingCount(Database& db, const QString& table, qint64 atMost)
{
    const Result<qint64> highest = Number(db, QStringLiteral("SELECT ") + HighestIndexedIdSql(table));
    if (!highest)
        return highest.error();
    return Number(db, QStringLiteral("SELECT count(*) FROM (%1)").arg(PendingIdsSql(table, db.RowIdName(table))),
                  {atMost, *highest});
}

Result<int> CatchUp(Database& db, const QString& table, int maxRows)
{
    if (db.readOnly() || !IsCurrent(db, table))
        return 0;
    const Result<TableDef> def = db.Table(table);
    if (!def)
        return def.error();
    const QString pending = Q(PendingTableName(def->name));
    const QString index = Q(IndexTableName(def->name));
    const QString rowid = SchemaSql::RowIdName(def->fields);
    Transaction transaction(db);
    if (!transaction.error().ok())
        return transaction.error();
    const Result<qint64> highest = Number(db, QStringLiteral("SELECT ") + HighestIndexedIdSql(def->name));
    if (!highest)
        return highest.error();
    // The chunk: the pending items up to the ID of the maxRows-th.
    StatementPtr chunk;
    if (DbError error = SqliteStatement::Prepare(
            db.handle(), QStringLiteral("SELECT count(*), max(id) FROM (%1)").arg(PendingIdsSql(def->name, rowid)),
            &chunk);
        !error.ok())
        return error;
    int rows = 0;
    qint64 last = 0;
    if (DbError error = SqliteStatement::Step(db.handle(), chunk.get(), {maxRows, *highest},
                                              [&](sqlite3_stmt* stmt) {
                                                  rows = sqlite3_column_int(stmt, 0);
                                                  last = sqlite3_column_int64(stmt, 1);
                                              });
        !error.ok())
        return error;
    if (rows == 0)
        return 0;
    // The chunk's items above the index's highest ID are noted like the others, so that one way serves them all.
    if (DbError error = Run(db,
                            QStringLiteral("INSERT OR IGNORE INTO %1 (id) SELECT %3 FROM %2 WHERE %3 > ?2 AND "
                                           "%3 <= ?1")
                                .arg(pending, Q(def->name), rowid),
                            {last, *highest});
        !error.ok())
        return error;
    // Out with each item's old entry (the index reads what to remove from its own copy), in with what the item
    // holds now; an item deleted since has nothing to put in.
    const QString inChunk = QStringLiteral("IN (SELECT id FROM %1 WHERE id <= ?1)").arg(pending);
    const QList<IndexedField> indexed = IndexedFields(def->fields);
    for (const QString& sql :
         {QStringLiteral("DELETE FROM %1 WHERE rowid %2").arg(index, inChunk),
          QStringLiteral("INSERT INTO %1(rowid, %2) SELECT %6, %3 FROM %4 WHERE %6 %5")
              .arg(index, ColumnList(int(indexed.size())), FoldedValues(indexed), Q(def->name), inChunk, rowid),
          QStringLiteral("DELETE FROM %1 WHERE id <= ?1").arg(pending)})
        if (DbError error = Run(db, sql, {last}); !error.ok())
            return error;
    if (DbError error = transaction.Commit(); !error.ok())
        return error;
    return rows;
}

DbError CatchUpAll(Database& db)
{
    if (db.readOnly())
        return {};
    QList<std::pair<QString, qint64>> tables; // with their pending items
    qint64 total = 0;
    for (const QString& table : db.TableNames()) {
        if (!IsDataTable(table) || !IsCurrent(db, table))
            continue;
        const Result<qint64> count = PendingCount(db, table, std::numeric_limits<int>::max());
        if (!count)
            return count.error();
        if (*count > 0) {
            tables.append({table, *count});
            total += *count;
        }
    }
    if (total == 0)
        return {};
    const bool showProgress = total > CatchUpChunk;
    if (showProgress)
        Ui().ProgressShow(QStringLiteral("Updating the quick search index..."),
                          int((total + CatchUpChunk - 1) / CatchUpChunk));
    DbError error;
    for (const auto& [table, pending] : tables) {
        // Each chunk takes its items off the list; in a damaged file it may not, and the chunks would never end.
        for (qint64 chunks = 0;; ++chunks) {
            if (chunks > pending / CatchUpChunk + 1) {
                error = {DbErrorNumber::Unexpected,
                         QStringLiteral("The quick search index of the table '%1' cannot be brought up to date; the "
                                        "catalog may be damaged. Repair/Compact mends it.")
                             .arg(table)};
                break;
            }
            const Result<int> done = CatchUp(db, table, CatchUpChunk);
            if (!done) {
                error = done.error();
                break;
            }
            if (*done == 0)
                break;
            if (showProgress)
                Ui().ProgressStep();
        }
        if (!error.ok())
            break;
    }
    if (showProgress)
        Ui().ProgressClose();
    return error;
}

SchemaSql::InsertTrigger InsertTrigger(const TableDef& table)
{
    // A table numbered with AUTOINCREMENT gives new rows IDs above any it ever gave, so this notes nothing there.
    return {TriggerName(table.name, "insert"),
            QStringLiteral("INSERT OR IGNORE INTO %1 (id) SELECT %4 FROM %2 WHERE "
                           "%4 > ?1 AND %4 <= %3")
                .arg(Q(PendingTableName(table.name)), Q(table.name), HighestIndexedIdSql(table.name),
                     SchemaSql::RowIdName(table.fields)),
            QString()};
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
    for (const QString& pending :
         Column(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name GLOB "
                                   "'kst_search_pending_*'"))) {
        const QString table = pending.mid(PendingTableName(QString()).size());
        if (!db.TableExists(table) && !orphans.contains(table))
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

namespace
{
// The statement with the lists that name a table's fields (the columns an update trigger watches, the index's
// columns) replaced by one mark, so that two statements the program wrote for different fields of a table compare
// equal. Only lists of quoted names and of index columns are replaced: whatever else a statement says is compared
// as it is.
QString WithoutFieldLists(QString sql)
{
    static const QRegularExpression watched(
        QStringLiteral("^(CREATE TRIGGER \"(?:[^\"]|\"\")*\" AFTER UPDATE OF )\"(?:[^\"]|\"\")*\"(?:, "
                       "\"(?:[^\"]|\"\")*\")*( ON )"));
    static const QRegularExpression columns(
        QStringLiteral("^(CREATE VIRTUAL TABLE \"(?:[^\"]|\"\")*\" USING fts5\\()c[0-9]+(?:, c[0-9]+)*(, )"));
    sql.replace(watched, QStringLiteral("\\1*\\2"));
    sql.replace(columns, QStringLiteral("\\1*\\2"));
    return sql;
}
} // namespace

bool IsIndexObject(const QString& type, const QString& name, const QString& sql)
{
    static const QRegularExpression triggerName(QStringLiteral("^kst_search:(ktbl[0-9]+):([a-z]+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression indexName(QStringLiteral("^kst_search_(ktbl[0-9]+)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Any fields stand in for the table's: the lists that name them are compared apart.
    FieldDef id;
    id.name = QStringLiteral("ID");
    id.type = FieldType::Long;
    id.attributes = FieldAttribute::AutoIncrement;
    FieldDef text;
    text.name = QStringLiteral("Name");
    const QList<FieldDef> fields{id, text};
    if (type == QLatin1String("trigger")) {
        const QRegularExpressionMatch match = triggerName.match(name);
        if (!match.hasMatch())
            return false;
        // The triggers name the row number as the table lets them: a table with columns named like it (made by
        // another tool) has them say _rowid_, oid or its ID instead.
        QList<FieldDef> shadowing = fields;
        for (const char* shadow : {"", "rowid", "_rowid_", "oid"}) {
            if (*shadow) {
                FieldDef column = text;
                column.name = QLatin1String(shadow);
                shadowing << column;
            }
            const Schema expected = ExpectedSchema(match.captured(1), shadowing);
            for (int i = 0; i < expected.triggers.size(); ++i)
                if (match.captured(2) == QLatin1String(TriggerEvents[i]) &&
                    WithoutFieldLists(sql) == WithoutFieldLists(expected.triggers[i]))
                    return true;
        }
        return false;
    }
    if (type == QLatin1String("table")) {
        const QRegularExpressionMatch match = indexName.match(name);
        return match.hasMatch() &&
               WithoutFieldLists(sql) == WithoutFieldLists(ExpectedSchema(match.captured(1), fields).table);
    }
    return false;
}

bool IsLegacyIndexObject(Database& db, const QString& type, const QString& name, const QString& sql)
{
    static const QRegularExpression triggerName(QStringLiteral("^kst_search:(ktbl[0-9]+):(insert|delete|update)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression indexName(QStringLiteral("^kst_search_(ktbl[0-9]+)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const bool trigger = type == QLatin1String("trigger");
    if (!trigger && type != QLatin1String("table"))
        return false;
    const QRegularExpressionMatch match = (trigger ? triggerName : indexName).match(name);
    if (!match.hasMatch())
        return false;
    // Those builds made it only for a table they could index, and from its definition as it is stored.
    const Result<TableDef> def = db.Table(match.captured(1));
    if (!Indexable(def))
        return false;
    const Schema legacy = LegacyIndexSchema(def->name, def->fields);
    if (!trigger)
        return sql == legacy.table;
    for (int i = 0; i < legacy.triggers.size(); ++i)
        if (match.captured(2).compare(QLatin1String(TriggerEvents[i]), Qt::CaseInsensitive) == 0)
            return sql == legacy.triggers[i];
    return false;
}

Result<qint64> SizeInBytes(Database& db)
{
    // The bytes of the values in the index's own tables (its blocks, its copy of the text, the pending items);
    // SQLite builds without the dbstat table cannot count pages.
    qint64 bytes = 0;
    for (const QString& table :
         Column(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name GLOB 'kst_search_*' "
                                   "AND sql NOT GLOB 'CREATE VIRTUAL TABLE*'"))) {
        QStringList lengths;
        for (const QString& column : Column(db, QStringLiteral("SELECT name FROM pragma_table_info(?1)"), {table}))
            lengths << QStringLiteral("coalesce(length(%1), 0)").arg(Q(column));
        const Result<qint64> size = lengths.isEmpty()
                                        ? Result<qint64>(DbError{DbErrorNumber::Unexpected, QString()})
                                        : Number(db, QStringLiteral("SELECT coalesce(sum(%1), 0) FROM %2")
                                                         .arg(lengths.join(QStringLiteral(" + ")), Q(table)));
        if (!size)
            return DbError{DbErrorNumber::Unexpected, QStringLiteral("The size of the quick search index is unknown.")};
        bytes += *size;
    }
    return bytes;
}

} // namespace SearchIndex
