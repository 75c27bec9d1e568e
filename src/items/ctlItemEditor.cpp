/*
 * Edits one item of a category in tabs: its column values, a chosen memo field as rich text, a
 * chosen picture field, its sub-items in a child category, and, for People categories, the items
 * that name the person. SetSubject and SetID must be called before anything loads. After that,
 * TabShown loads each tab the first time it is shown, and loaded flags or an empty sub-category
 * list stop it loading again. Memo edits are saved when another memo is chosen and in UpdateItem.
 * Both compare the stored text with m_memoStored to catch a save made in another window. Saves are
 * announced through the catalog's ItemChanged signal. FollowSavedItem reloads other editors of the
 * item, and m_announcing stops an editor from reacting to its own announcement.
 */
#include "items/ctlItemEditor.h"

#include "app/clsCatalog.h"
#include "controls/GridRecordset.h"
#include "controls/IconLibrary.h"
#include "controls/RtfDocumentReader.h"
#include "controls/RtfDocumentWriter.h"
#include "controls/WindowHelpers.h"
#include "controls/ctlDataGrid.h"
#include "controls/ctlImageViewer.h"
#include "controls/frmFontDialog.h"
#include "items/GuiEditorWindows.h"
#include "items/ItemCommands.h"
#include "items/ItemStatements.h"
#include "items/ctlItemView.h"
#include "model/Categories.h"
#include "model/Category.h"
#include "model/clsColumn.h"
#include "model/clsColumns.h"
#include "platform/Database.h"
#include "platform/JetSql.h"
#include "platform/UserInterface.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// The list keeps at least 160 pixels of width, and the toolbar takes the rest of the row.
QWidget* Header(QWidget* parent, QComboBox* list, QToolBar* toolbar)
{
    auto* header = new QWidget(parent);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(2, 2, 2, 2);
    list->setMinimumWidth(160);
    layout->addWidget(list);
    layout->addWidget(toolbar, 1);
    return header;
}

// Fills a field list: an empty first entry, then the names in order, and selects the entry that begins with
// the remembered name (else the empty one).
void FillFieldList(QComboBox* list, QStringList names, const QString& remembered)
{
    // Clearing and refilling moves the current index several times. The blocker stops the list
    // from emitting a signal for each of those moves.
    const QSignalBlocker quiet(list);
    list->clear();
    names.sort(Qt::CaseInsensitive);
    list->addItem(QString());
    list->addItems(names);
    // The first sorted name that starts with the remembered one wins. With remembered "Notes" and
    // names "Background", "Notes 2", "Notes", the entries are "", "Background", "Notes", "Notes
    // 2", so index 2 ("Notes") is chosen.
    int chosen = 0;
    if (!remembered.isEmpty())
        for (int i = 1; i < list->count(); ++i)
            if (list->itemText(i).startsWith(remembered, Qt::CaseInsensitive)) {
                chosen = i;
                break;
            }
    list->setCurrentIndex(chosen);
}

// Names come out in the category's column order; FillFieldList sorts them.
QStringList ColumnsOfType(Category& category, int type)
{
    QStringList names;
    for (const auto& column : category.Columns())
        if (column->ColumnType() == type)
            names << column->Name();
    return names;
}

// The buttons themselves, not just the bar: a disabled bar leaves its actions' state as it was.
void EnableButtons(QToolBar* toolbar, bool enabled)
{
    for (QAction* action : toolbar->actions()) {
        action->setEnabled(enabled);
        // A disabled toolbar has no text whose state it could show: nothing stays pressed.
        if (!enabled && action->isCheckable())
            action->setChecked(false);
    }
}

// A print hook for tests: where the memo goes instead of the print dialog.
QString& PrintTargetForTesting()
{
    // A single target shared by every editor in the process; while it is empty, the print dialog
    // is used.
    static QString target;
    return target;
}
} // namespace

