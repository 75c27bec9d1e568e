#include "platform/Database.h"

#include "platform/CatalogLock.h"
#include "platform/JetSql.h"
#include "platform/SchemaSql.h"
#include "platform/SqliteStatement.h"
#include "platform/TableKeys.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

// Salvage reads a damaged file through SQLite's own pages: every row whose page can still be read is copied,
// and a row whose page cannot is skipped, so one bad page costs the rows on it and no more.
namespace
{
using JetSql::QuoteIdentifier;

DbError Run(sqlite3* db, const QString& sql)
{
    StatementPtr statement;
    if (DbError error = SqliteStatement::Prepare(db, sql, &statement); !error.ok())
        return error;
    return SqliteStatement::Step(db, statement.get(), {}, [](sqlite3_stmt*) {});
}

// A stored definition runs on the new file only when it is one: SQLite loads nothing else from the schema, and
// a damaged catalog's schema is read as it is stored.
DbError RunDefinition(sqlite3* db, const QString& sql)
{
    static const QRegularExpression create(QStringLiteral("^\\s*CREATE\\s"), QRegularExpression::CaseInsensitiveOption);
    if (!create.match(sql).hasMatch())
        return {DbErrorNumber::CannotOpenFile, QStringLiteral("A stored definition is damaged: %1").arg(sql.left(80))};
    return Run(db, sql);
}

// Copies the rows one statement reads into the target; stops at the first row that cannot be read.
struct Copier {
    sqlite3* from;
    sqlite3* to;
    sqlite3_stmt* insert;
    qint64 saved = 0;
    qint64 refused = 0;

    struct Pass {
        qint64 rows = 0;
        qint64 firstKey = 0;  // of the first row read, when rows > 0
        qint64 lastKey = 0;   // of the last
        bool clean = false;   // read to the end
        bool stopped = false; // cancelled or out of time, not damage
    };
    Pass CopyAll(sqlite3_stmt* select, const QVariantList& params, bool keyFirst)
    {
        Pass pass;
        sqlite3_reset(select);
        int rc = SqliteValues::BindAll(select, params);
        while (rc == SQLITE_OK && (rc = sqlite3_step(select)) == SQLITE_ROW) {
            if (keyFirst) {
                pass.lastKey = sqlite3_column_int64(select, 0);
                if (pass.rows == 0)
                    pass.firstKey = pass.lastKey;
            }
            ++pass.rows;
            sqlite3_reset(insert);
            for (int i = 0; i < sqlite3_column_count(select); ++i)
                sqlite3_bind_value(insert, i + 1, sqlite3_column_value(select, i));
            // A row whose damaged bytes break the table's rules is lost like an unreadable one.
            if (sqlite3_step(insert) == SQLITE_DONE)
                ++saved;
            else
                ++refused;
            rc = SQLITE_OK;
        }
        pass.clean = rc == SQLITE_DONE;
        pass.stopped = (rc & 0xff) == SQLITE_INTERRUPT;
        sqlite3_reset(select);
        return pass;
    }
};

struct SchemaEntry {
    QString type;
    QString name;
    QString table;
    QString sql;
    qint64 rootPage = 0;
};

Result<QList<SchemaEntry>> ReadSchema(sqlite3* db)
{
    StatementPtr statement;
    if (DbError error = SqliteStatement::Prepare(db,
                                                 QStringLiteral("SELECT type, name, tbl_name, sql, rootpage FROM "
                                                                "sqlite_schema WHERE sql IS NOT NULL ORDER BY rowid"),
                                                 &statement);
        !error.ok())
        return error;
    QList<SchemaEntry> entries;
    if (DbError error = SqliteStatement::Step(
            db, statement.get(), {},
            [&entries](sqlite3_stmt* row) {
                entries.append({SqliteValues::Column(row, 0).toString(), SqliteValues::Column(row, 1).toString(),
                                SqliteValues::Column(row, 2).toString(), SqliteValues::Column(row, 3).toString(),
                                sqlite3_column_int64(row, 4)});
            });
        !error.ok())
        return error;
    return entries;
}

QStringList ColumnNames(sqlite3* db, const QString& table)
{
    StatementPtr statement;
    QStringList names;
    if (SqliteStatement::Prepare(db, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(QuoteIdentifier(table)), &statement)
            .ok())
        for (int i = 0; i < sqlite3_column_count(statement.get()); ++i)
            names << QuoteIdentifier(QString::fromUtf8(sqlite3_column_name(statement.get(), i)));
    return names;
}

constexpr qint64 MinKey = std::numeric_limits<qint64>::min();
constexpr qint64 MaxKey = std::numeric_limits<qint64>::max();

// Rows of a table by rowid, in ranges of keys that are read as far as they can be. Each range is first read
// forwards from its start and backwards from its end; what lies between, past the damage on both sides, is
// probed at growing distances from both ends (so a few dozen reads cross the whole key space), and where a probe
// lands on a readable page, the rows on either side of the landing are read too and the parts still unread become
// ranges of their own. Every range starts only after at least one row was read, so the work is bounded by the
// rows. The ranges start where the table's leaves start (its interior pages' keys), so every leaf a reader can
// reach by a key is read, whatever damage lies before it.
class RowidScan
{
public:
    RowidScan(Copier& copier, sqlite3_stmt* forward, sqlite3_stmt* backward)
        : m_copier(copier), m_forward(forward), m_backward(backward)
    {
    }

