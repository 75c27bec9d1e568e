/*
 * Gives row-by-row reading and editing over a catalog table or a SELECT, in one of three modes
 * that Open picks. Keyset mode keeps only the base table's row ids in m_keys and fetches each row
 * by id when it becomes current. Materialized mode copies every row into m_rows at opening.
 * Streaming mode keeps one prepared statement and steps it forward one row at a time. AddNew or
 * Edit fills m_buffer; SetValue and AppendChunk change it and mark m_dirty; Update writes only the
 * dirty columns and CancelUpdate drops them. Values are kept in storage form and go through
 * FieldValue on the way in and out.
 */
#include "platform/Recordset.h"

#include "platform/FieldValue.h"
#include "platform/JetSelectShape.h"
#include "platform/JetSql.h"
#include "platform/SchemaSql.h"
#include "platform/SqliteValues.h"

namespace
{
QString Q(const QString& name)
{
    return JetSql::QuoteIdentifier(name);
}

// The builders below give the errors shared by the moving, reading and editing methods; RowDeleted
// (3167) covers both a row this set deleted and one that has vanished from the table.
DbError NoCurrentRecord()
{
    return {DbErrorNumber::NoCurrentRecord, QStringLiteral("No current record.")};
}
DbError NotUpdatable()
{
    return {DbErrorNumber::ReadOnly, QStringLiteral("The result set cannot be updated.")};
}
DbError Closed()
{
    return {DbErrorNumber::NotOpen, QStringLiteral("The result set is closed.")};
}
DbError RowDeleted()
{
    return {3167, QStringLiteral("The record is deleted.")};
}
} // namespace

// Every result set is known to its database, which closes them all when it closes: a result set kept past
// its database's end then fails cleanly instead of reaching for freed statements.
Recordset::Recordset(Database& db, RecordsetType type) : m_db(db), m_type(type)
{
    // Paired with the removal in Close, so the set is unregistered exactly once however it ends.
    m_db.m_recordsets.insert(this);
}

Recordset::~Recordset()
{
    Close();
}

void Recordset::Close()
{
    // A second Close returns here, so an explicit Close followed by the destructor is harmless.
    if (!m_open)
        return;
    m_open = false;
    m_stream.release();
    m_db.m_recordsets.remove(this);
    m_keys.clear();
    m_rows.clear();
    m_editMode = EditMode::None;
}

// Tries, in order: an existing table (mode chosen by type), then the text as SQL, which is refused
// unless it is a SELECT, then streamed, keyset or materialized.
Result<std::unique_ptr<Recordset>> Recordset::Open(Database& db, const QString& tableOrSql, RecordsetType type,
                                                   bool readOnly)
{
    if (!db.isOpen())
        return DbError{DbErrorNumber::NotOpen, QStringLiteral("The catalog is not open.")};
    std::unique_ptr<Recordset> rs(new Recordset(db, type));
    const QString source = tableOrSql.trimmed();
    // The table branch is taken only when the trimmed text names an existing table; anything else,
    // spaces or not, is read as SQL.
    const bool isTableName = !source.contains(QLatin1Char(' ')) || db.TableExists(source);
    if (isTableName && db.TableExists(source)) {
        const TableDef* def = db.CachedTable(source);
        // Only Table and Dynaset opens over a table may be written, and never when readOnly is
        // asked for.
        rs->m_updatable = !readOnly && type != RecordsetType::Snapshot && type != RecordsetType::ForwardOnly;
        if (type == RecordsetType::Snapshot) {
            if (DbError error = rs->OpenMaterialized(QStringLiteral("SELECT * FROM %1").arg(Q(def->name)), {});
                !error.ok())
                return error;
        } else if (type == RecordsetType::ForwardOnly) {
            if (DbError error = rs->OpenStreaming(QStringLiteral("SELECT * FROM %1").arg(Q(def->name)), {});
                !error.ok())
                return error;
        } else if (DbError error =
                       rs->OpenKeyset(QStringLiteral("*"), QStringLiteral("FROM %1").arg(Q(def->name)), {}, def->name);
                   !error.ok()) {
            return error;
        }
        return rs;
    }
    // A Table open must name a table: SQL text is not accepted for it.
    if (type == RecordsetType::Table)
        return DbError{3078, QStringLiteral("The table '%1' cannot be found.").arg(source)};

    const Result<JetSql::Translated> translated = JetSql::Translate(source);
    if (!translated)
        return translated.error();
    // Checked first: stepping any other statement would run it.
    const JetSql::SelectShape shape = JetSql::AnalyzeSelect(translated->sql);
    if (!shape.isSelect)
        return DbError{3065, QStringLiteral("Only a SELECT statement can be opened as a result set.")};
    if (type == RecordsetType::ForwardOnly) {
        if (DbError error = rs->OpenStreaming(translated->sql, translated->params); !error.ok())
            return error;
        return rs;
    }
    // A snapshot is a copy of the rows as they were when it was opened.
    if (type != RecordsetType::Snapshot && shape.singleTable && !shape.aggregateOrDistinct &&
        db.TableExists(shape.baseTable)) {
        rs->m_updatable = !readOnly && type == RecordsetType::Dynaset;
        const DbError error = rs->OpenKeyset(shape.selectList, QStringLiteral("FROM ") + shape.fromAndRest,
                                             translated->params, shape.baseTable);
        if (error.ok())
            return rs;
        // A FROM clause the keyset cannot follow (an alias, say) still reads fine as a whole.
        rs = std::unique_ptr<Recordset>(new Recordset(db, type));
    }
    if (DbError error = rs->OpenMaterialized(translated->sql, translated->params); !error.ok())
        return error;
    return rs;
}

