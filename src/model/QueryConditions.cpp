#include "model/QueryConditions.h"

#include "model/Category.h"
#include "model/clsQueryItem.h"
#include "platform/Database.h"

namespace
{
bool ComparesByValue(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::DateTime:
    case FieldType::Boolean:
        return true;
    default:
        return false;
    }
}
} // namespace

namespace QueryConditions
{

QList<int> Listed()
{
    return {clsQueryItem::Contains,         clsQueryItem::BeginsWith,  clsQueryItem::Equals,
            clsQueryItem::IsGreaterThan,    clsQueryItem::IsLessThan,  clsQueryItem::DoesNotContain,
            clsQueryItem::DoesNotBeginWith, clsQueryItem::DoesNotEqual};
}

QList<int> Offered(FieldType type)
{
    if (type == FieldType::Boolean)
        return {clsQueryItem::Equals};
    if (ComparesByValue(type))
        return {clsQueryItem::Equals, clsQueryItem::IsGreaterThan, clsQueryItem::IsLessThan};
    return Listed();
}

int DefaultFor(FieldType type)
{
    return ComparesByValue(type) ? clsQueryItem::Equals : clsQueryItem::Contains;
}

std::optional<FieldType> FieldTypeOf(const Category& category, const QString& column)
{
    const Database* db = category.database();
    if (!db)
        return std::nullopt;
    const Result<TableDef> table = db->Table(category.DBName());
    const FieldDef* field = table ? table->field(column) : nullptr;
    if (!field)
        return std::nullopt;
    return field->type;
}

} // namespace QueryConditions
