#pragma once
#include "platform/FieldDef.h"
#include "platform/Result.h"

#include <QStringList>

// Writes the SQLite definitions that give a catalog table its field rules: declared types the stock sqlite3
// tool shows sensibly, CHECK constraints for type, range, size and empty text, NOT NULL for required
// fields, defaults, and triggers that keep Yes/No at -1/0 and Currency at four decimals whatever writes them.
namespace SchemaSql
{

QString DeclaredType(const FieldDef& field);
// The field's declared type mapped back, for tables that came from elsewhere and carry no field record.
FieldDef FieldFromDeclaredType(const QString& name, const QString& declaredType, bool notNull, bool primaryKey);

Result<QString> ColumnDefinition(const FieldDef& field);
Result<QString> CreateTable(const QString& sqliteName, const QList<FieldDef>& fieldsInOrder);
QString CreateIndex(const QString& sqliteIndexName, const QString& table, const IndexDef& index);
QStringList CreateTriggers(const QString& table, const QList<FieldDef>& fields);

// A field's insert trigger by name, and the one statement that does what it would have done to every row after a
// rowid (its parameter ?1): for bulk inserts that set the trigger aside and catch up once at the end.
struct InsertTrigger {
    QString name;
    QString catchUp;
    QString field; // whose values the trigger settles; empty for a trigger that does other work
};
QList<InsertTrigger> InsertTriggers(const QString& table, const QList<FieldDef>& fields);

// SQLite's own names for a row's number: rowid, oid and _rowid_, in any letter case. A column of such a name
// shadows SQLite's meaning of it, so the catalog makes none.
bool IsRowIdName(QStringView name);
// What a person is told when a column is given such a name.
QString RowIdNameRefusal(const QString& name);
// How the program's SQL names the row number of a table with these fields: rowid, or where a column (of an older
// catalog, or one made elsewhere) shadows that name, the first of _rowid_ and oid that none does; failing all
// three, the table's own key (its auto-increment field, which SQLite makes the row number itself), quoted. Plain
// rowid, though shadowed, when the table has none of these: its rows cannot be told apart by their number then.
QString RowIdName(const QList<FieldDef>& fields);

} // namespace SchemaSql
