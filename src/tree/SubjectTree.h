#pragma once
#include "model/Subject.h"
#include "tree/ctlSubjectView.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QTreeWidget>

// The subject view's own tree control and its item delegate; only the subject view uses them.

// The tree control itself: hands its mouse, keyboard, editing and drag-and-drop events to the view.
class SubjectTree : public QTreeWidget
{
public:
    // The drag's data: the dragged node's key.
    static inline const QString DragFormat = QStringLiteral("application/x-kestrowan-subject");

    explicit SubjectTree(ctlSubjectView* view) : QTreeWidget(view), m_view(view)
    {
        setObjectName(QStringLiteral("SubjectTree"));
        setColumnCount(1);
        setHeaderHidden(true);
        header()->setStretchLastSection(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::EditKeyPressed);
        setIconSize(QSize(16, 16));
        setUniformRowHeights(true);
        setSortingEnabled(true);
        sortByColumn(0, Qt::AscendingOrder);
        setDragEnabled(true);
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDropIndicatorShown(false);
        setDragDropMode(QAbstractItemView::DragDrop);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        connect(this, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* current, QTreeWidgetItem*) { m_view->NodeCurrentChanged(current); });
    }

    QTreeWidgetItem* ItemOf(const QModelIndex& index) const { return itemFromIndex(index); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        QTreeWidget::mousePressEvent(event);
        if (QTreeWidgetItem* node = itemAt(event->position().toPoint()); node && !m_view->m_selectionOnly)
            m_view->NodePressed(node);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QTreeWidget::mouseReleaseEvent(event);
        m_view->ButtonReleased(event->button(), itemAt(event->position().toPoint()), event->globalPosition().toPoint());
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        m_view->m_fromKeyboard = true;
        QTreeWidget::keyPressEvent(event);
        m_view->m_fromKeyboard = false;
    }

    void keyReleaseEvent(QKeyEvent* event) override
    {
        QTreeWidget::keyReleaseEvent(event);
        if (event->key() == Qt::Key_Delete && !event->isAutoRepeat())
            m_view->DeleteSelected();
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // The mouse shows the menu on release; the keyboard's menu key shows it at the highlighted node.
        event->accept();
        if (event->reason() != QContextMenuEvent::Keyboard || m_view->m_selectionOnly)
            return;
        const QRect rect = currentItem() ? visualItemRect(currentItem()) : QRect();
        m_view->m_menu->popup(viewport()->mapToGlobal(rect.isValid() ? rect.center() : QPoint(8, 8)));
    }

    void startDrag(Qt::DropActions) override
    {
        if (m_view->m_selectionOnly || !m_view->m_selected || !currentItem())
            return;
        auto* data = new QMimeData;
        data->setData(DragFormat, m_view->KeyOf(currentItem()).toUtf8());
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(currentItem()->icon(0).pixmap(16, 16));
        drag->exec(Qt::MoveAction);
        m_view->DragLeft();
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Only a subject of this tree, dragged from its own node.
        if (!event->mimeData()->hasFormat(DragFormat) || !m_view->m_selected ||
            QString::fromUtf8(event->mimeData()->data(DragFormat))
                    .compare(m_view->m_selected->NodeKey(), Qt::CaseInsensitive) != 0) {
            event->ignore();
            return;
        }
        // Taken even where it cannot drop (the drag starts over its own node): a refused enter would stop
        // the moves that follow.
        const bool here = Answer(event);
        event->accept();
        event->setDropAction(here ? Qt::MoveAction : Qt::IgnoreAction);
    }

    void dragMoveEvent(QDragMoveEvent* event) override { Answer(event); }

    void dragLeaveEvent(QDragLeaveEvent* event) override
    {
        event->accept();
        m_view->DragLeft();
    }

    void dropEvent(QDropEvent* event) override
    {
        if (!event->mimeData()->hasFormat(DragFormat)) {
            event->ignore();
            return;
        }
        m_view->Dropped(itemAt(event->position().toPoint()));
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }

private:
    bool Answer(QDragMoveEvent* event)
    {
        if (m_view->DragOver(itemAt(event->position().toPoint())) == Qt::MoveAction) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
            return true;
        }
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return false;
    }

    ctlSubjectView* m_view;
};

// Paints the drop highlight and commits in-place edits through the subject's rename.
class SubjectNodeDelegate : public QStyledItemDelegate
{
public:
    SubjectNodeDelegate(ctlSubjectView* view, SubjectTree* tree) : QStyledItemDelegate(tree), m_view(view), m_tree(tree)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem shown(option);
        if (m_view->m_dropHighlight && m_tree->ItemOf(index) == m_view->m_dropHighlight)
            shown.state |= QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, shown, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setObjectName(QStringLiteral("NodeEditor"));
            line->setMaxLength(255); // the longest name [Tree] and [Categories] keep
        }
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // A refused name shows a message box, which takes the focus from the editor and would commit it
        // a second time.
        if (m_committing)
            return;
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* node = m_tree->ItemOf(index);
        if (!line || !node)
            return;
        m_committing = true;
        m_view->CommitRename(node, line->text());
        m_committing = false;
    }

private:
    ctlSubjectView* m_view;
    SubjectTree* m_tree;
    mutable bool m_committing = false;
};
