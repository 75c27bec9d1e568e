#pragma once
#include "exchange/ImportRowConverter.h"
#include "platform/DbError.h"
#include "platform/Result.h"
#include "platform/SqliteHandles.h"

#include <vector>

// Appends converted rows to a data table through prepared statements that each insert many rows: SQLite's work per
// statement (and a table numbered with AUTOINCREMENT keeps its counter per statement) is then shared by them all.
// When such a statement fails, its rows are stored again one by one, so that the error names the line SQLite refuses.
class ImportRowInserter
{
public:
    // stampNames and stampValues: columns every row gets the same value in (quoted names); then one column per
    // target. Errors: a statement SQLite cannot prepare, a value it cannot bind.
    DbError Prepare(sqlite3* db, const QString& table, const QStringList& stampNames, const QVariantList& stampValues,
                    const QList<ImportTarget>& targets);

    // Stores the first count rows; on an error *failedLine is the line of the row refused. The rows' buffers
    // are bound as they are, so they must stay unchanged until the next call.
    DbError Store(const std::vector<ImportRow>& rows, qsizetype count, qint64* failedLine);

private:
    Result<StatementPtr> PrepareFor(int rows) const;
    int BindRow(sqlite3_stmt* statement, int slot, const ImportRow& row) const;
    DbError StoreBatch(const ImportRow* rows, int count, sqlite3_stmt* statement, qint64* failedLine);

    sqlite3* m_db = nullptr;
    QString m_table;
    QStringList m_names;
    int m_stamps = 0;
    QList<ImportTarget> m_targets;
    int m_batchRows = 1;
    StatementPtr m_batch;  // m_batchRows rows
    StatementPtr m_single; // one row: the rest of a chunk, and finding the row of a failed batch
};
