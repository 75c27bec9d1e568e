// The main window's list, its editor pane and the editor windows keep in step with each other and with the file:
// the pane shows the highlighted row's item however the row became current, a value saved anywhere shows
// everywhere at once, the Subject cells follow the subjects, and a sub-item added shows with its values.
#include "../controls/GridDriver.h"
#include "../model/ModelFixture.h"

#include "app/frmMain.h"
#include "controls/GridColumn.h"
#include "items/GuiEditorWindows.h"
#include "items/ctlItemEditor.h"
#include "items/ctlItemView.h"
#include "items/frmEdit.h"
#include "model/Categories.h"
#include "model/Subject.h"
#include "model/clsQuery.h"
#include "model/clsQueryItem.h"

#include <QAction>
#include <QComboBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <memory>

class TestItemsInStep : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void paneShowsTheHighlightedItem_data();
    void paneShowsTheHighlightedItem();
    void aValueSavedAnywhereShowsEverywhere_data();
    void aValueSavedAnywhereShowsEverywhere();
    void subjectCellsFollowTheSubjects();
    void itemsOfASubjectMadeAQueryKeepItsName();
    void subItemAddedShowsItsValues();
    void anItemFiledElsewhereLeavesAndJoinsLists_data();
    void anItemFiledElsewhereLeavesAndJoinsLists();
    void anItemLeavesAndJoinsAQueryItFits();

private:
    // The main window on the category's root, its list sorted by title.
    bool OpenMain();
    // Grid column index for a column key such as "Author" or "TreeID".
    int Col(ctlDataGrid* grid, const QString& key) const { return grid->ColumnByKey(key)->Index(); }
    // Row showing the item with this ID, where 1 is the first row and 0 means the grid does not
    // show the item, as the filing test checks after Dune leaves the Novels list.
    int RowOf(ctlDataGrid* grid, int id) const { return grid->RowOfBookmark(id); }
    // Reads one field of one item straight from the books table, past every view, so checks see
    // what was really saved; the value comes back as text, e.g. Stored("TreeID", id) gives the
    // subject's ID as a string.
    QString Stored(const QString& field, int id) const
    {
        return m_fx->Value("SELECT [" + field + "] FROM [" + m_fx->books->DBName() +
                           "] WHERE [ID] = " + QString::number(id));
    }

    // Picks a subject in the Subject cell's drop-down of a row, as a person does, and leaves the cell.
    static void ChooseSubject(ctlDataGrid* grid, int row, const QString& name);
    // An item list of its own on a subject, shown.
    static std::unique_ptr<ctlItemView> ListOf(const Subject& subject, int viewType);

    std::unique_ptr<ModelFixture> m_fx;
    std::unique_ptr<frmMain> m_main;
    // ID of the Novels subject as text, in the same form as an item's TreeID value, which is why
    // tests compare Stored("TreeID", ...) with it.
    QString m_novels;
    QList<int> m_ids; // Beloved, Carrie, Dune, Emma: the list's order by title
};

void TestItemsInStep::init()
{
    // A new fixture for each test, so an edit or a subject made in one test cannot reach the next.
    m_fx = std::make_unique<ModelFixture>();
    QVERIFY(m_fx->Setup());
    m_novels = m_fx->NewSubject(m_fx->books, "Novels");
    m_ids.clear();
    // Each item's author is its title in capitals, so Dune's author is "DUNE": the value the
    // window's card shows before typing, and the one the "begins with D" query matches.
    for (const char* title : {"Beloved", "Carrie", "Dune", "Emma"})
        m_ids << m_fx->AddItem(m_fx->books, "[TreeID],[Title],[Author]",
                               m_novels + ",'" + title + "','" + QString(title).toUpper() + "'");
}

void TestItemsInStep::cleanup()
{
    // Editor windows are closed before the main window that lists them is destroyed, and the
    // fixture goes last because the windows and the main window read from it.
    if (m_main)
        for (frmEdit* window : m_main->EditorWindows()->Windows())
            window->close();
    m_main.reset();
    m_fx.reset();
}

