/*
 * The application's main window: it builds the Catalog and Help menus, a command row of menu
 * buttons and a toolbar, a caption header, and a body in which a subject tree sits beside an item
 * view stacked over an item editor pane. Every command goes into m_commands, and Command finds it
 * again by its caption with the ampersands removed. The constructor's order matters: the menus
 * must exist before the command row hands them to its buttons, the body attaches the Actions menu
 * to a button the row already made, and the saved layout is read only once the splitters exist.
 * Catalog signals enable or disable commands and reset the views, and sizes are kept in twips in
 * the user settings, then converted to pixels at the primary screen's DPI.
 */
#include "app/frmMain.h"

#include "app/ProgramInfo.h"
#include "app/clsCatalog.h"
#include "app/frmAbout.h"
#include "app/frmInfo.h"
#include "app/frmMessage.h"
#include "app/frmOpen.h"
#include "app/frmPassword.h"
#include "controls/IconLibrary.h"
#include "controls/ShellOpen.h"
#include "controls/WindowHelpers.h"
#include "controls/clsCommonDialog.h"
#include "controls/ctlDataGrid.h"
#include "exchange/frmExport.h"
#include "exchange/frmImport.h"
#include "items/GuiEditorWindows.h"
#include "items/ctlItemEditor.h"
#include "items/ctlItemView.h"
#include "model/Category.h"
#include "model/Subject.h"
#include "platform/UserInterface.h"
#include "platform/UserSettings.h"
#include "search/SearchIndexCatchUp.h"
#include "search/frmQuickSearch.h"
#include "search/frmSearchAdvanced.h"
#include "search/frmSearchandReplace.h"
#include "storage/modDBOperations.h"
#include "tools/frmTools.h"
#include "tree/ctlSubjectView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace
{
// Removes every ampersand mnemonic marker, so "&Open" and "Open" compare equal; action object
// names and button lookups both go through it.
QString Plain(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

// Both conversion directions use the horizontal logical DPI of the primary screen, falling back to
// 96 when there is no screen.
double Dpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

// Builds the bold bar with a Midlight background that serves as the editor pane's title.
QLabel* PaneCaption(const QString& text, QWidget* parent)
{
    auto* caption = new QLabel(text, parent);
    caption->setContentsMargins(6, 3, 6, 3);
    caption->setAutoFillBackground(true);
    caption->setBackgroundRole(QPalette::Midlight);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    return caption;
}
} // namespace

// A twip is 1/1440 inch. At 96 DPI, 400 twips gives 400 * 96 / 1440 = 26.67, which rounds to 27
// pixels.
int frmMain::TwipsToPixels(int twips)
{
    return qRound(twips * Dpi() / 1440.0);
}
// Rounding in both directions lets a round trip drift: 27 pixels at 96 DPI gives 27 * 1440 / 96 =
// 405 twips, not the 400 it came from.
int frmMain::PixelsToTwips(int pixels)
{
    return qRound(pixels * 1440.0 / Dpi());
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kestrowan"));
    setWindowIcon(IconLibrary::ApplicationIcon());
    // frmMessage gets this window as its parent window until the destructor clears it again.
    frmMessage::SetMainWindow(this);
    // The editor-window manager must exist before BuildBody, because the item view and the item
    // editor both receive its pointer there.
    m_editorWindows = std::make_unique<GuiEditorWindows>(this, Catalog());
    BuildMenus();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    BuildCommandRow();
    BuildBody();
    // The subject view reports its caption and picture through SetHeader, and turns the toolbar's
    // Add button on or off; that button is found through the object name "Add" that addButton gave
    // it.
    m_subjectView->Setup({[this](const QString& caption, const QPixmap& picture) { SetHeader(caption, picture); },
                          [this](bool enabled) {
                              if (QAction* add = Command(QStringLiteral("Add")))
                                  add->setEnabled(enabled);
                          }});
    m_statusText = new QLabel(this);
    m_statusText->setContentsMargins(4, 0, 4, 0);
    statusBar()->addWidget(m_statusText, 1);
    WindowHelpers::ApplyFont(this);
    // Reading the settings needs the splitters and the editor pane, so it comes after BuildBody.
    ReadSettings();
    // This runs after ReadSettings, so the catalog receives the restored window size rather than
    // the size at construction.
    FollowCatalog();
    // The catch-up object is parented to this window, so Qt deletes it together with the window.
    new SearchIndexCatchUp(Catalog(), this);
}

frmMain::~frmMain()
{
    frmMessage::SetMainWindow(nullptr);
}

void frmMain::FollowCatalog()
{
    clsCatalog& catalog = Catalog();
    connect(&catalog, &clsCatalog::CatalogOpened, this, &frmMain::CatalogOpened);
    connect(&catalog, &clsCatalog::CatalogClosing, this, &frmMain::CatalogClosing);
    connect(&catalog, &clsCatalog::CatalogClosed, this, &frmMain::CatalogClosed);
    connect(&catalog, &clsCatalog::SubjectOpened, this, &frmMain::ShowOpenedSubject);
    // The lists let go of a category's rows before its table goes.
    connect(&catalog, &clsCatalog::CategoryRemoving, this, &frmMain::ResetItemViews);
    // Only the item view's picture is refreshed, and only when the changed category is the one its
    // current subject belongs to.
    connect(&catalog, &clsCatalog::CategoryPictureChanged, this, [this](int categoryId) {
        const Category* shown = m_itemView->HasSubject() ? m_itemView->subject()->category() : nullptr;
        if (shown && shown->ID() == categoryId)
            m_itemView->SetPic();
    });
    m_subjectView->FollowCatalog(catalog);
    // The catalog gets the window size in twips, and resizeEvent keeps it up to date from then on.
    catalog.SetMainWindowSize({PixelsToTwips(width()), PixelsToTwips(height())});
}

// Repair/Compact is only available while no catalog is open, so opening one turns it off and turns
// Close on.
void frmMain::CatalogOpened()
{
    EnableCatalogCommands(true);
    SetCloseCommandEnabled(true);
    SetRepairCommandEnabled(false);
    // The stored setting has to equal "True" exactly; any other value is treated as unprotected.
    const bool protectedCatalog = Catalog().Setting(clsCatalog::PasswordProtected) == QLatin1String("True");
    QAction* password = Command(QStringLiteral("Password"));
    password->setText(protectedCatalog ? QStringLiteral("Unset &Password") : QStringLiteral("Set &Password"));
    // The data value is read back by the Password command's handler and cast to the
    // PasswordProtection mode, so the caption and the mode switch together.
    password->setData(protectedCatalog ? QStringLiteral("3") : QStringLiteral("2"));
}

// Runs before the file closes: commands go off, secondary windows close, and the item views let go
// of their rows while the catalog can still be read.
void frmMain::CatalogClosing()
{
    EnableCatalogCommands(false);
    SetCloseCommandEnabled(false);
    SetRepairCommandEnabled(true);
    UnloadSecondaryForms();
    ResetItemViews();
}

void frmMain::CatalogClosed()
{
    ClearTexts();
    SetCloseCommandEnabled(false);
    SetRepairCommandEnabled(true);
}

// The view type is set before RefreshView, so the new subject is drawn in the requested view
// straight away.
void frmMain::ShowOpenedSubject(const Subject& subject, int viewType)
{
    m_itemView->SetSubject(subject);
    m_itemView->SetViewType(viewType);
    m_itemView->RefreshView();
}

// The object name is the caption without ampersands, which is the key Command searches for. An
// action with a shortcut is also added to the window with an application-wide context, so the
// shortcut works while the menu is closed.
QAction* frmMain::AddCommand(QMenu* menu, const QString& caption, const QString& icon, const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(IconLibrary::Icon(icon), caption);
    action->setObjectName(Plain(caption));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::ApplicationShortcut);
        addAction(action); // shortcuts work while the menu is closed
    }
    m_commands << action;
    return action;
}

