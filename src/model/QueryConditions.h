#pragma once
#include "platform/FieldDef.h"

#include <QList>
#include <QString>

#include <optional>

class Category;

// Which conditions the query builder offers for a column, and which one a newly chosen column starts with.
// Numbers, dates and Yes/No fields compare by value, so the text conditions make no sense for them.
namespace QueryConditions
{
// Every condition, in the order the builder lists them.
QList<int> Listed();
// The conditions that fit a field of this type, in listed order.
QList<int> Offered(FieldType type);
// The condition a criterion on a field of this type starts with.
int DefaultFor(FieldType type);
// The type of the column's field in the category's data table; nothing when the field is not there.
std::optional<FieldType> FieldTypeOf(const Category& category, const QString& column);
} // namespace QueryConditions
