#include "controls/GridBoundSource.h"

#include "platform/FieldValue.h"
#include "platform/JetSelectShape.h"
#include "platform/JetSql.h"
#include "platform/SchemaSql.h"
#include "platform/SqliteStatement.h"
#include "platform/SqliteValues.h"

#include <algorithm>

namespace
{
using SqliteStatement::Prepare;
using SqliteStatement::Step;
} // namespace

GridBoundSource::~GridBoundSource() = default;

Result<std::unique_ptr<GridBoundSource>> GridBoundSource::Open(Database& db, const QString& recordSource)
{
    if (!db.isOpen())
        return DbError{DbErrorNumber::NotOpen, QStringLiteral("The catalog is not open.")};
    const Result<JetSql::Translated> translated = JetSql::Translate(recordSource);
    if (!translated)
        return translated.error();
    const JetSql::SelectShape shape = JetSql::AnalyzeSelect(translated->sql);
    if (!shape.isSelect)
        return DbError{3065, QStringLiteral("Only a SELECT statement can be shown in the grid.")};
    std::unique_ptr<GridBoundSource> source(new GridBoundSource(db));
    if (shape.singleTable && !shape.aggregateOrDistinct && db.TableExists(shape.baseTable)) {
        source->m_base = shape.baseTable;
        if (source->OpenPaged(shape.selectList, shape.fromAndRest, translated->params).ok())
            return source;
        // A FROM clause the keys cannot follow (an alias, say) still reads fine as a whole.
        source.reset(new GridBoundSource(db));
    }
    if (DbError error = source->OpenMaterialized(translated->sql, translated->params); !error.ok())
        return error;
    return source;
}

DbError GridBoundSource::OpenPaged(const QString& selectList, const QString& fromAndRest, const QVariantList& params)
{
    const Result<TableDef> table = m_db.Table(m_base);
    if (!table)
        return table.error();
    m_base = table->name;
    m_indexes = table->indexes;
    for (const FieldDef& field : table->fields)
        if (field.isAutoIncrement())
            m_idField = field.name;
    m_rowId = SchemaSql::RowIdName(table->fields);
    m_inner = QStringLiteral("SELECT %1.%4 AS kst_key, %2 FROM %3")
                  .arg(JetSql::QuoteIdentifier(m_base), selectList, fromAndRest, m_rowId);
    m_params = params;

    QStringList marks;
    for (int i = 0; i < FetchSize; ++i)
        marks << QStringLiteral("?");
    m_fetchSql = QStringLiteral("SELECT %1.%4, %2 FROM %1 WHERE %1.%4 IN (%3)")
                     .arg(JetSql::QuoteIdentifier(m_base), selectList, marks.join(QLatin1Char(',')), m_rowId);
    if (DbError error = Prepare(m_db.handle(), m_fetchSql, &m_fetch); !error.ok())
        return error;
    // The inner statement must run too (its WHERE clause is not part of the fetch).
    StatementPtr probe;
    if (DbError error = Prepare(m_db.handle(), QStringLiteral("SELECT * FROM (%1) WHERE 0").arg(m_inner), &probe);
        !error.ok())
        return error;
    sqlite3_stmt* fetch = m_fetch.get();
    for (int i = 1; i < sqlite3_column_count(fetch); ++i) {
        Field field;
        field.name = QString::fromUtf8(sqlite3_column_name(fetch, i));
        const char* origin = sqlite3_column_origin_name(fetch, i);
        if (origin)
            if (const FieldDef* def = table->field(QString::fromUtf8(origin)))
                field.def = *def;
        m_fields.push_back(field);
    }
    m_rows.setMaxCost(8 * 1024);
    return {};
}

