/*
 * Tests the item grid view against a fixture catalog holding a Books category. Before each test,
 * init builds a fresh ModelFixture, adds two subjects and seven books, and cleanup drops the
 * fixture afterwards. Each test then drives a ctlItemView or an frmMain and checks the grid's
 * rows, columns, emitted signals and stored column settings. The expected values come from SQL run
 * through m_fx->Column and m_fx->Value against the catalog, so the checks test agreement with the
 * stored data rather than fixed lists. Several tests show the view and click or drag in its header
 * to exercise sorting, resizing and moving; others check picture helpers and columns added to the
 * table by raw SQL.
 */
#include "../model/ModelFixture.h"

#include "app/frmMain.h"
#include "controls/CategoryPicture.h"
#include "controls/GridColumn.h"
#include "controls/GridImages.h"
#include "controls/GridTableView.h"
#include "controls/GridTwips.h"
#include "controls/IconLibrary.h"
#include "controls/ctlDataGrid.h"
#include "items/ctlItemView.h"
#include "model/Categories.h"
#include "model/clsColumn.h"
#include "model/clsQuery.h"
#include "model/clsQueryItem.h"
#include "platform/JetSql.h"
#include "platform/Recordset.h"
#include "search/QuickSearch.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The item grid over a copy of a catalog with the category "Books"; every expectation is read back from the
// catalog file itself.
class TestCtlItemView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function; a failed QVERIFY here makes Qt Test skip that
    // test function.
    void init();
    // Destroying the fixture after every test function means the next init builds a new one, so no
    // test sees another's edits.
    void cleanup() { m_fx.reset(); }
    // Each _data slot supplies rows, and Qt Test runs the matching test once per row with QFETCH
    // reading that row's values.
    void recordSourceShowsTheRightItems_data();
    void recordSourceShowsTheRightItems();
    void columnsFollowTheCategory();
    void noFlagIsAWholeFaintFlag();
    void openingASubjectSetsTheCountText_data();
    void openingASubjectSetsTheCountText();
    void headerClickSortsBothWays();
    void resizedWidthIsStoredForTheColumn_data();
    void resizedWidthIsStoredForTheColumn();
    void movedColumnsStoreTheirPositionsAfterTheTitle();
    void unreadableSourceShowsTheInvalidQueryMessage();
    void closingTheCatalogEmptiesTheView();
    void pictureFollowsTheCategory();
    void columnsNamedElsewhereAreRead_data();
    void columnsNamedElsewhereAreRead();

private:
    // The grid's rows as values of one column, top to bottom.
    static QStringList Shown(const ctlItemView& view, const QString& key);
    // Files seven books: Novels gets four, Essays two, and one goes under TreeID 0, outside both
    // subjects.
    void AddBooks();

    // Owned here; replaced in init, released in cleanup, and its books pointer is reassigned in
    // columnsNamedElsewhereAreRead after a reopen.
    std::unique_ptr<ModelFixture> m_fx;
    // Subject IDs as text, pasted straight into SQL and item values.
    QString m_plain;
    QString m_other;
};

void TestCtlItemView::init()
{
    m_fx = std::make_unique<ModelFixture>();
    // If setup fails, QVERIFY returns before AddBooks, so no books are added.
    QVERIFY(m_fx->Setup());
    AddBooks();
}

void TestCtlItemView::AddBooks()
{
    // NewSubject returns an empty string on failure, which the next check catches.
    m_plain = m_fx->NewSubject(m_fx->books, "Novels");
    m_other = m_fx->NewSubject(m_fx->books, "Essays");
    QVERIFY(!m_plain.isEmpty() && !m_other.isEmpty());
    const QString fields = "[TreeID],[Title],[Author],[Year],[Price],[Read]";
    // A pointer to the subject member lets nullptr mark a book filed under no subject, written as
    // 0.
    struct Book {
        const QString* subject;
        const char* title;
        const char* author;
        int year;
    };
    // The years drive derived fields. For example, Dune (1965) gets Price 19.65 and Read -1
    // because 1965 is odd, while Carrie (1974) gets Read 0.
    const Book books[] = {{&m_plain, "Dune", "Herbert", 1965},   {&m_plain, "Beloved", "Morrison", 1987},
                          {&m_plain, "Carrie", "King", 1974},    {&m_other, "Walden", "Thoreau", 1854},
                          {&m_other, "Nature", "Emerson", 1836}, {nullptr, "Anathem", "Stephenson", 2008},
                          {&m_plain, "Emma", "Austen", 1815}};
    for (const Book& book : books) {
        // The first arg call fills %1 to %3; each later arg fills the lowest remaining marker,
        // giving for example "<id>,'Dune','Herbert',1965,19.65,-1".
        const QString values = QString("%1,'%2','%3',%4,%5,%6")
                                   .arg(book.subject ? *book.subject : "0", book.title, book.author)
                                   .arg(book.year)
                                   .arg(book.year / 100.0)
                                   .arg(book.year % 2 ? -1 : 0);
        // The check requires a positive result from AddItem for every book.
        QVERIFY(m_fx->AddItem(m_fx->books, fields, values) > 0);
    }
}

