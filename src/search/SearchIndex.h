#pragma once
#include "platform/DbError.h"
#include "platform/FieldDef.h"
#include "platform/Result.h"

#include <QList>
#include <QString>

class Database;

// The quick-search index: beside each data table ("ktbl" + ID) an FTS5 table "kst_search_" + table, trigram
// tokens over the case-folded text of every field a search can ask about (kst_search_text), one index column per
// field (c0, c1, ... in field order), the item's ID as rowid. Trigrams answer "contains" for any word of three or
// more characters, which is the quick search's own question; word tokenizers cannot find "rien" in "O'Brien".
//
// Triggers on the data table keep it exact under every write, whoever makes it: they call kst_search_text, which
// the program and its loadable extension provide, so a tool without the extension fails with "no such function"
// instead of leaving stale hits. What triggers cannot see (another program's change to a table's definition, or
// dropped triggers) shows as a schema different from the one this file would make, and the index is rebuilt.
namespace SearchIndex
{
struct IndexedField {
    QString name;
    bool memo = false;
    bool operator==(const IndexedField&) const = default;
};

bool IsDataTable(const QString& name);
QString IndexTableName(const QString& dataTable);
// The fields the index holds, in field order: everything but pictures, check boxes and the ID.
QList<IndexedField> IndexedFields(const QList<FieldDef>& fields);
// The index column of a field, "c0", "c1", ...; empty when the field is not indexed.
QString IndexColumn(const QList<IndexedField>& indexed, const QString& field);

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

// Bytes the index takes in the catalog file.
Result<qint64> SizeInBytes(Database& db);
} // namespace SearchIndex