ctlItemEditor::ctlItemEditor(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    layout->addWidget(m_tabs);

    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("Close Button"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIcon(IconLibrary::Icon(QStringLiteral("Close")));
    m_closeButton->setToolTip(QStringLiteral("Close"));
    m_tabs->setCornerWidget(m_closeButton, Qt::TopRightCorner);
    connect(m_closeButton, &QToolButton::clicked, this, &ctlItemEditor::CloseClick);

    m_valueView = new ctlItemView(this);
    m_valueView->setObjectName(QStringLiteral("ValueView"));
    m_valueView->SetViewType(ctlItemView::SingleItem);
    m_tabs->addTab(m_valueView, QStringLiteral("Columns"));
    m_tabs->addTab(BuildMemoTab(), QStringLiteral("Memos"));
    m_tabs->addTab(BuildMediaTab(), QStringLiteral("Media"));
    m_tabs->addTab(BuildSubItemsTab(), QStringLiteral("Sub-Items"));
    // The people-link view is created here but is not a tab yet. AdjustLinksTab adds it only while
    // the subject is a People category, and m_linksPage is the page it adds or removes.
    m_peopleLinkView = new ctlItemView(this);
    m_peopleLinkView->setObjectName(QStringLiteral("PeopleLinkView"));
    m_peopleLinkView->SetViewType(ctlItemView::PeopleLinks);
    m_peopleLinkView->hide();
    m_linksPage = m_peopleLinkView;

    // Any change on the value card earns the item a new Modified stamp in UpdateItem.
    connect(m_valueView, &ctlItemView::Change, this, [this] { m_valuesChanged = true; });
    connect(m_valueView, &ctlItemView::TitleChange, this, &ctlItemEditor::TitleChange);
    connect(m_tabs, &QTabWidget::currentChanged, this, &ctlItemEditor::TabShown);
    // Every editor hears every ItemChanged; FollowSavedItem keeps only the ones for its own item.
    connect(&Catalog(), &clsCatalog::ItemChanged, this, &ctlItemEditor::FollowSavedItem);
}

ctlItemEditor::~ctlItemEditor()
{
    // Deleting the pages makes the tabs and the memo report changes; nothing here may hear them any more.
    m_tabs->disconnect(this);
    m_memoBox->document()->disconnect(this);
    m_memoBox->disconnect(this);
    m_valueView->disconnect(this);
}

QAction* ctlItemEditor::AddButton(QToolBar* toolbar, const QString& key, const QString& icon, const QString& tip)
{
    QAction* action = toolbar->addAction(tip);
    action->setObjectName(key);
    action->setToolTip(tip);
    if (!icon.isEmpty()) {
        // The "theme:" prefix asks the desktop icon theme instead of the library.
        // "theme:document-open" looks up "document-open", because mid(6) drops the six prefix
        // characters.
        const QIcon picture =
            icon.startsWith(QLatin1String("theme:")) ? QIcon::fromTheme(icon.mid(6)) : IconLibrary::Icon(icon);
        if (!picture.isNull())
            action->setIcon(picture);
    }
    // Later code finds buttons by this key in m_buttons, such as "Bold" in MemoCursorMoved or
    // "Add" in ChooseSubCategory.
    m_buttons.insert(key, action);
    return action;
}

QWidget* ctlItemEditor::BuildMemoTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_memoField = new QComboBox(page);
    m_memoField->setObjectName(QStringLiteral("MemoField"));
    m_memoToolbar = new QToolBar(page);
    m_memoToolbar->setIconSize(QSize(16, 16));
    m_memoToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(Header(page, m_memoField, m_memoToolbar));
    m_memoBox = new QTextEdit(page);
    m_memoBox->setObjectName(QStringLiteral("MemoBox"));
    m_memoBox->setAcceptRichText(true);
    layout->addWidget(m_memoBox, 1);

    QAction* bold = AddButton(m_memoToolbar, QStringLiteral("Bold"), QString(), QStringLiteral("Bold"));
    QAction* italic = AddButton(m_memoToolbar, QStringLiteral("Italic"), QString(), QStringLiteral("Italic"));
    QAction* underline = AddButton(m_memoToolbar, QStringLiteral("Underline"), QString(), QStringLiteral("Underline"));
    // The toolbar shows text only, so each toggle shows a letter drawn in its own style.
    bold->setText(QStringLiteral("B"));
    italic->setText(QStringLiteral("I"));
    underline->setText(QStringLiteral("U"));
    QFont face = m_memoToolbar->font();
    face.setBold(true);
    bold->setFont(face);
    face.setBold(false);
    face.setItalic(true);
    italic->setFont(face);
    face.setItalic(false);
    face.setUnderline(true);
    underline->setFont(face);
    for (QAction* toggle : {bold, italic, underline})
        toggle->setCheckable(true);
    // The triggered flag carries the new checked state, so pressing Bold on a bold selection makes
    // it normal.
    connect(bold, &QAction::triggered, this, [this](bool on) {
        ApplyCharFormat([on](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    });
    connect(italic, &QAction::triggered, this,
            [this](bool on) { ApplyCharFormat([on](QTextCharFormat& f) { f.setFontItalic(on); }); });
    connect(underline, &QAction::triggered, this,
            [this](bool on) { ApplyCharFormat([on](QTextCharFormat& f) { f.setFontUnderline(on); }); });
    m_memoToolbar->addSeparator();
    auto* alignments = new QActionGroup(this);
    // Optional, so that a disabled toolbar can show none of the three pressed.
    alignments->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const std::pair<const char*, Qt::Alignment> aligns[] = {
        {"Left", Qt::AlignLeft}, {"Center", Qt::AlignHCenter}, {"Right", Qt::AlignRight}};
    for (const auto& [key, alignment] : aligns) {
        QAction* action = AddButton(m_memoToolbar, QLatin1String(key), QString(), QLatin1String(key));
        action->setCheckable(true);
        alignments->addAction(action);
        // Structured bindings cannot be captured directly before C++20, so the alignment is copied
        // into the lambda through an init-capture.
        connect(action, &QAction::triggered, this, [this, alignment = alignment] { ApplyAlignment(alignment); });
    }
    m_memoToolbar->addSeparator();
    connect(AddButton(m_memoToolbar, QStringLiteral("Font"), QString(), QStringLiteral("Font...")), &QAction::triggered,
            this, &ctlItemEditor::ChooseFont);
    connect(AddButton(m_memoToolbar, QStringLiteral("Print"), QString(), QStringLiteral("Print...")),
            &QAction::triggered, this, &ctlItemEditor::PrintMemo);

    // activated fires only on the person's choice, not on setCurrentIndex. For that reason
    // LoadMemoList calls ChooseMemo itself after filling the list.
    connect(m_memoField, &QComboBox::activated, this, &ctlItemEditor::ChooseMemo);
    connect(m_memoBox, &QTextEdit::cursorPositionChanged, this, &ctlItemEditor::MemoCursorMoved);
    // Only a real change of text or formatting marks the memo changed: a caret that moved changes nothing.
    connect(m_memoBox->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_loadingMemo && !m_boundMemo.isEmpty())
            m_memoChanged = true;
    });
    // The memo box and its buttons stay disabled until ChooseMemo binds a field.
    EnableButtons(m_memoToolbar, false);
    m_memoBox->setEnabled(false);
    return page;
}