bool TestItemsInStep::OpenMain()
{
    m_main = std::make_unique<frmMain>();
    m_main->resize(1400, 900);
    m_main->show();
    // If either wait times out, the caller's QVERIFY fails instead of sending keys to a window
    // without focus.
    if (!QTest::qWaitForWindowExposed(m_main.get()))
        return false;
    m_main->activateWindow();
    if (!QTest::qWaitForWindowActive(m_main.get()))
        return false;
    // The root shows all four items, so row 1 is Beloved and row 4 is Emma.
    return m_fx->books->RootSubject().OpenSubject();
}

void TestItemsInStep::paneShowsTheHighlightedItem_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("expected"); // index into m_ids of the item then highlighted
    // From Beloved on row 1, Ctrl+End lands on Emma (3) and Up from there on Dune (2); with only
    // four rows, Page Down also reaches Emma.
    QTest::newRow("Ctrl+End") << "ctrl+end" << 3;
    QTest::newRow("Ctrl+End, then Up") << "ctrl+end,up" << 2;
    QTest::newRow("Page Down") << "pagedown" << 3;
    // Clicking the Title header of a list already sorted by title reverses the order, and the item
    // expected under the highlight is Emma (3).
    QTest::newRow("header sort, descending") << "sort" << 3;
    // Shift+Down moves the highlight one row, from Beloved to Carrie (1).
    QTest::newRow("Down key held with Shift") << "shift+down" << 1;
    // Deleting Beloved leaves Carrie (1) highlighted; SetRow(3) picks the third row, Dune (2).
    QTest::newRow("deleting the highlighted row") << "delete" << 1;
    QTest::newRow("selected by the program") << "setrow" << 2;
}

void TestItemsInStep::paneShowsTheHighlightedItem()
{
    QFETCH(QString, move);
    QFETCH(int, expected);
    QVERIFY(OpenMain());
    ctlDataGrid* grid = m_main->ItemView()->GridExControl();
    ctlItemEditor* pane = m_main->ItemEditor();
    // Before any move the pane already shows the first row's item, Beloved.
    QCOMPARE(pane->ID(), m_ids[0]);
    GridDriver driver(*grid);
    // Key presses go to the focused widget, so the grid's view takes focus first.
    grid->ActiveView()->setFocus();
    for (const QString& step : move.split(',')) {
        if (step == "ctrl+end")
            GridDriver::Press(Qt::Key_End, Qt::ControlModifier);
        else if (step == "ctrl+home")
            GridDriver::Press(Qt::Key_Home, Qt::ControlModifier);
        else if (step == "up")
            GridDriver::Press(Qt::Key_Up);
        else if (step == "pagedown")
            GridDriver::Press(Qt::Key_PageDown);
        else if (step == "shift+down")
            GridDriver::Press(Qt::Key_Down, Qt::ShiftModifier);
        else if (step == "sort")
            driver.ClickHeader(Col(grid, "Title"));
        else if (step == "setrow")
            grid->SetRow(3);
        else if (step == "delete") {
            // Yes is queued as the fixture's next answer before the key that leads to the
            // question.
            m_fx->ui.answers << UserInterface::Yes;
            GridDriver::Press(Qt::Key_Delete);
        }
    }
    // The current row's bookmark is the item's ID, read from the grid rather than assumed, so the
    // pane is checked against the row really highlighted.
    const int highlighted = grid->RowBookmark(grid->Row()).toInt();
    QCOMPARE(highlighted, m_ids[expected]);
    QCOMPARE(pane->ID(), highlighted);
    // Comparing the shown title with the file proves the pane loaded the item's values, not only
    // its ID.
    QCOMPARE(pane->ValueView()->GetTitle(), Stored("Title", highlighted));
}

void TestItemsInStep::aValueSavedAnywhereShowsEverywhere_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("in the list's cell") << "list";
    QTest::newRow("in the pane's card") << "pane";
    QTest::newRow("in the item's editor window") << "window";
}

