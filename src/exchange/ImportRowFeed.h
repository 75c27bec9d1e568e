#pragma once
#include "exchange/ImportRowConverter.h"
#include "platform/DbError.h"

#include <QStringList>
#include <QVariantList>

#include <functional>

#include <sqlite3.h>

// Stores an import's converted rows with one INSERT ... SELECT that reads them from a virtual table: SQLite then
// stores a million rows in a single statement, with no values bound and no statement run again per row. The rows
// come from a source function that SQLite calls as it goes (on the calling thread), so the caller reports progress
// and takes a Cancel click there.
class ImportRowFeed
{
public:
    // The next row to store, or nullptr after the last one. To stop the insert the source sets *stop (its message
    // becomes the insert's error) and returns nullptr. A row it gives must stay unchanged until the next call.
    using Source = std::function<const ImportRow*(DbError* stop)>;

    // Inserts every row source gives into table: stampNames (quoted) get stampValues in every row, then one column
    // per target. Errors: the source's stop; SQLite's refusal of a row, *failedLine then being that row's line.
    static DbError Store(sqlite3* db, const QString& table, const QStringList& stampNames,
                         const QVariantList& stampValues, const QList<ImportTarget>& targets, const Source& source,
                         qint64* failedLine);
};
