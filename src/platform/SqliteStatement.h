#pragma once
#include "platform/JetSql.h"
#include "platform/Result.h"
#include "platform/SqliteHandles.h"
#include "platform/SqliteValues.h"
#include "platform/StatementCache.h"

#include <QString>

// Statements of the program's own SQLite text, prepared and run outside the engine's statement cache by
// readers that keep them for the life of a view or run them once over many rows.
namespace SqliteStatement
{

inline DbError Prepare(sqlite3* db, const QString& sql, StatementPtr* statement)
{
    if (DbError refused = JetSql::RefuseNulCharacter(sql); !refused.ok())
        return refused;
    sqlite3_stmt* raw = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &raw, nullptr);
    statement->reset(raw);
    if (rc != SQLITE_OK)
        return SqliteError(db, rc);
    return {};
}

// Runs a prepared statement to its end, a row at a time; the statement is reset on every way out, so no
// read stays open on the file between calls.
template <typename RowFn> DbError Step(sqlite3* db, sqlite3_stmt* stmt, const QVariantList& params, RowFn onRow)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    int rc = SqliteValues::BindAll(stmt, params);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            onRow(stmt);
    const DbError error = rc == SQLITE_DONE ? DbError{} : SqliteError(db, rc);
    sqlite3_reset(stmt);
    return error;
}

// Prepares a statement, runs it to its end and lets it go: for work done once.
inline DbError RunOnce(sqlite3* db, const QString& sql, const QVariantList& params = {})
{
    StatementPtr statement;
    if (DbError error = Prepare(db, sql, &statement); !error.ok())
        return error;
    return Step(db, statement.get(), params, [](sqlite3_stmt*) {});
}

// The first column of the one row a statement gives, as a number (0 when it gives no row).
inline Result<qint64> NumberOnce(sqlite3* db, const QString& sql, const QVariantList& params = {})
{
    StatementPtr statement;
    if (DbError error = Prepare(db, sql, &statement); !error.ok())
        return error;
    qint64 number = 0;
    if (DbError error =
            Step(db, statement.get(), params, [&](sqlite3_stmt* row) { number = sqlite3_column_int64(row, 0); });
        !error.ok())
        return error;
    return number;
}

} // namespace SqliteStatement