    // False when the reading was cancelled or ran out of time.
    bool Run(const QList<qint64>& leafEnds)
    {
        qint64 start = MinKey;
        for (const qint64 end : leafEnds) {
            if (end < start)
                continue;
            m_pending.append({start, end, false});
            if (end == MaxKey)
                break;
            start = end + 1;
        }
        if (m_pending.isEmpty() || m_pending.last().hi != MaxKey)
            m_pending.append({start, MaxKey, false});
        while (!m_pending.isEmpty()) {
            const Range range = m_pending.takeLast();
            if (!(range.endsUnreadable ? Probe(range.lo, range.hi) : Read(range.lo, range.hi)))
                return false;
        }
        return true;
    }

private:
    struct Range {
        qint64 lo;
        qint64 hi;
        bool endsUnreadable; // neither end reads: only probes may find rows in it
    };

    Copier::Pass Forward(qint64 lo, qint64 hi) { return m_copier.CopyAll(m_forward, {lo, hi}, true); }
    Copier::Pass Backward(qint64 hi, qint64 lo) { return m_copier.CopyAll(m_backward, {hi, lo}, true); }

    bool Read(qint64 lo, qint64 hi)
    {
        const Copier::Pass ahead = Forward(lo, hi);
        if (ahead.stopped)
            return false;
        if (ahead.clean || (ahead.rows > 0 && ahead.lastKey == hi))
            return true;
        const qint64 from = ahead.rows > 0 ? ahead.lastKey + 1 : lo; // lastKey < hi here
        const Copier::Pass back = Backward(hi, from);
        if (back.stopped)
            return false;
        if (back.clean || (back.rows > 0 && back.lastKey == from))
            return true;
        return Probe(from, back.rows > 0 ? back.lastKey - 1 : hi);
    }

    bool Probe(qint64 lo, qint64 hi)
    {
        for (qint64 step = 1;; step *= 2) {
            bool inside = false;
            for (const bool fromStart : {true, false}) {
                qint64 at = 0;
                // Past the other end, or beyond the range of keys, there is nothing more to probe on this side.
                if (fromStart ? __builtin_add_overflow(lo, step, &at) || at > hi
                              : __builtin_sub_overflow(hi, step, &at) || at < lo)
                    continue;
                inside = true;
                const Copier::Pass landed = Forward(at, hi);
                if (landed.stopped)
                    return false;
                if (landed.rows == 0)
                    continue;
                // Rows before the landing, read backwards as far as they go, and whatever is left on either side.
                if (landed.firstKey > lo) {
                    const Copier::Pass before = Backward(landed.firstKey - 1, lo);
                    if (before.stopped)
                        return false;
                    if (!before.clean && !(before.rows > 0 && before.lastKey == lo))
                        m_pending.append({lo, before.rows > 0 ? before.lastKey - 1 : landed.firstKey - 1, true});
                }
                if (!landed.clean && landed.lastKey < hi)
                    m_pending.append({landed.lastKey + 1, hi, false});
                return true;
            }
            if (!inside || step > MaxKey / 2)
                return true;
        }
    }

