#include "model/frmColumnManager.h"

#include "app/frmMessage.h"
#include "controls/IconLibrary.h"
#include "controls/WindowHelpers.h"
#include "controls/ctlDataGrid.h"
#include "model/Category.h"
#include "model/ctlCategorySelect.h"
#include "model/ctlColumnEditor.h"
#include "model/frmColumnAdd.h"
#include "platform/UserInterface.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

bool frmColumnManager::ManageColumns(Category* category, QWidget* mainWindow)
{
    const QList<QWidget*> others = WindowHelpers::SecondaryWindows(mainWindow);
    if (!others.isEmpty()) {
        if (frmMessage::ShowMessage(QStringLiteral("To view the column manager, all windows must be closed.  Would "
                                                   "you like to continue?"),
                                    mainWindow, frmMessage::YesNo) == UserInterface::No)
            return false;
        WindowHelpers::CloseWindows(others);
    }
    frmColumnManager manager(mainWindow);
    manager.Open(category);
    if (mainWindow) {
        manager.move(mainWindow->geometry().topLeft() + QPoint(20, 20));
        manager.resize(manager.width(), mainWindow->height() * 3 / 4);
    }
    manager.exec();
    return true;
}

frmColumnManager::frmColumnManager(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Column Manager"));
    auto* layout = new QVBoxLayout(this);
    m_toolbar = new QToolBar(this);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto command = [this](const QString& key, const QString& text, const QString& icon) {
        QAction* action = m_toolbar->addAction(IconLibrary::Icon(icon), text);
        action->setObjectName(key);
        action->setToolTip(key);
        return action;
    };
    connect(command(QStringLiteral("Add"), QStringLiteral("Add Column"), QStringLiteral("Add")), &QAction::triggered,
            this, &frmColumnManager::AddClicked);
    connect(command(QStringLiteral("Delete"), QStringLiteral("Delete Column"), QStringLiteral("Delete")),
            &QAction::triggered, this, &frmColumnManager::DeleteClicked);
    connect(command(QStringLiteral("Move Up"), QStringLiteral("Move Up"), QStringLiteral("Up")), &QAction::triggered,
            this, [this] { m_editor->MoveSelected(-1); });
    connect(command(QStringLiteral("Move Down"), QStringLiteral("Move Down"), QStringLiteral("Down")),
            &QAction::triggered, this, [this] { m_editor->MoveSelected(1); });
    m_toolbar->addSeparator();
    m_categories = new ctlCategorySelect(this);
    m_categories->setObjectName(QStringLiteral("CategoryList"));
    m_categories->setMinimumWidth(160);
    m_toolbar->addWidget(m_categories);
    layout->addWidget(m_toolbar);
    layout->addSpacing(4);
    m_editor = new ctlColumnEditor(this);
    layout->addWidget(m_editor, 1);

    connect(m_categories, &ctlCategorySelect::SelectionChanged, this, &frmColumnManager::CategoryChosen);
    connect(m_editor, &ctlColumnEditor::Editable, this, [this](bool deletable, bool up, bool down) {
        Command(QStringLiteral("Delete"))->setEnabled(deletable);
        Command(QStringLiteral("Move Up"))->setEnabled(up);
        Command(QStringLiteral("Move Down"))->setEnabled(down);
    });
    WindowHelpers::ApplyFont(this);
    // Wide enough for the whole toolbar, the category list included.
    resize(std::max(460, m_toolbar->sizeHint().width() + 24), 520);
}

QAction* frmColumnManager::Command(const QString& key) const
{
    return m_toolbar->findChild<QAction*>(key);
}

void frmColumnManager::Open(Category* category)
{
    m_categories->Refresh(false);
    if (category)
        m_categories->SetSelected(category);
}

void frmColumnManager::CategoryChosen(Category* category)
{
    m_editor->Update();
    m_editor->SetCategory(category);
    m_editor->Refresh();
}

void frmColumnManager::AddClicked()
{
    Category* category = m_editor->category();
    if (!category || !m_editor->Update())
        return;
    if (!frmColumnAdd::AddColumn(this, *category))
        return;
    BusyPointer busy;
    m_editor->RefreshCategoryColumns();
    m_editor->Refresh();
}

void frmColumnManager::DeleteClicked()
{
    const QString name = m_editor->CurrentName();
    if (name.isEmpty() || !Command(QStringLiteral("Delete"))->isEnabled())
        return;
    if (frmMessage::ShowMessage(QStringLiteral("Would you like to delete the column '") + name +
                                    QStringLiteral("' and all data contained within it?"),
                                this, frmMessage::YesNo) == UserInterface::No)
        return;
    BusyPointer busy;
    m_editor->DeleteSelected();
}

void frmColumnManager::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_editor->ColumnGrid()->setFocus();
}

void frmColumnManager::done(int result)
{
    // Closing in any way keeps the card being edited.
    m_editor->Update();
    QDialog::done(result);
}
