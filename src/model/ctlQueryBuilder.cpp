#include "model/ctlQueryBuilder.h"

#include "app/frmMessage.h"
#include "controls/GridTableView.h"
#include "controls/GridTwips.h"
#include "controls/IconLibrary.h"
#include "controls/ctlDataGrid.h"
#include "model/Category.h"
#include "model/QueryConditions.h"
#include "model/clsColumns.h"
#include "model/clsQuery.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
constexpr int MarkerWidth = 285;  // twips
constexpr int ColumnMargin = 130; // twips each value column leaves free
} // namespace

ctlQueryBuilder::ctlQueryBuilder(QWidget* parent) : QFrame(parent), m_grid(new ctlDataGrid(this))
{
    // An etched edge: a sunken outer line and a raised inner one.
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 2);
    layout->addWidget(m_grid);
    m_grid->setObjectName(QStringLiteral("QueryGrid"));

    const int marker = m_grid->AddImage(IconLibrary::Icon(QStringLiteral("Magnify")).pixmap(16, 16));
    GridColumn* markerColumn = m_grid->AddColumn(QString(), QString(), QStringLiteral("Marker"));
    markerColumn->SetColumnKind(GridColumn::Kind::Icon);
    markerColumn->SetColumnEditKind(GridColumn::EditKind::None);
    markerColumn->SetImage(marker);
    markerColumn->SetWidth(MarkerWidth);
    GridColumn* column = m_grid->AddColumn(QStringLiteral("Column to Search"), QString(), QStringLiteral("Column"));
    column->SetColumnEditKind(GridColumn::EditKind::DropDownList);
    GridColumn* condition = m_grid->AddColumn(QStringLiteral("Condition"), QString(), QStringLiteral("Condition"));
    condition->SetColumnEditKind(GridColumn::EditKind::DropDownList);
    m_grid->AddColumn(QStringLiteral("Value"), QString(), QStringLiteral("Value"));
    m_grid->SetAllowAddNew(true);
    m_grid->SetAllowDelete(true);
    m_grid->SetHeaderClickSorts(false); // rows are the criteria in their order
    m_grid->SetItemCount(0);
    m_grid->TableView()->viewport()->installEventFilter(this);

    connect(m_grid, &ctlDataGrid::UnboundReadData, this, &ctlQueryBuilder::ReadRow);
    connect(m_grid, &ctlDataGrid::UnboundUpdate, this, &ctlQueryBuilder::SaveRow);
    connect(m_grid, &ctlDataGrid::UnboundAddNew, this, &ctlQueryBuilder::AddRow);
    connect(m_grid, &ctlDataGrid::UnboundDelete, this, &ctlQueryBuilder::DeleteRow);
    connect(m_grid, &ctlDataGrid::BeforeColEdit, this, &ctlQueryBuilder::BeforeEdit);
    connect(m_grid, &ctlDataGrid::BeforeColUpdate, this, &ctlQueryBuilder::BeforeUpdate);
    connect(m_grid, &ctlDataGrid::CellCommitted, this, &ctlQueryBuilder::ColumnChosen);
    connect(m_grid, &ctlDataGrid::CellEditEnded, this, [this](int column) {
        if (column == ConditionField)
            OfferConditions(QueryConditions::Listed());
    });
}

void ctlQueryBuilder::Refresh()
{
    GridColumn* column = m_grid->Column(ColumnField);
    column->ClearValueList();
    column->SetDefaultValue(QVariant());
    if (m_category) {
        for (const auto& editable : m_category->EditableColumns())
            column->AddValueListItem(editable->Name(), editable->Name());
        column->SetDefaultValue(m_category->TitleColumn());
    }
    OfferConditions(QueryConditions::Listed());
    m_grid->Column(ConditionField)->SetDefaultValue(int(clsQueryItem::Contains));
    m_recountQueued = false;
    m_grid->SetItemCount(m_query ? m_query->Count() : 0);
}

bool ctlQueryBuilder::Update()
{
    return m_grid->CommitPendingEdit();
}

void ctlQueryBuilder::OfferConditions(const QList<int>& conditions)
{
    // Conditions not offered stay in the list, so that the other rows keep showing theirs by name.
    QList<GridValueListItem> items;
    for (const int condition : QueryConditions::Listed())
        items.append({condition, clsQueryItem::ConditionCaption(condition), 0, conditions.contains(condition)});
    m_grid->Column(ConditionField)->SetValueList(items);
}

bool ctlQueryBuilder::RowExists(int record)
{
    const int count = m_query ? m_query->Count() : 0;
    if (record >= 1 && record <= count)
        return true;
    // The grid is asking from inside its own model; it learns the new count once that is over.
    if (!m_recountQueued) {
        m_recountQueued = true;
        QTimer::singleShot(0, this, [this] {
            if (!m_recountQueued)
                return;
            m_recountQueued = false;
            m_grid->SetItemCount(m_query ? m_query->Count() : 0);
        });
    }
    return false;
}