QWidget* ctlItemEditor::BuildMediaTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_imageField = new QComboBox(page);
    m_imageField->setObjectName(QStringLiteral("ImageField"));
    m_mediaToolbar = new QToolBar(page);
    m_mediaToolbar->setIconSize(QSize(16, 16));
    m_mediaToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(Header(page, m_imageField, m_mediaToolbar));
    // Each media button passes its own label to MediaCommand, which chooses the action by that
    // text.
    for (const auto& [key, icon] :
         {std::pair{"Open Image", "Open"}, {"Save Image", "Export"}, {"Clear Image", "Delete"}})
        connect(AddButton(m_mediaToolbar, QLatin1String(key), QLatin1String(icon), QLatin1String(key)),
                &QAction::triggered, this, [this, key = QString::fromLatin1(key)] { MediaCommand(key); });
    EnableButtons(m_mediaToolbar, false);
    m_imageViewer = new ctlImageViewer(page);
    m_imageViewer->setObjectName(QStringLiteral("ImageViewer"));
    layout->addWidget(m_imageViewer, 1);
    connect(m_imageField, &QComboBox::activated, this, &ctlItemEditor::ChoosePicture);
    return page;
}

QWidget* ctlItemEditor::BuildSubItemsTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_subCategory = new QComboBox(page);
    m_subCategory->setObjectName(QStringLiteral("cmbSubCategory"));
    auto* toolbar = new QToolBar(page);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(Header(page, m_subCategory, toolbar));
    m_subItemView = new ctlItemView(page);
    // SetEditorWindows passes the windows to this view again once they are known.
    m_subItemView->SetEditorWindows(m_editorWindows);
    m_subItemView->setObjectName(QStringLiteral("SubItemView"));
    m_subItemView->SetViewType(ctlItemView::SubItems);
    layout->addWidget(m_subItemView, 1);
    connect(AddButton(toolbar, QStringLiteral("Add"), QStringLiteral("Add"), QStringLiteral("Add")),
            &QAction::triggered, m_subItemView, &ctlItemView::AddItem);
    connect(AddButton(toolbar, QStringLiteral("Delete"), QStringLiteral("Delete"), QStringLiteral("Delete")),
            &QAction::triggered, m_subItemView, &ctlItemView::DeleteSelected);
    connect(AddButton(toolbar, QStringLiteral("Refresh"), QStringLiteral("Refresh"), QStringLiteral("Refresh")),
            &QAction::triggered, m_subItemView, [this] { m_subItemView->RefreshView(); });
    // Sub-item buttons wait for ChooseSubCategory to pick a child category.
    for (const char* key : {"Add", "Delete", "Refresh"})
        m_buttons.value(QLatin1String(key))->setEnabled(false);
    connect(m_subCategory, &QComboBox::activated, this, &ctlItemEditor::ChooseSubCategory);
    return page;
}

