/*
 * Shows grid rows as cards laid out in a wrapping flow, each with a caption band and one labelled
 * line per visible, captioned column. Measure derives every size from the grid's settings and the
 * viewport width into m_metrics. The geometry functions CardOrigin, CardRect, visualRect and
 * indexAt all read those metrics, so Measure must run first, which updateGeometries does on
 * resize, insert and reset. Key and mouse events are reported to the grid's signals around the
 * base handling. m_clickEdit is fed presses and releases; it opens an editor through its callback
 * and is cancelled when another edit opens or on a double click.
 */
#include "controls/GridCardView.h"

#include "controls/GridModel.h"
#include "controls/GridTwips.h"
#include "controls/ctlDataGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

// The callback edits with AllEditTriggers, so the view's own trigger set cannot block it, and it
// does nothing while an editor is already open.
GridCardView::GridCardView(ctlDataGrid* grid)
    : QAbstractItemView(grid), m_grid(grid), m_clickEdit(this, [this](const QModelIndex& cell) {
          if (state() != EditingState)
              QAbstractItemView::edit(cell, AllEditTriggers, nullptr);
      })
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoScroll(true);
}

void GridCardView::Measure()
{
    // m_visible holds zero-based model columns in display order; grid columns are 1-based, hence
    // Index() - 1.
    m_visible.clear();
    for (int position = 1; position <= m_grid->ColumnCount(); ++position)
        if (const GridColumn* column = m_grid->ColumnAtPosition(position))
            if (column->Visible() && !column->Caption().isEmpty()) // a line needs its caption
                m_visible << column->Index() - 1;
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics plain(font());
    const QFontMetrics strong(bold);
    Metrics& m = m_metrics;
    // A line is the text height, at least 16 px, plus 8 px padding.
    m.lineHeight = std::max(plain.height(), 16) + 8;
    // The caption band exists only when a caption column is set; otherwise a 6 px gap stays at the
    // top.
    m.captionHeight = m_grid->CardCaptionColumn() > 0 ? strong.height() + 12 : 6;
    int labels = 0;
    for (const int column : m_visible)
        labels = std::max(labels, strong.horizontalAdvance(m_grid->Column(column + 1)->Caption()) + 18);
    const int available = std::max(120, viewport()->width() - 2 * Margin);
    // The card width comes from twips, clamped between 120 px and the usable viewport width.
    m.cardWidth = std::clamp(GridTwips::ToPixelsX(m_grid->CardWidth(), this), 120, available);
    // Labels take at most 45% of the card: a 300 px card allows at most 135 px.
    m.labelWidth = std::min(labels, m.cardWidth * 45 / 100);
    // The extra pixel is the bottom border.
    m.cardHeight = m.captionHeight + int(m_visible.size()) * m.lineHeight + 1;
    // The number of cards per row is the largest n with n*(cardWidth+Margin)+Margin within the
    // viewport, and at least 1.
    m.perLine = std::max(1, (viewport()->width() - Margin) / (m.cardWidth + Margin));
}

void GridCardView::Relayout()
{
    Measure();
    updateGeometries();
    viewport()->update();
}

// Returns -1 for a column that has no line, which is how hidden columns are recognized.
int GridCardView::Line(int column) const
{
    return int(m_visible.indexOf(column));
}

QPoint GridCardView::CardOrigin(int row) const
{
    const Metrics& m = m_metrics;
    return QPoint(Margin + (row % m.perLine) * (m.cardWidth + Margin),
                  Margin + (row / m.perLine) * (m.cardHeight + Margin));
}

// Content coordinates minus the scroll offsets give viewport coordinates.
QRect GridCardView::CardRect(int row) const
{
    return QRect(CardOrigin(row) - QPoint(horizontalOffset(), verticalOffset()),
                 QSize(m_metrics.cardWidth, m_metrics.cardHeight));
}

QRect GridCardView::CaptionRect(int row) const
{
    const QRect card = CardRect(row);
    return QRect(card.left(), card.top(), card.width(), m_metrics.captionHeight);
}

// The value area lies right of the label, one line high, and stops 1 px short of the right border.
QRect GridCardView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return QRect();
    const int line = Line(index.column());
    if (line < 0)
        return QRect();
    const QRect card = CardRect(index.row());
    const Metrics& m = m_metrics;
    return QRect(card.left() + m.labelWidth, card.top() + m.captionHeight + line * m.lineHeight,
                 m.cardWidth - m.labelWidth - 1, m.lineHeight);
}

