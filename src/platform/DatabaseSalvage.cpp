#include "platform/Database.h"

#include "platform/JetSql.h"
#include "platform/SqliteStatement.h"

#include <algorithm>
#include <limits>

// Salvage reads a damaged file through SQLite's own pages: every row whose page can still be read is copied,
// and a row whose page cannot is skipped, so one bad page costs the rows on it and no more.
namespace
{
using JetSql::QuoteIdentifier;

struct SchemaEntry {
    QString type;
    QString name;
    QString sql;
};

DbError Run(sqlite3* db, const QString& sql)
{
    StatementPtr statement;
    if (DbError error = SqliteStatement::Prepare(db, sql, &statement); !error.ok())
        return error;
    return SqliteStatement::Step(db, statement.get(), {}, [](sqlite3_stmt*) {});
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
        qint64 lastKey = 0;
        bool clean = false;
    };
    Pass CopyAll(sqlite3_stmt* select, const QVariantList& params, bool keyFirst)
    {
        Pass pass;
        sqlite3_reset(select);
        int rc = SqliteValues::BindAll(select, params);
        while (rc == SQLITE_OK && (rc = sqlite3_step(select)) == SQLITE_ROW) {
            ++pass.rows;
            if (keyFirst)
                pass.lastKey = sqlite3_column_int64(select, 0);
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
        sqlite3_reset(select);
        return pass;
    }
};

Result<QList<SchemaEntry>> ReadSchema(sqlite3* db)
{
    StatementPtr statement;
    if (DbError error = SqliteStatement::Prepare(
            db, QStringLiteral("SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL ORDER BY rowid"),
            &statement);
        !error.ok())
        return error;
    QList<SchemaEntry> entries;
    if (DbError error = SqliteStatement::Step(db, statement.get(), {},
                                              [&entries](sqlite3_stmt* row) {
                                                  entries.append({SqliteValues::Column(row, 0).toString(),
                                                                  SqliteValues::Column(row, 1).toString(),
                                                                  SqliteValues::Column(row, 2).toString()});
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

// How SQL names the row number of a table with these (quoted) columns: a column named rowid shadows SQLite's meaning
// of that name, and then _rowid_ or oid says it. Empty when the table shadows all three.
QString RowIdName(const QStringList& columns)
{
    for (const char* name : {"rowid", "_rowid_", "oid"})
        if (!columns.contains(QuoteIdentifier(QString::fromLatin1(name)), Qt::CaseInsensitive))
            return QLatin1String(name);
    return {};
}

// Rows of a table by rowid. Where a read fails, the scan seeks past the bad page at growing distances and,
// once it lands on a readable page, also reads backwards to the start of that page, so the rows beside the
// damage are kept.
DbError CopyByRowid(Copier& copier, const QString& table, const QString& rowid, const QString& columns)
{
    StatementPtr forward, backward;
    const QString select =
        QStringLiteral("SELECT %3, %1 FROM %2 WHERE %3 ").arg(columns, QuoteIdentifier(table), rowid);
    if (DbError error =
            SqliteStatement::Prepare(copier.from, select + QStringLiteral(">= ?1 ORDER BY ") + rowid, &forward);
        !error.ok())
        return error;
    if (DbError error = SqliteStatement::Prepare(
            copier.from, select + QStringLiteral("< ?1 AND %1 >= ?2 ORDER BY %1 DESC").arg(rowid), &backward);
        !error.ok())
        return error;
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    qint64 next = std::numeric_limits<qint64>::min();
    qint64 gapStart = next; // the first rowid not read since the last failure
    qint64 step = 0;
    for (;;) {
        const Copier::Pass pass = copier.CopyAll(forward.get(), {next}, true);
        if (pass.rows > 0 && step > 0)
            static_cast<void>(copier.CopyAll(backward.get(), {next, gapStart}, false)); // as far as it reads
        if (pass.clean)
            return {};
        if (pass.rows > 0) {
            if (pass.lastKey == Max)
                return {};
            next = gapStart = pass.lastKey + 1;
            step = 0;
            continue;
        }
        step = step == 0 ? 1 : step * 2;
        if (step > Max - next)
            return {};
        next += step;
    }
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

Result<Database::SalvagedTable> CopyTable(sqlite3* from, sqlite3* to, const QString& table)
{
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
        if (DbError error = CopyByRowid(copier, table, rowid, list); !error.ok())
            return error;
    } else {
        StatementPtr select;
        if (DbError error = SqliteStatement::Prepare(
                from, QStringLiteral("SELECT %1 FROM %2").arg(list, QuoteIdentifier(table)), &select);
            !error.ok())
            return error;
        static_cast<void>(copier.CopyAll(select.get(), {}, false)); // what it could not read counts as lost
    }
    const qint64 total = CountRows(from, table);
    return Database::SalvagedTable{table, copier.saved,
                                   total < 0 ? -1 : std::max(total - copier.saved, copier.refused)};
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
            if (DbError error = Run(to->get(), entry.sql); !error.ok())
                return error;
    for (const SchemaEntry& entry : entries) {
        if (entry.type != QLatin1String("table") || entry.name.startsWith(QLatin1String("sqlite_")))
            continue;
        Result<SalvagedTable> copied = CopyTable(from, to->get(), entry.name);
        if (!copied)
            return copied.error();
        tables << *copied;
    }
    CopySequences(from, to->get());
    for (const SchemaEntry& entry : entries)
        if (entry.type != QLatin1String("table"))
            if (DbError error = Run(to->get(), entry.sql); !error.ok())
                return error;
    if (DbError error = Run(to->get(), QStringLiteral("COMMIT")); !error.ok())
        return error;
    return tables;
}