// ---- The item and its tabs -------------------------------------------------------------------------------

void ctlItemEditor::SetEditorWindows(GuiEditorWindows* windows)
{
    m_editorWindows = windows;
    // Each view is checked for null before the windows are passed on, so a view that does not
    // exist yet is skipped.
    for (ctlItemView* view : {m_valueView, m_subItemView, m_peopleLinkView})
        if (view)
            view->SetEditorWindows(windows);
}

void ctlItemEditor::Setup()
{
    m_valueView->Setup();
    m_subItemView->Setup();
    m_peopleLinkView->Setup();
    WindowHelpers::ApplyFont(this);
}

void ctlItemEditor::SetCloseButtonVisible(bool visible)
{
    m_closeButton->setVisible(visible);
}

void ctlItemEditor::SetSubject(const std::optional<Subject>& subject)
{
    // An empty subject leaves the Links tab as it was; only a real subject adjusts it.
    m_subject = subject;
    if (m_subject)
        AdjustLinksTab();
}

void ctlItemEditor::AdjustLinksTab()
{
    Category* category = m_subject ? m_subject->category() : nullptr;
    const bool person = category && category->CType() == Category::People;
    // Links is appended after the four fixed tabs, so indexOf finds it and the fixed tab indexes
    // never shift.
    const int links = m_tabs->indexOf(m_linksPage);
    if (person && links < 0) {
        m_tabs->addTab(m_linksPage, QStringLiteral("Links"));
    } else if (!person && links >= 0) {
        const bool wasSelected = m_tabs->currentIndex() == links;
        // The blocker stops the removal from emitting currentChanged, so TabShown does not load
        // the tab that would take over.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->removeTab(links);
        m_linksPage->hide();
        if (wasSelected)
            m_tabs->setCurrentIndex(ColumnsTab);
    }
}

void ctlItemEditor::SetID(int id)
{
    m_id = id;
    // The sub-item view uses this id as the parent of the sub-items it shows and adds.
    m_subItemView->ParentID = id;
}

bool ctlItemEditor::CanLoad() const
{
    // Nothing loads until there is a category, an item id other than 0 and an open catalog
    // database.
    return m_subject && m_subject->category() && m_id != 0 && Catalog().database();
}

void ctlItemEditor::Refresh()
{
    TabShown(m_tabs->currentIndex());
}

void ctlItemEditor::TabShown(int index)
{
    if (!CanLoad())
        return;
    QWidget* page = m_tabs->widget(index);
    // The value and links pages are compared by widget, and the fixed tabs by index. The sub-items
    // tab counts as loaded once its list has entries, and Reset clears that list.
    if (page == m_valueView && !m_valuesLoaded)
        LoadValueCard();
    else if (index == MemosTab && !m_memosLoaded)
        LoadMemoList();
    else if (index == MediaTab && !m_mediaLoaded)
        LoadMediaList();
    else if (index == SubItemsTab && m_subCategory->count() == 0)
        FillSubCategories();
    else if (page == m_linksPage && !m_linksLoaded)
        LoadPeopleLinks();
}

std::unique_ptr<Recordset> ctlItemEditor::OpenItemRecord() const
{
    Category* category = m_subject ? m_subject->category() : nullptr;
    Database* db = Catalog().database();
    if (!category || !db || m_id == 0)
        return nullptr;
    // Opened as a dynaset so that the memo and media code can edit the row it returns.
    Result<std::unique_ptr<Recordset>> record =
        db->OpenRecordset(QStringLiteral("SELECT * FROM ") + JetSql::Bracket(category->DBName()) +
                              QStringLiteral(" WHERE [ID] = ") + QString::number(m_id),
                          RecordsetType::Dynaset);
    // A failed query and an item that no longer exists both give null, so callers skip their read
    // or write.
    if (!record || record.value()->Eof())
        return nullptr;
    return std::move(record.value());
}

void ctlItemEditor::LoadValueCard()
{
    // The flag is set first, so a reload started during the refresh finds the card already loading
    // and does not start again.
    m_valuesLoaded = true;
    m_valueView->SetSubject(*m_subject);
    m_valueView->SingleItemID = m_id;
    m_valueView->RefreshView();
}

