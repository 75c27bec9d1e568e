#include "platform/Database.h"

#include "platform/FieldValue.h"
#include "platform/JetSql.h"
#include "platform/SchemaSql.h"
#include "platform/SqliteStatement.h"

#include <algorithm>

namespace
{
// Quotes a table, field, index or trigger name through JetSql before it is spliced into statement
// text.
QString Q(const QString& name)
{
    return JetSql::QuoteIdentifier(name);
}

// Prefixes compared in any case; CachedTable treats such names as absent and CheckObjectName
// refuses them, so calls that go through these functions cannot reach the catalog's own tables or
// SQLite's.
bool IsReservedName(const QString& name)
{
    return name.startsWith(QLatin1String("kst_"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

// Names the catalog format refuses for tables and fields.
DbError CheckObjectName(const QString& name)
{
    // Characters refused anywhere in a name; control characters below 32 are refused separately in
    // the lambda below.
    static const QString forbidden = QStringLiteral(".![]`");
    // A name fails when it is blank after trimming, longer than 64 characters, starts with a
    // space, or holds a forbidden or control character; "Order.Lines" fails on its dot, "  " fails
    // as blank.
    if (name.trimmed().isEmpty() || name.size() > 64 || name.startsWith(QLatin1Char(' ')) ||
        std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c) || c.unicode() < 32; }))
        return {3125, QStringLiteral("'%1' is not a valid name.").arg(name)};
    // Checked after the character rules, so a well-formed reserved name gets its own message.
    if (IsReservedName(name))
        return {3125, QStringLiteral("'%1' is a name the catalog keeps for itself.").arg(name)};
    return {};
}

// A field's name as CheckObjectName has it, and none of SQLite's names for the row number, which such a field would
// hide from every statement of the program that reads the row by it.
DbError CheckFieldName(const QString& name)
{
    if (DbError error = CheckObjectName(name); !error.ok())
        return error;
    // SchemaSql decides which names count as row-number names and words the refusal.
    if (SchemaSql::IsRowIdName(name))
        return {3125, SchemaSql::RowIdNameRefusal(name)};
    return {};
}

// FreeIndexName builds SQLite index names as "table.index", and table names cannot hold a dot, so
// the part after the first dot is the name the caller gave: "Orders.ByDate~2" gives "ByDate~2"; a
// name without a dot comes back whole.
QString JetIndexName(const QString& sqliteName)
{
    const int dot = sqliteName.indexOf(QLatin1Char('.'));
    return dot < 0 ? sqliteName : sqliteName.mid(dot + 1);
}
} // namespace

// The shared error for a missing table, field or index; the missing name is put into the message.
DbError Database::NotFound(const QString& what)
{
    return {DbErrorNumber::ItemNotFound, QStringLiteral("Item not found in this collection: %1.").arg(what)};
}

// Returns column 0 of each row as text, in the order SQLite yields them; an unopened database or a
// statement that fails to prepare gives an empty list.
QStringList Database::SchemaNames(const QString& sql, const QVariantList& params) const
{
    // A question that fails gives the names read so far: the change that uses them then fails on its own
    // statement and says why, and a listing shows what could be read.
    QStringList names;
    StatementPtr stmt;
    if (!m_db || !SqliteStatement::Prepare(m_db.get(), sql, &stmt).ok())
        return names;
    static_cast<void>(SqliteStatement::Step(m_db.get(), stmt.get(), params, [&names](sqlite3_stmt* row) {
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)));
    }));
    return names;
}

// Lists user tables in the order of their rows in sqlite_schema, leaving out names with the
// catalog's and SQLite's prefixes.
QStringList Database::TableNames() const
{
    return SchemaNames(
        QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                       "substr(name, 1, 4) <> 'kst_' AND substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid"));
}

// Loads and caches the full definition as a side effect, so a first call reads the catalog.
bool Database::TableExists(const QString& name) const
{
    return CachedTable(name) != nullptr;
}

// Returns a copy, which stays usable after later changes clear the cache.
Result<TableDef> Database::Table(const QString& name) const
{
    if (const TableDef* def = CachedTable(name))
        return *def;
    return NotFound(name);
}

