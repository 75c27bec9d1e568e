#include "controls/ctlDataGrid.h"

#include "controls/GridCardView.h"
#include "controls/GridModel.h"
#include "controls/GridTableView.h"
#include "controls/GridTwips.h"

#include <QEvent>
#include <QHeaderView>
#include <QStackedLayout>

#include <algorithm>

void ctlDataGrid::SetAllowAddNew(bool allow)
{
    m_allowAddNew = allow;
    if (IsEditing())
        CancelEdit();
    m_model->SetNewRowLine(allow);
}

void ctlDataGrid::SetAllowEdit(bool allow)
{
    m_allowEdit = allow;
    if (!allow && IsEditing())
        CancelEdit();
}

void ctlDataGrid::SetGridLines(bool on)
{
    m_table->setShowGrid(on);
}

bool ctlDataGrid::GridLines() const
{
    return m_table->showGrid();
}

void ctlDataGrid::SetBodyFont(const QFont& font)
{
    m_table->setFont(font);
    m_card->setFont(font);
    UpdateRowHeight();
    m_card->Relayout();
}

QFont ctlDataGrid::BodyFont() const
{
    return m_table->font();
}

void ctlDataGrid::SetHeaderFont(const QFont& font)
{
    m_table->horizontalHeader()->setFont(font);
    m_table->updateGeometry();
}

QFont ctlDataGrid::HeaderFont() const
{
    return m_table->horizontalHeader()->font();
}

void ctlDataGrid::SetHeaderHeight(int twips)
{
    m_table->horizontalHeader()->setMinimumHeight(GridTwips::ToPixelsY(twips, this));
    m_table->horizontalHeader()->updateGeometry();
    QMetaObject::invokeMethod(m_table, "updateGeometries"); // lays the headers out again
}

int ctlDataGrid::HeaderHeight() const
{
    return GridTwips::FromPixelsY(m_table->horizontalHeader()->sizeHint().height(), this);
}

void ctlDataGrid::SetColumnHeaders(bool visible)
{
    m_table->horizontalHeader()->setVisible(visible);
}

bool ctlDataGrid::ColumnHeaders() const
{
    return !m_table->horizontalHeader()->isHidden();
}

void ctlDataGrid::SetRowSelectors(bool visible)
{
    m_table->verticalHeader()->setVisible(visible);
}

bool ctlDataGrid::RowSelectors() const
{
    return !m_table->verticalHeader()->isHidden();
}

void ctlDataGrid::SetAlternatingRowColors(bool on)
{
    m_table->setAlternatingRowColors(on);
}

bool ctlDataGrid::AlternatingRowColors() const
{
    return m_table->alternatingRowColors();
}

void ctlDataGrid::SetRowColors(const QColor& row, const QColor& alternateRow)
{
    for (QWidget* view : {static_cast<QWidget*>(m_table), static_cast<QWidget*>(m_card)}) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, row);
        palette.setColor(QPalette::AlternateBase, alternateRow);
        view->setPalette(palette);
    }
}

void ctlDataGrid::SetNewRowCaption(const QString& text)
{
    m_newRowCaption = text;
    m_table->viewport()->update();
}

void ctlDataGrid::SetLayout(Layout layout)
{
    if (layout == m_layout)
        return;
    if (IsEditing() && !CommitPendingEdit())
        CancelEdit();
    const int row = Row();
    m_layout = layout;
    m_model->SetRecordsOnly(layout == Layout::Card);
    m_stack->setCurrentWidget(ActiveView());
    setFocusProxy(ActiveView());
    m_card->Relayout();
    if (row > 0)
        SetRow(row);
    else if (m_model->rowCount() > 0)
        SetRow(1);
}

void ctlDataGrid::SetCardWidth(int twips)
{
    m_cardWidth = std::max(0, twips);
    m_card->Relayout();
}

void ctlDataGrid::SetCardCaptionColumn(int column)
{
    m_cardCaptionColumn = Column(column) ? column : 0;
    m_card->Relayout();
}

int ctlDataGrid::AddImage(const QPixmap& picture)
{
    m_images.push_back(picture.size() == QSize(16, 16)
                           ? picture
                           : picture.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_table->viewport()->update();
    return int(m_images.size());
}

void ctlDataGrid::RemoveImage(int index)
{
    if (index >= 1 && index <= int(m_images.size()))
        m_images.erase(m_images.begin() + (index - 1));
    m_table->viewport()->update();
}

void ctlDataGrid::ClearImages()
{
    m_images.clear();
    m_table->viewport()->update();
}

QPixmap ctlDataGrid::Image(int index) const
{
    return index >= 1 && index <= int(m_images.size()) ? m_images[size_t(index - 1)] : QPixmap();
}

void ctlDataGrid::UpdateRowHeight()
{
    const int height = std::max(20, QFontMetrics(m_table->font()).height() + 7);
    m_table->verticalHeader()->setDefaultSectionSize(height);
}

void ctlDataGrid::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateRowHeight();
        m_card->Relayout();
    }
}
