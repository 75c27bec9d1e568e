#include "tree/ctlSubjectView.h"

#include "app/clsCatalog.h"
#include "app/frmMessage.h"
#include "controls/IconLibrary.h"
#include "model/Categories.h"
#include "model/Category.h"
#include "model/SubjectTreeKeeper.h"
#include "platform/Database.h"
#include "platform/UserInterface.h"
#include "storage/modDBOperations.h"
#include "tree/SubjectTree.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace
{

enum NodeRole { KeyRole = Qt::UserRole + 1, TagRole, ImageRole, SelectedImageRole };

constexpr int HoverExpandMs = 800;

// Children are kept in name order without regard to letter case, as people read a list of folders.
class SubjectNode : public QTreeWidgetItem
{
public:
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const QString mine = text(0), theirs = other.text(0);
        const int folded = mine.compare(theirs, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : mine < theirs;
    }
};

QString Folded(const QString& key)
{
    return key.toCaseFolded();
}

// Menu captions show "&" as typed.
QString MenuText(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

ctlSubjectView::ctlSubjectView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SubjectView"));
    m_tree = new SubjectTree(this);
    m_tree->setItemDelegate(new SubjectNodeDelegate(this, m_tree));
    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setInterval(HoverExpandMs);
    connect(m_hoverTimer, &QTimer::timeout, this, &ctlSubjectView::HoverTimerFired);
    QFont bold = font();
    bold.setBold(true);
    m_headerHeight = QFontMetrics(bold).height() + 7;
    BuildMenu();
    UpdateMenuStates();
    setMinimumSize(60, m_headerHeight + 40);
}

ctlSubjectView::~ctlSubjectView() = default;

void ctlSubjectView::FollowCatalog(clsCatalog& catalog)
{
    // Enabled before the keeper builds the tree, which is connected after this.
    connect(&catalog, &clsCatalog::CatalogLoaded, this, [this] { SetEnabled(true); });
    connect(&catalog, &clsCatalog::CatalogClosed, this, [this] { SetEnabled(false); });
    new SubjectTreeKeeper(catalog, *this, this);
}

void ctlSubjectView::Setup(MainWindowHooks hooks, std::function<int()> itemViewHeaderHeight)
{
    m_hooks = std::move(hooks);
    m_itemViewHeaderHeight = std::move(itemViewHeaderHeight);
    m_setUp = true;
    LayoutChildren();
}

QTreeWidget* ctlSubjectView::Tree() const
{
    return m_tree;
}

void ctlSubjectView::BuildMenu()
{
    m_menu = new QMenu(QStringLiteral("Subject View"), this);
    m_menu->setObjectName(QStringLiteral("SubjectViewMenu"));
    // The catalog may have opened or closed since the last selection update.
    connect(m_menu, &QMenu::aboutToShow, this, &ctlSubjectView::UpdateMenuStates);
    const auto entry = [this](const QString& name, const QString& caption, const QString& icon, auto handler) {
        QAction* action = m_menu->addAction(IconLibrary::Icon(icon), caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        m_entries.insert(name, action);
        return action;
    };
    m_menu->setDefaultAction(
        entry(QStringLiteral("Open Subject"), QStringLiteral("&Open Subject"), QStringLiteral("Open Folder"), [this] {
            if (m_selected)
                m_selected->OpenSubject();
        }));
    m_menu->addSeparator();
    entry(QStringLiteral("New Category Wizard"), QStringLiteral("&New Category Wizard..."),
          QStringLiteral("Special Folder"), [this] { NewCategoryWizard(); });
    entry(QStringLiteral("Create Plugin"), QStringLiteral("&Create Plugin"), QStringLiteral("Export"),
          [this] { CreatePlugin(); });
    m_menu->addSeparator();
    entry(QStringLiteral("Add"), QStringLiteral("&Add"), QStringLiteral("New Subject"), [this] { Add(); });
    entry(QStringLiteral("Delete"), QStringLiteral("Delete"), QStringLiteral("Delete"), [this] { DeleteSelected(); });
    entry(QStringLiteral("Rename"), QStringLiteral("Rename"), QString(), [this] { StartRename(); });
    m_menu->addSeparator();
    entry(QStringLiteral("Properties"), QStringLiteral("&Properties"), QStringLiteral("Properties"),
          [this] { Properties(); });
    // Nothing is selected yet: the commands on a subject wait for one.
    for (const char* name : {"Add", "Delete", "Rename"})
        m_entries.value(QString::fromLatin1(name))->setEnabled(false);
}

QAction* ctlSubjectView::MenuEntry(const QString& name) const
{
    return m_entries.value(name);
}

// ---- Nodes -------------------------------------------------------------------------------------------------

QTreeWidgetItem* ctlSubjectView::Node(const QString& key) const
{
    return m_nodes.value(Folded(key));
}

QString ctlSubjectView::KeyOf(const QTreeWidgetItem* node) const
{
    return node ? node->data(0, KeyRole).toString() : QString();
}

QString ctlSubjectView::SubjectKeyOf(const QTreeWidgetItem* node) const
{
    const QString key = KeyOf(node);
    if (key.endsWith(QLatin1Char('A'), Qt::CaseInsensitive) && Subject::IsNumericKey(key.chopped(1)))
        return key.chopped(1).trimmed();
    return key;
}

QTreeWidgetItem* ctlSubjectView::CategoryNodeOf(QTreeWidgetItem* node) const
{
    while (node && Subject::IsNumericKey(SubjectKeyOf(node)))
        node = node->parent();
    return node;
}

QPixmap ctlSubjectView::Picture(const QString& image) const
{
    return IconLibrary::Pixmap(image);
}

QIcon ctlSubjectView::NodeIcon(const QString& image, const QString& selectedImage) const
{
    QIcon icon;
    const QPixmap normal = Picture(image);
    const QPixmap selected = selectedImage.isEmpty() ? normal : Picture(selectedImage);
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(normal, QIcon::Active);
    icon.addPixmap(selected, QIcon::Selected);
    return icon;
}

void ctlSubjectView::AddNode(const QString& parentKey, const QString& key, const QString& text, const QVariant& tag,
                             const QString& image, const QString& selectedImage)
{
    // A key that is taken, or a parent that is not there, is refused as a tree control refuses it.
    if (key.isEmpty() || m_nodes.contains(Folded(key)))
        return;
    QTreeWidgetItem* parent = parentKey.isEmpty() ? nullptr : Node(parentKey);
    if (!parentKey.isEmpty() && !parent)
        return;
    auto* node = new SubjectNode;
    node->setText(0, text);
    node->setData(0, KeyRole, key);
    node->setData(0, TagRole, tag);
    node->setData(0, ImageRole, image);
    node->setData(0, SelectedImageRole, selectedImage);
    node->setIcon(0, NodeIcon(image, selectedImage));
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                   Qt::ItemIsDropEnabled);
    m_nodes.insert(Folded(key), node);
    if (parent)
        parent->addChild(node);
    else
        m_tree->addTopLevelItem(node);
}

bool ctlSubjectView::HasNode(const QString& key) const
{
    return Node(key) != nullptr;
}

bool ctlSubjectView::MoveNode(const QString& key, const QString& newParentKey)
{
    QTreeWidgetItem* node = Node(key);
    QTreeWidgetItem* newParent = newParentKey.isEmpty() ? nullptr : Node(newParentKey);
    if (!node || (!newParentKey.isEmpty() && !newParent))
        return false;
    for (QTreeWidgetItem* up = newParent; up; up = up->parent())
        if (up == node)
            return false; // under itself or its own descendant
    if (node->parent() == newParent)
        return true;

    // Taking the branch out of the tree forgets its expanded nodes and the highlight; put them back.
    QSet<QTreeWidgetItem*> expanded;
    bool highlightInside = false;
    QTreeWidgetItem* highlighted = m_tree->currentItem();
    const std::function<void(QTreeWidgetItem*)> remember = [&](QTreeWidgetItem* item) {
        if (item->isExpanded())
            expanded.insert(item);
        if (item == highlighted)
            highlightInside = true;
        for (int i = 0; i < item->childCount(); ++i)
            remember(item->child(i));
    };
    remember(node);

    m_highlighting = true;
    // The position is asked first: that runs the sort the tree still owes, which taking by position would
    // otherwise run afterwards, taking whatever sibling then sits there.
    if (QTreeWidgetItem* oldParent = node->parent())
        oldParent->takeChild(oldParent->indexOfChild(node));
    else
        m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(node));
    if (newParent)
        newParent->addChild(node);
    else
        m_tree->addTopLevelItem(node);
    for (QTreeWidgetItem* item : std::as_const(expanded))
        item->setExpanded(true);
    if (highlightInside) {
        m_tree->setCurrentItem(highlighted);
        highlighted->setSelected(m_selected && Node(m_selected->NodeKey()) == highlighted);
    }
    m_highlighting = false;
    return true;
}