// SchemaSql picks the name that reaches the row number from the field list; an unknown table falls
// back to "rowid".
QString Database::RowIdName(const QString& table) const
{
    const TableDef* def = CachedTable(table);
    return def ? SchemaSql::RowIdName(def->fields) : QStringLiteral("rowid");
}

// Case-folded like CachedTable's key, so "Orders" and "ORDERS" drop the same entry.
void Database::ForgetTable(const QString& name) const
{
    m_tables.remove(name.toCaseFolded());
}

// Returns a pointer into m_tables; it must not be used after ForgetTable or a clear, which is why
// the change methods copy def->name and the definition out before starting their change.
const TableDef* Database::CachedTable(const QString& name) const
{
    // Reserved names never get a definition, so metadata tables look absent to every caller.
    if (!m_db || name.isEmpty() || IsReservedName(name))
        return nullptr;
    const QString key = name.toCaseFolded();
    auto cached = m_tables.constFind(key);
    if (cached != m_tables.constEnd())
        return &*cached;

    // A failed prepare yields a null StatementPtr; the read loops below test the statement before
    // stepping, so a failure gives fewer rows.
    sqlite3* db = m_db.get();
    auto prepare = [db](const QString& sql) {
        sqlite3_stmt* raw = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &raw, nullptr);
        return StatementPtr(raw);
    };
    // NULL columns come back as a null QString rather than being passed to fromUtf8.
    auto text = [](sqlite3_stmt* stmt, int column) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return value ? QString::fromUtf8(value) : QString();
    };

    // The spelling stored in sqlite_schema, not the caller's, becomes def.name and is what every
    // later statement on the table uses.
    StatementPtr find = prepare(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?1 "
                                               "COLLATE KST_NOCASE"));
    const QByteArray utf8Name = name.toUtf8();
    sqlite3_bind_text(find.get(), 1, utf8Name.constData(), int(utf8Name.size()), SQLITE_TRANSIENT);
    if (!find || sqlite3_step(find.get()) != SQLITE_ROW)
        return nullptr;
    TableDef def;
    def.name = text(find.get(), 0);

    struct Stored {
        FieldDef field;
        bool present = false;
    };
    // kst_fields rows keyed by case-folded field name, so each physical column finds its record
    // even when the spelling's case differs.
    QHash<QString, FieldDef> records;
    StatementPtr meta =
        prepare(QStringLiteral("SELECT field_name, type, size, attributes, required, allow_zero_length, "
                               "default_value, ordinal FROM kst_fields WHERE table_name = ?1"));
    const QByteArray utf8Table = def.name.toUtf8();
    sqlite3_bind_text(meta.get(), 1, utf8Table.constData(), int(utf8Table.size()), SQLITE_TRANSIENT);
    // Each record carries the catalog's own type, size, flags, default and ordinal for one field.
    while (meta && sqlite3_step(meta.get()) == SQLITE_ROW) {
        FieldDef field;
        field.name = text(meta.get(), 0);
        field.type = FieldType(sqlite3_column_int(meta.get(), 1));
        field.size = sqlite3_column_int(meta.get(), 2);
        field.attributes = sqlite3_column_int(meta.get(), 3);
        field.required = sqlite3_column_int(meta.get(), 4) != 0;
        field.allowZeroLength = sqlite3_column_int(meta.get(), 5) != 0;
        field.defaultValue = text(meta.get(), 6);
        field.ordinalPosition = sqlite3_column_int(meta.get(), 7);
        records.insert(field.name.toCaseFolded(), field);
    }

    // The physical columns decide which fields exist; records only add their details. A column
    // without a record gets a field derived from its declared type, notnull (column 3) and pk
    // (column 5), placed at its column id.
    StatementPtr columns = prepare(QStringLiteral("PRAGMA table_info(%1)").arg(Q(def.name)));
    QList<std::pair<int, FieldDef>> ordered; // (physical position, field)
    while (columns && sqlite3_step(columns.get()) == SQLITE_ROW) {
        const int cid = sqlite3_column_int(columns.get(), 0);
        const QString columnName = text(columns.get(), 1);
        auto record = records.constFind(columnName.toCaseFolded());
        FieldDef field;
        if (record != records.constEnd()) {
            field = *record;
            // The physical column's spelling wins over the record's.
            field.name = columnName;
        } else {
            field = SchemaSql::FieldFromDeclaredType(columnName, text(columns.get(), 2),
                                                     sqlite3_column_int(columns.get(), 3) != 0,
                                                     sqlite3_column_int(columns.get(), 5) != 0);
            field.ordinalPosition = cid;
        }
        ordered.append({cid, field});
    }
    // Fields sort by ordinal, ties by physical position: ordinals A=2, B=0, C=2 at column ids 0,
    // 1, 2 give B, A, C.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a.second.ordinalPosition != b.second.ordinalPosition
                   ? a.second.ordinalPosition < b.second.ordinalPosition
                   : a.first < b.first;
    });
    for (const auto& entry : ordered)
        def.fields.append(entry.second);

    // An autoincrement field is the row key itself and has no entry in index_list, so a primary,
    // unique, required index named after the field is made up for it.
    for (const FieldDef& field : def.fields)
        if (field.isAutoIncrement()) {
            IndexDef primary;
            primary.name = field.name;
            primary.fields = {field.name};
            primary.primary = primary.unique = primary.required = true;
            def.indexes.append(primary);
        }
    // Only indexes of origin "c", made by CREATE INDEX, are listed; those SQLite makes for UNIQUE
    // or PRIMARY KEY constraints are skipped. Column 2 is the unique flag.
    StatementPtr indexes = prepare(QStringLiteral("PRAGMA index_list(%1)").arg(Q(def.name)));
    while (indexes && sqlite3_step(indexes.get()) == SQLITE_ROW) {
        const QString sqliteName = text(indexes.get(), 1);
        if (text(indexes.get(), 3) != QLatin1String("c"))
            continue;
        IndexDef index;
        index.name = JetIndexName(sqliteName);
        index.unique = sqlite3_column_int(indexes.get(), 2) != 0;
        // One row per key column; column 2 holds the column's name.
        StatementPtr keys = prepare(QStringLiteral("PRAGMA index_info(%1)").arg(Q(sqliteName)));
        while (keys && sqlite3_step(keys.get()) == SQLITE_ROW)
            index.fields << text(keys.get(), 2);
        def.indexes.append(index);
    }
    // Moves a primary index ahead of the others.
    std::sort(def.indexes.begin(), def.indexes.end(),
              [](const IndexDef& a, const IndexDef& b) { return a.primary > b.primary; });
    // Stored under the case-folded key; the returned pointer refers to the cached copy.
    return &*m_tables.insert(key, def);
}

