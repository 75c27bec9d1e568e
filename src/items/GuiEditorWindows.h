#pragma once
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class Subject;
class clsCatalog;
class frmEdit;

// The open item editor windows, one per item, owned by the main window. A window is known by its category
// and item; both are compared, so category 3 item 41 is never taken for category 34 item 1. The windows of
// a category that is being removed, and of an item being deleted, close (closing saves what they hold).
class GuiEditorWindows : public QObject
{
    Q_OBJECT

public:
    GuiEditorWindows(QWidget* owner, clsCatalog& catalog);
    ~GuiEditorWindows() override;

    // Closes every window that shows an item of the category.
    void CloseEditorsOfCategory(int categoryId);
    // Brings the item's open window to the front, restored if minimised; false when it has none.
    bool BringEditorWindowToFront(int categoryId, int itemId);
    // Opens a new window on the item of the subject's category; isNew when the item was just made for it.
    void OpenEditorWindow(const Subject& subject, int itemId, bool isNew);
    void CloseEditorWindow(int categoryId, int itemId);

    // The open windows, oldest first.
    QList<frmEdit*> Windows() const;
    frmEdit* Find(int categoryId, int itemId) const;

private:
    QWidget* m_owner;
    mutable QList<QPointer<frmEdit>> m_windows;
};
