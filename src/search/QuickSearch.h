#pragma once
#include "platform/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

class Categories;
class Category;

// Quick search: every item of every category in which a word occurs anywhere in one of its searchable columns,
// letter case ignored as the catalog ignores it everywhere (é matches É), memos matched on the text a person
// reads. Hits come by category in collection order, within a category by ID. A word of three or more characters
// is answered by the quick-search index where the category's index is current; shorter words, and categories
// whose index is not, are answered by scanning, with the same hits.
namespace QuickSearch
{
struct Hit {
    int categoryId = 0;
    int itemId = 0;
    bool operator==(const Hit&) const = default;
};

// What a hit shows: read when the hit comes into view, so a long hit list costs nothing for the rows never seen.
struct HitDetails {
    QString title; // empty when it cannot be read
    int parentId = 0;
};

enum class Method { Best, Scan };

// The text searched for: the text with the spaces at its ends trimmed; empty means there is nothing to search.
QString SearchWord(const QString& text);
// The catalog's LIKE pattern that finds the word anywhere, its wildcards standing for themselves ("C#" finds C#,
// not C1).
QString ContainsPattern(const QString& word);
// A category's searchable columns: its editable columns in order, without pictures and check boxes, the first 39.
QStringList SearchableColumns(Category& category);
// The hits of every category but the Relational one. An empty word finds nothing.
Result<QList<Hit>> Run(Categories& categories, const QString& text, Method method = Method::Best);
// The hits of one category.
Result<QList<int>> RunCategory(Category& category, const QString& word, Method method = Method::Best);
HitDetails Details(Category& category, int itemId);
} // namespace QuickSearch