// Text fields store their size, or DefaultTextSize when it is 0 or less; other types store 0, and
// an empty default is stored as NULL. A Text field of size 0 stores DefaultTextSize, a numeric one
// of size 4 stores 0.
DbError Database::WriteFieldRecord(const QString& table, const FieldDef& field)
{
    return RunSqlite(
        QStringLiteral("INSERT OR REPLACE INTO kst_fields (table_name, field_name, type, size, attributes, "
                       "required, allow_zero_length, default_value, ordinal) VALUES (?,?,?,?,?,?,?,?,?)"),
        {table, field.name, int(field.type),
         field.type == FieldType::Text ? (field.size > 0 ? field.size : DefaultTextSize) : 0, field.attributes,
         field.required ? 1 : 0, field.allowZeroLength ? 1 : 0,
         field.defaultValue.isEmpty() ? QVariant() : QVariant(field.defaultValue), field.ordinalPosition});
}

// Drops every trigger on the table, re-reads the definition and creates the triggers SchemaSql
// derives from the fields as they now stand.
DbError Database::RecreateTriggers(const QString& table)
{
    const QStringList old = SchemaNames(
        QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 COLLATE KST_NOCASE"),
        {table});
    for (const QString& name : old)
        if (DbError error = RunSqlite(QStringLiteral("DROP TRIGGER %1").arg(Q(name))); !error.ok())
            return error;
    // Forgotten first so the new triggers follow the columns after the change, not a cached
    // definition from before it.
    ForgetTable(table);
    const TableDef* def = CachedTable(table);
    if (!def)
        return NotFound(table);
    for (const QString& statement : SchemaSql::CreateTriggers(def->name, def->fields))
        if (DbError error = RunSqlite(statement); !error.ok())
            return error;
    return {};
}