// A linear search that returns the first action whose object name matches the caption without
// ampersands, or null when there is none. SetCloseCommandEnabled, SetRepairCommandEnabled and the
// toolbar's Search handlers use the result directly, so those captions must stay registered.
QAction* frmMain::Command(const QString& caption) const
{
    for (QAction* action : m_commands)
        if (action->objectName() == Plain(caption))
            return action;
    return nullptr;
}

// The two menus have no menu bar; BuildCommandRow attaches them to its flat buttons.
void frmMain::BuildMenus()
{
    m_catalogMenu = new QMenu(QStringLiteral("&Catalog"), this);
    connect(AddCommand(m_catalogMenu, QStringLiteral("&Open"), QStringLiteral("Open"),
                       QKeySequence(QStringLiteral("Ctrl+O"))),
            &QAction::triggered, this, &frmMain::ShowOpenDialog);
    QAction* close = AddCommand(m_catalogMenu, QStringLiteral("&Close"), QStringLiteral("Close"));
    close->setEnabled(false);
    // Close only unloads the catalog; the CatalogClosing and CatalogClosed signals then update the
    // window.
    connect(close, &QAction::triggered, this, [] { Catalog().SetLoaded(false); });
    m_catalogMenu->addSeparator();
    connect(AddCommand(m_catalogMenu, QStringLiteral("&Quick Search..."), QStringLiteral("Search")),
            &QAction::triggered, this, [this] {
                // With no catalog loaded the command does nothing. The toolbar's Search button
                // goes through this action, so the same check applies to it.
                if (Catalog().Loaded())
                    frmQuickSearch::ShowQuickSearch(this, m_editorWindows.get());
            });
    connect(AddCommand(m_catalogMenu, QStringLiteral("&Advanced Search...")), &QAction::triggered, this, [this] {
        // A selection is required, and a selected node without a category opens no dialog and
        // shows no message.
        if (!m_subjectView->Selected())
            frmMessage::ShowMessage(
                QStringLiteral("Please make sure a category or subject is selected before searching"), this);
        else if (Category* category = m_subjectView->Selected()->category())
            frmSearchAdvanced::OpenSearchDialog(*category, this, *m_subjectView, m_editorWindows.get());
    });
    m_catalogMenu->addSeparator();
    connect(AddCommand(m_catalogMenu, QStringLiteral("Repair/&Compact")), &QAction::triggered, this,
            &frmMain::RepairCompact);
    connect(AddCommand(m_catalogMenu, QStringLiteral("&Settings"), QStringLiteral("Settings")), &QAction::triggered,
            this, [this] { frmInfo::ShowSettings(this, frmInfo::GeneralTab); });
    m_catalogMenu->addSeparator();
    m_utilitiesMenu = m_catalogMenu->addMenu(QStringLiteral("&Utilities"));
    connect(AddCommand(m_utilitiesMenu, QStringLiteral("&Import"), QStringLiteral("Import")), &QAction::triggered, this,
            [this] { frmImport::ShowImport(this); });
    connect(AddCommand(m_utilitiesMenu, QStringLiteral("&Export"), QStringLiteral("Export")), &QAction::triggered, this,
            [this] { frmExport::ShowExport(this); });
    m_utilitiesMenu->addSeparator();
    connect(AddCommand(m_utilitiesMenu, QStringLiteral("Search and Replace..."), QStringLiteral("Search and Replace")),
            &QAction::triggered, this, [this] {
                frmSearchandReplace dialog(this);
                dialog.exec();
                // The right side is reloaded after the modal dialog because replacements may have
                // changed the items shown.
                RefreshRight();
            });
    connect(AddCommand(m_utilitiesMenu, QStringLiteral("&Dewey Decimal..."), QStringLiteral("Dewey")),
            &QAction::triggered, this, [this] { frmTools::ShowTools(this); });
    m_utilitiesMenu->addSeparator();
    QAction* password = AddCommand(m_utilitiesMenu, QStringLiteral("Set &Password"), QStringLiteral("Password"));
    // The object name is fixed to "Password" because CatalogOpened changes the caption between Set
    // and Unset; EnableCatalogCommands and Command find the action by this name.
    password->setObjectName(QStringLiteral("Password"));
    password->setData(QStringLiteral("2"));
    connect(password, &QAction::triggered, this, [this, password] {
        frmPassword::LoadPassword(static_cast<PasswordProtection::Mode>(password->data().toInt()), this);
    });
    m_catalogMenu->addSeparator();
    // Exit closes the window, so unloading the catalog and saving the settings happen in
    // closeEvent.
    connect(AddCommand(m_catalogMenu, QStringLiteral("E&xit"), QStringLiteral("Exit")), &QAction::triggered, this,
            &QWidget::close);

    m_helpMenu = new QMenu(QStringLiteral("&Help"), this);
    connect(
        AddCommand(m_helpMenu, QStringLiteral("&Contents"), QStringLiteral("Help")), &QAction::triggered, this, [this] {
            // The guide is looked for next to the executable; a missing file and a failed open
            // both produce the same message with the path in it.
            const QString guide = QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.html");
            if (!QFile::exists(guide) || !ShellOpen::Open(guide))
                frmMessage::ShowMessage(QStringLiteral("The user guide could not be opened (%1).").arg(guide), this);
        });
    m_helpMenu->addSeparator();
    connect(AddCommand(m_helpMenu, QStringLiteral("&Home Page"), QStringLiteral("Home Page")), &QAction::triggered,
            this, [] { ShellOpen::Open(ProgramInfo::HomePage()); });
    connect(AddCommand(m_helpMenu, QStringLiteral("&Email Us"), QStringLiteral("Email")), &QAction::triggered, this,
            [] { ShellOpen::Open(QStringLiteral("mailto:") + ProgramInfo::SupportAddress()); });
    m_helpMenu->addSeparator();
    connect(AddCommand(m_helpMenu, QStringLiteral("&About"), QStringLiteral("About")), &QAction::triggered, this,
            [this] {
                frmAbout about(this);
                about.exec();
            });
}

