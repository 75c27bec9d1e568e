#pragma once
#include <QSet>

class Categories;
class Category;
class SubjectViewInterface;

// Fills a subject tree from the catalog: one node per category (under its parent category's node for a
// sub category), and below it the category's subjects as [Tree] nests them.
class SubjectTreeBuilder
{
public:
    // The main subject view leaves out the categories marked hidden; a picker shows every category.
    SubjectTreeBuilder(SubjectViewInterface& view, bool leaveOutHidden);

    // Every category with its subjects, sub categories under their parents, collapsed and sorted.
    void BuildAll(const Categories& categories);
    // Adds the category's node and its subjects' nodes.
    void BuildCategory(const Category& category);
    // Places the category's node after its parent or its visibility changed: under its parent's node when
    // it has a parent and neither is hidden, otherwise built again at the root; its sub categories follow.
    void UpdateCategory(const Category& category);
    // Removes the category's node with everything below it.
    void RemoveCategory(int categoryId);

private:
    void PlaceNode(const Category& category);
    void RebuildNodes(const Category& category, QSet<int>& done);

    SubjectViewInterface& m_view;
    bool m_leaveOutHidden;
};
