#pragma once
#include <QWidget>

class ctlQuickSearch;
class GuiEditorWindows;
class QLineEdit;

// A quick search window: a word, "Go!" (or Enter) and the hits of every category. Modeless and owned by the
// main window; every use of the command opens another one, and all close with the catalog.
class frmQuickSearch : public QWidget
{
    Q_OBJECT

public:
    frmQuickSearch(QWidget* owner, GuiEditorWindows* editorWindows);
    // Opens a new window over the owner.
    static frmQuickSearch* ShowQuickSearch(QWidget* owner, GuiEditorWindows* editorWindows);

    QLineEdit* SearchText() const { return m_text; }
    ctlQuickSearch* Results() const { return m_results; }

private:
    QLineEdit* m_text;
    ctlQuickSearch* m_results;
};
