#pragma once
#include "exchange/CategoryTemplate.h"

#include <QWidget>

class Category;
class QTextEdit;
class QTreeWidget;

// The list of category templates the program offers, with the highlighted one's description below it; entries
// carry tick boxes unless the host turns them off.
class ctlPluginSelect : public QWidget
{
    Q_OBJECT

public:
    explicit ctlPluginSelect(QWidget* parent = nullptr);

    // Lists the templates of every template folder again; a file that cannot be read is reported and left out.
    void Refresh();
    bool Checkboxes() const { return m_checkboxes; }
    void SetCheckboxes(bool on);

    // Every entry, in list order.
    const QList<CategoryTemplate::Entry>& PluginList() const { return m_entries; }
    // The entries whose box is ticked, in list order.
    QList<CategoryTemplate::Entry> CheckedEntries() const;
    void SetChecked(int index, bool checked);
    // The highlighted entry's number (from 1); 0 for none.
    int SelectedItem() const;
    void SetSelectedItem(int index);
    // Copies the template of entry index (from 1) into the category; with useAll also its name and title column.
    DbError ImportPlugin(int index, Category& toCategory, bool useAll) const;

    QTreeWidget* List() const { return m_list; }
    QTextEdit* DescriptionBox() const { return m_description; }

private:
    QTreeWidget* m_list;
    QTextEdit* m_description;
    QList<CategoryTemplate::Entry> m_entries;
    bool m_checkboxes = true;
};