    Copier& m_copier;
    sqlite3_stmt* m_forward;
    sqlite3_stmt* m_backward;
    QList<Range> m_pending;
};

// How SQL names the row number of a table with these (quoted) columns: a column named rowid shadows SQLite's meaning
// of that name, and then _rowid_ or oid says it. Empty when the table shadows all three.
QString RowIdName(const QStringList& columns)
{
    for (const char* name : {"rowid", "_rowid_", "oid"})
        if (!columns.contains(QuoteIdentifier(QString::fromLatin1(name)), Qt::CaseInsensitive))
            return QLatin1String(name);
    return {};
}

DbError CopyByRowid(Copier& copier, const QString& path, const SchemaEntry& table, const QString& rowid,
                    const QString& columns)
{
    StatementPtr forward, backward;
    const QString select =
        QStringLiteral("SELECT %3, %1 FROM %2 WHERE %3 ").arg(columns, QuoteIdentifier(table.name), rowid);
    if (DbError error = SqliteStatement::Prepare(
            copier.from, select + QStringLiteral(">= ?1 AND %1 <= ?2 ORDER BY %1").arg(rowid), &forward);
        !error.ok())
        return error;
    if (DbError error = SqliteStatement::Prepare(
            copier.from, select + QStringLiteral("<= ?1 AND %1 >= ?2 ORDER BY %1 DESC").arg(rowid), &backward);
        !error.ok())
        return error;
    RowidScan scan(copier, forward.get(), backward.get());
    if (!scan.Run(TableKeys::InteriorKeys(path, table.rootPage)))
        return SqliteError(copier.from, SQLITE_INTERRUPT);
    return {};
}

qint64 CountRows(sqlite3* db, const QString& table)
{
    StatementPtr statement;
    qint64 count = -1;
    if (SqliteStatement::Prepare(db, QStringLiteral("SELECT count(*) FROM %1").arg(QuoteIdentifier(table)), &statement)
            .ok())
        if (!SqliteStatement::Step(db, statement.get(), {}, [&count](sqlite3_stmt* row) {
                 count = sqlite3_column_int64(row, 0);
             }).ok())
            count = -1;
    return count;
}

Result<Database::SalvagedTable> CopyTable(sqlite3* from, sqlite3* to, const QString& path, const SchemaEntry& entry)
{
    const QString& table = entry.name;
    const QStringList columns = ColumnNames(from, table);
    if (columns.isEmpty())
        return Database::SalvagedTable{table, 0, CountRows(from, table)};
    // WITHOUT ROWID tables have no rowid to seek by; they are read in one pass.
    const QString rowid = RowIdName(columns);
    StatementPtr probe;
    const bool byRowid =
        !rowid.isEmpty() &&
        SqliteStatement::Prepare(from, QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(rowid, QuoteIdentifier(table)),
                                 &probe)
            .ok();
    QStringList targetColumns = columns;
    if (byRowid)
        targetColumns.prepend(rowid); // the copy's table has the same columns
    StatementPtr insert;
    if (DbError error =
            SqliteStatement::Prepare(to,
                                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(QuoteIdentifier(table), targetColumns.join(QLatin1Char(',')),
                                              QStringList(targetColumns.size(), QStringLiteral("?")).join(',')),
                                     &insert);
        !error.ok())
        return error;
    Copier copier{from, to, insert.get()};
    const QString list = columns.join(QLatin1Char(','));
    if (byRowid) {
        if (DbError error = CopyByRowid(copier, path, entry, rowid, list); !error.ok())
            return error;
    } else {
        StatementPtr select;
        if (DbError error = SqliteStatement::Prepare(
                from, QStringLiteral("SELECT %1 FROM %2").arg(list, QuoteIdentifier(table)), &select);
            !error.ok())
            return error;
        static_cast<void>(copier.CopyAll(select.get(), {}, false)); // what it could not read counts as lost
    }
    // The count may come from an index that is whole where the table is not. One that is smaller than what was
    // read is wrong, and then how many rows were lost cannot be told.
    const qint64 total = CountRows(from, table);
    const qint64 read = copier.saved + copier.refused;
    return Database::SalvagedTable{table, copier.saved, total < read ? -1 : total - copier.saved};
}

// The numbering of each table goes on from the original's, so a lost row's number is not given again.
void CopySequences(sqlite3* from, sqlite3* to)
{
    StatementPtr select, update;
    if (!SqliteStatement::Prepare(from, QStringLiteral("SELECT name, seq FROM sqlite_sequence"), &select).ok() ||
        !SqliteStatement::Prepare(to, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1"),
                                  &update)
             .ok())
        return;
    // A sequence that cannot be read leaves the numbering after the highest number kept, which is safe too.
    static_cast<void>(SqliteStatement::Step(from, select.get(), {}, [&](sqlite3_stmt* row) {
        static_cast<void>(SqliteStatement::Step(
            to, update.get(), {SqliteValues::Column(row, 0), SqliteValues::Column(row, 1)}, [](sqlite3_stmt*) {}));
    }));
}
} // namespace

