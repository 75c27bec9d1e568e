#include "controls/ctlDataGrid.h"

#include "controls/GridCardView.h"
#include "controls/GridHeader.h"
#include "controls/GridModel.h"
#include "controls/GridTableView.h"

#include <algorithm>

namespace
{
using RowKind = GridModel::RowKind;
} // namespace

GridColumn::SortOrder ctlDataGrid::SortOrderOf(const GridColumn* column) const
{
    const int index = ColumnIndexOf(column);
    for (const SortKey& key : m_sortKeys)
        if (key.column == index)
            return key.order;
    return GridColumn::SortOrder::None;
}

void ctlDataGrid::ClearSortKeys()
{
    m_sortKeys.clear();
    ScheduleArrange();
}

void ctlDataGrid::AddSortKey(int column, GridColumn::SortOrder order)
{
    if (!Column(column) || order == GridColumn::SortOrder::None)
        return;
    m_sortKeys.erase(
        std::remove_if(m_sortKeys.begin(), m_sortKeys.end(), [column](const SortKey& k) { return k.column == column; }),
        m_sortKeys.end());
    m_sortKeys.append({column, order});
    ScheduleArrange();
}

void ctlDataGrid::HeaderClicked(int logical)
{
    if (m_table->Header()->ClickSuppressed())
        return;
    const int column = logical + 1;
    Q_EMIT ColumnHeaderClicked(column);
    if (!m_headerClickSorts || !Column(column))
        return;
    const bool wasAscending = SortOrderOf(Column(column)) == GridColumn::SortOrder::Ascending;
    m_sortKeys.clear();
    m_sortKeys.append({column, wasAscending ? GridColumn::SortOrder::Descending : GridColumn::SortOrder::Ascending});
    if (DbError error = Arrange(m_collapsed); !error.ok())
        ReportError(error);
}

int ctlDataGrid::GroupColumn(int group) const
{
    return group >= 0 && group < m_groups.size() ? ColumnIndexOf(m_groups[group].column) : 0;
}

QString ctlDataGrid::GroupColumnKey(int group) const
{
    return group >= 0 && group < m_groups.size() ? m_groups[group].column->Key() : QString();
}

int ctlDataGrid::GroupSortOrder(int group) const
{
    return group >= 0 && group < m_groups.size() ? int(m_groups[group].order) : 0;
}

void ctlDataGrid::ClearGroups()
{
    m_groups.clear();
    ScheduleArrange();
}

bool ctlDataGrid::AddGroup(const QString& columnKey, int sortOrder)
{
    GridColumn* column = ColumnByKey(columnKey);
    return column && AddGroup(column->Index(),
                              sortOrder < 0 ? GridColumn::SortOrder::Descending : GridColumn::SortOrder::Ascending);
}

bool ctlDataGrid::AddGroup(int column, GridColumn::SortOrder order)
{
    GridColumn* grouped = Column(column);
    if (!grouped || m_groups.size() >= 4 || order == GridColumn::SortOrder::None)
        return false;
    m_groups.append({grouped, order});
    ScheduleArrange();
    return true;
}

DbError ctlDataGrid::Regroup(bool collapsed)
{
    m_collapsed = collapsed;
    return Arrange(collapsed);
}

void ctlDataGrid::ScheduleArrange()
{
    // Sort keys and groups usually change several at a time: they take effect together, at Regroup, at the
    // next look at the rows, or once the host's code has run.
    m_arrangementPending = true;
    if (m_arrangeQueued)
        return;
    m_arrangeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_arrangeQueued = false;
            if (m_arrangementPending)
                if (DbError error = Arrange(m_collapsed); !error.ok())
                    ReportError(error);
        },
        Qt::QueuedConnection);
}

void ctlDataGrid::EnsureArranged() const
{
    // Arranged on demand, before the queued arrangement: the failure is reported here or not at all.
    if (m_arrangementPending)
        if (DbError error = const_cast<ctlDataGrid*>(this)->Arrange(m_collapsed); !error.ok())
            const_cast<ctlDataGrid*>(this)->ReportError(error);
}