void TestItemsInStep::aValueSavedAnywhereShowsEverywhere()
{
    QFETCH(QString, where);
    QVERIFY(OpenMain());
    const int dune = m_ids[2];
    ctlDataGrid* list = m_main->ItemView()->GridExControl();
    // Highlighting Dune loads it into the pane, and OpenItem then opens it in its own editor
    // window, so three views show the same item.
    list->SetRow(RowOf(list, dune));
    QCOMPARE(m_main->ItemEditor()->ID(), dune);
    m_main->ItemView()->OpenItem(dune);
    frmEdit* window = m_main->EditorWindows()->Find(m_fx->books->ID(), dune);
    QVERIFY(window);
    ctlDataGrid* pane = m_main->ItemEditor()->ValueView()->GridExControl();
    ctlDataGrid* card = window->Editor()->ValueView()->GridExControl();
    // The card shows the old author first, so the later checks see a real change from "DUNE" to
    // "Herbert".
    QCOMPARE(card->RowValue(1, Col(card, "Author")).toString(), QString("DUNE"));

    // Typed as a person types it, wherever it is.
    ctlDataGrid* typedIn = where == "list" ? list : where == "pane" ? pane : card;
    // The offscreen platform does not activate windows by itself.
    QApplication::setActiveWindow(typedIn->window());
    QVERIFY(QTest::qWaitForWindowActive(typedIn->window()));
    typedIn->ActiveView()->setFocus();
    GridDriver driver(*typedIn);
    // In the list Dune is on its own row; the pane and the window's card each show one item, on
    // row 1.
    driver.Enter(where == "list" ? RowOf(list, dune) : 1, Col(typedIn, "Author"), "Herbert");
    // After one edit in one view, the file and all three views must show the new value, whichever
    // view was typed into.
    QCOMPARE(Stored("Author", dune), QString("Herbert"));
    QCOMPARE(list->RowValue(RowOf(list, dune), Col(list, "Author")).toString(), QString("Herbert"));
    QCOMPARE(pane->RowValue(1, Col(pane, "Author")).toString(), QString("Herbert"));
    QCOMPARE(card->RowValue(1, Col(card, "Author")).toString(), QString("Herbert"));
    // The list's row shows the stamp the edit left in the file (the item had none).
    QVERIFY(!Stored("Modified", dune).isEmpty());
    QVERIFY(list->RowValue(RowOf(list, dune), Col(list, "Modified")).toDateTime().isValid());
}

void TestItemsInStep::subjectCellsFollowTheSubjects()
{
    QVERIFY(OpenMain());
    ctlDataGrid* list = m_main->ItemView()->GridExControl();
    const int dune = m_ids[2];
    // Reads the text the cell displays, which is the subject's name, while the row's stored value
    // is the subject's ID.
    const auto shownSubject = [&] {
        return GridDriver(*list).Cell(RowOf(list, dune), Col(list, "TreeID")).data(Qt::DisplayRole).toString();
    };
    QCOMPARE(shownSubject(), QString("Novels"));

    // A subject made after the list was loaded: offered in the drop-down and shown by name.
    const Result<qint64> plays = Subject::Create(*m_fx->books, "Plays");
    QVERIFY(plays.ok());
    list->SetRow(RowOf(list, dune));
    list->SetCol(Col(list, "TreeID"));
    // Starting the edit puts a combo box in the cell with the keyboard focus, which is how the
    // test finds it.
    QVERIFY(list->StartEdit());
    auto* dropDown = qobject_cast<QComboBox*>(GridDriver::Focus());
    QVERIFY(dropDown);
    QVERIFY(dropDown->findText("Plays") >= 0);
    dropDown->setCurrentIndex(dropDown->findText("Plays"));
    // Return commits the chosen entry: the file then holds the subject's ID and the cell shows its
    // name.
    GridDriver::Press(Qt::Key_Return);
    QCOMPARE(Stored("TreeID", dune), QString::number(*plays));
    QCOMPARE(shownSubject(), QString("Plays"));

    // Renamed, then deleted: its items go to the category's top and show no subject.
    QVERIFY(Subject(QString::number(*plays)).Rename("Drama"));
    QCOMPARE(shownSubject(), QString("Drama"));
    // TreeID 0 is checked in three places: in the file, as empty display text, and as the row's
    // value.
    QVERIFY(Subject(QString::number(*plays)).DeleteBranch(0, nullptr).ok());
    QCOMPARE(Stored("TreeID", dune), QString("0"));
    QCOMPARE(shownSubject(), QString());
    QCOMPARE(list->RowValue(RowOf(list, dune), Col(list, "TreeID")).toInt(), 0);
}