// Rows are numbered from 1 to RowCount. A missing column returns a one-entry list naming the key,
// so a QCOMPARE failure prints it instead of dereferencing null.
QStringList TestCtlItemView::Shown(const ctlItemView& view, const QString& key)
{
    ctlDataGrid* grid = view.GridExControl();
    GridColumn* column = grid->ColumnByKey(key);
    if (!column)
        return {"no column " + key};
    QStringList values;
    for (int row = 1; row <= grid->RowCount(); ++row)
        values << grid->RowValue(row, column->Index()).toString();
    return values;
}

// Four kinds of source: a plain subject, the category root, a stored query, and a subject of
// links.
void TestCtlItemView::recordSourceShowsTheRightItems_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain subject") << "plain";
    QTest::newRow("category root") << "root";
    QTest::newRow("query subject") << "query";
    QTest::newRow("relational links") << "relational";
}

// For each kind, the test sets the subject and view type, then writes the statement that should
// yield the same rows in the same order. The fixture runs that statement, and the grid must match
// it row for row.
void TestCtlItemView::recordSourceShowsTheRightItems()
{
    QFETCH(QString, kind);
    const QString table = m_fx->books->DBName();
    ctlItemView view;
    view.Setup();
    QSignalSpy counts(&view, &ctlItemView::UpdateCount);
    QSignalSpy clicks(&view, &ctlItemView::Click);
    // Link rows are compared by the item they point at, so the relational case switches the key to
    // RecordID.
    QString key = "ID";
    QString expected;
    int viewType = ctlItemView::SubjectItems;
    if (kind == "plain") {
        view.SetSubject(Subject(m_plain));
        // This should give the four Novels ordered by title: Beloved, Carrie, Dune, Emma.
        expected = "SELECT [ID] FROM [" + table + "] WHERE [TreeID] = " + m_plain + " ORDER BY [Title]";
    } else if (kind == "root") {
        view.SetSubject(m_fx->books->RootSubject());
        expected = "SELECT [ID] FROM [" + table + "] ORDER BY [Title]";
    } else if (kind == "query") {
        // Items by author, wherever they are filed.
        const QString query = m_fx->NewSubject(m_fx->books, "Authors with an e");
        // The criteria are written to the catalog with WriteData before the view reads the
        // subject.
        clsQuery criteria{Subject(query)};
        QVERIFY(criteria.SetDefinable(true).ok());
        // The two criteria are expected to combine with OR. "rr" matches Morrison and "Em" matches
        // Emerson, whichever subject those books are filed under.
        criteria.Add("Author", clsQueryItem::Contains, "rr");
        criteria.Add("Author", clsQueryItem::BeginsWith, "Em");
        QVERIFY(criteria.WriteData().ok());
        view.SetSubject(Subject(query));
        viewType = ctlItemView::QueryResults;
        expected =
            "SELECT [ID] FROM [" + table + "] WHERE [Author] LIKE '*rr*' OR [Author] LIKE 'Em*' ORDER BY [Title]";
    } else {
        // Links filed under a subject of the Relational category; the current item is the linked one.
        Category* relational = Catalog().categories().RelationalCategory();
        // Two link subjects are created so that the third link, filed under Others, must not
        // appear in Favourites.
        const QString links = m_fx->NewSubject(relational, "Favourites");
        const QString other = m_fx->NewSubject(relational, "Others");
        const QString fields = "[TreeID],[Category],[RecordID],[Title]";
        const QString books = QString::number(m_fx->books->ID());
        // Each link names the category by ID in text and the target item by RecordID. Ordered by
        // the links' titles, Favourites should show RecordID 2 then 5.
        QVERIFY(m_fx->AddItem(relational, fields, links + ",'" + books + "',5,'Walden'"));
        QVERIFY(m_fx->AddItem(relational, fields, links + ",'" + books + "',2,'Beloved'"));
        QVERIFY(m_fx->AddItem(relational, fields, other + ",'" + books + "',1,'Dune'"));
        view.SetSubject(Subject(links));
        viewType = ctlItemView::RelationalItems;
        key = "RecordID";
        expected =
            "SELECT [RecordID] FROM [" + relational->DBName() + "] WHERE [TreeID] = " + links + " ORDER BY [Title]";
    }
    // The view type is set after the subject and before RefreshView, which builds the grid.
    view.SetViewType(viewType);
    view.RefreshView();

    const QStringList stored = m_fx->Column(expected);
    // An empty expected list would make the comparison pass vacuously, so it is ruled out first.
    QVERIFY(!stored.isEmpty());
    QCOMPARE(Shown(view, key), stored);
    // One refresh should emit UpdateCount exactly once, carrying the row count.
    QCOMPARE(counts.count(), 1);
    QCOMPARE(counts.first().first().toInt(), stored.size());
    // The first row is current and reported: the linked item for a link, the item itself otherwise.
    QCOMPARE(view.CurrentID(), stored.first().toInt());
    // Click fires once with the first row's key: the RecordID for links and the ID otherwise.
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.first().first().toInt(), stored.first().toInt());
    // Any message shown to the user during the load fails the test.
    QCOMPARE(m_fx->ui.messages, QStringList());
    // Memo and Media columns never reach the statement.
    QVERIFY(!view.RecordSource().contains("[Notes]"));
    QVERIFY(!view.RecordSource().contains("[Cover]"));
}

