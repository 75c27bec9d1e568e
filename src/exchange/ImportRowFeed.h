#pragma once
#include "exchange/ImportRowConverter.h"
#include "platform/DbError.h"
#include "platform/SqliteHandles.h"

#include <QStringList>
#include <QVariantList>

#include <functional>

#include <sqlite3.h>

// Stores an import's converted rows with an INSERT ... SELECT that reads them from a virtual table: SQLite then
// stores thousands of rows in a single statement, with no values bound and no statement run per row. The rows come
// from a source function that SQLite calls as it goes (on the calling thread). The source ends a run by giving no
// row, and the next run goes on from there, so that the caller reports progress, handles events and takes a
// Cancel click between statements, never inside one.
class ImportRowFeed
{
public:
    // The next row to store, or nullptr to end the run. A row it gives must stay unchanged until the next call.
    using Source = std::function<const ImportRow*()>;

    // Inserts into table: stampNames (quoted) get stampValues in every row, then one column per target. rowid: how
    // SQL names the table's row number (SchemaSql::RowIdName), for a file that feeds no column.
    ImportRowFeed(sqlite3* db, const QString& table, const QString& rowid, const QStringList& stampNames,
                  const QVariantList& stampValues, const QList<ImportTarget>& targets, Source source);
    ~ImportRowFeed();
    ImportRowFeed(const ImportRowFeed&) = delete;
    ImportRowFeed& operator=(const ImportRowFeed&) = delete;

    // What setting up the insert met: SQLite refusing the virtual table or the statement.
    DbError error() const { return m_error; }
    // One run: stores the rows the source gives until it gives nullptr. Errors: SQLite's refusal of a row,
    // *failedLine then being that row's line.
    DbError StoreRun(qint64* failedLine);

    // What the virtual table reads: the columns, the rows, and the line of the row being stored.
    struct Feed {
        QList<ImportTarget> targets;
        Source source;
        qint64 line = 0; // of the row SQLite is storing
    };

private:
    sqlite3* m_db;
    Feed m_feed;
    DbError m_error;
    StatementPtr m_insert;
};
