#pragma once
#include "model/clsColumns.h"
#include "platform/DbError.h"

#include <QList>
#include <QString>
#include <QVariant>

class Category;

// The rules of the column manager, apart from its windows: which columns a person may rename, delete or move,
// what the specialty list offers, and the writes, each all or nothing in the catalog file.
namespace ColumnEditing
{

// An entry of the Specialty list: the value kept in the cell, its caption and its picture (the grid's image list,
// counted from 1).
struct Specialty {
    QVariant value;
    QString caption;
    int picture = 0;
};
// Every entry, in list order: None, People Selection, Auto-Complete/Selection, Internet, Date Selection,
// Not Applicable.
const QList<Specialty>& Specialties();
// The cell value for a column type: "" for plain text, the type for the text types that have a specialty,
// "NA" for every other type.
QVariant SpecialtyOf(int columnType);
// What the list offers a column of that type: the five text specialties, or "Not Applicable" alone.
QList<Specialty> SpecialtiesOffered(int columnType);

// A verdict on a name typed by a person: accepted, or refused with a message (empty when the edit is simply
// dropped, as when only the letter case changed).
struct Verdict {
    bool accepted = true;
    QString message;
};
Verdict CheckRename(const Category& category, const QString& oldName, const QString& newName);
Verdict CheckHidden(const Category& category, const QString& columnName, bool hidden);
Verdict CheckNewColumn(const Category& category, const QString& name);

// The columns the manager lists: every column but the fixed fields, the title column first, then the others in
// the order the item view shows them.
clsColumns Ordered(Category& category);
// Whether the column may be deleted or moved: not the title column, not a required column.
bool IsMovable(const Category& category, const QString& columnName);

// One record of the manager saved: name (the title column renames the category's title too), default value,
// specialty (a number sets the column type, "" plain text, "NA" nothing) and the hidden flag.
DbError SaveRecord(Category& category, const QString& columnName, const QString& newName, const QString& defaultValue,
                   const QVariant& specialty, bool hidden);
// Moves the column one place up (delta -1) or down (+1) among the columns after the title; every such column is
// numbered afresh so the item view shows them in the new order.
DbError Move(Category& category, const QString& columnName, int delta);
// Adds a column of the type at the end of the category's table.
DbError AddColumn(Category& category, const QString& name, int columnType);

// The new-column dialog's words on a column type.
struct TypeDescription {
    QString name;
    QString range;
    QString description;
    QString notes;
};
TypeDescription Describe(int columnType);

} // namespace ColumnEditing