void TestItemsInStep::itemsOfASubjectMadeAQueryKeepItsName()
{
    QVERIFY(OpenMain());
    ctlDataGrid* list = m_main->ItemView()->GridExControl();
    const int dune = m_ids[2];
    const QString novels = Stored("TreeID", dune);
    // Turning Novels into a query leaves Dune's TreeID pointing at it.
    clsQuery query{Subject(novels)};
    QVERIFY(query.SetDefinable(true).ok());

    // Its items still show its name, but the drop-down no longer offers it, and leaving the drop-down without a
    // choice keeps the item where it is.
    const QModelIndex cell = GridDriver(*list).Cell(RowOf(list, dune), Col(list, "TreeID"));
    QCOMPARE(cell.data(Qt::DisplayRole).toString(), QString("Novels"));
    list->SetRow(RowOf(list, dune));
    list->SetCol(Col(list, "TreeID"));
    QVERIFY(list->StartEdit());
    auto* dropDown = qobject_cast<QComboBox*>(GridDriver::Focus());
    QVERIFY(dropDown);
    // findText returns -1 when no entry matches, so the drop-down has no Novels entry.
    QCOMPARE(dropDown->findText("Novels"), -1);
    // Return with nothing chosen must leave the stored subject unchanged.
    GridDriver::Press(Qt::Key_Return);
    QCOMPARE(Stored("TreeID", dune), novels);
    // Novels' own row in the Tree table must show the Type that making it a query set.
    QCOMPARE(m_fx->Value("SELECT [Type] FROM [Tree] WHERE [ID] = " + novels), QString("1"));
}

void TestItemsInStep::subItemAddedShowsItsValues()
{
    // Chapters becomes a child category of books, which lets the sub-items tab offer it.
    Category* chapters = m_fx->AddCategory("Chapters");
    QVERIFY(chapters && chapters->SetParent(m_fx->books->ID()).ok());
    QVERIFY(OpenMain());
    const int beloved = m_ids[0];
    ctlItemEditor* pane = m_main->ItemEditor();
    QCOMPARE(pane->ID(), beloved);
    pane->Tabs()->setCurrentIndex(ctlItemEditor::SubItemsTab);
    QComboBox* child = pane->SubCategory();
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the test emits it to run the same handler.
    child->setCurrentIndex(child->findText("Chapters"));
    Q_EMIT child->activated(child->currentIndex());

    // "Add" makes the sub-item and opens it in its window; the list shows its row with the file's values.
    pane->ToolbarButton("Add")->trigger();
    QCOMPARE(m_main->EditorWindows()->Windows().size(), 1);
    frmEdit* window = m_main->EditorWindows()->Windows().first();
    ctlDataGrid* subItems = pane->SubItemView()->GridExControl();
    const int row = RowOf(subItems, window->ItemID());
    // Row 0 would mean the sub-item list does not show the new item.
    QVERIFY(row > 0);
    QCOMPARE(subItems->RowValue(row, Col(subItems, "ID")).toInt(), window->ItemID());
    // The new sub-item's ParentID is Beloved, the item the pane showed.
    QCOMPARE(subItems->RowValue(row, Col(subItems, "ParentID")).toInt(), beloved);

    // What is typed into the new item's window shows in the list at once.
    ctlDataGrid* card = window->Editor()->ValueView()->GridExControl();
    // The window is activated so the typed keys reach its card.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    GridDriver(*card).Enter(1, Col(card, "Title"), "Prologue");
    QCOMPARE(m_fx->Value("SELECT [Title] FROM [" + chapters->DBName() +
                         "] WHERE [ID] = " + QString::number(window->ItemID())),
             QString("Prologue"));
    // Both the row's value and the text the grid's model gives for the cell are checked, so a grid
    // whose value changed but whose display did not would fail here.
    QCOMPARE(subItems->RowValue(RowOf(subItems, window->ItemID()), Col(subItems, "Title")).toString(),
             QString("Prologue"));
    QCOMPARE(GridDriver(*subItems).Cell(RowOf(subItems, window->ItemID()), Col(subItems, "Title")).data().toString(),
             QString("Prologue"));
}