// ---- Memos -----------------------------------------------------------------------------------------------

void ctlItemEditor::LoadMemoList()
{
    m_memosLoaded = true;
    Category* category = m_subject->category();
    {
        // m_loadingMemo and the blocker keep the clearing from marking the memo changed.
        const QSignalBlocker quiet(m_memoBox->document());
        m_loadingMemo = true;
        m_memoBox->clear();
        m_loadingMemo = false;
    }
    m_boundMemo.clear();
    m_memoChanged = false;
    // The category's remembered default memo is chosen again when one of its fields still starts
    // with that name.
    FillFieldList(m_memoField, ColumnsOfType(*category, clsColumn::Memo), category->DefaultMemo());
    ChooseMemo();
}

void ctlItemEditor::SaveMemo(Recordset& record)
{
    // Nothing is written unless a memo field is bound and its text changed since it was last shown
    // or saved.
    if (m_boundMemo.isEmpty() || !m_memoChanged)
        return;
    // The flag is cleared before the conflict question. A No reloads the other window's text, and
    // a failure leaves the edits shown but no longer pending.
    m_memoChanged = false;
    if (!MemoMayBeWritten(record))
        return;
    const QString text = RtfDocumentWriter::Write(*m_memoBox->document());
    // The steps stop at the first error, and CancelUpdate then drops the half-made edit.
    DbError error = record.Edit();
    if (error.ok())
        error = record.SetValue(m_boundMemo, text);
    if (error.ok())
        error = record.SetValue(QStringLiteral("Modified"), ItemCommands::StampTime());
    if (error.ok())
        error = record.Update();
    if (!error.ok()) {
        record.CancelUpdate();
        Ui().ShowMessage(QStringLiteral("The memo could not be saved.\r\n\r\n") + error.message);
        return;
    }
    // The saved text becomes the baseline, so this editor's next save finds no conflict with
    // itself.
    m_memoStored = text;
    if (Category* category = m_subject ? m_subject->category() : nullptr) {
        // m_announcing stays true only while the signal is emitted, so this editor's own
        // FollowSavedItem ignores the announcement.
        const QScopedValueRollback<bool> announcing(m_announcing, true);
        Q_EMIT Catalog().ItemChanged(category->ID(), m_id);
    }
}

bool ctlItemEditor::MemoMayBeWritten(const Recordset& record)
{
    // A stored text different from the text this editor last loaded or saved means another window
    // saved the memo in the meantime.
    const QString stored = record.Value(m_boundMemo).toString();
    if (stored == m_memoStored)
        return true;
    if (Ui().ShowMessage(QStringLiteral("The memo \"%1\" was saved in another window while it was being changed "
                                        "here.\r\n\r\nDo you want to save the changes made here over it? No keeps "
                                        "the memo saved in the other window.")
                             .arg(m_boundMemo),
                         UserInterface::YesNo) != UserInterface::No)
        return true;
    // The memo kept is the one shown from now on.
    ShowStoredMemo(stored);
    MemoCursorMoved();
    return false;
}

void ctlItemEditor::ShowStoredMemo(const QString& stored)
{
    // m_loadingMemo keeps the reload from marking the memo changed; an empty stored text leaves
    // the box blank.
    m_loadingMemo = true;
    m_memoBox->clear();
    if (!stored.isEmpty())
        RtfDocumentReader::Read(stored, *m_memoBox->document());
    m_memoBox->document()->setModified(false);
    m_loadingMemo = false;
    m_memoStored = stored;
    m_memoChanged = false;
}

void ctlItemEditor::FollowSavedItem(int categoryId, int itemId)
{
    Category* category = m_subject ? m_subject->category() : nullptr;
    // Reacts only to announcements from others about this same item, and only while a memo field
    // is bound.
    if (m_announcing || !category || category->ID() != categoryId || itemId != m_id || !m_memosLoaded ||
        m_boundMemo.isEmpty())
        return;
    // Changes not saved yet stay as the person left them; saving them asks which memo to keep.
    if (m_memoChanged)
        return;
    if (std::unique_ptr<Recordset> record = OpenItemRecord())
        if (const QString stored = record->Value(m_boundMemo).toString(); stored != m_memoStored) {
            // The caret is clamped to the new text. characterCount counts the final paragraph
            // separator, so a caret at 120 in a new 50-character text moves to 50, the end.
            const int caret = m_memoBox->textCursor().position();
            ShowStoredMemo(stored);
            QTextCursor cursor = m_memoBox->textCursor();
            cursor.setPosition(std::min(caret, m_memoBox->document()->characterCount() - 1));
            m_memoBox->setTextCursor(cursor);
            MemoCursorMoved();
        }
}