// Buttons are matched by their text with ampersands removed, so "&Actions" and "Actions" both find
// the same button.
QToolButton* frmMain::MenuButton(const QString& caption) const
{
    for (QToolButton* button : m_menuButtons)
        if (Plain(button->text()) == Plain(caption))
            return button;
    return nullptr;
}

void frmMain::BuildCommandRow()
{
    auto* row = new QFrame(centralWidget());
    row->setObjectName(QStringLiteral("CommandRow"));
    row->setFrameShape(QFrame::NoFrame);
    // The row is 525 twips tall but at least 32 pixels; at 96 DPI 525 twips is 35 pixels.
    row->setFixedHeight(std::max(TwipsToPixels(525), 32));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(TwipsToPixels(60));
    // "&Actions" carries the item view's own menu, attached once the view exists.
    for (QMenu* menu : {m_catalogMenu, static_cast<QMenu*>(nullptr), m_helpMenu}) {
        auto* button = new QToolButton(row);
        button->setText(menu ? menu->title() : QStringLiteral("&Actions"));
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        // The drop-down arrow is hidden, so the buttons look like plain menu titles.
        button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        layout->addWidget(button);
        m_menuButtons << button;
    }
    auto* line = new QFrame(row);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    BuildToolbar(row);
    layout->addStretch(1);
    // The central layout is the QVBoxLayout made in the constructor. The row, the header and then
    // the body are added in that order, which gives their top-to-bottom order on screen.
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(row);

    auto* header = new QFrame(centralWidget());
    header->setObjectName(QStringLiteral("InformationHeader"));
    header->setFrameShape(QFrame::StyledPanel);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 4, 8, 4);
    m_headerPicture = new QLabel(header);
    m_headerPicture->setFixedSize(16, 16);
    m_headerCaption = new QLabel(QStringLiteral("Subject View"), header);
    QFont font = m_headerCaption->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    m_headerCaption->setFont(font);
    headerLayout->addWidget(m_headerPicture);
    headerLayout->addWidget(m_headerCaption, 1);
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(header);
}

