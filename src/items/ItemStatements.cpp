/*
 * Builds the pieces of Jet SQL that item views use: quoted text literals, the query that fills a
 * column's value list, and the table-and-condition part that finds the items naming a person. Each
 * builder returns an empty string when it has nothing to offer, and callers treat that as "no
 * list" or "no links". TableHasField checks whether the category's table has a field before a
 * query names it.
 */
#include "items/ItemStatements.h"

#include "app/clsCatalog.h"
#include "model/Categories.h"
#include "model/Category.h"
#include "model/clsColumn.h"
#include "model/clsColumns.h"
#include "platform/Database.h"
#include "platform/JetSql.h"

namespace
{
// At most this many People columns enter a people-link condition.
constexpr int MaxPeopleColumns = 38;

// Reports false when the category has no database or its table cannot be read. A query is then
// never built on a field that is not there.
bool TableHasField(const Category& category, const QString& field)
{
    Database* db = category.database();
    if (!db)
        return false;
    const Result<TableDef> table = db->Table(category.DBName());
    return table && table->field(field) != nullptr;
}
} // namespace

namespace ItemStatements
{
// Doubles every single quote so the text can sit inside a '...' literal. O'Brien becomes O''Brien.
QString Quoted(const QString& text)
{
    QString quoted = text;
    return quoted.replace(QLatin1Char('\''), QLatin1String("''"));
}

// People columns list the distinct titles of people entered for the category the item draws from.
// AutoComplete columns list the non-empty values already stored in the field. Every other column
// type gets no list.
QString ValueListStatement(Category& category, const clsColumn& column)
{
    const QString name = column.Name();
    if (column.ColumnType() == clsColumn::People) {
        Category* people = Catalog().categories().PeopleCategory();
        // Without a People category or its title column there is nothing to draw from, so no list
        // is offered.
        if (!people || people->TitleColumn().isEmpty())
            return QString();
        return QStringLiteral("SELECT DISTINCT ") + JetSql::Bracket(people->TitleColumn()) + QStringLiteral(" FROM ") +
               JetSql::Bracket(people->DBName()) + QStringLiteral(" WHERE [Category] = '") +
               QString::number(category.DrawCategory()->ID()) + QLatin1Char('\'');
    }
    if (column.ColumnType() == clsColumn::AutoComplete) {
        Category* source = &category;
        // The parent's values are used only when it is a different category and its table has the
        // same field. Otherwise the category's own table is used.
        if (category.DrawFromParent())
            if (Category* parent = category.DrawCategory(); parent != &category && TableHasField(*parent, name))
                source = parent;
        if (!TableHasField(*source, name))
            return QString();
        return QStringLiteral("SELECT DISTINCT ") + JetSql::Bracket(name) + QStringLiteral(" FROM ") +
               JetSql::Bracket(source->DBName()) + QStringLiteral(" WHERE ") + JetSql::Bracket(name) +
               QStringLiteral(" <> ''");
    }
    // An empty statement here tells the caller that the column has no value list.
    return QString();
}

QString PeopleLinkSource(Category& category, const QString& name)
{
    const QString quoted = Quoted(name);
    QString condition;
    int used = 0;
    for (const auto& column : category.Columns()) {
        if (column->ColumnType() != clsColumn::People)
            continue;
        // The counter rises before the check, so the 38th People column still enters the condition
        // and the 39th stops the loop.
        if (++used > MaxPeopleColumns)
            break;
        condition += QStringLiteral("OR ") + JetSql::Bracket(column->Name()) + QStringLiteral(" LIKE '*") + quoted +
                     QStringLiteral("*' ");
    }
    if (condition.isEmpty())
        return QString();
    // mid(3) drops the leading "OR ". Columns Author and Editor with name Ann give "[T] WHERE
    // [Author] LIKE '*Ann*' OR [Editor] LIKE '*Ann*' ", which uses Jet's * wildcard.
    return JetSql::Bracket(category.DBName()) + QStringLiteral(" WHERE ") + condition.mid(3);
}
} // namespace ItemStatements