void ctlItemEditor::ChooseMemo()
{
    // The memo that was bound so far is saved first, while m_boundMemo still names it.
    std::unique_ptr<Recordset> record = OpenItemRecord();
    if (record)
        SaveMemo(*record);
    const QString chosen = m_memoField->currentText();
    m_boundMemo = chosen;
    if (!chosen.isEmpty())
        if (Category* category = m_subject ? m_subject->category() : nullptr)
            // Only a remembered choice: the memo chosen shows whether or not it is kept.
            static_cast<void>(category->SetDefaultMemo(chosen));
    // The same record supplies the new field's stored text, which becomes the baseline for later
    // conflict checks.
    ShowStoredMemo(record && !chosen.isEmpty() ? record->Value(chosen).toString() : QString());
    const bool enabled = !chosen.isEmpty();
    EnableButtons(m_memoToolbar, enabled);
    m_memoBox->setEnabled(enabled);
    MemoCursorMoved();
}

void ctlItemEditor::MemoCursorMoved()
{
    // A disabled box leaves the buttons as EnableButtons set them, all unchecked.
    if (!m_memoBox->isEnabled())
        return;
    // The toggle buttons show the selection's attributes.
    const QTextCharFormat format = m_memoBox->currentCharFormat();
    m_buttons.value(QStringLiteral("Bold"))->setChecked(format.fontWeight() >= QFont::Bold);
    m_buttons.value(QStringLiteral("Italic"))->setChecked(format.fontItalic());
    m_buttons.value(QStringLiteral("Underline"))->setChecked(format.fontUnderline());
    const Qt::Alignment alignment = m_memoBox->alignment();
    // Center is checked before Right, and every other alignment, justified text included, shows as
    // Left. Checking one button of the group unchecks the others.
    const char* key = alignment & Qt::AlignHCenter ? "Center" : alignment & Qt::AlignRight ? "Right" : "Left";
    m_buttons.value(QLatin1String(key))->setChecked(true);
}

void ctlItemEditor::ApplyCharFormat(const std::function<void(QTextCharFormat&)>& change)
{
    // The format carries only the one property that was set, so merging leaves every other
    // attribute of the text as it was.
    QTextCharFormat format;
    change(format);
    QTextCursor cursor = m_memoBox->textCursor();
    cursor.mergeCharFormat(format);
    // Merging into the current format as well makes text typed next use the change when nothing is
    // selected.
    m_memoBox->mergeCurrentCharFormat(format);
    m_memoBox->setFocus();
}

void ctlItemEditor::ApplyAlignment(Qt::Alignment alignment)
{
    // AlignAbsolute keeps Left and Right from being mirrored in right-to-left text.
    m_memoBox->setAlignment(alignment | Qt::AlignAbsolute);
    m_memoBox->setFocus();
}

void ctlItemEditor::ChooseFont()
{
    const QTextCharFormat current = m_memoBox->currentCharFormat();
    QFont font = current.font();
    // Text with no colour of its own opens the dialog with the palette's text colour.
    QColor color = current.foreground().style() == Qt::NoBrush ? m_memoBox->palette().color(QPalette::Text)
                                                               : current.foreground().color();
    if (!frmFontDialog::Choose(window(), font, color))
        return;
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(color);
    QTextCursor cursor = m_memoBox->textCursor();
    cursor.mergeCharFormat(format);
    m_memoBox->mergeCurrentCharFormat(format);
    MemoCursorMoved();
}