// addButton names each action by its key and adds it to m_commands, so Command(key) finds it.
// addDropDown gives an action a list whose entries pass their key to one handler; with
// MenuButtonPopup, the main part runs the action and the arrow opens the list.
void frmMain::BuildToolbar(QWidget* row)
{
    auto* toolbar = new QToolBar(row);
    toolbar->setObjectName(QStringLiteral("Toolbar"));
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setStyleSheet(QStringLiteral("QToolBar { border: none; }"));
    auto addButton = [&](const QString& key, const QString& tooltip, auto handler) {
        QAction* action = toolbar->addAction(IconLibrary::Icon(key), tooltip);
        action->setObjectName(key);
        action->setToolTip(tooltip);
        connect(action, &QAction::triggered, this, handler);
        m_commands << action;
        return action;
    };
    auto addDropDown = [&](QAction* action, const QList<std::pair<QString, QString>>& entries, auto handler) {
        auto* menu = new QMenu(this);
        for (const auto& [caption, key] : entries) {
            QAction* entry = menu->addAction(caption);
            entry->setObjectName(key);
            connect(entry, &QAction::triggered, this, [handler, key] { handler(key); });
        }
        action->setMenu(menu);
        if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    };
    // The main part of Refresh reloads the right side; in its list, "Item View" does the same
    // thing and "Subject View" collapses the tree.
    QAction* refresh = addButton(QStringLiteral("Refresh"), QStringLiteral("Refresh"), [this] { RefreshRight(); });
    addDropDown(refresh,
                {{QStringLiteral("&Item View"), QStringLiteral("Item View")},
                 {QStringLiteral("&Subject View"), QStringLiteral("Subject View")}},
                [this](const QString& key) {
                    if (key == QLatin1String("Item View"))
                        RefreshRight();
                    else
                        m_subjectView->Collapse();
                });
    addButton(QStringLiteral("Expanded Tree"), QStringLiteral("Expand Subjects"), [this] { m_subjectView->Expand(); });
    toolbar->addSeparator();
    addButton(QStringLiteral("Add"), QStringLiteral("Add Item"), [this] { m_itemView->AddItem(); });
    addButton(QStringLiteral("Delete"), QStringLiteral("Delete Item(s)"), [this] { m_itemView->DeleteSelected(); });
    toolbar->addSeparator();
    addButton(QStringLiteral("Move to Folder"), QStringLiteral("Move to Subject..."),
              [this] { m_itemView->MoveToSubject(); });
    toolbar->addSeparator();
    addButton(QStringLiteral("Columns"), QStringLiteral("Column Manager"), [this] { m_itemView->ShowColumnManager(); });
    addButton(QStringLiteral("Properties"), QStringLiteral("Properties"), [this] { m_subjectView->Properties(); });
    toolbar->addSeparator();
    QAction* search = addButton(QStringLiteral("Search"), QStringLiteral("Search"),
                                [this] { Command(QStringLiteral("Quick Search..."))->trigger(); });
    addDropDown(search,
                {{QStringLiteral("&Quick Search"), QStringLiteral("Quick Search")},
                 {QStringLiteral("&Advanced Search"), QStringLiteral("Advanced Search")}},
                [this](const QString& key) {
                    Command(key == QLatin1String("Quick Search") ? QStringLiteral("Quick Search...")
                                                                 : QStringLiteral("Advanced Search..."))
                        ->trigger();
                });
    row->layout()->addWidget(toolbar);
}

