#pragma once
#include <QDialog>

class Category;
class QLineEdit;
class QTextEdit;
class ctlColumnTypeSelect;

// The "New Column" dialog: a name, a type from the type tree with its description, and OK or Cancel.
class frmColumnAdd : public QDialog
{
    Q_OBJECT

public:
    // Shows the dialog modally over owner; true when a column was added to the category.
    static bool AddColumn(QWidget* owner, Category& category);

    frmColumnAdd(Category& category, QWidget* owner = nullptr);

    QLineEdit* NameBox() const { return m_name; }
    ctlColumnTypeSelect* TypeTree() const { return m_types; }
    QTextEdit* DescriptionBox() const { return m_description; }
    // Adds the column and closes, or says why not and stays.
    void OkClicked();
    void ShowDescription(int columnType);

private:
    Category& m_category;
    QLineEdit* m_name;
    ctlColumnTypeSelect* m_types;
    QTextEdit* m_description;
};