void ctlItemEditor::PrintMemo()
{
    // The selection alone when there is one.
    QTextDocument selection;
    const QTextCursor cursor = m_memoBox->textCursor();
    const QTextDocument* document = m_memoBox->document();
    if (cursor.hasSelection()) {
        // The selection is copied into a document of its own, so printing it leaves the memo
        // untouched.
        QTextCursor(&selection).insertFragment(cursor.selection());
        document = &selection;
    }
    QPrinter printer;
    // A test path prints straight to a PDF file, with no dialog.
    if (!PrintTargetForTesting().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(PrintTargetForTesting());
    } else {
        QPrintDialog dialog(&printer, window());
        if (cursor.hasSelection())
            dialog.setOption(QAbstractPrintDialog::PrintSelection);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    document->print(&printer);
}

QString ctlItemEditor::CurrentMemoField() const
{
    return m_memoField->currentText();
}

QString ctlItemEditor::CurrentMediaField() const
{
    return m_imageField->currentText();
}

// ---- Pictures --------------------------------------------------------------------------------------------

void ctlItemEditor::LoadMediaList()
{
    // The flag is set before loading; the viewer is cleared so no picture of an earlier item stays
    // on show.
    m_mediaLoaded = true;
    Category* category = m_subject->category();
    m_imageViewer->Clear();
    FillFieldList(m_imageField, ColumnsOfType(*category, clsColumn::Media), category->DefaultMedia());
    ChoosePicture();
}

void ctlItemEditor::ChoosePicture()
{
    const QString chosen = m_imageField->currentText();
    Category* category = m_subject ? m_subject->category() : nullptr;
    // The chosen field is remembered as the category's default picture field.
    if (category && !chosen.isEmpty())
        // Only a remembered choice: the picture chosen shows whether or not it is kept.
        static_cast<void>(category->SetDefaultMedia(chosen));
    m_imageViewer->Clear();
    if (chosen.isEmpty()) {
        EnableButtons(m_mediaToolbar, false);
        return;
    }
    if (std::unique_ptr<Recordset> record = OpenItemRecord())
        m_imageViewer->LoadImageFromField(*record, chosen);
    EnableButtons(m_mediaToolbar, true);
}

void ctlItemEditor::MediaCommand(const QString& key)
{
    const QString field = m_imageField->currentText();
    std::unique_ptr<Recordset> record = OpenItemRecord();
    // Nothing happens without a chosen field or a readable item row.
    if (field.isEmpty() || !record)
        return;
    if (key == QLatin1String("Open Image"))
        m_imageViewer->LoadImageFromFile(*record, field);
    else if (key == QLatin1String("Save Image"))
        m_imageViewer->SaveImageToFile(*record, field);
    else
        m_imageViewer->ClearImageFromField(*record, field);
    // Each command marks the media changed, so UpdateItem stamps Modified.
    m_mediaChanged = true;
}

// ---- Sub-items and people links ----------------------------------------------------------------------------

void ctlItemEditor::FillSubCategories()
{
    Category* category = m_subject ? m_subject->category() : nullptr;
    const QSignalBlocker quiet(m_subCategory);
    m_subCategory->clear();
    // The blank first entry carries 0 as its data and stands for no sub-category.
    m_subCategory->addItem(QString(), 0);
    if (!category)
        return;
    QList<std::pair<QString, int>> children;
    for (const auto& child : category->ChildList())
        children.append({child->Name(), child->ID()});
    // The children are listed by name, ignoring case, whatever their order in ChildList.
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0; });
    for (const auto& [name, id] : children)
        m_subCategory->addItem(name, id);
}

void ctlItemEditor::ChooseSubCategory()
{
    Category* child = Catalog().categories().Item(m_subCategory->currentData().toInt());
    // The blank entry, or an id with no category, disables the buttons and empties the view.
    const bool chosen = child && !m_subCategory->currentText().isEmpty();
    for (const char* key : {"Add", "Delete", "Refresh"})
        m_buttons.value(QLatin1String(key))->setEnabled(chosen);
    if (!chosen) {
        m_subItemView->Reset();
        return;
    }
    m_subItemView->SetSubject(child->RootSubject());
    // Sub-items are the child category's items whose parent is this item.
    m_subItemView->ParentID = m_id;
    m_subItemView->RefreshView();
}

void ctlItemEditor::LoadPeopleLinks()
{
    // The people links depend on the value card's grid, so the card is loaded first if it is not
    // yet.
    if (!m_valuesLoaded)
        LoadValueCard();
    m_linksLoaded = true;
    // The person was entered for one category; the items of that category that name the person are shown.
    ctlDataGrid* card = m_valueView->GridExControl();
    GridColumn* categoryColumn = card->ColumnByKey(QStringLiteral("Category"));
    // The category is read from row 1 of the card; a card with no rows or no Category column gives
    // 0.
    const int categoryId =
        categoryColumn && card->RowCount() > 0 ? card->RowValue(1, categoryColumn->Index()).toInt() : 0;
    Category* named = categoryId != 0 ? Catalog().categories().Item(categoryId) : nullptr;
    if (!named)
        return;
    m_peopleLinkView->SetSubject(named->RootSubject());
    // The linked category's items are filtered by the person's title as it stands on the card.
    m_peopleLinkView->RefreshView(nullptr, m_valueView->GetTitle());
}

// ---- Saving and letting go ---------------------------------------------------------------------------------