void ctlSubjectView::Forget(QTreeWidgetItem* node)
{
    m_nodes.remove(Folded(KeyOf(node)));
    if (m_hoverNode == node)
        m_hoverNode = nullptr;
    if (m_dropHighlight == node)
        m_dropHighlight = nullptr;
    for (int i = 0; i < node->childCount(); ++i)
        Forget(node->child(i));
}

void ctlSubjectView::Remove(const QString& key)
{
    QTreeWidgetItem* node = Node(key);
    if (!node)
        return;
    Forget(node);
    m_highlighting = true;
    delete node;
    m_highlighting = false;
}

void ctlSubjectView::Clear()
{
    m_highlighting = true;
    m_tree->clear();
    m_highlighting = false;
    m_nodes.clear();
    m_hoverNode = nullptr;
    m_dropHighlight = nullptr;
    m_hoverTimer->stop();
}

QString ctlSubjectView::NodeText(const QString& key) const
{
    const QTreeWidgetItem* node = Node(key);
    return node ? node->text(0) : QString();
}

void ctlSubjectView::SetNodeText(const QString& key, const QString& text)
{
    if (QTreeWidgetItem* node = Node(key))
        node->setText(0, text); // the sorted tree puts it in its new place
}

void ctlSubjectView::SetNodeImages(const QString& key, const QString& image, const QString& selectedImage)
{
    QTreeWidgetItem* node = Node(key);
    if (!node)
        return;
    node->setData(0, ImageRole, image);
    node->setData(0, SelectedImageRole, selectedImage);
    node->setIcon(0, NodeIcon(image, selectedImage));
    // The header shows the selected subject's picture: a subject made a query (or plain again) changes it.
    if (m_selected && m_selected->NodeKey() == key && m_hooks.setHeader)
        m_hooks.setHeader(node->text(0), Picture(image));
}

