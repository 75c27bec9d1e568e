#pragma once
#include "platform/Result.h"

#include <QString>
#include <QStringList>

#include <functional>

class Category;

// Search and replace: a piece of text replaced by another in one text-like column of every item of a category.
namespace SearchAndReplace
{
// The columns offered: the category's editable columns of type Plain Text, People, Auto-complete, Memo/Rich Text
// and Internet/File, sorted by name.
QStringList ReplaceableColumns(Category& category);

// Told how many of the total items to change are changed so far.
using Progress = std::function<void(int done, int total)>;

// Replaces every occurrence of Find in InColumn by ReplaceWith, letter case ignored as the catalog ignores it (é
// matches É); in a memo only its text changes, never its formatting codes. All items change in one transaction or,
// on a failure, none does. Returns how many items changed: the same match decides which items are counted and
// which change, so the count is exactly the items changed. An empty Find changes nothing. [Modified] is left as it
// was. A column that is not offered (ReplaceableColumns) is refused.
Result<int> ReplaceValues(const QString& Find, Category& InCategory, const QString& InColumn,
                          const QString& ReplaceWith, const Progress& progress = {});
} // namespace SearchAndReplace