// Tries "table.index", then "table.index~2", "table.index~3" and so on until no schema object of
// any type has that name, compared with KST_NOCASE.
QString Database::FreeIndexName(const QString& table, const QString& index) const
{
    const QString base = table + QLatin1Char('.') + index;
    for (int attempt = 1;; ++attempt) {
        const QString candidate = attempt == 1 ? base : QStringLiteral("%1~%2").arg(base).arg(attempt);
        if (SchemaNames(QStringLiteral("SELECT name FROM sqlite_schema WHERE name = ?1 COLLATE KST_NOCASE"),
                        {candidate})
                .isEmpty())
            return candidate;
    }
}

// The order is fixed: clear m_statements, open the transaction, Before hook, the change, triggers,
// After hook, commit. The first error skips every later step, including the commit.
DbError Database::ExecuteFieldChange(const QString& table, const std::function<DbError()>& change)
{
    m_statements->clear();
    Transaction transaction(*this);
    if (!transaction.error().ok())
        return transaction.error();
    DbError error;
    // The Before hook runs only for a table that exists now, so CreateTable's new table skips it.
    if (m_tableChangeHook && !table.isEmpty() && CachedTable(table))
        error = m_tableChangeHook(table, TableChange::Before);
    if (error.ok())
        error = change();
    // An empty name, as DeleteTable passes, skips both triggers and the After hook, the table
    // being gone.
    if (error.ok() && !table.isEmpty())
        error = RecreateTriggers(table);
    if (error.ok() && m_tableChangeHook && !table.isEmpty()) {
        // Forgotten so the After hook reads the changed definition.
        ForgetTable(table);
        error = m_tableChangeHook(table, TableChange::After);
    }
    if (error.ok())
        error = transaction.Commit();
    // Cleared whether or not the change committed, so no definition read inside the transaction
    // outlives it.
    m_tables.clear();
    return error;
}

// Checks the table name, that it does not exist yet, that it has fields, and each field name,
// before anything is written.
DbError Database::CreateTable(const TableDef& table)
{
    if (DbError error = CheckObjectName(table.name); !error.ok())
        return error;
    if (TableExists(table.name))
        return {DbErrorNumber::ObjectExists, QStringLiteral("Table '%1' already exists.").arg(table.name)};
    if (table.fields.isEmpty())
        return {3264, QStringLiteral("The table '%1' has no fields.").arg(table.name)};
    QList<FieldDef> fields = table.fields;
    for (int i = 0; i < fields.size(); ++i) {
        if (DbError error = CheckFieldName(fields[i].name); !error.ok())
            return error;
        // Duplicates are compared without regard to case, matching how SQLite compares column
        // names.
        for (int j = 0; j < i; ++j)
            if (fields[j].name.compare(fields[i].name, Qt::CaseInsensitive) == 0)
                return {DbErrorNumber::FieldExists, QStringLiteral("Field '%1' is defined twice.").arg(fields[i].name)};
        // Unplaced fields take their list index: ordinals 0, 0, 5 become 0, 1, 5; the first field
        // keeps 0 either way.
        if (fields[i].ordinalPosition == 0)
            fields[i].ordinalPosition = i;
    }
    // Stable, so fields with equal ordinals keep their order in the definition.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const FieldDef& a, const FieldDef& b) { return a.ordinalPosition < b.ordinalPosition; });
    // Built before the transaction, so a definition SchemaSql refuses fails without touching the
    // database.
    const Result<QString> create = SchemaSql::CreateTable(table.name, fields);
    if (!create)
        return create.error();
    return ExecuteFieldChange(table.name, [&]() -> DbError {
        if (DbError error = RunSqlite(*create); !error.ok())
            return error;
        for (const FieldDef& field : fields)
            if (DbError error = WriteFieldRecord(table.name, field); !error.ok())
                return error;
        // Makes CreateIndex read the definition just written.
        ForgetTable(table.name);
        for (const IndexDef& index : table.indexes)
            if (DbError error = CreateIndex(table.name, index); !error.ok())
                return error;
        return {};
    });
}