// Every column gets its name; only a column that traces back to a field of a cached table also
// gets that FieldDef, so computed expressions have none and cannot be set.
void Recordset::ReadColumns(sqlite3_stmt* stmt)
{
    m_columns.clear();
    const int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i) {
        Column column;
        column.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        const char* table = sqlite3_column_table_name(stmt, i);
        const char* origin = sqlite3_column_origin_name(stmt, i);
        if (table && origin)
            if (const TableDef* def = m_db.CachedTable(QString::fromUtf8(table)))
                if (const FieldDef* field = def->field(QString::fromUtf8(origin)))
                    column.field = *field;
        m_columns.push_back(column);
    }
}

// Builds two statements: one that fetches a single row by its row id, used by Load, and one that
// lists the row ids in the caller's FROM, WHERE and ORDER BY, so m_keys keeps the query's order.
DbError Recordset::OpenKeyset(const QString& selectList, const QString& fromAndRest, const QVariantList& params,
                              const QString& baseTable)
{
    const TableDef* def = m_db.CachedTable(baseTable);
    if (!def)
        return {3078, QStringLiteral("The table '%1' cannot be found.").arg(baseTable)};
    m_baseTable = def->name;
    // When several fields number themselves, the last one found is the one AddNew fills.
    m_rowId = SchemaSql::RowIdName(def->fields);
    for (const FieldDef& field : def->fields)
        if (field.isAutoIncrement())
            m_idField = field.name;
    // "*" is spelt out: the rows are read long after opening, and a change of field order in between must not
    // move the values under the names this result set already gave out.
    QString columns = selectList;
    if (columns.trimmed() == QLatin1String("*")) {
        QStringList names;
        for (const FieldDef& field : def->fields)
            names << Q(field.name);
        columns = names.join(QStringLiteral(", "));
    }
    // For a table Orders with fields Id and Name this gives SELECT "Id", "Name" FROM "Orders"
    // WHERE "Orders".<row id> = ?.
    m_fetchSql = QStringLiteral("SELECT %1 FROM %2 WHERE %2.%3 = ?").arg(columns, Q(m_baseTable), m_rowId);
    CachedStatement fetch;
    if (DbError error = m_db.Prepare(m_fetchSql, &fetch); !error.ok())
        return error;
    // The fetch statement is prepared only to learn its columns; it is never stepped here.
    ReadColumns(fetch.get());
    fetch.release();

    CachedStatement keys;
    // The caller's FROM text follows the row id column, and the translated parameters of its WHERE
    // are bound to this statement.
    if (DbError error =
            m_db.Prepare(QStringLiteral("SELECT %1.%2 %3").arg(Q(m_baseTable), m_rowId, fromAndRest), &keys);
        !error.ok())
        return error;
    int rc = SqliteValues::BindAll(keys.get(), params);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(keys.get())) == SQLITE_ROW)
            m_keys.push_back(sqlite3_column_int64(keys.get(), 0));
    // A failed bind also lands here, since rc then is neither SQLITE_ROW nor SQLITE_DONE.
    if (rc != SQLITE_DONE)
        return SqliteError(m_db.handle(), rc);
    return {};
}

