#include "model/CategoryProperties.h"

#include "app/clsCatalog.h"
#include "model/Category.h"
#include "model/Subject.h"

#include <QSet>

namespace CategoryProperties
{

Values Read(const Category& category)
{
    return {!category.TreeHidden(), category.Name(), category.Parent(), category.DrawFromParent(),
            category.SingleDisplay()};
}

QList<QPair<int, QString>> ParentChoices(const Category& category)
{
    // Every category below this one, at any depth: found by walking up from each category.
    const auto isBelow = [&category](const Category& other) {
        QSet<int> seen;
        for (int parent = other.Parent(); parent != 0 && !seen.contains(parent);) {
            if (parent == category.ID())
                return true;
            seen.insert(parent);
            const Category* up = Catalog().categories().Item(parent);
            parent = up ? up->Parent() : 0;
        }
        return false;
    };
    QList<QPair<int, QString>> choices{{0, QString()}};
    for (const auto& other : Catalog().categories())
        if (other->ID() != category.ID() && other->CType() != Category::Relational && !isBelow(*other))
            choices.append({other->ID(), other->Name()});
    return choices;
}

DbError Save(Category& category, const Values& edited, SubjectViewInterface* view)
{
    const Values current = Read(category);
    // Refused by the subject (an empty name, or one with "!", "'" or "."), which has said why.
    if (edited.name != current.name && Subject(category.DBName(), view).Rename(edited.name) && !view)
        Q_EMIT Catalog().CategoryChanged(category.ID()); // the subject tree shows the new name
    if (edited.visible != current.visible)
        if (DbError error = category.SetTreeHidden(!edited.visible); !error.ok())
            return error;
    if (edited.parent != current.parent)
        if (DbError error = category.SetParent(edited.parent); !error.ok())
            return error;
    if (edited.drawFromParent != current.drawFromParent)
        if (DbError error = category.SetDrawFromParent(edited.drawFromParent); !error.ok())
            return error;
    if (edited.singleDisplay != current.singleDisplay && edited.singleDisplay != category.SingleDisplay())
        if (DbError error = category.SetSingleDisplay(edited.singleDisplay); !error.ok())
            return error;
    return {};
}

} // namespace CategoryProperties