// Passes an empty name to ExecuteFieldChange, so no Before or After hook and no trigger rebuild
// run; the Dropped hook runs instead, inside the transaction, and its error stops the drop.
DbError Database::DeleteTable(const QString& name)
{
    const TableDef* def = CachedTable(name);
    if (!def)
        return NotFound(name);
    // Copied out because the cache entry is not used once the change starts.
    const QString table = def->name;
    return ExecuteFieldChange(QString(), [&]() -> DbError {
        if (m_tableChangeHook)
            if (DbError error = m_tableChangeHook(table, TableChange::Dropped); !error.ok())
                return error;
        if (DbError error = RunSqlite(QStringLiteral("DROP TABLE %1").arg(Q(table))); !error.ok())
            return error;
        if (DbError error = RunSqlite(QStringLiteral("DELETE FROM kst_fields WHERE table_name = ?"), {table});
            !error.ok())
            return error;
        return RunSqlite(QStringLiteral("DELETE FROM kst_properties WHERE table_name = ?"), {table});
    });
}

DbError Database::RenameTable(const QString& oldName, const QString& newName)
{
    const TableDef* def = CachedTable(oldName);
    if (!def)
        return NotFound(oldName);
    if (DbError error = CheckObjectName(newName); !error.ok())
        return error;
    const QString table = def->name;
    // The clash check is skipped when only case differs, as the table itself would match.
    if (table.compare(newName, Qt::CaseInsensitive) != 0 && TableExists(newName))
        return {DbErrorNumber::ObjectExists, QStringLiteral("Table '%1' already exists.").arg(newName)};
    // An identical name changes nothing and opens no transaction.
    if (table == newName)
        return {};
    // Runs under the new name, so triggers are remade and the After hook fires for it, while the
    // old name is announced as Dropped.
    return ExecuteFieldChange(newName, [&]() -> DbError {
        if (m_tableChangeHook)
            if (DbError error = m_tableChangeHook(table, TableChange::Dropped); !error.ok())
                return error;
        // SQLite compares table names without regard to case, so a change of case alone goes through another name.
        QString from = table;
        if (table.compare(newName, Qt::CaseInsensitive) == 0) {
            // A reserved name, so no user table can already hold it.
            const QString between = QStringLiteral("kst_rename");
            if (DbError error = RunSqlite(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Q(table), Q(between)));
                !error.ok())
                return error;
            from = between;
        }
        if (DbError error = RunSqlite(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Q(from), Q(newName)));
            !error.ok())
            return error;
        // Metadata rows are found by the stored spelling and moved to the new name.
        for (const char* metadata : {"kst_fields", "kst_properties"})
            if (DbError error = RunSqlite(
                    QStringLiteral("UPDATE %1 SET table_name = ? WHERE table_name = ?").arg(QLatin1String(metadata)),
                    {newName, table});
                !error.ok())
                return error;
        // Entries for both the old and the new name are stale now.
        m_tables.clear();
        return {};
    });
}

// Checks the table, the field name and that no field of that name exists before anything is
// written.
DbError Database::AppendField(const QString& tableName, const FieldDef& newField)
{
    const TableDef* def = CachedTable(tableName);
    if (!def)
        return NotFound(tableName);
    if (DbError error = CheckFieldName(newField.name); !error.ok())
        return error;
    if (def->field(newField.name))
        return {DbErrorNumber::FieldExists,
                QStringLiteral("Field '%1' already exists in table '%2'.").arg(newField.name, def->name)};
    const TableDef table = *def;
    FieldDef field = newField;
    const bool placed = field.ordinalPosition != 0;
    if (!placed) {
        int last = -1;
        for (const FieldDef& existing : table.fields)
            last = std::max(last, existing.ordinalPosition);
        // An unplaced field goes after the highest ordinal or the field count, whichever is
        // larger: ordinals 0, 1, 7 give 8; ordinals 0, 0, 0 give 3.
        field.ordinalPosition = std::max(last + 1, int(table.fields.size()));
    }
    const Result<QString> column = SchemaSql::ColumnDefinition(field);
    if (!column)
        return column.error();
    // A default that renders as "(" is an expression, and a required field with no default has no
    // value for existing rows; either, or a field given an ordinal, forces a rebuild.
    const Result<QString> defaultSql = FieldValue::DefaultAsSql(field);
    // SQLite adds a column in place only at the end, without a key, and with a constant default.
    const bool inPlace = !placed && !field.isAutoIncrement() && !defaultSql->startsWith(QLatin1Char('(')) &&
                         !(field.required && defaultSql->isEmpty());
    return ExecuteFieldChange(table.name, [&]() -> DbError {
        if (!inPlace) {
            QList<FieldDef> fields = table.fields;
            fields.append(field);
            // RebuildTable writes every field record itself, the new one included.
            return RebuildTable(table.name, fields);
        }
        if (DbError error = RunSqlite(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(Q(table.name), *column));
            !error.ok())
            return error;
        return WriteFieldRecord(table.name, field);
    });
}