Result<QList<Database::SalvagedTable>> Database::SalvageInto(const QString& target)
{
    sqlite3* const from = m_db.get();
    const Result<QList<SchemaEntry>> schema = ReadSchema(from);
    if (!schema)
        return DbError{
            DbErrorNumber::CannotOpenFile,
            QStringLiteral("The list of tables in '%1' is damaged; nothing can be saved from it.").arg(m_path)};
    Result<SqlitePtr> to = OpenHandle(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, DefaultBusyTimeoutMs);
    if (!to)
        return to.error();
    const auto copyPragma = [&](const char* name) -> DbError {
        StatementPtr read;
        QVariant value = 0;
        if (SqliteStatement::Prepare(from, QStringLiteral("PRAGMA %1").arg(QLatin1String(name)), &read).ok())
            static_cast<void>(SqliteStatement::Step(from, read.get(), {}, [&value](sqlite3_stmt* row) {
                value = SqliteValues::Column(row, 0); // an unreadable header gives 0, and Open then refuses it
            }));
        return Run(to->get(), QStringLiteral("PRAGMA %1 = %2").arg(QLatin1String(name)).arg(value.toLongLong()));
    };
    for (const char* pragma : {"application_id", "user_version"})
        if (DbError error = copyPragma(pragma); !error.ok())
            return error;
    if (DbError error = Run(to->get(), QStringLiteral("BEGIN")); !error.ok())
        return error;
    // The quick-search index (its tables, their shadow tables and its triggers) holds no data of its own: the
    // program builds it afresh when it opens the salvaged catalog.
    QList<SchemaEntry> entries = *schema;
    entries.removeIf([](const SchemaEntry& entry) { return entry.name.startsWith(QLatin1String("kst_search")); });
    // Tables first, rows next, then indexes and triggers, so the rows go in as they were, unchanged by triggers.
    QList<SalvagedTable> tables;
    for (const SchemaEntry& entry : entries)
        if (entry.type == QLatin1String("table") && !entry.name.startsWith(QLatin1String("sqlite_")))
            if (DbError error = RunDefinition(to->get(), entry.sql); !error.ok())
                return error;
    for (const SchemaEntry& entry : entries) {
        if (entry.type != QLatin1String("table") || entry.name.startsWith(QLatin1String("sqlite_")))
            continue;
        Result<SalvagedTable> copied = CopyTable(from, to->get(), m_path, entry);
        if (!copied)
            return copied.error();
        tables << *copied;
    }
    CopySequences(from, to->get());
    for (const SchemaEntry& entry : entries) {
        if (entry.type == QLatin1String("table"))
            continue;
        // A stored definition that no longer reads is made again when the object is one of the program's own;
        // any other holds no rows and is left out.
        if (RunDefinition(to->get(), entry.sql).ok())
            continue;
        const QString remade = RemadeDefinition(entry.type, entry.name, entry.table);
        if (!remade.isEmpty())
            if (DbError error = Run(to->get(), remade); !error.ok())
                return error;
    }
    if (DbError error = Run(to->get(), QStringLiteral("COMMIT")); !error.ok())
        return error;
    return tables;
}

