#include "tools/frmTools.h"

#include "controls/IconLibrary.h"
#include "controls/WindowHelpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// Where a tree node's class and division are kept: the class number 1 to 10 on class nodes, the division
// number 1 to 9 on division nodes, as the node's tag.
constexpr int TagRole = Qt::UserRole;
} // namespace

frmTools::frmTools(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setWindowTitle(QStringLiteral("Tools"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* fields = new QVBoxLayout(page);

    m_number = new QLineEdit(page);
    m_number->setObjectName(QStringLiteral("DeweyNumber"));
    m_subject = new QLineEdit(page);
    m_subject->setObjectName(QStringLiteral("DeweySubject"));
    m_subject->setReadOnly(true);
    m_tree = new QTreeWidget(page);
    m_tree->setObjectName(QStringLiteral("DeweyTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);

    const QIcon book = IconLibrary::Icon(QStringLiteral("Open Book"));
    for (int c = 0; c < m_table.Classes().size(); ++c) {
        const DeweyTable::MainClass& mainClass = m_table.Classes()[c];
        auto* classNode = new QTreeWidgetItem(m_tree, {mainClass.name});
        classNode->setIcon(0, book);
        classNode->setData(0, TagRole, c + 1);
        for (int d = 0; d < mainClass.divisions.size(); ++d) {
            auto* divisionNode = new QTreeWidgetItem(classNode, {mainClass.divisions[d]});
            divisionNode->setIcon(0, book);
            divisionNode->setData(0, TagRole, d + 1);
        }
    }

    for (auto [caption, control] : {std::pair{"Dewey Decimal:", static_cast<QWidget*>(m_number)},
                                    std::pair{"Dewey Subject:", static_cast<QWidget*>(m_subject)},
                                    std::pair{"Dewey Subject Tree:", static_cast<QWidget*>(m_tree)}}) {
        auto* label = new QLabel(QString::fromUtf8(caption), page);
        label->setBuddy(control);
        fields->addWidget(label);
        fields->addWidget(control, control == m_tree ? 1 : 0);
    }
    tabs->addTab(page, QStringLiteral("Dewey Decimal"));
    layout->addWidget(tabs);
    resize(420, 480);

    connect(m_number, &QLineEdit::textChanged, this, &frmTools::ShowSubject);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { ChooseNode(node); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { ChooseNode(node); });
    WindowHelpers::ApplyFont(this);
    m_number->setFocus();
}

frmTools* frmTools::ShowTools(QWidget* owner)
{
    auto* window = owner ? owner->findChild<frmTools*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window) {
        window = new frmTools(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void frmTools::ShowSubject(const QString& number)
{
    // Text that names no class leaves the last subject shown, so a half-typed number does not blank it.
    if (const std::optional<QString> subject = m_table.Lookup(number))
        m_subject->setText(*subject);
}

void frmTools::ChooseNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const int tag = node->data(0, TagRole).toInt();
    const int number =
        node->parent() ? m_table.Number(node->parent()->data(0, TagRole).toInt() - 1, tag) : m_table.Number(tag - 1);
    m_number->setText(QString::number(number));
}
