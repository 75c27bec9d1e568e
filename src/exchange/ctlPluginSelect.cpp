#include "exchange/ctlPluginSelect.h"

#include "app/frmMessage.h"
#include "controls/IconLibrary.h"
#include "platform/UserInterface.h"

#include <QHeaderView>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

ctlPluginSelect::ctlPluginSelect(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("PluginList"));
    m_list->setHeaderLabels({QStringLiteral("Category templates")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 3);
    m_description = new QTextEdit(this);
    m_description->setObjectName(QStringLiteral("Description"));
    m_description->setReadOnly(true);
    m_description->setMaximumHeight(80);
    layout->addWidget(m_description, 1);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        const int index = current ? m_list->indexOfTopLevelItem(current) : -1;
        m_description->setPlainText(index >= 0 ? m_entries.at(index).description : QString());
    });
}

void ctlPluginSelect::Refresh()
{
    BusyPointer busy;
    m_list->clear();
    DbError error;
    m_entries = CategoryTemplate::List(&error);
    const QIcon icon = IconLibrary::Icon(QStringLiteral("Special Folder"));
    for (const CategoryTemplate::Entry& entry : m_entries) {
        auto* item = new QTreeWidgetItem(m_list, {entry.name});
        item->setIcon(0, icon);
        item->setToolTip(0, entry.filePath);
        if (m_checkboxes)
            item->setCheckState(0, Qt::Unchecked);
    }
    if (!error.ok())
        frmMessage::ShowMessage(QStringLiteral("Error number %1 occurred while refreshing the plugin list.\n\n%2")
                                    .arg(error.number)
                                    .arg(error.message),
                                window());
}

void ctlPluginSelect::SetCheckboxes(bool on)
{
    m_checkboxes = on;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (on)
            item->setCheckState(0, Qt::Unchecked);
        else
            item->setData(0, Qt::CheckStateRole, QVariant());
    }
}

QList<CategoryTemplate::Entry> ctlPluginSelect::CheckedEntries() const
{
    QList<CategoryTemplate::Entry> checked;
    if (!m_checkboxes)
        return checked;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            checked << m_entries.at(i);
    return checked;
}

void ctlPluginSelect::SetChecked(int index, bool checked)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(index - 1); item && m_checkboxes)
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

int ctlPluginSelect::SelectedItem() const
{
    QTreeWidgetItem* current = m_list->currentItem();
    return current && current->isSelected() ? m_list->indexOfTopLevelItem(current) + 1 : 0;
}

void ctlPluginSelect::SetSelectedItem(int index)
{
    m_list->setCurrentItem(m_list->topLevelItem(index - 1));
}

DbError ctlPluginSelect::ImportPlugin(int index, Category& toCategory, bool useAll) const
{
    if (index < 1 || index > m_entries.size())
        return {DbErrorNumber::ItemNotFound, QStringLiteral("There is no template number %1.").arg(index)};
    return CategoryTemplate::Import(m_entries.at(index - 1), toCategory, useAll);
}