QString Database::RemadeDefinition(const QString& type, const QString& name, const QString& table) const
{
    const Result<TableDef> def = Table(table);
    if (!def)
        return {};
    if (type == QLatin1String("index")) {
        // The program names an index "table.field", with "~2", "~3"... when the name was taken, and indexes
        // that one field.
        const QString prefix = def->name + QLatin1Char('.');
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            return {};
        QString field = name.mid(prefix.size());
        if (const qsizetype tilde = field.lastIndexOf(QLatin1Char('~')); tilde > 0) {
            bool numbered = false;
            static_cast<void>(field.mid(tilde + 1).toInt(&numbered));
            if (numbered)
                field.truncate(tilde);
        }
        const FieldDef* indexed = def->field(field);
        if (!indexed)
            return {};
        IndexDef index;
        index.name = indexed->name;
        index.fields = {indexed->name};
        return SchemaSql::CreateIndex(name, def->name, index);
    }
    if (type == QLatin1String("trigger")) {
        const QString head = QStringLiteral("CREATE TRIGGER %1 ").arg(QuoteIdentifier(name));
        for (const QString& statement : SchemaSql::CreateTriggers(def->name, def->fields))
            if (statement.startsWith(head, Qt::CaseInsensitive))
                return statement;
    }
    return {};
}

Result<std::unique_ptr<Database>> Database::OpenToRepair(const QString& path, int busyTimeoutMs)
{
    if (DbError error = CheckCatalogPath(path); !error.ok())
        return error;
    Result<std::shared_ptr<CatalogLock>> lock = CatalogLock::Acquire(path);
    if (!lock)
        return lock.error();
    if (DbError error = CheckUnfinishedChange(path, false); !error.ok())
        return error;
    Result<SqlitePtr> handle = OpenHandle(path, SQLITE_OPEN_READWRITE, busyTimeoutMs);
    if (!handle)
        return handle.error();
    sqlite3* const db = handle->get();
    const DbError refused{DbErrorNumber::CannotOpenFile,
                          QStringLiteral("The file '%1' is damaged or is not a catalog file.").arg(path)};
    const auto firstValue = [db](const char* sql, qint64* value) {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
        StatementPtr statement(raw);
        if (rc == SQLITE_OK && (rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
            *value = sqlite3_column_int64(statement.get(), 0);
            rc = SQLITE_OK;
        }
        return rc;
    };
    qint64 value = 0;
    // Only a schema SQLite refuses to load is this kind of damage.
    if ((firstValue("SELECT count(*) FROM sqlite_schema", &value) & 0xff) != SQLITE_CORRUPT)
        return refused;
    const QString damage = QString::fromUtf8(sqlite3_errmsg(db));
    // With writable_schema on, SQLite loads the definitions that read and passes over the rest, so the tables can
    // be read (only read: this connection writes nothing). The defensive setting would keep it off.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    if (sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        return refused;
    // The first statement after a failed load may report the failure again.
    if (firstValue("SELECT count(*) FROM sqlite_schema", &value) != SQLITE_OK &&
        firstValue("SELECT count(*) FROM sqlite_schema", &value) != SQLITE_OK)
        return refused;
    qint64 metadataTables = 0;
    if (firstValue("PRAGMA application_id", &value) != SQLITE_OK || value != CatalogApplicationId ||
        firstValue(
            "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('kst_fields','kst_properties')",
            &metadataTables) != SQLITE_OK ||
        metadataTables != 2)
        return refused;
    std::unique_ptr<Database> repairable(new Database(std::move(handle.value()), path));
    repairable->m_lock = std::move(lock.value());
    repairable->m_schemaDamage = damage;
    return repairable;
}