QStringList ctlSubjectView::ChildKeys(const QString& key) const
{
    QStringList keys;
    if (const QTreeWidgetItem* node = Node(key))
        for (int i = 0; i < node->childCount(); ++i)
            keys << KeyOf(node->child(i));
    return keys;
}

QStringList ctlSubjectView::AllKeys() const
{
    QStringList keys;
    const std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* node) {
        keys << KeyOf(node);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        walk(m_tree->topLevelItem(i));
    return keys;
}

bool ctlSubjectView::IsExpanded(const QString& key) const
{
    const QTreeWidgetItem* node = Node(key);
    return node && node->isExpanded();
}

QString ctlSubjectView::NodeImage(const QString& key) const
{
    const QTreeWidgetItem* node = Node(key);
    return node ? node->data(0, ImageRole).toString() : QString();
}

QString ctlSubjectView::NodeSelectedImage(const QString& key) const
{
    const QTreeWidgetItem* node = Node(key);
    return node ? node->data(0, SelectedImageRole).toString() : QString();
}

QString ctlSubjectView::SelectedNodeKey() const
{
    return KeyOf(m_tree->currentItem());
}

QVariant ctlSubjectView::SelectedNodeTag() const
{
    const QTreeWidgetItem* node = m_tree->currentItem();
    return node ? node->data(0, TagRole) : QVariant();
}

QString ctlSubjectView::DropHighlightKey() const
{
    return KeyOf(m_dropHighlight);
}

void ctlSubjectView::Sort()
{
    m_tree->sortItems(0, Qt::AscendingOrder);
}

void ctlSubjectView::Collapse()
{
    SetRedraw(false);
    m_tree->collapseAll();
    Sort();
    SetRedraw(true);
}

void ctlSubjectView::Expand()
{
    SetRedraw(false);
    m_tree->expandAll();
    Sort();
    if (QTreeWidgetItem* node = m_tree->currentItem())
        m_tree->scrollToItem(node);
    SetRedraw(true);
}

void ctlSubjectView::SetRedraw(bool on)
{
    m_tree->setUpdatesEnabled(on);
}

void ctlSubjectView::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (enabled)
        return;
    Clear();
    m_selected.reset();
}

bool ctlSubjectView::KeyExists(const QString& key) const
{
    // Only a number can name a [Tree] row; anything else never reaches the SQL text.
    if (!Subject::IsNumericKey(key))
        return false;
    return modDBOperations::QueryCount(QStringLiteral("SELECT COUNT(*) FROM [Tree] WHERE [ID] = ") + key.trimmed(),
                                       Catalog().database()) == 1;
}

// ---- Selection ---------------------------------------------------------------------------------------------

void ctlSubjectView::Highlight(QTreeWidgetItem* node)
{
    m_highlighting = true;
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
        up->setExpanded(true);
    m_tree->setCurrentItem(node);
    node->setSelected(true);
    m_tree->scrollToItem(node);
    m_highlighting = false;
}