// QVERIFY returns from this helper only: the failure is recorded and the calling test goes on to
// its next check.
void TestItemsInStep::ChooseSubject(ctlDataGrid* grid, int row, const QString& name)
{
    // The offscreen platform does not activate windows, so the grid's window is made active by
    // hand before its view takes focus.
    QApplication::setActiveWindow(grid->window());
    QVERIFY(QTest::qWaitForWindowActive(grid->window()));
    grid->ActiveView()->setFocus();
    grid->SetRow(row);
    grid->SetCol(grid->ColumnByKey("TreeID")->Index());
    QVERIFY(grid->StartEdit());
    auto* dropDown = qobject_cast<QComboBox*>(GridDriver::Focus());
    QVERIFY(dropDown);
    // Fails when the named subject is not among the drop-down's entries.
    QVERIFY(dropDown->findText(name) >= 0);
    dropDown->setCurrentIndex(dropDown->findText(name));
    GridDriver::Press(Qt::Key_Return);
}

// A separate view with its own grid, loaded by RefreshView only after its type and subject are
// set; the caller owns it and it is destroyed with the returned pointer.
std::unique_ptr<ctlItemView> TestItemsInStep::ListOf(const Subject& subject, int viewType)
{
    auto list = std::make_unique<ctlItemView>();
    list->Setup();
    list->SetViewType(viewType);
    list->SetSubject(subject);
    list->resize(900, 300);
    list->show();
    list->RefreshView();
    return list;
}

void TestItemsInStep::anItemFiledElsewhereLeavesAndJoinsLists_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("in the pane's Subject drop-down") << "pane";
    QTest::newRow("in the item's editor window") << "window";
    QTest::newRow("in another list's grid") << "list";
}

