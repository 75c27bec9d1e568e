#pragma once
#include <QDialog>

class ctlCategorySelect;
class QComboBox;
class QLineEdit;
class QProgressBar;

// Search and Replace: a piece of text replaced by another in one text column of every item of a category.
// Modal; it stays open for further replacements, and closing it shows the replaced values in the main window.
class frmSearchandReplace : public QDialog
{
    Q_OBJECT

public:
    explicit frmSearchandReplace(QWidget* owner);

    // "&OK": replaces, then says how many items changed.
    void Replace();
    void FillColumns();

    ctlCategorySelect* CategoryList() const { return m_category; }
    QComboBox* ColumnList() const { return m_column; }
    QLineEdit* FindText() const { return m_find; }
    QLineEdit* ReplaceText() const { return m_replace; }
    QProgressBar* Progress() const { return m_progress; }

private:
    ctlCategorySelect* m_category;
    QLineEdit* m_find;
    QComboBox* m_column;
    QLineEdit* m_replace;
    QProgressBar* m_progress;
};
