#pragma once
#include "platform/DbError.h"
#include "platform/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;

// What a catalog file that SQLite reads as sound must hold before the program trusts it, asked in one place:
// opening, compaction, template reading and the statements a person types get the same answers.
namespace CatalogCheck
{

// The data version the settings table [Catalog] records. Error 3049 saying what is wrong when the table is
// missing, has no row or records no version: the catalog is damaged.
Result<int> DataVersion(Database& db);

// The tables the catalog lacks: the system tables (Catalog, Categories, Tree, Columns) and the items table of each
// [Categories] row, as "ktbl3 (the items of the category 'Books')". Empty when none is missing.
Result<QStringList> MissingTables(Database& db);
// Error 3049 naming them: "The catalog is damaged: it has no table ..."; none when nothing is missing.
DbError RefuseMissingTables(Database& db);

// Everything opening refuses in a catalog whose pages are sound: no usable settings, or (at the current data
// version, when the layout is complete) a missing table. None when the catalog opens. An older catalog lacks
// tables by its layout, not by damage: the upgrade adds them.
DbError Damage(Database& db);

// A trigger, view or virtual table in the file that the program did not make: it would run on the program's own
// reads and writes, so the catalog is not used while it is there.
struct ForeignObject {
    QString kind; // "trigger", "view", "virtual table" or "schema entry"
    QString name;
    qint64 rowid = 0; // its row in sqlite_schema
    QString sql;      // as stored
    QString Described() const { return QStringLiteral("%1 '%2'").arg(kind, name); }
};
// Every such object, in the order of the file's schema. An object counts as the program's only when its stored SQL
// is word for word what the program writes for it (the engine's field triggers, the quick-search index's table and
// triggers); a name alone proves nothing.
Result<QList<ForeignObject>> ForeignObjects(Database& db);
// Makes again, in one transaction, the engine's field triggers that earlier builds made for a table with a column
// named like the row number: theirs act on the rows that column's values name.
DbError RenewShadowedTriggers(Database& db);
// "The catalog holds a trigger 'X' that Kestrowan did not make." (holder: "catalog", "template").
QString Describe(const QList<ForeignObject>& objects, const QString& holder);
// Error 3049 when the file holds any: the description, then consequence ("It is not used.").
DbError RefuseForeignObjects(Database& db, const QString& holder, const QString& consequence);
// Removes the objects, in one transaction; the rows of every table stay as they are.
DbError RemoveForeignObjects(Database& db, const QList<ForeignObject>& objects);
// The same for a catalog file that is not open: what was removed, described.
Result<QStringList> RemoveForeignObjects(const QString& path);

// Runs one statement of the catalog's dialect that a person typed, in a transaction of its own, and undoes it
// (error 3049, saying why) when it would leave the catalog in a state opening refuses: a category without its items
// table, an items table without its category, a system table or the settings gone, or an object the program did
// not make. The program's own changes never come this way. The number of rows the statement changed.
Result<int> ExecuteChecked(Database& db, const QString& sql);

} // namespace CatalogCheck