void TestItemsInStep::anItemFiledElsewhereLeavesAndJoinsLists()
{
    QFETCH(QString, where);
    // Plays exists before the main window opens, so a second list can be built on it.
    const QString plays = m_fx->NewSubject(m_fx->books, "Plays");
    const int dune = m_ids[2];
    QVERIFY(OpenMain());
    // The main list then shows only Novels' four items, so Dune leaving shows in its count.
    QVERIFY(Subject(m_novels).OpenSubject());
    ctlDataGrid* list = m_main->ItemView()->GridExControl();
    // The spy records every count the main list reports, and the test reads the last one.
    QSignalSpy counted(m_main->ItemView(), &ctlItemView::UpdateCount);
    list->SetRow(RowOf(list, dune));
    QCOMPARE(m_main->ItemEditor()->ID(), dune);
    // The Plays list starts empty, so Dune appearing there proves it joined a list built apart
    // from the main window.
    std::unique_ptr<ctlItemView> playsList = ListOf(Subject(plays), ctlItemView::SubjectItems);
    ctlDataGrid* playsGrid = playsList->GridExControl();
    QCOMPARE(playsGrid->RecordCount(), 0);
    std::unique_ptr<ctlItemView> rootList;
    // The pane's card is where the move is made unless the row says window or list.
    ctlDataGrid* movedIn = m_main->ItemEditor()->ValueView()->GridExControl();
    if (where == "window") {
        m_main->ItemView()->OpenItem(dune);
        frmEdit* window = m_main->EditorWindows()->Find(m_fx->books->ID(), dune);
        QVERIFY(window);
        movedIn = window->Editor()->ValueView()->GridExControl();
    } else if (where == "list") {
        rootList = ListOf(m_fx->books->RootSubject(), ctlItemView::SubjectItems);
        movedIn = rootList->GridExControl();
    }
    // The root list shows Dune among other items and must be searched; the pane and the window
    // show one item on row 1.
    const auto rowInMovedIn = [&] { return where == "list" ? RowOf(movedIn, dune) : 1; };

    ChooseSubject(movedIn, rowInMovedIn(), "Plays");
    QCOMPARE(Stored("TreeID", dune), plays);
    // Dune leaves the Novels list: RowOf gives 0, 3 records remain, the list reports 3, and Row()
    // is 0.
    QCOMPARE(RowOf(list, dune), 0);
    QCOMPARE(list->RecordCount(), 3);
    QCOMPARE(list->Row(), 0); // no other row took its place
    QCOMPARE(counted.last().first().toInt(), 3);
    // Dune joins the Plays list as its only row, with its title.
    QCOMPARE(RowOf(playsGrid, dune), 1);
    QCOMPARE(playsGrid->RowValue(1, Col(playsGrid, "Title")).toString(), QString("Dune"));
    // The pane goes on showing the item it showed.
    QCOMPARE(m_main->ItemEditor()->ID(), dune);

    // Filed back, it joins the list again at its end and leaves the other.
    ChooseSubject(movedIn, rowInMovedIn(), "Novels");
    QCOMPARE(Stored("TreeID", dune), m_novels);
    QCOMPARE(list->RecordCount(), 4);
    // Appended, Dune is row 4, after Emma, and not row 3 where sorting by title would put it.
    QCOMPARE(RowOf(list, dune), 4);
    QCOMPARE(list->RowValue(4, Col(list, "Title")).toString(), QString("Dune"));
    QCOMPARE(playsGrid->RecordCount(), 0);
}

void TestItemsInStep::anItemLeavesAndJoinsAQueryItFits()
{
    // Books whose author begins with "D": Dune's alone (its author is "DUNE").
    const QString query = m_fx->NewSubject(m_fx->books, "D authors");
    // The query subject is made definable, given its criterion and written to the file, all before
    // the main window opens.
    clsQuery criteria{Subject(query)};
    QVERIFY(criteria.SetDefinable(true).ok());
    criteria.Add("Author", clsQueryItem::BeginsWith, "D");
    QVERIFY(criteria.WriteData().ok());
    QVERIFY(OpenMain());
    // The results view starts with one record, Dune, whose author "DUNE" begins with D.
    std::unique_ptr<ctlItemView> results = ListOf(Subject(query), ctlItemView::QueryResults);
    ctlDataGrid* grid = results->GridExControl();
    QCOMPARE(grid->RecordCount(), 1);
    ctlDataGrid* list = m_main->ItemView()->GridExControl();
    ctlDataGrid* pane = m_main->ItemEditor()->ValueView()->GridExControl();

    // Highlights the item in the main list so the pane shows it, then types the new author into
    // the pane's card and checks that the file took it.
    const auto typeAuthor = [&](int id, const QString& author) {
        list->SetRow(RowOf(list, id));
        QCOMPARE(m_main->ItemEditor()->ID(), id);
        QApplication::setActiveWindow(m_main.get());
        pane->ActiveView()->setFocus();
        GridDriver(*pane).Enter(1, Col(pane, "Author"), author);
        QCOMPARE(Stored("Author", id), author);
    };
    // Herbert does not begin with D, so Dune leaves the results; Dumas does, so Carrie joins as
    // the only row.
    typeAuthor(m_ids[2], "Herbert");
    QCOMPARE(grid->RecordCount(), 0);
    typeAuthor(m_ids[1], "Dumas");
    QCOMPARE(grid->RecordCount(), 1);
    QCOMPARE(grid->RowValue(1, Col(grid, "ID")).toInt(), m_ids[1]);
}

QTEST_MAIN(TestItemsInStep)
#include "tst_itemsinstep.moc"
