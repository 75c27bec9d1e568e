#pragma once
#include "platform/DbError.h"
#include "platform/FieldDef.h"
#include "platform/Result.h"
#include "platform/SchemaSql.h"

#include <QList>
#include <QString>

class Database;

// The quick-search index: beside each data table ("ktbl" + ID) an FTS5 table "kst_search_" + table, trigram
// tokens over the case-folded text of every field a search can ask about (kst_search_text), one index column per
// field (c0, c1, ... in field order), the item's ID as rowid. Trigrams answer "contains" for any word of three or
// more characters, which is the quick search's own question; word tokenizers cannot find "rien" in "O'Brien".
//
// Writing the index as each row changes would cost a write many times what the row itself costs, so triggers on
// the data table only note the changed item in "kst_search_pending_" + table (plain SQL: every writer keeps it,
// with or without the program's extension), and the index catches up later in chunks (CatchUp). Until it has, a
// search trusts the index for the items not pending and reads the pending ones themselves, so it is exact at
// once. The index keeps its own copy of the folded text, so the catch-up removes an item's old entry by its ID
// alone, whatever the row now holds or whether it still exists. Items above the highest ID the index holds count
// as pending without a note (HighestIndexedIdSql): a bulk insert then notes nothing, and the catch-up, which goes
// up from the lowest ID, never indexes an item above one still waiting. What triggers cannot see (another program's
// change to a table's definition, or dropped triggers) shows as a schema different from the one this file would
// make, and the index is rebuilt.
namespace SearchIndex
{
struct IndexedField {
    QString name;
    bool memo = false;
    bool operator==(const IndexedField&) const = default;
};

bool IsDataTable(const QString& name);
QString IndexTableName(const QString& dataTable);
// The items changed since the index last caught up, by ID.
QString PendingTableName(const QString& dataTable);
// The fields the index holds, in field order: everything but pictures, check boxes and the ID.
QList<IndexedField> IndexedFields(const QList<FieldDef>& fields);
// The index column of a field, "c0", "c1", ...; empty when the field is not indexed.
QString IndexColumn(const QList<IndexedField>& indexed, const QString& field);

// An SQL expression for the highest item ID the table's index holds (0 when it holds none).
QString HighestIndexedIdSql(const QString& dataTable);

// Whether the table's index and triggers are exactly those this program makes for the table as it is now.
bool IsCurrent(Database& db, const QString& table);
// Makes the table's index afresh from its rows, with its triggers.
DbError Rebuild(Database& db, const QString& table);
// Removes the table's index and triggers.
DbError Drop(Database& db, const QString& table);

// Rebuilds every index that is missing or stale, in one transaction with progress, removes those of tables that
// are gone, and lets the index follow the program's own changes to table definitions from then on. A read-only
// catalog is left as it is (searches then scan where the index is not current).
DbError Prepare(Database& db);

// Items caught up per transaction: some hundreds take a few dozen milliseconds, so a window that catches up while
// idle answers keys and clicks without a noticeable pause.
inline constexpr int CatchUpChunk = 500;
// Brings the table's index up to date for at most maxRows of its pending items (the lowest IDs first), in one
// transaction; how many were caught up (0 when none were pending or the index is not current).
Result<int> CatchUp(Database& db, const QString& table, int maxRows);
// Whether the table has pending items, and how many (counted up to atMost, which keeps the count cheap).
Result<qint64> PendingCount(Database& db, const QString& table, qint64 atMost);
// Catches every current index up, in chunks, with progress when there is much to do.
DbError CatchUpAll(Database& db);

// The index's insert trigger of a table, and the one statement that notes the rows after a rowid (its parameter
// ?1) as pending, those above the index's highest ID being pending already: for bulk inserts that set insert
// triggers aside and catch up once at the end.
SchemaSql::InsertTrigger InsertTrigger(const TableDef& table);

// Whether a schema object (its sqlite_schema type, name and stored SQL) is one of the index's own: its FTS5 table or
// one of its triggers, exactly as this program writes them for some table, whatever fields that table had then. A
// trigger merely named like them is not: its SQL must be the program's word for word.
bool IsIndexObject(const QString& type, const QString& name, const QString& sql);
// The same for the index as the program's earlier builds wrote it (an FTS5 table and insert, delete and update
// triggers that wrote the folded values straight into it), exactly as they wrote it for the data table's fields as
// the file defines them now. Opening keeps such a catalog and rebuilds its index (Prepare).
bool IsLegacyIndexObject(Database& db, const QString& type, const QString& name, const QString& sql);

// Bytes the index takes in the catalog file.
Result<qint64> SizeInBytes(Database& db);
} // namespace SearchIndex