// Reverses CardOrigin by integer division to find the card line and place, then rejects points in
// the margins between cards. A click on the caption maps to the first line.
QModelIndex GridCardView::indexAt(const QPoint& point) const
{
    if (!model() || m_visible.isEmpty())
        return QModelIndex();
    const Metrics& m = m_metrics;
    const QPoint p = point + QPoint(horizontalOffset(), verticalOffset());
    const int line = (p.y() - Margin) / (m.cardHeight + Margin);
    const int place = (p.x() - Margin) / (m.cardWidth + Margin);
    if (p.x() < Margin || p.y() < Margin || place >= m.perLine)
        return QModelIndex();
    const int row = line * m.perLine + place;
    if (row >= model()->rowCount())
        return QModelIndex();
    const QPoint origin = CardOrigin(row);
    const QPoint inside = p - origin;
    if (inside.x() >= m.cardWidth || inside.y() >= m.cardHeight)
        return QModelIndex();
    const int field = inside.y() < m.captionHeight ? 0 : (inside.y() - m.captionHeight) / m.lineHeight;
    if (field >= m_visible.size())
        return QModelIndex();
    return model()->index(row, m_visible[field]);
}

// The hint is ignored; the view scrolls just enough to show the card with a margin, and for a card
// taller than the viewport the min keeps its top in view.
void GridCardView::scrollTo(const QModelIndex& index, ScrollHint)
{
    if (!index.isValid())
        return;
    const QRect card = CardRect(index.row());
    const QRect area = viewport()->rect();
    if (card.top() < area.top())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + card.top() - Margin);
    else if (card.bottom() > area.bottom())
        verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                      std::min(card.bottom() - area.bottom() + Margin, card.top() - Margin));
    if (card.left() < area.left())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + card.left() - Margin);
    else if (card.right() > area.right())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + card.right() - area.right() + Margin);
}

// Down and Next walk the lines of a card and then go to the first line of the next card; Up and
// Previous mirror that. Left and Right step one card and PageUp and PageDown one card row, each
// keeping the line. With no current index, the first card's first line is returned.
QModelIndex GridCardView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    if (!model() || model()->rowCount() == 0 || m_visible.isEmpty())
        return QModelIndex();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, m_visible.first());
    const int rows = model()->rowCount();
    const int lines = int(m_visible.size());
    int row = current.row();
    int line = std::max(0, Line(current.column()));
    switch (action) {
    case MoveNext:
    case MoveDown:
        if (line + 1 < lines)
            ++line;
        else if (row + 1 < rows) {
            ++row;
            line = 0;
        }
        break;
    case MovePrevious:
    case MoveUp:
        if (line > 0)
            --line;
        else if (row > 0) {
            --row;
            line = lines - 1;
        }
        break;
    case MoveRight:
        row = std::min(row + 1, rows - 1);
        break;
    case MoveLeft:
        row = std::max(row - 1, 0);
        break;
    case MovePageDown:
        row = std::min(row + m_metrics.perLine, rows - 1);
        break;
    case MovePageUp:
        row = std::max(row - m_metrics.perLine, 0);
        break;
    case MoveHome:
        row = 0;
        line = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        line = lines - 1;
        break;
    }
    return model()->index(row, m_visible[line]);
}

int GridCardView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int GridCardView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool GridCardView::isIndexHidden(const QModelIndex& index) const
{
    return Line(index.column()) < 0;
}

// Selects whole rows for every card the rectangle touches. Cards are ordered by their top, so the
// loop stops at the first card below the rectangle.
void GridCardView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
{
    if (!model() || !selectionModel())
        return;
    QItemSelection selection;
    const QRect area = rect.normalized();
    const int columns = model()->columnCount();
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QRect card = CardRect(row);
        if (card.top() > area.bottom())
            break;
        if (card.intersects(area))
            selection.select(model()->index(row, 0), model()->index(row, columns - 1));
    }
    selectionModel()->select(selection, flags);
}

QRegion GridCardView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            region += CardRect(row);
    return region;
}

// Measure runs first because every size depends on the viewport width.
void GridCardView::updateGeometries()
{
    Measure();
    const Metrics& m = m_metrics;
    const int rows = model() ? model()->rowCount() : 0;
    // Rounds up, so a partly filled last row of cards still gets its height.
    const int lines = (rows + m.perLine - 1) / m.perLine;
    const int height = Margin + lines * (m.cardHeight + Margin);
    // The content is only as wide as the cards shown when there are fewer rows than perLine.
    const int width = Margin + std::min(rows, m.perLine) * (m.cardWidth + Margin);
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(m.lineHeight);
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
    QAbstractItemView::updateGeometries();
}

void GridCardView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void GridCardView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
}

void GridCardView::reset()
{
    QAbstractItemView::reset();
    updateGeometries();
}