void ctlItemEditor::UpdateItem()
{
    Category* category = m_subject ? m_subject->category() : nullptr;
    Database* db = Catalog().database();
    if (!category || !db || m_id == 0)
        return;
    // Every step goes on after a failure of its own, so that what can be saved is saved; the first failure is
    // reported once all have run.
    DbError failed;
    const auto note = [&failed](const DbError& error) {
        if (failed.ok())
            failed = error;
    };
    // The cell being edited is committed first, so its value reaches the record before the save.
    if (m_valueView->GridExControl()->IsEditing())
        m_valueView->GridExControl()->CommitPendingEdit();
    std::unique_ptr<Recordset> record = OpenItemRecord();
    if (!record)
        return;
    // The conflict question is asked before the edit starts. A No shows the stored memo and leaves
    // it unwritten.
    const bool writeMemo = !m_boundMemo.isEmpty() && m_memoChanged && MemoMayBeWritten(*record);
    const bool changed = m_valuesChanged || writeMemo || m_mediaChanged;
    const QString memo = writeMemo ? RtfDocumentWriter::Write(*m_memoBox->document()) : QString();
    // When Edit fails, nothing is written to the row, but the change flags are still cleared
    // below.
    if (record->Edit().ok()) {
        if (changed) {
            note(record->SetValue(QStringLiteral("Modified"), ItemCommands::StampTime()));
        }
        if (writeMemo)
            note(record->SetValue(m_boundMemo, memo));
        if (DbError error = record->Update(); !error.ok()) {
            record->CancelUpdate();
            note(error);
        } else if (writeMemo) {
            m_memoStored = memo;
        }
    }
    // The flags clear after any outcome, so a failed save is reported once and not retried later.
    m_valuesChanged = m_memoChanged = m_mediaChanged = false;
    // Relational links carry a copy of the title, cut to 255 characters, and they are retitled on
    // each save whether or not anything changed. Before the card is loaded, the stored title is
    // used.
    if (Category* relational = Catalog().categories().RelationalCategory()) {
        const QString title =
            m_valuesLoaded ? m_valueView->GetTitle() : record->Value(category->TitleColumn()).toString();
        const Result<int> retitled = db->Execute(
            QStringLiteral("UPDATE ") + JetSql::Bracket(relational->DBName()) + QStringLiteral(" SET [Title] = '") +
            ItemStatements::Quoted(title.left(255)) + QStringLiteral("' WHERE [RecordID] = ") + QString::number(m_id) +
            QStringLiteral(" AND [Category] = '") + QString::number(category->ID()) + QLatin1Char('\''));
        if (!retitled)
            note(retitled.error());
    }
    if (!failed.ok())
        Ui().ShowMessage(QStringLiteral("The item's changes could not all be saved.\r\n\r\n") + failed.message);
    // The lists show the new stamp, and other editors of the item what was saved.
    if (changed) {
        const QScopedValueRollback<bool> announcing(m_announcing, true);
        Q_EMIT Catalog().ItemChanged(category->ID(), m_id);
    }
}

void ctlItemEditor::Reset()
{
    // The current item is saved before the editor lets it go.
    UpdateItem();
    m_subject.reset();
    m_id = 0;
    m_valueView->Reset();
    m_subItemView->Reset();
    m_peopleLinkView->Reset();
    // m_loadingMemo keeps the clearing of the box from marking the memo changed.
    m_loadingMemo = true;
    m_memoField->clear();
    m_memoBox->clear();
    m_loadingMemo = false;
    m_boundMemo.clear();
    m_memoStored.clear();
    EnableButtons(m_memoToolbar, false);
    m_memoBox->setEnabled(false);
    m_imageField->clear();
    m_imageViewer->Clear();
    EnableButtons(m_mediaToolbar, false);
    m_subCategory->clear();
    for (const char* key : {"Add", "Delete", "Refresh"})
        m_buttons.value(QLatin1String(key))->setEnabled(false);
    m_valuesChanged = m_memoChanged = m_mediaChanged = false;
    m_valuesLoaded = m_memosLoaded = m_mediaLoaded = m_linksLoaded = false;
}

void ctlItemEditor::TerminateMe()
{
    // Forgets the item without saving, unlike Reset.
    m_subject.reset();
    m_id = 0;
}

void ctlItemEditor::Detach()
{
    // Only recordsets that a grid is bound to are closed; an unbound grid has none.
    if (m_valueView->GridExControl()->IsBound())
        m_valueView->GridExControl()->Recordset().Close();
    if (m_subItemView->GridExControl()->IsBound())
        m_subItemView->GridExControl()->Recordset().Close();
}

void ctlItemEditor::SetPrintTargetForTesting(const QString& pdfPath)
{
    // An empty path brings back the print dialog.
    PrintTargetForTesting() = pdfPath;
}