// m_vertical has a vertical bar between the tree on the left and m_horizontal on the right;
// m_horizontal has a horizontal bar between the item view above and the editor pane below.
void frmMain::BuildBody()
{
    m_vertical = new QSplitter(Qt::Horizontal, centralWidget());
    m_vertical->setObjectName(QStringLiteral("VerticalSplitter"));
    m_vertical->setChildrenCollapsible(false);
    m_vertical->setHandleWidth(4);

    m_subjectView = new ctlSubjectView(m_vertical);
    m_subjectView->SetCaption(QStringLiteral("Subjects"));
    m_subjectView->setMinimumWidth(TwipsToPixels(400));

    m_horizontal = new QSplitter(Qt::Vertical, m_vertical);
    m_horizontal->setObjectName(QStringLiteral("HorizontalSplitter"));
    m_horizontal->setChildrenCollapsible(false);
    m_horizontal->setHandleWidth(4);
    // The splitter's left edge may come within 400 twips of the window's right edge, the bar included.
    m_horizontal->setMinimumWidth(std::max(1, TwipsToPixels(400) - m_vertical->handleWidth()));
    m_itemViewPane = new QFrame(m_horizontal);
    m_itemViewPane->setObjectName(QStringLiteral("ItemView"));
    static_cast<QFrame*>(m_itemViewPane)->setFrameShape(QFrame::StyledPanel);
    m_itemViewPane->setAutoFillBackground(true);
    m_itemViewPane->setBackgroundRole(QPalette::Base);
    new QVBoxLayout(m_itemViewPane);
    m_itemViewPane->layout()->setContentsMargins(0, 0, 0, 0);
    m_itemView = new ctlItemView(m_itemViewPane);
    m_itemView->setObjectName(QStringLiteral("ItemViewControl"));
    m_itemViewPane->layout()->addWidget(m_itemView);
    // Setup runs before the view's signals are connected and before it receives the editor
    // windows.
    m_itemView->Setup();
    connect(m_itemView, &ctlItemView::UpdateCount, this, &frmMain::UpdateCount);
    m_itemView->SetEditorWindows(m_editorWindows.get());
    // The Actions button was created without a menu in BuildCommandRow and gets the item view's
    // menu here.
    m_actionsMenu = m_itemView->Menu();
    if (QToolButton* actions = MenuButton(QStringLiteral("&Actions")))
        actions->setMenu(m_actionsMenu);
    // A flat button keeps its hover frame after its menu closes: the menu had the mouse, so the button never
    // saw it leave. Once the menu is gone the frame goes too, unless the pointer really is over the button.
    for (QToolButton* button : m_menuButtons)
        if (QMenu* menu = button->menu())
            connect(menu, &QMenu::aboutToHide, button, [button] {
                // The check is queued, so it runs after the menu has finished hiding and the
                // cursor position is final.
                QMetaObject::invokeMethod(
                    button,
                    [button] {
                        if (!button->rect().contains(button->mapFromGlobal(QCursor::pos()))) {
                            button->setAttribute(Qt::WA_UnderMouse, false);
                            button->update();
                        }
                    },
                    Qt::QueuedConnection);
            });

    m_editorPane = new QFrame(m_horizontal);
    m_editorPane->setObjectName(QStringLiteral("ItemEditor"));
    auto* editorLayout = new QVBoxLayout(m_editorPane);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    auto* editorBar = new QWidget(m_editorPane);
    auto* barLayout = new QHBoxLayout(editorBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(PaneCaption(QStringLiteral("Item"), editorBar), 1);
    auto* closeButton = new QToolButton(editorBar);
    closeButton->setObjectName(QStringLiteral("EditorClose"));
    closeButton->setAutoRaise(true);
    closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeButton->setToolTip(QStringLiteral("Close"));
    connect(closeButton, &QToolButton::clicked, this, [this] { SetItemEditorVisible(false); });
    barLayout->addWidget(closeButton);
    editorLayout->addWidget(editorBar);
    // The pane's own bar carries the close button; the editor's stays hidden here.
    m_itemEditor = new ctlItemEditor(m_editorPane);
    m_itemEditor->setObjectName(QStringLiteral("ItemEditorControl"));
    // Only the pane's own close button is shown; CloseClick is still connected below, so a close
    // from the editor also hides the pane.
    m_itemEditor->SetCloseButtonVisible(false);
    m_itemEditor->Setup();
    m_itemEditor->SetEditorWindows(m_editorWindows.get());
    editorLayout->addWidget(m_itemEditor, 1);
    connect(m_itemEditor, &ctlItemEditor::CloseClick, this, [this] { SetItemEditorVisible(false); });
    // Clicking an item in the view loads it into the editor, but only while the pane is shown; see
    // ShowItemInEditor.
    connect(m_itemView, &ctlItemView::Click, this, &frmMain::ShowItemInEditor);
    // A confirmed delete clears the editor, so it no longer shows an item that has been deleted.
    connect(m_itemView, &ctlItemView::DeleteConfirmed, m_itemEditor, &ctlItemEditor::Reset);
    // Each pane keeps at least 600 twips of height, which is 40 pixels at 96 DPI.
    m_itemViewPane->setMinimumHeight(TwipsToPixels(600));
    m_editorPane->setMinimumHeight(TwipsToPixels(600));

    // When the window widens, the extra width goes to the right side and the tree keeps its width.
    m_vertical->setStretchFactor(0, 0);
    m_vertical->setStretchFactor(1, 1);
    // Dragging the horizontal bar records the new ratio, and dragging the vertical bar passes its
    // position through SetVerticalSplit's limits again.
    connect(m_horizontal, &QSplitter::splitterMoved, this, [this](int, int) { KeepHorizontalRatio(); });
    connect(m_vertical, &QSplitter::splitterMoved, this, [this](int, int) { SetVerticalSplit(VerticalSplit()); });
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(m_vertical, 1);
}

// The bar's position in window coordinates is the splitter's x offset plus the left pane's width,
// converted to twips.
int frmMain::VerticalSplit() const
{
    const int left = m_vertical->mapTo(this, QPoint(0, 0)).x() + m_vertical->sizes().value(0);
    return PixelsToTwips(left);
}

// The position is clamped to at least 400 twips and at most 400 twips short of the window width;
// if the window is narrower than 800 twips, 400 wins. For example, an 800-pixel window at 96 DPI
// is 12000 twips, so a request of 20000 becomes 11600, which is 773 pixels less the splitter's x
// offset. Before the splitter has been sized its total is 0, and 1000 stands in for the right
// pane.
void frmMain::SetVerticalSplit(int twips)
{
    const int maximum = PixelsToTwips(width()) - 400;
    const int clamped = std::max(400, std::min(twips, std::max(400, maximum)));
    const int total = m_vertical->sizes().value(0) + m_vertical->sizes().value(1);
    const int left = TwipsToPixels(clamped) - m_vertical->mapTo(this, QPoint(0, 0)).x();
    if (total > 0)
        m_vertical->setSizes({left, std::max(1, total - left)});
    else
        m_vertical->setSizes({left, 1000});
}

// The bar's position is the splitter's y offset in the window plus the height of the item view
// pane, in twips.
int frmMain::HorizontalSplit() const
{
    return PixelsToTwips(m_horizontal->mapTo(this, QPoint(0, 0)).y() + m_horizontal->sizes().value(0));
}

// The position is clamped between 1200 twips and 1200 twips short of the window height, made
// relative to the splitter, and then recorded as the ratio the pane keeps on resize.
void frmMain::SetHorizontalSplit(int twips)
{
    const int maximum = PixelsToTwips(height()) - 1200;
    const int clamped = std::max(1200, std::min(twips, std::max(1200, maximum)));
    const int top = TwipsToPixels(clamped) - m_horizontal->mapTo(this, QPoint(0, 0)).y();
    const int total = RightHeightPixels();
    m_horizontal->setSizes({std::max(1, top), std::max(1, total - top)});
    KeepHorizontalRatio();
}

// This adds up the two panes' heights, not counting the handle.
int frmMain::RightHeightPixels() const
{
    const QList<int> sizes = m_horizontal->sizes();
    return sizes.value(0) + sizes.value(1);
}

// Qt reports a hidden pane's size as 0, so a ratio taken while the editor is hidden would be 1.0.
// Skipping that case keeps the previous split for when the pane is shown again.
void frmMain::KeepHorizontalRatio()
{
    const int total = RightHeightPixels();
    if (total > 0 && m_editorPane->isVisible())
        m_horizontalRatio = double(m_horizontal->sizes().value(0)) / double(total);
}

bool frmMain::ItemEditorVisible() const
{
    // isHidden gives the explicit setting even before the window is shown or while it is
    // minimized, when isVisible would be false.
    return !m_editorPane->isHidden();
}

// Id 0 leaves the editor reset and refreshed with no item.
void frmMain::ShowItemInEditor(int itemId)
{
    if (m_editorPane->isHidden())
        return;
    m_itemEditor->Reset();
    if (itemId != 0) {
        m_itemEditor->SetSubject(m_itemView->ItemSubject());
        m_itemEditor->SetID(itemId);
    }
    m_itemEditor->Refresh();
}

void frmMain::SetItemEditorVisible(bool visible)
{
    if (!visible)
        m_itemEditor->Reset(); // a hidden pane holds nothing unsaved
    m_editorPane->setVisible(visible);
    if (visible) {
        const int total = std::max(1, m_horizontal->height());
        // The split is restored from the ratio; for example, a height of 400 with a ratio of 0.5
        // gives panes of 200 and 200.
        m_horizontal->setSizes({int(total * m_horizontalRatio), total - int(total * m_horizontalRatio)});
        RefreshRight();
    }
}

void frmMain::UpdateCount(int count)
{
    // 1 gives "1 Item", and 0 or any other number gives "Items", for example "0 Items".
    m_statusText->setText(QString::number(count) + (count == 1 ? QStringLiteral(" Item") : QStringLiteral(" Items")));
}

QString frmMain::StatusText() const
{
    return m_statusText->text();
}
QString frmMain::HeaderCaption() const
{
    return m_headerCaption->text();
}

QPixmap frmMain::HeaderPicture() const
{
    return m_headerPicture->pixmap();
}

void frmMain::SetHeader(const QString& caption, const QPixmap& picture)
{
    m_headerCaption->setText(caption);
    m_headerPicture->setPixmap(picture);
}

void frmMain::RefreshRight()
{
    // The editor is reset before the view reloads, so it does not keep showing a row the reload
    // may remove.
    m_itemEditor->Reset();
    m_itemView->Reset(true);
    m_itemView->RefreshView();
}

void frmMain::ResetItemViews()
{
    // The close sequence: the pane saves its item, and the view lets go of its subject and rows, before the
    // file closes.
    m_itemEditor->Reset();
    m_itemView->Reset(false);
}

void frmMain::EnableCatalogCommands(bool enabled)
{
    // Close and Repair/Compact have their own setters because they follow different rules. A
    // caption that is not found is skipped, and "Password" matches the fixed object name.
    for (const QString& caption : {QStringLiteral("&Settings"), QStringLiteral("&Import"), QStringLiteral("&Export"),
                                   QStringLiteral("Search and Replace..."), QStringLiteral("&Quick Search..."),
                                   QStringLiteral("&Advanced Search..."), QStringLiteral("Password")})
        if (QAction* action = Command(caption))
            action->setEnabled(enabled);
}

void frmMain::SetCloseCommandEnabled(bool enabled)
{
    Command(QStringLiteral("Close"))->setEnabled(enabled);
}
void frmMain::SetRepairCommandEnabled(bool enabled)
{
    Command(QStringLiteral("Repair/Compact"))->setEnabled(enabled);
}

void frmMain::UnloadSecondaryForms()
{
    // Every secondary window that WindowHelpers finds for this main window is closed.
    WindowHelpers::CloseWindows(WindowHelpers::SecondaryWindows(this));
}

void frmMain::ClearTexts()
{
    m_statusText->clear();
    // The default title and the "Subject View" header with no picture are restored, as they were
    // at construction.
    setWindowTitle(QStringLiteral("Kestrowan"));
    SetHeader(QStringLiteral("Subject View"), QPixmap());
}

void frmMain::ShowOpenDialog()
{
    frmOpen dialog(this);
    // Cancelled with no catalog open, nothing is there for the catalog's commands to act on.
    connect(&dialog, &frmOpen::CancelledWithoutCatalog, this, [this] { EnableCatalogCommands(false); });
    // Pending events are processed before the modal dialog starts.
    Ui().ProcessEvents();
    dialog.exec();
}

void frmMain::RepairCompact()
{
    // A cancelled chooser gives a file that CompactCatalogFile refuses with an empty error
    // message, so no message is shown.
    clsCommonDialog chooser;
    chooser.DialogTitle = QStringLiteral("Repair/Compact Kestrowan File");
    chooser.Filter = QStringLiteral("Kestrowan Files (*.kst)|*.kst");
    chooser.InitDir = QCoreApplication::applicationDirPath();
    const clsFile file = chooser.ShowOpen(this);
    DbError error;
    modDBOperations::CompactReport report;
    bool done = false;
    {
        // The busy pointer is scoped to the compaction alone, so it is gone before any message box
        // appears.
        BusyPointer busy;
        done = modDBOperations::CompactCatalogFile(file, &error, &report);
    }
    if (done)
        frmMessage::ShowMessage(
            (report.repaired() ? report.Summary(file.Path())
                               : QStringLiteral("The file has been successfully repaired and "
                                                "compacted.")) +
                (report.removed.isEmpty() ? QString() : QStringLiteral("\n\n") + report.RemovedSummary()),
            this, frmMessage::OkMessage, QStringLiteral("Repair/Compact"));
    else if (!error.message.isEmpty()) // a cancelled chooser is refused without a word
        frmMessage::ShowMessage(error.message, this, frmMessage::OkMessage, QStringLiteral("Repair/Compact"));
}

void frmMain::ReadSettings()
{
    // Splits are stored in twips, with defaults of 2500 for the vertical bar and 5000 for the
    // horizontal bar. The window state defaults to 2, which is maximized.
    const int vertical = UserSettings::Get(QStringLiteral("VerticalSplit"), QStringLiteral("2500")).toInt();
    const int horizontal = UserSettings::Get(QStringLiteral("HorizontalSplit"), QStringLiteral("5000")).toInt();
    const QString savedWidth = UserSettings::Get(QStringLiteral("FormWidth"));
    const QString savedHeight = UserSettings::Get(QStringLiteral("FormHeight"));
    const int formWidth = savedWidth.isEmpty() ? 8000 : savedWidth.toInt();
    const int formHeight = savedHeight.isEmpty() ? 7000 : savedHeight.toInt();
    const int state = UserSettings::Get(QStringLiteral("WindowState"), QStringLiteral("2")).toInt();
    // The editor is visible unless the setting is "False" in any letter case, so a missing or
    // unknown value shows it.
    const bool editorVisible = UserSettings::Get(QStringLiteral("ItemEditorVisible"), QStringLiteral("True"))
                                   .compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
    // Without a saved size the window is not left at the few hundred pixels of the twips default, where the
    // editor's tabs need scroll arrows: two thirds of the screen, centred, which also is the size it returns to
    // from maximized.
    if (savedWidth.isEmpty() || savedHeight.isEmpty()) {
        const QRect available = screen()->availableGeometry();
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, available.size() * 2 / 3, available));
    } else {
        // A saved size is honoured, but never below 400 by 300 pixels.
        resize(std::max(TwipsToPixels(formWidth), 400), std::max(TwipsToPixels(formHeight), 300));
    }
    // Activating the layout now gives the splitters real positions, which the split setters map
    // into window coordinates.
    centralWidget()->layout()->activate();
    // Zero, negative or unparsable values, which toInt turns into 0, fall back to the defaults.
    SetVerticalSplit(vertical > 0 ? vertical : 2500);
    SetHorizontalSplit(horizontal > 0 ? horizontal : 5000);
    if (state == 2)
        setWindowState(Qt::WindowMaximized);
    else if (state == 1)
        setWindowState(Qt::WindowMinimized);
    // Visibility is applied after the splits, so showing the pane restores the split from the
    // ratio.
    SetItemEditorVisible(editorVisible);
    KeepHorizontalRatio();
}