DbError Recordset::OpenMaterialized(const QString& sql, const QVariantList& params)
{
    m_materialized = true;
    // Forced read-only, whatever Open decided before calling.
    m_updatable = false;
    CachedStatement statement;
    if (DbError error = m_db.Prepare(sql, &statement); !error.ok())
        return error;
    ReadColumns(statement.get());
    int rc = SqliteValues::BindAll(statement.get(), params);
    // rc starts as the bind result, so a failed bind skips the loop and is reported below.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(statement.get())) != SQLITE_ROW)
            break;
        QVariantList row;
        row.reserve(int(m_columns.size()));
        for (int i = 0; i < int(m_columns.size()); ++i)
            row.append(SqliteValues::Column(statement.get(), i));
        m_rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        return SqliteError(m_db.handle(), rc);
    return {};
}

DbError Recordset::OpenStreaming(const QString& sql, const QVariantList& params)
{
    m_streaming = true;
    m_updatable = false;
    if (DbError error = m_db.Prepare(sql, &m_stream); !error.ok())
        return error;
    ReadColumns(m_stream.get());
    const int rc = SqliteValues::BindAll(m_stream.get(), params);
    if (rc != SQLITE_OK)
        return SqliteError(m_db.handle(), rc);
    // The first row is stepped at once, so m_streamRow holds it and Eof is known straight after
    // opening.
    return StepStream();
}

DbError Recordset::StepStream()
{
    // Each call either copies one more row into m_streamRow, or ends the stream for good and
    // reports any SQLite error just this once.
    const int rc = sqlite3_step(m_stream.get());
    if (rc == SQLITE_ROW) {
        m_streamRow.clear();
        for (int i = 0; i < int(m_columns.size()); ++i)
            m_streamRow.append(SqliteValues::Column(m_stream.get(), i));
        ++m_streamCount;
        return {};
    }
    m_streamDone = true;
    m_streamRow.clear();
    const DbError error = rc == SQLITE_DONE ? DbError{} : SqliteError(m_db.handle(), rc);
    m_stream.release(); // a finished stream gives its statement back at once
    return error;
}

int Recordset::RecordCount() const
{
    // A stream counts only the rows read so far: on a three-row result it is 1 after opening and 3
    // after MoveLast.
    if (m_streaming)
        return m_streamCount;
    return m_materialized ? int(m_rows.size()) : int(m_keys.size());
}

bool Recordset::Eof() const
{
    if (!m_open)
        return true;
    if (m_streaming)
        return m_streamDone;
    return m_position >= RecordCount() || RecordCount() == 0;
}

bool Recordset::Bof() const
{
    if (!m_open)
        return true;
    // A stream is at BOF only when the result turned out empty.
    if (m_streaming)
        return m_streamCount == 0 && m_streamDone;
    return m_position < 0 || RecordCount() == 0;
}

DbError Recordset::MoveFirst()
{
    if (!m_open)
        return Closed();
    if (m_streaming) {
        // A stream may ask for its first row only while still on it: 1 row read is fine, 2 is not.
        if (m_streamCount > 1)
            return {3219, QStringLiteral("A forward-only result set cannot move back.")};
        return {};
    }
    m_editMode = EditMode::None;
    m_currentDeleted = false;
    m_position = 0;
    m_rowLoaded = false;
    return {};
}

DbError Recordset::MoveNext()
{
    if (!m_open)
        return Closed();
    m_editMode = EditMode::None;
    if (m_streaming) {
        if (m_streamDone)
            return NoCurrentRecord();
        return StepStream();
    }
    m_rowLoaded = false;
    if (m_currentDeleted) {
        // The keys closed up over the deleted row: the next one (or the end) is current already.
        m_currentDeleted = false;
        return {};
    }
    // From the last row the position moves to RecordCount, which is EOF; the next MoveNext then
    // fails here.
    if (Eof())
        return NoCurrentRecord();
    ++m_position;
    return {};
}

DbError Recordset::MovePrevious()
{
    if (!m_open)
        return Closed();
    if (m_streaming)
        return {3219, QStringLiteral("A forward-only result set cannot move back.")};
    m_editMode = EditMode::None;
    m_currentDeleted = false;
    // From row 0 the position drops to -1, which is BOF; a further call fails here.
    if (Bof())
        return NoCurrentRecord();
    --m_position;
    m_rowLoaded = false;
    return {};
}