void TestCtlItemView::noFlagIsAWholeFaintFlag()
{
    // Converting to ARGB32 lets qAlpha and the channel functions read every pixel the same way.
    const QImage none = GridImages::Flag(0).toImage().convertToFormat(QImage::Format_ARGB32);
    // The cloth's far edge is drawn whole, top to bottom: no gaps that read as a torn flag.
    for (int y = 4; y <= 8; ++y)
        QVERIFY2(qAlpha(none.pixel(13, y)) > 0, qPrintable(QString::number(y)));
    // In grey only: no flag has no colour.
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x) {
            // The greyness check only looks at pixels that are at least partly visible. For
            // example, (120,121,122) passes, but (120,125,122) fails.
            const QRgb pixel = none.pixel(x, y);
            if (qAlpha(pixel) > 0)
                QVERIFY(qAbs(qRed(pixel) - qGreen(pixel)) <= 2 && qAbs(qGreen(pixel) - qBlue(pixel)) <= 2);
        }
}

void TestCtlItemView::columnsFollowTheCategory()
{
    // These settings are stored before the view exists, so the first load must already reflect
    // them.
    clsColumns& columns = m_fx->books->Columns();
    QVERIFY(columns.Item("Pages")->SetHidden(true).ok());
    QVERIFY(columns.Item("Author")->SetWidth(2500).ok());
    // Positions count from the title. Position 1 should therefore land at TitleFieldPos() + 1, as
    // checked below.
    QVERIFY(columns.Item("Year")->SetPosition(1).ok()); // right after the title

    ctlItemView view;
    view.Setup();
    view.SetSubject(Subject(m_plain));
    view.RefreshView();
    ctlDataGrid* grid = view.GridExControl();

    // Each field type maps to a display format and a sort kind: dates sort as dates and currency
    // sorts as numbers.
    QCOMPARE(grid->ColumnByKey("Bought")->Format(), QString("Short Date"));
    QCOMPARE(grid->ColumnByKey("Bought")->ColumnSortKind(), GridColumn::SortKind::Date);
    QCOMPARE(grid->ColumnByKey("Price")->Format(), QString("Currency"));
    QCOMPARE(grid->ColumnByKey("Price")->ColumnSortKind(), GridColumn::SortKind::Number);
    QCOMPARE(grid->ColumnByKey("Read")->ColumnKind(), GridColumn::Kind::CheckBox);
    QCOMPARE(grid->ColumnByKey("Author")->ColumnKind(), GridColumn::Kind::Text);
    QCOMPARE(grid->ColumnByKey("Author")->MaxLength(), 255);
    QCOMPARE(grid->ColumnByKey("Author")->Width(), 2500);
    // Genre's tag must read "3", and the column must carry a cell button.
    QCOMPARE(grid->ColumnByKey("Genre")->Tag(), QString("3"));
    QVERIFY(grid->ColumnByKey("Genre")->HasCellButton());
    QVERIFY(!grid->ColumnByKey("Pages")->Visible());
    QVERIFY(grid->ColumnByKey("Author")->Visible());
    // ID and Modified are built but hidden, whereas Notes and Cover get no grid column at all.
    QVERIFY(!grid->ColumnByKey("ID")->Visible());
    QVERIFY(!grid->ColumnByKey("Modified")->Visible());
    QVERIFY(!grid->ColumnByKey("Notes"));
    QVERIFY(!grid->ColumnByKey("Cover"));
    // The Subject column shows only at the category's root.
    QVERIFY(!grid->ColumnByKey("TreeID")->Visible());
    // The fixed columns show their whole caption, with room for the sort mark.
    for (const char* key : {"Flag", "TreeID"}) {
        GridColumn* fixed = grid->ColumnByKey(key);
        // The caption width is measured with the grid's header font in pixels, while Width is kept
        // in twips and converted with GridTwips.
        const int caption = QFontMetrics(grid->HeaderFont()).horizontalAdvance(fixed->Caption());
        // The 16 extra pixels leave room for the sort mark next to the caption.
        QVERIFY2(GridTwips::ToPixelsX(fixed->Width(), &view) >= caption + 16, key);
    }
    QCOMPARE(grid->ColumnByKey("Year")->Position(), view.TitleFieldPos() + 1);
    QVERIFY(view.TitleFieldPos() > 0);
    // A read check box shows checked.
    const int readColumn = grid->ColumnByKey("Read")->Index();
    const int titleColumn = grid->ColumnByKey("Title")->Index();
    for (int row = 1; row <= grid->RowCount(); ++row)
        if (grid->RowValue(row, titleColumn).toString() == "Beloved") // 1987: read
            QVERIFY(grid->RowValue(row, readColumn).toBool());

    // Reset(true) before the root load means the TreeID column is rebuilt for the root, where it
    // shows.
    view.Reset(true);
    view.SetSubject(m_fx->books->RootSubject());
    view.RefreshView();
    QVERIFY(grid->ColumnByKey("TreeID")->Visible());
    // At the root, the Subject column lists subject names, so both Novels and Essays must appear
    // among its entries.
    const QList<GridValueListItem>& subjects = grid->ColumnByKey("TreeID")->ValueList();
    QStringList names;
    for (const GridValueListItem& entry : subjects)
        names << entry.text;
    QVERIFY(names.contains("Novels"));
    QVERIFY(names.contains("Essays"));
}