// Triggers are named "kst:table:field:insert" and ":update"; IF EXISTS lets a field without them
// pass.
DbError Database::DropFieldTriggers(const QString& table, const QString& field)
{
    for (const char* suffix : {"insert", "update"})
        if (DbError error =
                RunSqlite(QStringLiteral("DROP TRIGGER IF EXISTS %1")
                              .arg(Q(QStringLiteral("kst:%1:%2:%3").arg(table, field, QLatin1String(suffix)))));
            !error.ok())
            return error;
    return {};
}

DbError Database::DeleteField(const QString& tableName, const QString& fieldName)
{
    const TableDef* def = CachedTable(tableName);
    if (!def)
        return NotFound(tableName);
    const FieldDef* field = def->field(fieldName);
    if (!field)
        return NotFound(fieldName);
    const QString table = def->name;
    const QString name = field->name;
    // The autoincrement field is the row key, so deleting it is refused before any transaction
    // opens.
    if (field->isAutoIncrement())
        return {3280, QStringLiteral("The field '%1' is the table's key and cannot be deleted.").arg(name)};
    return ExecuteFieldChange(table, [&]() -> DbError {
        // The field's indexes and normalising triggers go first: SQLite refuses to drop a column they use.
        const QStringList indexes =
            SchemaNames(QStringLiteral("SELECT DISTINCT il.name FROM pragma_index_list(?1) AS il, "
                                       "pragma_index_info(il.name) AS ii WHERE il.origin = 'c' AND ii.name = ?2 "
                                       "COLLATE KST_NOCASE"),
                        {table, name});
        // Every user index that uses the field goes, including multi-field ones: an index on (A,
        // B) disappears whole when A is deleted.
        for (const QString& index : indexes)
            if (DbError error = RunSqlite(QStringLiteral("DROP INDEX %1").arg(Q(index))); !error.ok())
                return error;
        if (DbError error = DropFieldTriggers(table, name); !error.ok())
            return error;
        if (DbError error = RunSqlite(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(Q(table), Q(name)));
            !error.ok())
            return error;
        // The field's record and properties go too; ExecuteFieldChange then remakes triggers for
        // the remaining fields.
        if (DbError error = RunSqlite(QStringLiteral("DELETE FROM kst_fields WHERE table_name = ? AND field_name = ?"),
                                      {table, name});
            !error.ok())
            return error;
        return RunSqlite(QStringLiteral("DELETE FROM kst_properties WHERE table_name = ? AND field_name = ?"),
                         {table, name});
    });
}

DbError Database::RenameField(const QString& tableName, const QString& oldName, const QString& newName)
{
    const TableDef* def = CachedTable(tableName);
    if (!def)
        return NotFound(tableName);
    const FieldDef* field = def->field(oldName);
    if (!field)
        return NotFound(oldName);
    if (DbError error = CheckFieldName(newName); !error.ok())
        return error;
    const QString table = def->name;
    const QString name = field->name;
    // A rename that changes only case is allowed; otherwise another field of that name blocks it.
    if (name.compare(newName, Qt::CaseInsensitive) != 0 && def->field(newName))
        return {DbErrorNumber::FieldExists,
                QStringLiteral("Field '%1' already exists in table '%2'.").arg(newName, table)};
    return ExecuteFieldChange(table, [&]() -> DbError {
        // Triggers are named after the field; they are dropped here and made again under the new name.
        if (DbError error = DropFieldTriggers(table, name); !error.ok())
            return error;
        // SQLite's RENAME COLUMN also rewrites the indexes that name the column, so they need no
        // rebuild here.
        if (DbError error =
                RunSqlite(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(Q(table), Q(name), Q(newName)));
            !error.ok())
            return error;
        // Rows are found by the stored spelling and given the new name.
        for (const char* metadata : {"kst_fields", "kst_properties"})
            if (DbError error = RunSqlite(QStringLiteral("UPDATE %1 SET field_name = ? WHERE table_name = ? AND "
                                                         "field_name = ?")
                                              .arg(QLatin1String(metadata)),
                                          {newName, table, name});
                !error.ok())
                return error;
        return {};
    });
}

