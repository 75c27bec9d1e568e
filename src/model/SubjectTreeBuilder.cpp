#include "model/SubjectTreeBuilder.h"

#include "app/clsCatalog.h"
#include "model/Categories.h"
#include "model/SubjectViewInterface.h"
#include "platform/Database.h"

#include <QList>
#include <QPair>

SubjectTreeBuilder::SubjectTreeBuilder(SubjectViewInterface& view, bool leaveOutHidden)
    : m_view(view), m_leaveOutHidden(leaveOutHidden)
{
}

void SubjectTreeBuilder::BuildAll(const Categories& categories)
{
    m_view.SetRedraw(false);
    for (const auto& category : categories)
        BuildCategory(*category);
    // Sub categories move under their parents once every category has its node.
    for (const auto& category : categories)
        UpdateCategory(*category);
    m_view.Collapse();
    m_view.Sort();
    m_view.SetRedraw(true);
}

void SubjectTreeBuilder::BuildCategory(const Category& category)
{
    const bool hidden = category.TreeHidden();
    const QString key = category.DBName();
    if (!(hidden && m_leaveOutHidden)) {
        const QString icon = category.CType() == Category::People       ? QStringLiteral("People")
                             : category.CType() == Category::Relational ? QStringLiteral("Relational")
                                                                        : QStringLiteral("Special Folder");
        m_view.AddNode(QString(), key, category.Name(), key, icon, icon);
    }
    Database* db = category.database();
    if (hidden || !db)
        return;

    Result<std::unique_ptr<Recordset>> rows = db->OpenRecordset(QStringLiteral("SELECT * FROM [Tree] WHERE [CID] = ") +
                                                                    QString::number(category.ID()) + QLatin1Char(';'),
                                                                RecordsetType::Snapshot, true);
    if (!rows)
        return; // a tree without its subjects still lets the person reach the category's items
    QList<QPair<qint64, qint64>> nesting;
    QSet<qint64> ids;
    // A read that stops part way shows the subjects read so far, as a failed open shows none.
    DbError moved;
    for (Recordset& rs = *rows.value(); moved.ok() && !rs.Eof(); moved = rs.MoveNext()) {
        const qint64 id = rs.Value(QStringLiteral("ID")).toLongLong();
        const bool isQuery = rs.Value(QStringLiteral("Type")).toInt() == 1;
        m_view.AddNode(key, QString::number(id) + QLatin1Char('A'), rs.Value(QStringLiteral("Subject")).toString(), id,
                       isQuery ? QStringLiteral("Magnify") : category.ImageMain(),
                       isQuery ? QStringLiteral("Magnify") : category.ImageMainSelected());
        ids.insert(id);
        nesting.append({id, rs.Value(QStringLiteral("ParentID")).toLongLong()});
    }
    // A subject hangs under its parent subject when that subject is one of this category's; otherwise
    // (0, empty, deleted, another category's) directly under the category node.
    for (const auto& [id, parent] : nesting)
        if (parent != 0 && parent != id && ids.contains(parent))
            m_view.MoveNode(QString::number(id) + QLatin1Char('A'), QString::number(parent) + QLatin1Char('A'));
    m_view.Sort();
}

void SubjectTreeBuilder::PlaceNode(const Category& category)
{
    if (!m_view.HasNode(category.DBName()))
        return;
    const Category* parent = category.IsChild() ? Catalog().categories().Item(category.Parent()) : nullptr;
    // Under a hidden parent, or one the tree refuses, the category stays at the root.
    if (parent && parent != &category && !category.TreeHidden() && !parent->TreeHidden() &&
        m_view.HasNode(parent->DBName()) && m_view.MoveNode(category.DBName(), parent->DBName()))
        return;
    m_view.MoveNode(category.DBName(), QString());
}

void SubjectTreeBuilder::RebuildNodes(const Category& category, QSet<int>& done)
{
    if (done.contains(category.ID()))
        return;
    done.insert(category.ID());
    // Removing the node takes the nodes of the sub categories below it along; they are built again too.
    m_view.Remove(category.DBName());
    BuildCategory(category);
    PlaceNode(category);
    for (const auto& other : Catalog().categories())
        if (other.get() != &category && category.IsParentOf(other->ID()))
            RebuildNodes(*other, done);
    m_view.Sort();
}

void SubjectTreeBuilder::UpdateCategory(const Category& category)
{
    // A sub category whose node is there exactly when it should be only moves; one that was hidden or
    // shown is built again, with the sub categories that hang below it.
    const bool shown = !(m_leaveOutHidden && category.TreeHidden());
    if (category.IsChild() && m_view.HasNode(category.DBName()) == shown) {
        PlaceNode(category);
        m_view.Sort();
        return;
    }
    QSet<int> done;
    RebuildNodes(category, done);
}

void SubjectTreeBuilder::RemoveCategory(int categoryId)
{
    m_view.Remove(QStringLiteral("ktbl") + QString::number(categoryId));
}