void TestCtlItemView::openingASubjectSetsTheCountText_data()
{
    // extra picks the subject: -1 is a new subject with one item, 0 is Novels with four, and -2 is
    // a new empty subject.
    QTest::addColumn<int>("extra");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << -1 << "1 Item";
    QTest::newRow("several") << 0 << "4 Items";
    QTest::newRow("none") << -2 << "0 Items";
}

void TestCtlItemView::openingASubjectSetsTheCountText()
{
    QFETCH(int, extra);
    QFETCH(QString, text);
    // The window must exist before OpenSubject so that its status text receives the count.
    frmMain window;
    QString subject = m_plain;
    if (extra == -1) {
        subject = m_fx->NewSubject(m_fx->books, "Single");
        QVERIFY(m_fx->AddItem(m_fx->books, "[TreeID],[Title]", subject + ",'Solo'"));
    } else if (extra == -2) {
        subject = m_fx->NewSubject(m_fx->books, "Empty");
    }
    QVERIFY(Subject(subject).OpenSubject());
    QCOMPARE(window.StatusText(), text);
    // A refresh reloads the same subject.
    QVERIFY(m_fx->AddItem(m_fx->books, "[TreeID],[Title]", subject + ",'Zed'"));
    window.RefreshRight();
    const int count =
        m_fx->Column("SELECT [ID] FROM [" + m_fx->books->DBName() + "] WHERE [TreeID] = " + subject).size();
    QCOMPARE(window.StatusText(), QString::number(count) + (count == 1 ? " Item" : " Items"));
}

