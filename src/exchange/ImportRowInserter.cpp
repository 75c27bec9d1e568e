#include "exchange/ImportRowInserter.h"

#include "platform/JetSql.h"
#include "platform/SqliteStatement.h"

#include <algorithm>

namespace
{
// Rows per statement: beyond some dozens a longer statement saves next to nothing more.
constexpr int MostRowsPerStatement = 32;
} // namespace

DbError ImportRowInserter::Prepare(sqlite3* db, const QString& table, const QStringList& stampNames,
                                   const QVariantList& stampValues, const QList<ImportTarget>& targets)
{
    m_db = db;
    m_table = table;
    m_names = stampNames;
    m_stamps = int(stampNames.size());
    m_targets = targets;
    for (const ImportTarget& target : targets)
        m_names << JetSql::QuoteIdentifier(target.name);
    // As many rows as the statement can have parameters for; a table given no values takes one row at a time.
    const int parameters = sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    m_batchRows = m_names.isEmpty()
                      ? 1
                      : std::clamp((parameters - m_stamps) / std::max(1, int(targets.size())), 1, MostRowsPerStatement);
    for (auto [rows, statement] : {std::pair{m_batchRows, &m_batch}, std::pair{1, &m_single}}) {
        Result<StatementPtr> prepared = PrepareFor(rows);
        if (!prepared)
            return prepared.error();
        *statement = std::move(*prepared);
        // The stamps are the same for every row: bound once, they stay bound from statement to statement.
        for (int i = 0; i < m_stamps; ++i)
            if (const int rc = SqliteValues::Bind(statement->get(), i + 1, stampValues.at(i)); rc != SQLITE_OK)
                return SqliteError(db, rc);
    }
    return {};
}

Result<StatementPtr> ImportRowInserter::PrepareFor(int rows) const
{
    QString sql;
    if (m_names.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(JetSql::QuoteIdentifier(m_table));
    } else {
        // Numbered parameters: the stamps ?1 ... in every row, then each row's own.
        QStringList tuples;
        int next = m_stamps + 1;
        for (int r = 0; r < rows; ++r) {
            QStringList parameters;
            for (int i = 0; i < m_stamps; ++i)
                parameters << QStringLiteral("?%1").arg(i + 1);
            for (qsizetype t = 0; t < m_targets.size(); ++t)
                parameters << QStringLiteral("?%1").arg(next++);
            tuples << QLatin1Char('(') + parameters.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                  .arg(JetSql::QuoteIdentifier(m_table), m_names.join(QLatin1Char(',')), tuples.join(QLatin1Char(',')));
    }
    StatementPtr statement;
    if (DbError error = SqliteStatement::Prepare(m_db, sql, &statement); !error.ok())
        return error;
    return statement;
}

int ImportRowInserter::BindRow(sqlite3_stmt* statement, int slot, const ImportRow& row) const
{
    const int first = m_stamps + 1 + slot * int(m_targets.size());
    int rc = SQLITE_OK;
    for (qsizetype t = 0; t < m_targets.size() && rc == SQLITE_OK; ++t) {
        const ImportCell& cell = row.cells.at(t);
        const int position = first + int(t);
        switch (cell.kind) {
        case ImportCell::Kind::Text:
            // No copy: the row's buffer stays as it is until the statement has run.
            rc = sqlite3_bind_text64(statement, position, cell.text.constData(), sqlite3_uint64(cell.text.size()),
                                     SQLITE_STATIC, SQLITE_UTF8);
            break;
        case ImportCell::Kind::Value:
            rc = SqliteValues::Bind(statement, position, cell.value);
            break;
        case ImportCell::Kind::Default:
            rc = SqliteValues::Bind(statement, position, m_targets.at(t).defaultValue);
            break;
        }
    }
    return rc;
}

DbError ImportRowInserter::StoreBatch(const ImportRow* rows, int count, sqlite3_stmt* statement, qint64* failedLine)
{
    int rc = SQLITE_OK;
    for (int r = 0; r < count && rc == SQLITE_OK; ++r)
        rc = BindRow(statement, r, rows[r]);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(statement);
        return {};
    }
    const DbError error = SqliteError(m_db, rc);
    sqlite3_reset(statement);
    *failedLine = rows[0].line;
    // The failed statement took its own rows back. Unless the whole transaction is gone, or the run was stopped,
    // storing them one at a time finds the row SQLite refuses.
    if (count == 1 || error.number == DbErrorNumber::Cancelled || sqlite3_get_autocommit(m_db))
        return error;
    for (int r = 0; r < count; ++r)
        if (DbError single = StoreBatch(rows + r, 1, m_single.get(), failedLine); !single.ok())
            return single;
    return error;
}

DbError ImportRowInserter::Store(const std::vector<ImportRow>& rows, qsizetype count, qint64* failedLine)
{
    qsizetype done = 0;
    for (; done + m_batchRows <= count; done += m_batchRows)
        if (DbError error = StoreBatch(&rows[size_t(done)], m_batchRows, m_batch.get(), failedLine); !error.ok())
            return error;
    for (; done < count; ++done)
        if (DbError error = StoreBatch(&rows[size_t(done)], 1, m_single.get(), failedLine); !error.ok())
            return error;
    return {};
}