DbError Recordset::MoveLast()
{
    if (!m_open)
        return Closed();
    if (m_streaming) {
        // Reads every remaining row, so the stream ends at EOF with no current row and RecordCount
        // holds the total.
        while (!m_streamDone)
            if (DbError error = StepStream(); !error.ok())
                return error;
        return {};
    }
    m_editMode = EditMode::None;
    m_currentDeleted = false;
    // On an empty set this gives -1, which reads as BOF.
    m_position = RecordCount() - 1;
    m_rowLoaded = false;
    return {};
}

QVariant Recordset::Bookmark() const
{
    // Copied and streamed sets mark a row by its position; a keyset marks it by its row id, which
    // stays valid while other rows are added or deleted.
    if (m_materialized || m_streaming)
        return m_position;
    if (Eof() || Bof())
        return QVariant();
    return m_keys[size_t(m_position)];
}

DbError Recordset::SetBookmark(const QVariant& bookmark)
{
    if (!m_open)
        return Closed();
    if (m_streaming)
        return {3219, QStringLiteral("A forward-only result set has no bookmarks.")};
    m_editMode = EditMode::None;
    m_currentDeleted = false;
    m_rowLoaded = false;
    if (m_materialized) {
        // Accepts only an index inside the copied rows.
        const int position = bookmark.toInt();
        if (position < 0 || position >= int(m_rows.size()))
            return {3159, QStringLiteral("Not a valid bookmark.")};
        m_position = position;
        return {};
    }
    // A linear search; a row deleted through this set has lost its key and so no longer matches.
    const qint64 key = bookmark.toLongLong();
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key) {
            m_position = int(i);
            return {};
        }
    return {3159, QStringLiteral("Not a valid bookmark.")};
}

QString Recordset::FieldName(int index) const
{
    return index >= 0 && index < FieldCount() ? m_columns[size_t(index)].name : QString();
}