void TestCtlItemView::headerClickSortsBothWays()
{
    ctlItemView view;
    // A 3000-pixel width keeps every header section inside the viewport, so its computed centre is
    // a real on-screen point.
    view.resize(3000, 400); // every header in sight
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetSubject(m_fx->books->RootSubject());
    view.RefreshView();
    ctlDataGrid* grid = view.GridExControl();
    const QString table = m_fx->books->DBName();

    auto click = [grid](const QString& key) {
        QHeaderView* header = grid->TableView()->horizontalHeader();
        // Grid column indexes start at 1, while header logical indexes start at 0.
        const int logical = grid->ColumnByKey(key)->Index() - 1;
        const QPoint at(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    // The first click on a column sorts ascending and the second sorts descending; each is
    // compared with ORDER BY on the table.
    click("Year");
    QCOMPARE(Shown(view, "ID"), m_fx->Column("SELECT [ID] FROM [" + table + "] ORDER BY [Year]"));
    click("Year");
    QCOMPARE(Shown(view, "ID"), m_fx->Column("SELECT [ID] FROM [" + table + "] ORDER BY [Year] DESC"));
    // Another column replaces the key and starts ascending.
    click("Title");
    QCOMPARE(Shown(view, "ID"), m_fx->Column("SELECT [ID] FROM [" + table + "] ORDER BY [Title]"));
    // Clicking Title must replace the Year key, not add to it, leaving exactly one sort key.
    QCOMPARE(grid->SortKeys().size(), 1);
}

void TestCtlItemView::resizedWidthIsStoredForTheColumn_data()
{
    QTest::addColumn<QString>("gridKey");
    QTest::addColumn<QString>("field");
    QTest::newRow("user column") << "Author"
                                 << "Author";
    // TreeID is the Subject column shown at the root; its width is stored under the field TreeID.
    QTest::newRow("subject column keeps the width of TreeID") << "TreeID"
                                                              << "TreeID";
}

void TestCtlItemView::resizedWidthIsStoredForTheColumn()
{
    QFETCH(QString, gridKey);
    QFETCH(QString, field);
    ctlItemView view;
    view.resize(3000, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetSubject(m_fx->books->RootSubject());
    view.RefreshView();
    ctlDataGrid* grid = view.GridExControl();
    QHeaderView* header = grid->TableView()->horizontalHeader();
    const int logical = grid->ColumnByKey(gridKey)->Index() - 1;
    // A 60-pixel widening by the header must update the column's Width and write that same value
    // to the Columns row of this category.
    header->resizeSection(logical, header->sectionSize(logical) + 60);
    const int expected = grid->ColumnByKey(gridKey)->Width();
    QVERIFY(expected > 0);
    QCOMPARE(m_fx->Value("SELECT [Width] FROM [Columns]" + clsColumn::RowCondition(field, m_fx->books->ID())).toInt(),
             expected);
    // The next load builds the column at that width.
    view.Reset(true);
    // Reloading after Reset(true) must build the column at the stored width, not the default.
    view.RefreshView();
    QCOMPARE(grid->ColumnByKey(gridKey)->Width(), expected);
}

void TestCtlItemView::movedColumnsStoreTheirPositionsAfterTheTitle()
{
    ctlItemView view;
    view.resize(3000, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetSubject(Subject(m_plain));
    view.RefreshView();
    ctlDataGrid* grid = view.GridExControl();
    QHeaderView* header = grid->TableView()->horizontalHeader();
    // Returns the centre of a column's header section in viewport coordinates, using the same
    // 1-based to 0-based shift as above.
    auto centre = [header](GridColumn* column) {
        const int logical = column->Index() - 1;
        return QPoint(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                      header->height() / 2);
    };
    // A drag with the mouse, as in a person's hand.
    auto drag = [&](const QString& key, const QString& ontoKey) {
        const QPoint from = centre(grid->ColumnByKey(key));
        // The drop point is 5 pixels right of the target's centre.
        const QPoint to = centre(grid->ColumnByKey(ontoKey)) + QPoint(5, 0);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
        // The move is sent with the left button held in the buttons argument, so the header sees a
        // drag under way between the press and the release.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(header->viewport()->mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
    };
    // Reads the stored Position for a field of this category from the Columns table.
    auto stored = [this](const QString& name) {
        return m_fx->Value("SELECT [Position] FROM [Columns]" + clsColumn::RowCondition(name, m_fx->books->ID()))
            .toInt();
    };
    const int titlePos = view.TitleFieldPos();
    QVERIFY(titlePos > 0);
    const int pricePos = grid->ColumnByKey("Price")->Position();

    // The title cannot be moved: dragging it leaves it at titlePos.
    drag("Title", "Price"); // the title stays
    QCOMPARE(grid->ColumnByKey("Title")->Position(), titlePos);
    // GridEXIcon lies before the title. The drop is refused, Price keeps its place, and its stored
    // position stays 0.
    drag("Price", "GridEXIcon"); // nothing goes before the title
    QCOMPARE(grid->ColumnByKey("Price")->Position(), pricePos);
    QCOMPARE(stored("Price"), 0);

    // Dropping on Author moves Price left, yet it must stay right of the title.
    drag("Price", "Author");
    QVERIFY(grid->ColumnByKey("Price")->Position() < pricePos);
    QVERIFY(grid->ColumnByKey("Price")->Position() > titlePos);
    // Each listed column's stored position is its offset from the title. For example, with the
    // title at 3 and Price at 5, the stored value is 2.
    for (const QString name : {"Author", "Year", "Price", "Bought", "Read"})
        QCOMPARE(stored(name), grid->ColumnByKey(name)->Position() - titlePos);
    // The next load puts them where they were left.
    const int moved = grid->ColumnByKey("Price")->Position();
    // After Reset(true) and a reload, Price must come back at the position it was dragged to.
    view.Reset(true);
    view.RefreshView();
    QCOMPARE(grid->ColumnByKey("Price")->Position(), moved);
}

void TestCtlItemView::unreadableSourceShowsTheInvalidQueryMessage()
{
    ctlItemView view;
    view.Setup();
    QSignalSpy counts(&view, &ctlItemView::UpdateCount);
    view.SetSubject(Subject(m_plain));
    view.RefreshView();
    // The first load succeeds and emits one count, so the later failure can be told apart from it.
    QCOMPARE(counts.count(), 1);
    // The table goes away behind the model's back: the next load cannot run its statement.
    QVERIFY(m_fx->db().Execute("DROP TABLE [" + m_fx->books->DBName() + "]"));
    view.Reset(true);
    view.RefreshView();
    // The failure must produce exactly one message with this text, leave the grid unbound, and
    // still emit a count of 0.
    QCOMPARE(m_fx->ui.messages, QStringList{"The query defined for this view is invalid. Please redefine the query "
                                            "in the subject's properties."});
    QVERIFY(!view.GridExControl()->IsBound());
    QCOMPARE(counts.count(), 2);
    QCOMPARE(counts.last().first().toInt(), 0);
}

void TestCtlItemView::closingTheCatalogEmptiesTheView()
{
    frmMain window;
    // Catalog commands are enabled before the subject is opened in this window.
    window.EnableCatalogCommands(true);
    QVERIFY(Subject(m_plain).OpenSubject());
    QVERIFY(window.ItemView()->GridExControl()->IsBound());
    // Closing the catalog lets the view go of its rows before the file closes.
    Catalog().SetLoaded(false);
    QVERIFY(!window.ItemView()->GridExControl()->IsBound());
    QVERIFY(!window.ItemView()->HasSubject());
    QCOMPARE(window.ItemView()->GridExControl()->ColumnCount(), 0);
}

void TestCtlItemView::pictureFollowsTheCategory()
{
    // QPixmap has no equality operator, so pixmaps are compared as images.
    const auto same = [](const QPixmap& a, const QPixmap& b) { return a.toImage() == b.toImage(); };
    Category* books = m_fx->books;
    // Without a stored icon, Books uses the 16-pixel Plain Document picture and People uses
    // Person.
    QVERIFY(same(CategoryPicture::Of(*books), IconLibrary::Pixmap("Plain Document", 16)));
    QVERIFY(same(CategoryPicture::Of(*Catalog().categories().PeopleCategory()), IconLibrary::Pixmap("Person", 16)));

    // A stored picture shows at 16 by 16; one that cannot be read leaves the plain picture.
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // A 32×32 red image is saved to disk and set as the category icon; the picture must come back
    // as 16×16 and red at its centre.
    const QString png = m_fx->path("red.png");
    QVERIFY(red.save(png));
    QVERIFY(books->SetIconFile(png).ok());
    const QImage shown = CategoryPicture::Of(*books).toImage();
    QCOMPARE(shown.size(), QSize(16, 16));
    QCOMPARE(QColor(shown.pixel(8, 8)), QColor(Qt::red));
    QFile broken(m_fx->path("broken.ico"));
    // A file with text in it is accepted by SetIconFile, but since it cannot be read as a picture,
    // the plain picture must show.
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not a picture") > 0);
    broken.close();
    QVERIFY(books->SetIconFile(broken.fileName()).ok());
    QVERIFY(same(CategoryPicture::Of(*books), IconLibrary::Pixmap("Plain Document", 16)));
}

// A column another program gave a name the program never gives: SQLite's name for the row number (which older
// versions let a person give), or one holding a ]. The category still opens, lists each item with its own values,
// finds them by quick search, and its items can be edited.
void TestCtlItemView::columnsNamedElsewhereAreRead_data()
{
    // Each row adds one column under a name the program itself never gives: rowid in two letter
    // cases, or names holding brackets.
    QTest::addColumn<QString>("name");
    QTest::newRow("rowid") << "rowid";
    QTest::newRow("ROWID in other letter case") << "RowID";
    QTest::newRow("a closing bracket") << "a]b";
    QTest::newRow("brackets at the ends") << "[x]]";
}

void TestCtlItemView::columnsNamedElsewhereAreRead()
{
    QFETCH(QString, name);
    const QString table = m_fx->books->DBName();
    // Made behind the program's back, with values that are no item's ID.
    const QString raw = QString("ALTER TABLE %1 ADD COLUMN %2 VARCHAR(255); UPDATE %1 SET %2 = 100 - ID;")
                            .arg(JetSql::QuoteIdentifier(table), JetSql::QuoteIdentifier(name));
    // Both statements run through sqlite3_exec on the fixture's handle, outside the model, so the
    // catalog does not yet know of the column.
    QCOMPARE(sqlite3_exec(m_fx->db().handle(), raw.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    const QString file = m_fx->db().path();
    const int booksId = m_fx->books->ID();
    // Closing and reopening the same file makes the program read the table with its new column.
    Catalog().SetLoaded(false);
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(Catalog().Loaded());
    // The category is looked up again by ID in the reopened catalog, and the fixture's pointer is
    // reassigned to it for the rest of the test.
    Category* books = m_fx->books = Catalog().categories().Item(booksId);
    QVERIFY(books);

    ctlItemView view;
    view.Setup();
    view.SetSubject(books->RootSubject());
    view.RefreshView();
    QCOMPARE(m_fx->ui.messages, QStringList());
    const QString ordered = " FROM [" + table + "] ORDER BY [Title]";
    const QStringList ids = m_fx->Column("SELECT [ID]" + ordered);
    // All seven books must be listed at the root, including Anathem, which is under no subject.
    QCOMPARE(ids.size(), 7);
    QCOMPARE(Shown(view, "ID"), ids);
    QCOMPARE(Shown(view, "Title"), m_fx->Column("SELECT [Title]" + ordered));
    // The odd column is compared through JetSql::Bracket, so its values must come from that column
    // itself.
    QCOMPARE(Shown(view, name), m_fx->Column("SELECT " + JetSql::Bracket(name) + ordered));

    const int dune = m_fx->Value("SELECT [ID] FROM [" + table + "] WHERE [Title] = 'Dune'").toInt();
    // A quick search for "Dune" must hit only Dune's ID, and its details must carry the title.
    const Result<QList<int>> hits = QuickSearch::RunCategory(*books, "Dune");
    QVERIFY(hits);
    QCOMPARE(*hits, QList<int>{dune});
    QCOMPARE(QuickSearch::Details(*books, dune).title, QString("Dune"));

    ctlDataGrid* grid = view.GridExControl();
    // SetBookmark moves to Dune's row, so both edits apply to that row.
    QVERIFY(grid->SetBookmark(dune));
    QVERIFY(grid->SetValue(grid->ColumnByKey("Year")->Index(), 1966).ok());
    QVERIFY(grid->SetValue(grid->ColumnByKey(name)->Index(), "edited").ok());
    // Exactly one row may match either edit, and it must be Dune with both new values, showing
    // that neither edit reached another row.
    QCOMPARE(m_fx->Column("SELECT [Title] & '|' & [Year] & '|' & " + JetSql::Bracket(name) + " FROM [" + table +
                          "] WHERE [Year] = 1966 OR " + JetSql::Bracket(name) + " = 'edited'"),
             QStringList{"Dune|1966|edited"});
    QCOMPARE(m_fx->ui.messages, QStringList());
}

// QTEST_MAIN supplies main; including the moc file is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestCtlItemView)
#include "tst_ctlItemView.moc"