// Paints only the card rows that meet the viewport, found from the vertical offset.
void GridCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(viewport()->rect(), pal.color(QPalette::Window));
    if (!model() || m_visible.isEmpty())
        return;
    const Metrics& m = m_metrics;
    QFont bold = font();
    bold.setBold(true);
    const int rows = model()->rowCount();
    const int firstLine = std::max(0, (verticalOffset() - Margin) / (m.cardHeight + Margin));
    const int lastLine = (verticalOffset() + viewport()->height()) / (m.cardHeight + Margin);
    for (int row = firstLine * m.perLine; row < std::min(rows, (lastLine + 1) * m.perLine); ++row) {
        const QRect card = CardRect(row);
        const bool selected = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
        // The card with a soft shadow.
        painter.fillRect(card.translated(2, 2), QColor(0, 0, 0, 28));
        painter.fillRect(card, pal.color(QPalette::Base));
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawRect(card.adjusted(0, 0, -1, -1));
        // The caption band.
        const QRect caption = CaptionRect(row).adjusted(1, 1, -1, 0);
        QLinearGradient band(caption.topLeft(), caption.bottomLeft());
        const QColor tone = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button);
        band.setColorAt(0, tone.lighter(112));
        band.setColorAt(1, tone);
        painter.fillRect(caption, band);
        if (m_grid->CardCaptionColumn() > 0) {
            painter.setFont(bold);
            painter.setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
            const QString title = model()->index(row, m_grid->CardCaptionColumn() - 1).data(Qt::DisplayRole).toString();
            painter.drawText(caption.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(bold).elidedText(title, Qt::ElideRight, caption.width() - 16));
        }
        for (int line = 0; line < m_visible.size(); ++line) {
            const int column = m_visible[line];
            const QModelIndex index = model()->index(row, column);
            const int top = card.top() + m.captionHeight + line * m.lineHeight;
            const QRect label(card.left() + 1, top, m.labelWidth - 1, m.lineHeight);
            painter.fillRect(label, pal.color(QPalette::AlternateBase));
            painter.setFont(bold);
            painter.setPen(pal.color(QPalette::Text));
            painter.drawText(label.adjusted(8, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(bold).elidedText(m_grid->Column(column + 1)->Caption(), Qt::ElideRight,
                                                           label.width() - 12));
            painter.setPen(pal.color(QPalette::Midlight));
            painter.drawLine(card.left() + 1, top + m.lineHeight - 1, card.right() - 1, top + m.lineHeight - 1);
            painter.drawLine(label.right(), top, label.right(), top + m.lineHeight - 1);
            // A cell with an open editor widget is left to that widget.
            if (indexWidget(index))
                continue;
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(index).adjusted(4, 0, 0, -1);
            // The delegate's selection look is cleared because the caption band shows the
            // selection instead.
            option.state &= ~QStyle::State_Selected;
            if (index == currentIndex()) {
                painter.fillRect(visualRect(index).adjusted(0, 0, 0, -1), pal.color(QPalette::Highlight).lighter(180));
                option.state |= QStyle::State_HasFocus;
            }
            option.font = font();
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
}

void GridCardView::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    // A handler of KeyDown can set handled to stop the view's own processing.
    Q_EMIT m_grid->KeyDown(event->key(), event->modifiers(), &handled);
    if (handled)
        return;
    // Select all goes to the grid so that its own select-all runs instead of the base view's.
    if (event->matches(QKeySequence::SelectAll)) {
        m_grid->SelectAll();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void GridCardView::keyReleaseEvent(QKeyEvent* event)
{
    QAbstractItemView::keyReleaseEvent(event);
    Q_EMIT m_grid->KeyUp(event->key(), event->modifiers());
}

bool GridCardView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opened = QAbstractItemView::edit(index, trigger, event);
    // Once a normal trigger opens an editor, the pending click edit is cancelled so it cannot open
    // a second one.
    if (opened)
        m_clickEdit.Cancel();
    return opened;
}

void GridCardView::mousePressEvent(QMouseEvent* event)
{
    // MouseDown is emitted before the base handling moves the current cell or selection.
    Q_EMIT m_grid->MouseDown(event->button(), event->modifiers(), event->position().toPoint());
    const QModelIndex index = indexAt(event->position().toPoint());
    m_clickEdit.Pressed(index, event);
    QAbstractItemView::mousePressEvent(event);
}

void GridCardView::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractItemView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // Passes whether an editor is open at the release.
    m_clickEdit.Released(index, state() == EditingState);
    Q_EMIT m_grid->MouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

void GridCardView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The pending click edit is cancelled, so only the double-click trigger opens an editor.
    m_clickEdit.Cancel();
    Q_EMIT m_grid->DoubleClicked();
    QAbstractItemView::mouseDoubleClickEvent(event);
}

void GridCardView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // The current-cell highlight is drawn in paintEvent, so the whole viewport is repainted.
    viewport()->update();
    m_grid->CurrentMoved(current, previous);
}

void GridCardView::commitData(QWidget* editor)
{
    // The flag is cleared before the base commit, so a failure recorded afterwards belongs to this
    // commit.
    m_grid->m_commitFailed = false;
    QAbstractItemView::commitData(editor);
}

void GridCardView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // When the grid's HoldRefusedEditor returns true, the editor stays open and the base close is
    // skipped.
    if (m_grid->HoldRefusedEditor(this, editor, hint))
        return;
    QAbstractItemView::closeEditor(editor, hint);
}
