#include "tree/ctlSubjectView.h"

#include "app/clsCatalog.h"
#include "app/frmMessage.h"
#include "model/Categories.h"
#include "model/Category.h"
#include "platform/UserInterface.h"
#include "tree/SubjectTree.h"

#include <QTimer>

// How the subject view answers the mouse, the keyboard and drag and drop.

void ctlSubjectView::NodePressed(QTreeWidgetItem* node)
{
    SetSelected(SubjectKeyOf(node));
}

void ctlSubjectView::NodeCurrentChanged(QTreeWidgetItem* node)
{
    // The keyboard moves the highlight: the highlighted node becomes the selected subject, as a click does.
    // The tree's own moves (focus arriving, nodes going) select nothing.
    if (!m_fromKeyboard || m_highlighting || m_selectionOnly || !node)
        return;
    const QString key = SubjectKeyOf(node);
    if (m_selected && m_selected->ID() == key)
        return;
    SetSelected(key);
}

void ctlSubjectView::ButtonReleased(Qt::MouseButton button, QTreeWidgetItem* node, const QPoint& globalPos)
{
    if (m_selectionOnly)
        return;
    if (button == Qt::RightButton) {
        m_menu->popup(globalPos);
        return;
    }
    if (node && m_selected)
        m_selected->OpenSubject();
}

Qt::DropAction ctlSubjectView::DragOver(QTreeWidgetItem* node)
{
    if (m_dropHighlight != node) {
        m_dropHighlight = node;
        m_tree->viewport()->update();
    }
    if (!node) {
        m_hoverNode = nullptr;
        return Qt::IgnoreAction;
    }
    QTreeWidgetItem* dragged = m_selected && !m_selected->IsCategory() ? Node(m_selected->NodeKey()) : nullptr;
    if (!dragged || CategoryNodeOf(node) != CategoryNodeOf(dragged))
        return Qt::IgnoreAction;
    for (QTreeWidgetItem* up = node; up; up = up->parent())
        if (up == dragged)
            return Qt::IgnoreAction; // onto itself or below itself: nothing can move there
    if (node != m_hoverNode) {
        m_hoverNode = node;
        m_hoverTimer->start();
    }
    return Qt::MoveAction;
}

void ctlSubjectView::HoverTimerFired()
{
    m_hoverTimer->stop();
    if (m_hoverNode)
        m_hoverNode->setExpanded(true);
}

void ctlSubjectView::DragLeft()
{
    m_hoverTimer->stop();
    m_hoverNode = nullptr;
    if (m_dropHighlight) {
        m_dropHighlight = nullptr;
        m_tree->viewport()->update();
    }
}

void ctlSubjectView::Dropped(QTreeWidgetItem* node)
{
    m_hoverTimer->stop();
    QTreeWidgetItem* dragged = m_selected ? Node(m_selected->NodeKey()) : nullptr;
    // The same refusals as while dragging: a drop can arrive without a move over the node first.
    const bool allowed =
        node && dragged && !m_selected->IsCategory() && CategoryNodeOf(node) == CategoryNodeOf(dragged);
    if (allowed && node != dragged) {
        const Subject target = Item(SubjectKeyOf(node));
        if (m_selected->UpdateParent(target))
            Highlight(dragged);
    }
    DragLeft();
}