int Recordset::FieldIndex(const QString& name) const
{
    // Names compare without case; when two columns share a name, the first wins.
    for (int i = 0; i < FieldCount(); ++i)
        if (m_columns[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef* Recordset::FieldInfo(int index) const
{
    if (index < 0 || index >= FieldCount() || !m_columns[size_t(index)].field)
        return nullptr;
    return &*m_columns[size_t(index)].field;
}

DbError Recordset::CheckCurrent() const
{
    if (!m_open)
        return Closed();
    // Checked before EOF and BOF, so a deleted current row reports 3167 rather than no current
    // record.
    if (m_currentDeleted)
        return RowDeleted();
    if (Eof() || Bof())
        return NoCurrentRecord();
    return {};
}

// Expects a valid m_position (callers check first) and reuses the row until a move or edit clears
// m_rowLoaded.
DbError Recordset::Load() const
{
    if (m_rowLoaded)
        return {};
    const qint64 key = m_keys[size_t(m_position)];
    CachedStatement fetch;
    if (DbError error = m_db.Prepare(m_fetchSql, &fetch); !error.ok())
        return error;
    sqlite3_bind_int64(fetch.get(), 1, key);
    const int rc = sqlite3_step(fetch.get());
    // The row id is still in m_keys but the table no longer has the row.
    if (rc == SQLITE_DONE)
        return RowDeleted();
    if (rc != SQLITE_ROW)
        return SqliteError(m_db.handle(), rc);
    m_row.clear();
    for (int i = 0; i < int(m_columns.size()); ++i)
        m_row.append(SqliteValues::Column(fetch.get(), i));
    m_rowKey = key;
    m_rowLoaded = true;
    return {};
}

const QVariantList* Recordset::CurrentRow() const
{
    // While editing, reads see the buffer, so a new row's values, its reserved number included,
    // can be read back before Update.
    if (m_editMode != EditMode::None)
        return &m_buffer;
    // The error is kept in m_lastError, which is how Value reports why it returned no value.
    m_lastError = CheckCurrent();
    if (!m_lastError.ok())
        return nullptr;
    if (m_streaming)
        return &m_streamRow;
    if (m_materialized)
        return &m_rows[size_t(m_position)];
    m_lastError = Load();
    if (!m_lastError.ok())
        return nullptr;
    return &m_row;
}

QVariant Recordset::Value(int index) const
{
    if (index < 0 || index >= FieldCount()) {
        m_lastError = {DbErrorNumber::ItemNotFound, QStringLiteral("Item not found in this collection.")};
        return QVariant();
    }
    const QVariantList* row = CurrentRow();
    if (!row)
        return QVariant();
    // Cleared here because the buffer path of CurrentRow leaves m_lastError untouched.
    m_lastError = {};
    return FieldValue::FromStorage(FieldInfo(index), row->at(index));
}

QVariant Recordset::Value(const QString& name) const
{
    const int index = FieldIndex(name);
    if (index < 0) {
        m_lastError = {DbErrorNumber::ItemNotFound, QStringLiteral("Item not found in this collection: %1.").arg(name)};
        return QVariant();
    }
    return Value(index);
}

DbError Recordset::SetValue(int index, const QVariant& value)
{
    if (m_editMode == EditMode::None)
        return {DbErrorNumber::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit.")};
    // FieldInfo gives null for an out-of-range index too, so the range check below still decides
    // first.
    const FieldDef* field = FieldInfo(index);
    if (index < 0 || index >= FieldCount())
        return {DbErrorNumber::ItemNotFound, QStringLiteral("Item not found in this collection.")};
    if (!field)
        return {3164, QStringLiteral("The field '%1' cannot be updated.").arg(FieldName(index))};
    if (field->isAutoIncrement())
        return {3164, QStringLiteral("The field '%1' numbers itself and cannot be updated.").arg(field->name)};
    // A value that cannot be converted is refused and the buffer keeps its old value.
    const Result<QVariant> stored = FieldValue::ToStorage(*field, value);
    if (!stored)
        return stored.error();
    m_buffer[index] = stored.value();
    m_dirty[size_t(index)] = true;
    return {};
}

DbError Recordset::SetValue(const QString& name, const QVariant& value)
{
    const int index = FieldIndex(name);
    if (index < 0)
        return {DbErrorNumber::ItemNotFound, QStringLiteral("Item not found in this collection: %1.").arg(name)};
    return SetValue(index, value);
}

DbError Recordset::AddNew()
{
    if (!m_open)
        return Closed();
    if (!m_updatable)
        return NotUpdatable();
    m_buffer.clear();
    m_dirty.assign(m_columns.size(), false);
    m_chunked.assign(m_columns.size(), false);
    // The number is reserved now so the buffer shows it before Update; 0 when the table has no
    // such field.
    m_newId = m_idField.isEmpty() ? 0 : m_db.ReserveId(m_baseTable, m_idField);
    // Defaults are shown in the buffer but not marked dirty, so the INSERT leaves those columns to
    // the table.
    for (const Column& column : m_columns) {
        if (!column.field)
            m_buffer.append(QVariant());
        else if (column.field->isAutoIncrement())
            m_buffer.append(QVariant(m_newId));
        else
            m_buffer.append(FieldValue::DefaultAsStorage(*column.field));
    }
    m_editMode = EditMode::Adding;
    return {};
}

DbError Recordset::Edit()
{
    if (!m_open)
        return Closed();
    if (!m_updatable)
        return NotUpdatable();
    if (DbError error = CheckCurrent(); !error.ok())
        return error;
    // The edit starts from the row as it is now, not as it was when it became current.
    m_rowLoaded = false;
    if (DbError error = Load(); !error.ok())
        return error;
    m_buffer = m_row;
    m_dirty.assign(m_columns.size(), false);
    m_chunked.assign(m_columns.size(), false);
    m_editMode = EditMode::Editing;
    return {};
}

void Recordset::CancelUpdate()
{
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_rowLoaded = false; // read again: the row may have changed, or gone, while it was being edited
}

DbError Recordset::Update()
{
    if (m_editMode == EditMode::None)
        return {DbErrorNumber::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit.")};
    QStringList names;
    QVariantList values;
    for (int i = 0; i < FieldCount(); ++i) {
        if (!m_dirty[size_t(i)])
            continue;
        // Only SetValue and AppendChunk mark a column dirty, and both refuse a column without a
        // field, so the field is there.
        const FieldDef& field = *m_columns[size_t(i)].field;
        names << Q(field.name);
        // Memo chunks are gathered as bytes, so a character split between two chunks stays whole.
        if (field.type == FieldType::Memo && m_buffer[i].typeId() == QMetaType::QByteArray)
            values << QVariant(QString::fromUtf8(m_buffer[i].toByteArray()));
        else
            values << m_buffer[i];
    }
    // The reserved number is always written first; with no number and nothing dirty the row is
    // inserted with DEFAULT VALUES.
    if (m_editMode == EditMode::Adding) {
        if (!m_idField.isEmpty()) {
            names.prepend(Q(m_idField));
            values.prepend(m_newId);
        }
        QString sql;
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Q(m_baseTable));
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Q(m_baseTable), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        }
        if (DbError error = m_db.RunSqlite(sql, values); !error.ok())
            return error; // the row stays open for correction or CancelUpdate
        const qint64 key = sqlite3_last_insert_rowid(m_db.handle());
        // The new row joins the end of the keys; the position does not move to it.
        m_keys.push_back(key);
        m_lastModified = key;
    } else {
        const qint64 key = m_keys[size_t(m_position)];
        // With Name and Qty dirty: UPDATE "T" SET "Name" = ?, "Qty" = ? WHERE <row id> = ?, values
        // [name, qty, key]; with nothing dirty no statement is run.
        if (!names.isEmpty()) {
            QStringList assignments;
            for (const QString& name : names)
                assignments << name + QStringLiteral(" = ?");
            values << key;
            // On failure the edit stays open, as with a failed insert.
            if (DbError error =
                    m_db.RunSqlite(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                       .arg(Q(m_baseTable), assignments.join(QStringLiteral(", ")), m_rowId),
                                   values);
                !error.ok())
                return error;
            if (sqlite3_changes(m_db.handle()) == 0)
                return RowDeleted(); // by someone else since the edit began
        }
        m_lastModified = key;
    }
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_rowLoaded = false;
    return {};
}

// Only an updatable keyset gets here, since materialized and streamed sets are never updatable.
DbError Recordset::Delete()
{
    if (!m_open)
        return Closed();
    if (!m_updatable)
        return NotUpdatable();
    if (DbError error = CheckCurrent(); !error.ok())
        return error;
    const qint64 key = m_keys[size_t(m_position)];
    if (DbError error =
            m_db.RunSqlite(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Q(m_baseTable), m_rowId), {key});
        !error.ok())
        return error;
    if (sqlite3_changes(m_db.handle()) == 0)
        return RowDeleted();
    // The position stays put, so it now names the next row: keys [10, 20, 30] at position 1 become
    // [10, 30] with 30 current once MoveNext clears the deleted flag.
    m_keys.erase(m_keys.begin() + m_position);
    m_currentDeleted = true;
    m_rowLoaded = false;
    m_editMode = EditMode::None;
    return {};
}

// Counts bytes, text as UTF-8: "é" is 2; a null value, a bad index or no current row gives 0.
qint64 Recordset::FieldSize(int index) const
{
    const QVariantList* row = CurrentRow();
    if (!row || index < 0 || index >= row->size())
        return 0;
    const QVariant& value = row->at(index);
    if (value.isNull())
        return 0;
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray().size() : value.toString().toUtf8().size();
}

// Slices the same bytes FieldSize counts, so both page through a value together; an offset past
// the end gives an empty array.
QByteArray Recordset::GetChunk(int index, qint64 offset, qint64 length) const
{
    const QVariantList* row = CurrentRow();
    if (!row || index < 0 || index >= row->size() || offset < 0 || length <= 0)
        return QByteArray();
    const QVariant& value = row->at(index);
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    return bytes.mid(offset, length);
}

DbError Recordset::AppendChunk(int index, const QByteArray& chunk)
{
    if (m_editMode == EditMode::None)
        return {DbErrorNumber::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit.")};
    const FieldDef* field = FieldInfo(index);
    if (!field)
        return {3164, QStringLiteral("The field cannot be updated.")};
    if (field->type != FieldType::LongBinary && field->type != FieldType::Memo)
        return {3259, QStringLiteral("Only Long Binary and Memo fields take chunks.")};
    // The first chunk after AddNew or Edit replaces the value; the following ones add to it.
    QVariant& value = m_buffer[index];
    QByteArray bytes;
    if (m_chunked[size_t(index)] && !value.isNull())
        bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    bytes.append(chunk);
    // Kept as bytes until Update, which turns a Memo's bytes back into text.
    value = bytes;
    m_chunked[size_t(index)] = true;
    m_dirty[size_t(index)] = true;
    return {};
}