DbError GridBoundSource::OpenMaterialized(const QString& sql, const QVariantList& params)
{
    m_materialized = true;
    StatementPtr statement;
    if (DbError error = Prepare(m_db.handle(), sql, &statement); !error.ok())
        return error;
    sqlite3_stmt* stmt = statement.get();
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        Field field;
        field.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        const char* table = sqlite3_column_table_name(stmt, i);
        const char* origin = sqlite3_column_origin_name(stmt, i);
        if (table && origin)
            if (const Result<TableDef> def = m_db.Table(QString::fromUtf8(table)))
                if (const FieldDef* f = def->field(QString::fromUtf8(origin)))
                    field.def = *f;
        m_fields.push_back(field);
    }
    const DbError error = Step(m_db.handle(), stmt, params, [this](sqlite3_stmt* s) {
        QVariantList row;
        for (int i = 0; i < int(m_fields.size()); ++i)
            row.append(SqliteValues::Column(s, i));
        m_materializedRows.push_back(std::move(row));
    });
    if (!error.ok())
        return error;
    m_count = qint64(m_materializedRows.size());
    m_keys.resize(size_t(m_count));
    for (qint64 i = 0; i < m_count; ++i)
        m_keys[size_t(i)] = i + 1;
    m_full = true;
    m_countStale = false;
    return {};
}

QStringList GridBoundSource::FieldNames() const
{
    QStringList names;
    for (const Field& field : m_fields)
        names << field.name;
    return names;
}

const FieldDef* GridBoundSource::FieldInfo(int field) const
{
    if (field < 0 || field >= int(m_fields.size()) || !m_fields[size_t(field)].def)
        return nullptr;
    return &*m_fields[size_t(field)].def;
}

qint64 GridBoundSource::KeysInMemory() const
{
    return qint64(m_keys.size() + m_head.size() + m_tail.size() + m_appended.size());
}

qint64 GridBoundSource::KeyAt(qint64 position)
{
    if (position < 0 || position >= Count())
        return -1;
    if (position >= m_count)
        return m_appended[size_t(position - m_count)];
    if (m_leavesPending)
        EnsureOrdered(position);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_full)
            return position < qint64(m_keys.size()) ? m_keys[size_t(position)] : -1;
        if (position < qint64(m_head.size()))
            return m_head[size_t(position)];
        if (position >= m_count - qint64(m_tail.size()))
            return m_tail[size_t(m_count - 1 - position)];
        // Scrolling on from either end reads a longer stretch from that end; a jump into the middle reads
        // every key once (a few megabytes for a million rows).
        constexpr qint64 StretchLimit = 16384;
        const qint64 head = qint64(m_head.size());
        const qint64 tail = qint64(m_tail.size());
        DbError error;
        if (position < 2 * head + 512 && head < StretchLimit)
            error = LoadKeys(&m_head, m_orderBy, std::min(m_count, std::max(2 * head, position + 512)));
        else if (m_count - 1 - position < 2 * tail + 512 && tail < StretchLimit)
            error =
                LoadKeys(&m_tail, m_reverseOrderBy, std::min(m_count, std::max(2 * tail, m_count - position + 512)));
        else
            error = LoadAll();
        if (!error.ok())
            return -1;
    }
    return -1;
}

qint64 GridBoundSource::PositionOf(qint64 key)
{
    if (!m_full) {
        // A key at either end read, or among the added rows, is found without reading the middle.
        if (const qint64 held = HeldPosition(key); held != Unread)
            return held == NotHeld ? -1 : held;
        if (!LoadAll().ok())
            return -1;
    }
    for (size_t i = 0; i < m_appended.size(); ++i)
        if (m_appended[i] == key)
            return m_count + qint64(i);
    auto it = std::find(m_keys.begin(), m_keys.end(), key);
    if (it != m_keys.end() && m_leavesPending) {
        // Its group is put in order first: that may move it.
        EnsureOrdered(qint64(it - m_keys.begin()));
        it = std::find(m_keys.begin(), m_keys.end(), key);
    }
    return it == m_keys.end() ? -1 : qint64(it - m_keys.begin());
}

