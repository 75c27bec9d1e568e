#pragma once
#include <QDialog>

class Category;
class QAction;
class QToolBar;
class ctlCategorySelect;
class ctlColumnEditor;

// The "Column Manager": the editable columns of one category as cards, with commands to add, delete and move
// columns, and the category list to switch to another category.
class frmColumnManager : public QDialog
{
    Q_OBJECT

public:
    // Opens the manager modally over mainWindow, on the category (the first of the list when none). Other windows
    // close first, after the person agreed; false when they did not.
    static bool ManageColumns(Category* category, QWidget* mainWindow);

    explicit frmColumnManager(QWidget* owner = nullptr);

    // Lists the catalog's categories and shows the columns of category (the first one when none).
    void Open(Category* category);
    ctlColumnEditor* Editor() const { return m_editor; }
    ctlCategorySelect* CategoryList() const { return m_categories; }
    QAction* Command(const QString& key) const;

    void AddClicked();
    void DeleteClicked();

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void CategoryChosen(Category* category);

    QToolBar* m_toolbar;
    ctlCategorySelect* m_categories;
    ctlColumnEditor* m_editor;
};
