#pragma once
#include "model/clsQuery.h"

#include <QWidget>

class Category;
class GuiEditorWindows;
class QLabel;
class QPushButton;
class QTabWidget;
class SubjectViewInterface;
class ctlItemView;
class ctlQueryBuilder;

// The advanced search: the items of one category that meet criteria built in the query builder, shown in an
// item view below it with their count in the status bar. The criteria belong to the category's root subject
// and are never stored; closing the window discards them. The main window has one such window at most.
class frmSearchAdvanced : public QWidget
{
    Q_OBJECT

public:
    // Shows mainWindow's advanced search window for the category, modeless, making it first when there is
    // none; view is the subject view the category's root subject comes from, editors (when given) where
    // found items open.
    static frmSearchAdvanced* OpenSearchDialog(Category& category, QWidget* mainWindow, SubjectViewInterface& view,
                                               GuiEditorWindows* editors = nullptr);

    explicit frmSearchAdvanced(QWidget* owner = nullptr);

    // Sets the window up for the category with an empty list of criteria.
    void Prepare(Category& category, SubjectViewInterface& view);
    // Shows the items meeting the criteria; says so when there are none.
    void Search();
    // Removes every criterion; the items found last stay until the next search.
    void Clear();

    int CategoryID() const { return m_categoryId; }
    ctlQueryBuilder* Builder() const { return m_builder; }
    ctlItemView* Items() const { return m_items; }
    clsQuery& query() { return m_query; }
    QString StatusText() const;

private:
    void ShowCount(int count);

    QTabWidget* m_tabs;
    ctlQueryBuilder* m_builder;
    QPushButton* m_search;
    QPushButton* m_clear;
    ctlItemView* m_items;
    QLabel* m_status;
    clsQuery m_query;
    int m_categoryId = 0;
};