DbError GridBoundSource::FetchAround(qint64 position)
{
    // The 64 rows around the one asked for, in one statement: a screen of rows costs one or two reads.
    const qint64 start = position - position % FetchSize;
    QVariantList keys;
    for (qint64 p = start; p < std::min(Count(), start + FetchSize); ++p) {
        const qint64 key = KeyAt(p);
        if (key >= 0 && !m_rows.contains(key))
            keys.append(key);
    }
    const qint64 wanted = KeyAt(position);
    if (!keys.contains(QVariant(wanted)))
        keys.append(wanted);
    QVariantList params = keys;
    while (params.size() < FetchSize)
        params.append(QVariant());
    QHash<qint64, bool> found;
    const DbError error = Step(m_db.handle(), m_fetch.get(), params, [&](sqlite3_stmt* s) {
        auto* row = new QVariantList;
        row->reserve(int(m_fields.size()));
        for (int i = 0; i < int(m_fields.size()); ++i)
            row->append(FieldValue::FromStorage(FieldInfo(i), SqliteValues::Column(s, i + 1)));
        const qint64 key = sqlite3_column_int64(s, 0);
        found.insert(key, true);
        m_rows.insert(key, row, 1);
    });
    // A row deleted by someone else shows empty rather than being asked for again and again.
    for (const QVariant& key : keys)
        if (!found.contains(key.toLongLong()))
            m_rows.insert(key.toLongLong(), new QVariantList, 1);
    return error;
}

QVariant GridBoundSource::Value(qint64 position, int field)
{
    if (field < 0 || field >= int(m_fields.size()))
        return QVariant();
    const qint64 key = KeyAt(position);
    if (key < 0)
        return QVariant();
    if (m_materialized)
        return FieldValue::FromStorage(FieldInfo(field), m_materializedRows[size_t(key - 1)].value(field));
    // Rows that cannot be read show empty; the source's last error says why.
    if (!m_rows.contains(key))
        static_cast<void>(FetchAround(position));
    const QVariantList* row = m_rows.object(key);
    return row ? row->value(field) : QVariant();
}

// ---- Writing --------------------------------------------------------------------------------------------------

Result<std::unique_ptr<Recordset>> GridBoundSource::OpenRow(qint64 key) const
{
    return m_db.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE %2 = %3")
                                  .arg(JetSql::Bracket(m_base), JetSql::Bracket(m_idField))
                                  .arg(key),
                              RecordsetType::Dynaset);
}

DbError GridBoundSource::Write(qint64 key, int field, const QVariant& value)
{
    if (!Updatable())
        return {DbErrorNumber::ReadOnly, QStringLiteral("The grid's records cannot be changed.")};
    const FieldDef* def = FieldInfo(field);
    if (!def)
        return {3164, QStringLiteral("The field '%1' cannot be updated.").arg(m_fields[size_t(field)].name)};
    Result<std::unique_ptr<Recordset>> row = OpenRow(key);
    if (!row)
        return row.error();
    Recordset& rs = *row.value();
    if (rs.Eof())
        return {DbErrorNumber::NoCurrentRecord, QStringLiteral("The record is deleted.")};
    if (DbError error = rs.Edit(); !error.ok())
        return error;
    if (DbError error = rs.SetValue(def->name, value); !error.ok())
        return error;
    if (DbError error = rs.Update(); !error.ok())
        return error;
    Forget(key);
    return {};
}

Result<qint64> GridBoundSource::Insert(const QHash<int, QVariant>& values)
{
    if (!Updatable())
        return DbError{DbErrorNumber::ReadOnly, QStringLiteral("The grid's records cannot be changed.")};
    Result<std::unique_ptr<Recordset>> opened = m_db.OpenRecordset(
        QStringLiteral("SELECT * FROM %1 WHERE False").arg(JetSql::Bracket(m_base)), RecordsetType::Dynaset);
    if (!opened)
        return opened.error();
    Recordset& rs = *opened.value();
    if (DbError error = rs.AddNew(); !error.ok())
        return error;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const FieldDef* def = FieldInfo(it.key());
        if (!def || def->isAutoIncrement())
            continue;
        if (DbError error = rs.SetValue(def->name, it.value()); !error.ok())
            return error;
    }
    if (DbError error = rs.Update(); !error.ok())
        return error;
    return rs.LastModified().toLongLong();
}

void GridBoundSource::Append(qint64 key)
{
    m_appended.push_back(key);
}

