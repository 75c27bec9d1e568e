#pragma once
#include <QDialog>

class Category;
class SubjectViewInterface;
class ctlCategoryProperties;

// The "Category Properties" dialog: the category's card, saved when the dialog closes in any way.
class frmCategory : public QDialog
{
    Q_OBJECT

public:
    // Shows the dialog modally over mainWindow for the category; view is the subject view whose node follows a
    // new name.
    static void OpenProperties(Category& category, QWidget* mainWindow, SubjectViewInterface* view = nullptr);

    explicit frmCategory(QWidget* owner = nullptr);
    ctlCategoryProperties* Properties() const { return m_properties; }

protected:
    void done(int result) override;

private:
    ctlCategoryProperties* m_properties;
};