void ctlDataGrid::RegroupCollapsed()
{
    if (DbError error = Regroup(true); !error.ok())
        ReportError(error);
}

DbError ctlDataGrid::Arrange(bool collapsed)
{
    m_arrangementPending = false;
    GridSource* source = m_model->Source();
    if (!source)
        return {};
    if (IsEditing() && !CommitPendingEdit())
        CancelEdit();
    static_cast<void>(source->Flush()); // an unbound row goes to its host, which reports its own failures
    QList<GridSource::OrderLevel> groups;
    for (const GroupSpec& group : m_groups) {
        const int field = m_model->FieldOfColumn(ColumnIndexOf(group.column) - 1);
        if (field >= 0)
            groups.append({field, group.order == GridColumn::SortOrder::Descending, group.column->ColumnSortKind()});
    }
    QList<GridSource::OrderLevel> sort;
    for (const SortKey& key : m_sortKeys) {
        const int field = m_model->FieldOfColumn(key.column - 1);
        if (field >= 0)
            sort.append({field, key.order == GridColumn::SortOrder::Descending, Column(key.column)->ColumnSortKind()});
    }
    const int column = std::max(0, Col() - 1);
    const DbError error = m_model->Arrange(groups, sort, collapsed);
    m_table->Header()->viewport()->update();
    m_card->Relayout();
    // The first row becomes current, as after every load.
    const int first = m_model->FirstRecordRow();
    if (first < m_model->rowCount()) {
        QAbstractItemView* view = ActiveView();
        view->selectionModel()->setCurrentIndex(m_model->index(first, column),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->scrollToTop();
    }
    return error;
}

bool ctlDataGrid::IsGroupRow(int row) const
{
    EnsureArranged();
    return m_model->Ref(ModelRow(row)).kind == RowKind::Group;
}

int ctlDataGrid::GroupRowColumn(int row) const
{
    const GridModel::RowRef ref = m_model->Ref(ModelRow(row));
    return ref.kind == RowKind::Group ? GroupColumn(m_model->Source()->Groups().node(ref.node).level) : 0;
}

QVariant ctlDataGrid::GroupRowValue(int row) const
{
    const GridModel::RowRef ref = m_model->Ref(ModelRow(row));
    return ref.kind == RowKind::Group ? m_model->Source()->Groups().node(ref.node).value : QVariant();
}

qint64 ctlDataGrid::GroupRowCount(int row) const
{
    const GridModel::RowRef ref = m_model->Ref(ModelRow(row));
    return ref.kind == RowKind::Group ? m_model->Source()->Groups().node(ref.node).count : 0;
}

QList<QVariant> ctlDataGrid::GroupRowValues(int row, int column) const
{
    EnsureArranged();
    QList<QVariant> values;
    const GridModel::RowRef ref = m_model->Ref(ModelRow(row));
    const int field = m_model->FieldOfColumn(column - 1);
    if (ref.kind != RowKind::Group || field < 0)
        return values;
    // A group's records are one run of positions, in the order they show.
    const GridGroupTree::Node& node = m_model->Source()->Groups().node(ref.node);
    values.reserve(qsizetype(node.count));
    for (qint64 position = node.first; position < node.first + node.count; ++position)
        values << m_model->Source()->Value(position, field);
    return values;
}

bool ctlDataGrid::IsGroupExpanded(int row) const
{
    const GridModel::RowRef ref = m_model->Ref(ModelRow(row));
    return ref.kind == RowKind::Group && m_model->Source()->Groups().node(ref.node).expanded;
}

void ctlDataGrid::SetGroupExpanded(int row, bool expanded)
{
    const GridModel::RowRef ref = m_model->Ref(ModelRow(row));
    if (ref.kind == RowKind::Group)
        m_model->SetExpanded(ref.node, expanded);
}