DbError GridBoundSource::Remove(qint64 key)
{
    if (!Updatable())
        return {DbErrorNumber::ReadOnly, QStringLiteral("The grid's records cannot be changed.")};
    Result<std::unique_ptr<Recordset>> row = OpenRow(key);
    if (!row)
        return row.error();
    Recordset& rs = *row.value();
    if (!rs.Eof())
        if (DbError error = rs.Delete(); !error.ok())
            return error;
    Drop(key);
    return {};
}

void GridBoundSource::Drop(qint64 key)
{
    Forget(key);
    const auto appended = std::find(m_appended.begin(), m_appended.end(), key);
    if (appended != m_appended.end()) {
        m_appended.erase(appended);
        return;
    }
    if (!m_full) {
        // The first and last keys read stay the first and last ones without it; reading the keys again would
        // also bring back the records added since, which already stand at the end.
        const auto drop = [key](std::vector<qint64>& keys) {
            keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
        };
        drop(m_head);
        drop(m_tail);
        m_count = std::max<qint64>(0, m_count - 1);
        return;
    }
    const auto it = std::find(m_keys.begin(), m_keys.end(), key);
    if (it == m_keys.end())
        return;
    const qint64 position = qint64(it - m_keys.begin());
    m_keys.erase(m_keys.begin() + position);
    --m_count;
    if (!m_groups.IsEmpty())
        m_groups.RemovePosition(position);
}

// ---- A record changed elsewhere -------------------------------------------------------------------------------

Result<bool> GridBoundSource::Selects(qint64 key) const
{
    // The statement's own conditions, with the key's: SQLite reads the one row by its rowid.
    StatementPtr statement;
    if (DbError error =
            Prepare(m_db.handle(), QStringLiteral("SELECT 1 FROM (%1) WHERE kst_key = ?").arg(m_inner), &statement);
        !error.ok())
        return error;
    QVariantList params = m_params;
    params.append(key);
    bool found = false;
    if (DbError error = Step(m_db.handle(), statement.get(), params, [&found](sqlite3_stmt*) { found = true; });
        !error.ok())
        return error;
    return found;
}

qint64 GridBoundSource::HeldPosition(qint64 key) const
{
    for (size_t i = 0; i < m_appended.size(); ++i)
        if (m_appended[i] == key)
            return m_count + qint64(i);
    if (m_full) {
        const auto it = std::find(m_keys.begin(), m_keys.end(), key);
        return it == m_keys.end() ? NotHeld : qint64(it - m_keys.begin());
    }
    for (size_t i = 0; i < m_head.size(); ++i)
        if (m_head[i] == key)
            return qint64(i);
    for (size_t i = 0; i < m_tail.size(); ++i)
        if (m_tail[i] == key)
            return m_count - 1 - qint64(i);
    // The ends read meet: every key is known.
    return qint64(m_head.size() + m_tail.size()) >= m_count ? NotHeld : Unread;
}

Result<GridSource::Membership> GridBoundSource::Recheck(qint64 key, qint64* position)
{
    *position = -1;
    // The keys of a statement read whole are row numbers, not the records' own keys.
    if (m_materialized || m_idField.isEmpty())
        return Membership::Unchanged;
    const Result<bool> selected = Selects(key);
    if (!selected)
        return selected.error();
    const qint64 held = HeldPosition(key);
    if (held >= 0) {
        *position = held;
        return *selected ? Membership::Unchanged : Membership::Left;
    }
    if (held == NotHeld)
        return *selected ? Membership::Joined : Membership::Unchanged;
    // Only the count tells whether the record was among the keys never read: the arranged records the
    // statement selects now, against the number it selected before this record changed.
    qint64 now = 0;
    if (DbError error = Count(&now); !error.ok())
        return error;
    for (const qint64 appended : m_appended) {
        const Result<bool> still = Selects(appended);
        if (!still)
            return still.error();
        now -= *still ? 1 : 0;
    }
    if (!*selected && now == m_count - 1)
        return Membership::Left;
    if (*selected && now == m_count + 1)
        return Membership::Joined;
    return Membership::Unchanged;
}