void frmMain::SaveSettings()
{
    // While minimized, only the editor's visibility is saved. While maximized, the last normal
    // size stays as it was stored, so the window returns to that size.
    const bool minimized = isMinimized();
    const bool maximized = isMaximized();
    if (!minimized) {
        UserSettings::Set(QStringLiteral("VerticalSplit"), QString::number(VerticalSplit()));
        // Only 2 or 0 is ever written, so the window never starts minimized from a saved state.
        UserSettings::Set(QStringLiteral("WindowState"), maximized ? QStringLiteral("2") : QStringLiteral("0"));
        if (!maximized) {
            UserSettings::Set(QStringLiteral("FormWidth"), QString::number(PixelsToTwips(width())));
            UserSettings::Set(QStringLiteral("FormHeight"), QString::number(PixelsToTwips(height())));
        }
    }
    UserSettings::Set(QStringLiteral("ItemEditorVisible"),
                      ItemEditorVisible() ? QStringLiteral("True") : QStringLiteral("False"));
}

// m_closing makes a second close event skip the unload and save steps. Unloading the catalog first
// fires the closing signals, which reset the views and close secondary windows, before the
// settings are written. The event is always accepted.
void frmMain::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        m_closing = true;
        BusyPointer busy;
        Catalog().SetLoaded(false);
        SaveSettings();
    }
    event->accept();
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The catalog is told the new size even while the window is minimized or hidden.
    Catalog().SetMainWindowSize({PixelsToTwips(width()), PixelsToTwips(height())});
    if (isMinimized() || !isVisible())
        return;
    // The layout is activated first, so the splitter sizes used below are current.
    centralWidget()->layout()->activate();
    if (m_editorPane->isVisible()) {
        const int total = RightHeightPixels();
        const int top = int(total * m_horizontalRatio);
        // The right side is split again at the stored ratio, so the editor keeps its share of the
        // height as the window grows or shrinks.
        m_horizontal->setSizes({top, total - top});
    }
    // If shrinking the window left the vertical bar less than 400 twips from the right edge, the
    // bar is pulled back to that limit.
    if (VerticalSplit() > PixelsToTwips(width()) - 400)
        SetVerticalSplit(PixelsToTwips(width()) - 400);
}