// The new default is checked by rendering it as SQL before the transaction; an accepted one always
// goes through a rebuild.
DbError Database::SetFieldDefault(const QString& tableName, const QString& fieldName, const QString& defaultValue)
{
    const TableDef* def = CachedTable(tableName);
    if (!def)
        return NotFound(tableName);
    const int index = def->fieldIndex(fieldName);
    if (index < 0)
        return NotFound(fieldName);
    QList<FieldDef> fields = def->fields;
    fields[index].defaultValue = defaultValue;
    const Result<QString> check = FieldValue::DefaultAsSql(fields[index]);
    if (!check)
        return check.error();
    const QString table = def->name;
    return ExecuteFieldChange(table, [&]() { return RebuildTable(table, fields); });
}

// Positions are keyed by field name; one unknown name fails the whole call before any change.
DbError Database::SetFieldOrdinals(const QString& tableName, const QHash<QString, int>& positions)
{
    const TableDef* def = CachedTable(tableName);
    if (!def)
        return NotFound(tableName);
    QList<FieldDef> fields = def->fields;
    for (auto it = positions.begin(); it != positions.end(); ++it) {
        const int index = def->fieldIndex(it.key());
        if (index < 0)
            return NotFound(it.key());
        fields[index].ordinalPosition = it.value();
    }
    QList<FieldDef> sorted = fields;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FieldDef& a, const FieldDef& b) { return a.ordinalPosition < b.ordinalPosition; });
    // Rebuild only if the order actually changes. With A=0, B=1, C=2: setting C to 9 keeps A, B, C
    // and rewrites records only; setting C to 0 sorts C, A, B and rebuilds.
    bool sameOrder = true;
    for (int i = 0; i < sorted.size(); ++i)
        sameOrder = sameOrder && sorted[i].name == def->fields[i].name;
    const QString table = def->name;
    return ExecuteFieldChange(table, [&]() -> DbError {
        if (!sameOrder)
            return RebuildTable(table, sorted);
        for (const FieldDef& field : fields)
            if (DbError error = WriteFieldRecord(table, field); !error.ok())
                return error;
        return {};
    });
}