void ctlQueryBuilder::ReadRow(GridRowBuffer* row)
{
    if (!RowExists(row->RecordNumber()))
        return;
    const clsQueryItem* item = m_query->Item(row->RecordNumber());
    row->SetValue(ColumnField, item->Column());
    row->SetValue(ConditionField, item->Condition());
    row->SetValue(ValueField, item->ValueText());
}

void ctlQueryBuilder::SaveRow(GridRowBuffer* row)
{
    if (!RowExists(row->RecordNumber()))
        return;
    // The comparison kind stays as Add worked it out.
    clsQueryItem* item = m_query->Item(row->RecordNumber());
    item->SetColumn(row->Value(ColumnField).toString());
    item->SetCondition(row->Value(ConditionField).toInt());
    item->SetValue(row->Value(ValueField).toString());
}

void ctlQueryBuilder::AddRow(GridRowBuffer* row)
{
    if (!m_query)
        return;
    if (m_query->Count() >= MaxCriteria) {
        ShowLimitMessage();
        RowExists(row->RecordNumber()); // the grid's extra row goes again
        return;
    }
    const QString column = row->Value(ColumnField).toString();
    int condition = row->Value(ConditionField).toInt();
    if (condition < clsQueryItem::Contains || condition > clsQueryItem::IsLessThan)
        condition = DefaultCondition(column);
    m_query->Add(column, condition, row->Value(ValueField).toString());
}

void ctlQueryBuilder::DeleteRow(int record)
{
    if (RowExists(record))
        m_query->Remove(record);
}

void ctlQueryBuilder::ShowLimitMessage()
{
    frmMessage::ShowMessage(QStringLiteral("A maximum of only ") + QString::number(MaxCriteria) +
                                QStringLiteral(" search criteria are possible."),
                            window());
}

int ctlQueryBuilder::DefaultCondition(const QString& column) const
{
    const std::optional<FieldType> type = m_category ? QueryConditions::FieldTypeOf(*m_category, column) : std::nullopt;
    return type ? QueryConditions::DefaultFor(*type) : int(clsQueryItem::Contains);
}

void ctlQueryBuilder::BeforeEdit(int column, bool* cancel)
{
    if (!m_query || !m_category) {
        *cancel = true;
        return;
    }
    if (column != ConditionField)
        return;
    const int row = m_grid->Row();
    const QString searched =
        row > 0 ? m_grid->Value(ColumnField).toString() : m_grid->Column(ColumnField)->DefaultValue().toString();
    const std::optional<FieldType> type = QueryConditions::FieldTypeOf(*m_category, searched);
    OfferConditions(type ? QueryConditions::Offered(*type) : QueryConditions::Listed());
}

void ctlQueryBuilder::BeforeUpdate(int column, const QVariant& oldValue, QVariant* newValue, bool* cancel)
{
    Q_UNUSED(oldValue);
    if (!m_query) {
        *cancel = true;
        return;
    }
    // A new row past the limit is refused before the grid makes room for it.
    if (m_grid->Row() == ctlDataGrid::NewRow && m_query->Count() >= MaxCriteria) {
        *cancel = true;
        ShowLimitMessage();
        return;
    }
    if (column == ColumnField && m_grid->Col() == ColumnField) {
        // The chosen column decides the condition, for this row and for rows added later.
        m_chosenCondition = DefaultCondition(newValue->toString());
        m_grid->Column(ConditionField)->SetDefaultValue(m_chosenCondition);
    }
}

void ctlQueryBuilder::ColumnChosen(int column)
{
    if (column != ColumnField || m_chosenCondition == 0)
        return;
    const int condition = m_chosenCondition;
    m_chosenCondition = 0;
    // A row added through the new-row line took the condition as its default already.
    if (m_grid->Row() > 0)
        static_cast<void>(m_grid->SetValue(ConditionField, condition)); // an unbound row keeps any value
}

void ctlQueryBuilder::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FitColumns();
}

bool ctlQueryBuilder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        FitColumns();
    return QFrame::eventFilter(watched, event);
}

void ctlQueryBuilder::FitColumns()
{
    // The width the rows have: the grid less its row selectors, border and scroll bar.
    const QWidget* rows = m_grid->TableView()->viewport();
    const int width = GridTwips::FromPixelsX(rows->width(), rows);
    const int each = std::max(600, width / 3 - ColumnMargin);
    for (const int column : {ColumnField, ConditionField, ValueField})
        m_grid->Column(column)->SetWidth(each);
}
