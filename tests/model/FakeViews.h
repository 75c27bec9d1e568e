/*
 * Implements the subject-tree and grid-grouping interfaces by recording what they are told, so
 * tests can inspect the resulting tree and groups. FakeSubjectView keeps its nodes in a map keyed
 * by node key, each node holding its parent's key. It keeps a tree control's rules: no duplicate
 * key, no missing parent, no move under the node's own descendant. Calls with no visible effect,
 * such as Sort, Collapse, SetRedraw and selection, are counted or logged in public fields for
 * tests to read. FakeGrid accepts groups only on the column keys it was built with.
 */
#pragma once
#include "model/GroupingInterface.h"
#include "model/Subject.h"
#include "model/SubjectViewInterface.h"

#include <QMap>
#include <QStringList>

#include <algorithm>

// Stand-ins for the controls the model fills: they keep what they are told, the way the real controls
// would, so tests can look at the tree and the grid's groups.

class FakeSubjectView : public SubjectViewInterface
{
public:
    struct Node {
        QString parent; // empty at the root
        QString text;
        QVariant tag;
        QString image;
        QString selectedImage;
    };

    void AddNode(const QString& parentKey, const QString& key, const QString& text, const QVariant& tag,
                 const QString& image, const QString& selectedImage) override
    {
        // A refused add leaves nodes untouched and only raises refusedAdds, so a test can see that
        // an add failed.
        if (nodes.contains(key) || (!parentKey.isEmpty() && !nodes.contains(parentKey))) {
            ++refusedAdds; // a tree control refuses a duplicate key or a missing parent
            return;
        }
        nodes.insert(key, {parentKey, text, tag, image, selectedImage});
    }
    bool HasNode(const QString& key) const override { return nodes.contains(key); }
    bool MoveNode(const QString& key, const QString& newParentKey) override
    {
        if (!nodes.contains(key) || (!newParentKey.isEmpty() && !nodes.contains(newParentKey)))
            return false;
        // Walks up from the new parent to the root; meeting the moved node means the move would
        // put it under its own descendant, e.g. moving A under its child B finds A as B's parent
        // and is refused; a key not in nodes yields an empty parent and ends the walk.
        for (QString up = newParentKey; !up.isEmpty(); up = nodes.value(up).parent)
            if (up == key)
                return false;
        nodes[key].parent = newParentKey;
        return true;
    }
    void Remove(const QString& key) override
    {
        if (!nodes.contains(key))
            return;
        // Children go first, so removed lists a node's descendants before the node itself.
        for (const QString& child : ChildKeys(key))
            Remove(child);
        nodes.remove(key);
        removed << key;
    }
    QString NodeText(const QString& key) const override { return nodes.value(key).text; }
    void SetNodeText(const QString& key, const QString& text) override
    {
        if (nodes.contains(key))
            nodes[key].text = text;
    }
    void SetNodeImages(const QString& key, const QString& image, const QString& selectedImage) override
    {
        if (nodes.contains(key)) {
            nodes[key].image = image;
            nodes[key].selectedImage = selectedImage;
        }
    }
    // Children sorted by text, as the tree keeps them.
    QStringList ChildKeys(const QString& key) const override
    {
        QStringList children;
        for (auto it = nodes.begin(); it != nodes.end(); ++it)
            if (it.value().parent == key)
                children << it.key();
        // Sorted case-insensitively by text; an empty key gives the nodes whose parent is empty,
        // the roots.
        std::sort(children.begin(), children.end(), [this](const QString& a, const QString& b) {
            return nodes.value(a).text.compare(nodes.value(b).text, Qt::CaseInsensitive) < 0;
        });
        return children;
    }
    void Sort() override { ++sorts; }
    void Collapse() override { ++collapses; }
    void SetRedraw(bool on) override { redraws << on; }
    void SetSelected(const QString& subjectKey) override { selected << subjectKey; }
    void UseSelectedNode() override { ++usedSelectedNode; }

    // "ktbl3/57A" style path of a node, for compact comparisons.
    QString Path(const QString& key) const
    {
        if (!nodes.contains(key))
            return QString();
        const QString parent = nodes.value(key).parent;
        // Joins keys from the root down, e.g. a child B of root A gives "A/B".
        return parent.isEmpty() ? key : Path(parent) + QLatin1Char('/') + key;
    }
    QStringList Roots() const { return ChildKeys(QString()); }

    QMap<QString, Node> nodes;
    QStringList removed;
    QStringList selected;
    QList<bool> redraws;
    int refusedAdds = 0;
    int sorts = 0;
    int collapses = 0;
    int usedSelectedNode = 0;
};

class FakeGrid : public GroupingInterface
{
public:
    explicit FakeGrid(QStringList columnKeys = {}) : columns(std::move(columnKeys)) {}

    int GroupCount() const override { return int(groups.size()); }
    QString GroupColumnKey(int index) const override { return groups.at(index).first; }
    int GroupSortOrder(int index) const override { return groups.at(index).second; }
    void ClearGroups() override
    {
        groups.clear();
        ++clears;
    }
    bool AddGroup(const QString& columnKey, int sortOrder) override
    {
        // A grid built with no column keys accepts no group; the match ignores case.
        if (!columns.contains(columnKey, Qt::CaseInsensitive))
            return false;
        groups.append({columnKey, sortOrder});
        return true;
    }
    void RegroupCollapsed() override { ++regroups; }

    QStringList columns;
    QList<QPair<QString, int>> groups;
    int clears = 0;
    int regroups = 0;
};