// Copies the table into a new definition: how SQLite changes what ALTER TABLE cannot (defaults, order, keys).
// Runs inside the caller's transaction; the numbering of new IDs carries on where it was.
DbError Database::RebuildTable(const QString& table, const QList<FieldDef>& newFields)
{
    // Forgotten first so the rebuild starts from the table as the caller's transaction has left
    // it.
    ForgetTable(table);
    const TableDef* def = CachedTable(table);
    if (!def)
        return NotFound(table);
    const TableDef old = *def;
    QList<FieldDef> fields = newFields;
    std::stable_sort(fields.begin(), fields.end(),
                     [](const FieldDef& a, const FieldDef& b) { return a.ordinalPosition < b.ordinalPosition; });

    // Index statements are read before the drop, which removes them; sql IS NOT NULL leaves out
    // SQLite's automatic indexes.
    QList<std::pair<QString, QString>> indexSql; // (sqlite name, create statement)
    {
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(
            m_db.get(),
            "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?1 COLLATE KST_NOCASE "
            "AND sql IS NOT NULL",
            -1, &raw, nullptr);
        StatementPtr stmt(raw);
        const QByteArray utf8 = table.toUtf8();
        sqlite3_bind_text(stmt.get(), 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW)
            indexSql.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0))),
                             QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1)))});
    }
    // Saved because dropping the table drops its sqlite_sequence row; a table without one leaves
    // sequence invalid.
    QVariant sequence;
    if (const Result<QVariant> seq =
            LookupSqlite(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table}))
        sequence = seq.value();

    // A reserved name, so no user table can clash with the scratch copy.
    const QString scratch = QStringLiteral("kst_rebuild");
    const Result<QString> create = SchemaSql::CreateTable(scratch, fields);
    if (!create)
        return create.error();
    // Only fields present both before and after are copied; new fields take their defaults and
    // dropped ones are left behind.
    QStringList common;
    bool keepsRowKey = false;
    for (const FieldDef& field : fields) {
        if (old.field(field.name)) {
            common << Q(field.name);
            keepsRowKey = keepsRowKey || field.isAutoIncrement(); // the ID is the row key itself
        }
    }
    // Rows keep their row keys, which open result sets and bookmarks hold.
    QStringList targetColumns = common;
    // Without a surviving autoincrement field the row number is copied explicitly, each side under
    // its own row-id name.
    if (!keepsRowKey) {
        targetColumns.prepend(SchemaSql::RowIdName(fields));
        common.prepend(SchemaSql::RowIdName(old.fields));
    }
    // Create the scratch table, copy the rows, drop the original, then give the scratch table the
    // original's name.
    const QStringList steps{
        *create,
        QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
            .arg(Q(scratch), targetColumns.join(QStringLiteral(", ")), common.join(QStringLiteral(", ")), Q(table)),
        QStringLiteral("DROP TABLE %1").arg(Q(table)),
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Q(scratch), Q(table)),
    };
    for (const QString& step : steps)
        if (DbError error = RunSqlite(step); !error.ok())
            return error;
    // Each index is remade from its saved statement under its saved name.
    for (const auto& [name, sql] : indexSql) {
        // An index on a field that is gone is dropped with it.
        if (DbError error = RunSqlite(sql);
            !error.ok() && error.number != 3061 && !error.message.contains(QLatin1String("no such column")))
            return error;
    }
    // The sequence row is deleted before the insert so only one remains and new IDs continue from
    // the old value.
    if (sequence.isValid()) {
        if (DbError error = RunSqlite(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {table});
            !error.ok())
            return error;
        if (DbError error =
                RunSqlite(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, sequence});
            !error.ok())
            return error;
    }
    // All records are rewritten from the new list, so dropped fields lose theirs.
    if (DbError error = RunSqlite(QStringLiteral("DELETE FROM kst_fields WHERE table_name = ?"), {table}); !error.ok())
        return error;
    for (int i = 0; i < fields.size(); ++i) {
        FieldDef field = fields[i];
        if (DbError error = WriteFieldRecord(table, field); !error.ok())
            return error;
    }
    ForgetTable(table);
    return {};
}

// Runs outside ExecuteFieldChange: no transaction, hooks or trigger rebuild, only a cleared
// statement cache and a forgotten definition.
DbError Database::CreateIndex(const QString& tableName, const IndexDef& index)
{
    const TableDef* def = CachedTable(tableName);
    if (!def)
        return NotFound(tableName);
    // A name that is only spaces counts as missing, as does an empty field list.
    if (index.name.trimmed().isEmpty() || index.fields.isEmpty())
        return {3283, QStringLiteral("An index needs a name and at least one field.")};
    for (const QString& field : index.fields)
        if (!def->field(field))
            return NotFound(field);
    // The primary key of an auto-numbered field is the table's row key itself.
    if (index.primary && index.fields.size() == 1 && def->field(index.fields.first())->isAutoIncrement())
        return {};
    if (def->index(index.name))
        return {3284, QStringLiteral("Index '%1' already exists.").arg(index.name)};
    const QString table = def->name;
    // The stored SQLite name is unique in the database; JetIndexName turns it back into the given
    // name.
    const QString sql = SchemaSql::CreateIndex(FreeIndexName(table, index.name), table, index);
    m_statements->clear();
    const DbError error = RunSqlite(sql);
    ForgetTable(table);
    return error;
}

DbError Database::DeleteIndex(const QString& tableName, const QString& indexName)
{
    const TableDef* def = CachedTable(tableName);
    if (!def)
        return NotFound(tableName);
    const QString table = def->name;
    QString found;
    // Only indexes made by CREATE INDEX are searched, matched by given name in any case; with
    // several matches the last one listed is dropped.
    for (const QString& name :
         SchemaNames(QStringLiteral("SELECT name FROM pragma_index_list(?1) WHERE origin = 'c'"), {table}))
        if (JetIndexName(name).compare(indexName, Qt::CaseInsensitive) == 0)
            found = name;
    if (found.isEmpty())
        return NotFound(indexName);
    m_statements->clear();
    const DbError error = RunSqlite(QStringLiteral("DROP INDEX %1").arg(Q(found)));
    ForgetTable(table);
    return error;
}
