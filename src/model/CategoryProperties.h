#pragma once
#include "platform/DbError.h"

#include <QList>
#include <QPair>
#include <QString>

class Category;
class SubjectViewInterface;

// The settings the category properties card edits, apart from its window.
namespace CategoryProperties
{

struct Values {
    bool visible = true; // "Visible in Subject View": the inverse of TreeHidden
    QString name;
    int parent = 0;
    bool drawFromParent = false;
    QString singleDisplay;
};
Values Read(const Category& category);

// The categories the category may behave as a sub category of: first (0, "") for none, then in collection order
// every category but itself, its sub categories at any depth (choosing one would make a loop) and the Relational
// category.
QList<QPair<int, QString>> ParentChoices(const Category& category);

// Writes the fields that differ from the category's current values, in the order name, visibility, parent,
// drawing from the parent, singular display; a singular display left at the name writes nothing. The name goes
// through the category's root subject, so the subject view's node follows; a name the subject refuses is
// reported by it and the other fields are still written.
DbError Save(Category& category, const Values& edited, SubjectViewInterface* view = nullptr);

} // namespace CategoryProperties