void ctlSubjectView::UpdateMenuStates()
{
    QAction* plugin = m_entries.value(QStringLiteral("Create Plugin"));
    if (!m_selected) {
        m_entries.value(QStringLiteral("Open Subject"))->setEnabled(false);
        m_entries.value(QStringLiteral("New Category Wizard"))->setEnabled(Catalog().Loaded());
        plugin->setVisible(true);
        plugin->setEnabled(false);
        plugin->setText(QStringLiteral("&Create Plugin"));
        return;
    }
    const Category* category = m_selected->category();
    const int type = category ? category->CType() : Category::Ordinary;
    // The built-in Relational category (and the reserved type after it) cannot be written as a plugin.
    plugin->setVisible(type != 2 && type != 3);
    plugin->setEnabled(true);
    const QTreeWidgetItem* node = Node(m_selected->NodeKey());
    plugin->setText(QStringLiteral("&Create '") + MenuText(node ? node->text(0) : QString()) +
                    QStringLiteral("' Plugin"));
    for (const char* name : {"New Category Wizard", "Open Subject", "Delete", "Rename", "Add"})
        m_entries.value(QString::fromLatin1(name))->setEnabled(true);
}

void ctlSubjectView::SetSelected(const QString& subjectKey)
{
    if (subjectKey.isEmpty())
        m_selected.reset();
    else
        m_selected = Item(subjectKey);
    UpdateMenuStates();
    if (!m_selected) {
        m_highlighting = true;
        m_tree->clearSelection();
        m_highlighting = false;
        if (m_hooks.setHeader)
            m_hooks.setHeader(QStringLiteral("Subject View"), QPixmap());
        return;
    }
    QTreeWidgetItem* node = Node(m_selected->NodeKey());
    if (node)
        Highlight(node);
    const Category* category = m_selected->category();
    if (m_hooks.setAddEnabled)
        m_hooks.setAddEnabled(!category || category->CType() != Category::Relational);

    QString text;
    QString image;
    if (node) {
        text = node->text(0);
        image = node->data(0, ImageRole).toString();
    } else if (category) {
        // A subject with no node here (its category is hidden): named from the catalog.
        text = m_selected->IsCategory()
                   ? category->Name()
                   : modDBOperations::QueryValue(Catalog().database(),
                                                 QStringLiteral("SELECT [Subject] FROM [Tree] WHERE [ID] = ") +
                                                     QString::number(m_selected->TreeID()));
        image = m_selected->IsCategory() ? QStringLiteral("Special Folder") : category->ImageMain();
    }
    if (m_hooks.setHeader)
        m_hooks.setHeader(text, Picture(image));
    const QString quoted = QStringLiteral("\"") + MenuText(text) + QStringLiteral("\"");
    m_entries.value(QStringLiteral("Delete"))->setText(QStringLiteral("&Delete ") + quoted);
    m_entries.value(QStringLiteral("Rename"))->setText(QStringLiteral("Rena&me ") + quoted);
}

void ctlSubjectView::UseSelectedNode()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node)
        return;
    SetSelected(SubjectKeyOf(node));
    if (m_selected)
        m_selected->OpenSubject();
}

// ---- Look --------------------------------------------------------------------------------------------------

void ctlSubjectView::SetCaption(const QString& caption)
{
    m_caption = caption;
    update(0, 0, width(), m_headerHeight);
}

void ctlSubjectView::SetHeaderHeight(int pixels)
{
    m_headerHeight = std::max(0, pixels);
    LayoutChildren();
    update();
}

QFont ctlSubjectView::TreeFont() const
{
    return m_tree->font();
}

void ctlSubjectView::SetTreeFont(const QFont& font)
{
    QFont copy = m_tree->font();
    copy.setFamily(font.family());
    if (font.pointSizeF() > 0)
        copy.setPointSizeF(font.pointSizeF());
    copy.setBold(font.bold());
    copy.setItalic(font.italic());
    m_tree->setFont(copy);
}

void ctlSubjectView::FocusTree()
{
    m_tree->setFocus();
}

void ctlSubjectView::Refresh()
{
    LayoutChildren();
    update();
}

void ctlSubjectView::SetSelectionOnly(bool on)
{
    m_selectionOnly = on;
    // A picker only highlights: no dragging, no editing of names.
    m_tree->setDragEnabled(!on);
    m_tree->setEditTriggers(on ? QAbstractItemView::NoEditTriggers : QAbstractItemView::EditKeyPressed);
}

void ctlSubjectView::SetHoverExpandDelay(int ms)
{
    m_hoverTimer->setInterval(ms);
}

void ctlSubjectView::LayoutChildren()
{
    m_tree->setGeometry(2, m_headerHeight, std::max(0, width() - 4), std::max(0, height() - m_headerHeight - 2));
}

void ctlSubjectView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_setUp && m_itemViewHeaderHeight)
        m_headerHeight = m_itemViewHeaderHeight() + 1;
    LayoutChildren();
}

void ctlSubjectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect band(0, 0, width(), m_headerHeight);
    painter.fillRect(band, palette().color(QPalette::Midlight));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, m_headerHeight - 1, width(), m_headerHeight - 1);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(band.adjusted(5, 0, -5, -1), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
}
