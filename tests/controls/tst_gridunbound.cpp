// The unbound data grid: the host keeps the rows and answers the grid's requests, as the query builder,
// the column manager and the quick search do.
#include "GridDriver.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QSignalSpy>

namespace
{
// Column numbers as the grid's calls take them, counted from 1: ColSize, ColHidden and ColKind
// follow ColName as 2, 3 and 4, the order init() adds the columns in and the order of each host
// record's values.
enum { ColName = 1, ColSize, ColHidden, ColKind };

// A host holding criteria-like rows, answering the grid's events.
struct Host {
    // One QVariantList per record: record n is rows[n - 1], and column c of that record is its
    // value c - 1.
    QList<QVariantList> rows;
    // Record numbers the grid asked to read, in the order asked, so a test can tell whether a row
    // was fetched again.
    QList<int> read;
    // Record numbers written back through UnboundUpdate, in order; tests compare the whole list to
    // see each edited row saved once, and when.
    QList<int> saved;

    // The lambdas capture this Host, so it must stay at one address for as long as the grid can
    // emit; context ends the connections when that object goes.
    void Connect(ctlDataGrid& grid, QObject* context)
    {
        // Fills the buffer from the host: record numbers start at 1, so record 3 reads rows[2] and
        // sets columns 1 to 4 from its four values.
        QObject::connect(&grid, &ctlDataGrid::UnboundReadData, context, [this](GridRowBuffer* row) {
            read << row->RecordNumber();
            const QVariantList& values = rows.at(row->RecordNumber() - 1);
            for (int c = 1; c <= values.size(); ++c)
                row->SetValue(c, values[c - 1]);
        });
        // Copies back only the columns the buffer marks as changed, so an edit of Name alone
        // leaves that record's Size, Hidden and Kind as the host had them.
        QObject::connect(&grid, &ctlDataGrid::UnboundUpdate, context, [this](GridRowBuffer* row) {
            saved << row->RecordNumber();
            for (int c = 1; c <= row->ColumnCount(); ++c)
                if (row->IsChanged(c))
                    rows[row->RecordNumber() - 1][c - 1] = row->Value(c);
        });
        // The new-row line becomes a record appended at the end, taking every column's value
        // whether changed or not, so its record number is the new rows.size().
        QObject::connect(&grid, &ctlDataGrid::UnboundAddNew, context, [this](GridRowBuffer* row) {
            QVariantList values;
            for (int c = 1; c <= row->ColumnCount(); ++c)
                values << row->Value(c);
            rows.append(values);
        });
        // removeAt moves later records down by one: after deleting record 2, the former record 4
        // becomes record 3.
        QObject::connect(&grid, &ctlDataGrid::UnboundDelete, context,
                         [this](int record) { rows.removeAt(record - 1); });
    }
};
} // namespace

// init() gives each test a fresh, shown and focused grid over the same five host records, and
// cleanup() deletes it.
class tst_GridUnbound : public QObject
{
    Q_OBJECT

private:
    // Created in init() and deleted in cleanup(), so no test sees another's edits.
    ctlDataGrid* m_grid = nullptr;
    Host m_host;

    // The Name of every displayed row from top to bottom, through the 1-based RowCount and
    // RowValue; used to check the order after sorting or deleting.
    QStringList Names()
    {
        QStringList names;
        for (int row = 1; row <= m_grid->RowCount(); ++row)
            names << m_grid->RowValue(row, ColName).toString();
        return names;
    }

private Q_SLOTS:
    void init()
    {
        // Reset first so that the read and saved lists of an earlier test are gone; the
        // connections made below capture this same member.
        m_host = Host();
        // Values in column order Name, Size, Hidden, Kind. Each Kind is a key of the value list
        // below, "year" is lower case for the case-insensitive sort, and equal sizes test a stable
        // sort.
        m_host.rows = {{"Title", 255, false, 1},
                       {"Author", 255, false, 2},
                       {"year", 4, true, 9},
                       {"Price", 8, false, 5},
                       {"Notes", 0, true, 7}};
        m_grid = new ctlDataGrid;
        m_grid->resize(700, 400);
        // Columns are added in the enum's order, so the first one added is column 1.
        m_grid->AddColumn(QStringLiteral("Name"), QString(), QStringLiteral("Name"))->SetMaxLength(50);
        // Sorted by value: ascending sizes 0, 4, 8, 255, 255 give Notes, year, Price, Title,
        // Author, where text order would put "255" before "4".
        m_grid->AddColumn(QStringLiteral("Size"), QString(), QStringLiteral("Size"))
            ->SetColumnSortKind(GridColumn::SortKind::Number);
        GridColumn* hidden = m_grid->AddColumn(QStringLiteral("Hidden"), QString(), QStringLiteral("Hidden"));
        hidden->SetColumnKind(GridColumn::Kind::CheckBox);
        hidden->SetColumnEditKind(GridColumn::EditKind::CheckBox);
        GridColumn* kind = m_grid->AddColumn(QStringLiteral("Kind"), QString(), QStringLiteral("Kind"));
        // The drop-down offers each stored value under its text, so the host holds 5 while the
        // cell shows Currency.
        kind->SetColumnEditKind(GridColumn::EditKind::DropDownList);
        for (const auto& [value, text] : {std::pair{1, "Plain Text"}, std::pair{2, "People"}, std::pair{5, "Currency"},
                                          std::pair{7, "Memo"}, std::pair{9, "Integer"}})
            kind->AddValueListItem(value, QString::fromUtf8(text));
        // Connected before SetItemCount, so any read the count starts already reaches the host.
        m_host.Connect(*m_grid, this);
        // The grid keeps no rows of its own; the count tells it how many records to ask the host
        // for.
        m_grid->SetItemCount(int(m_host.rows.size()));
        m_grid->show();
        // The window must be exposed and focused for GridDriver's clicks and key presses to reach
        // it.
        QVERIFY(QTest::qWaitForWindowExposed(m_grid));
        m_grid->activateWindow();
        m_grid->setFocus();
    }

    void cleanup()
    {
        delete m_grid;
        m_grid = nullptr;
    }

    void rowsAreReadWhenShownAndShowTheirValueListText()
    {
        QCOMPARE(m_grid->RowCount(), 5);
        QCOMPARE(m_grid->RowValue(3, ColName).toString(), QStringLiteral("year"));
        // The model's columns start at 0, hence ColKind - 1; model row 1 is record 2, Author,
        // whose Kind 2 shows as People.
        QCOMPARE(m_grid->Model()->index(1, ColKind - 1).data().toString(), QStringLiteral("People"));
        // A row's bookmark here is its record number.
        QCOMPARE(m_grid->RowBookmark(4).toInt(), 4);
        // A new count means every row is asked for again.
        m_host.read.clear();
        m_host.rows[0][0] = QStringLiteral("Heading");
        // Setting the same count again still makes the grid ask for rows anew, so record 1's new
        // name shows.
        m_grid->SetItemCount(5);
        QCOMPARE(m_grid->RowValue(1, ColName).toString(), QStringLiteral("Heading"));
        QVERIFY(m_host.read.contains(1));
    }

    void modelKeepsQtRules()
    {
        // The tester checks the model's indexes and signals against Qt's rules through every
        // change below and fails the test on any breach.
        QAbstractItemModelTester tester(m_grid->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Each step below changes the model's shape differently: an added new-row line, grouping,
        // an expanded group, fewer rows and the card layout.
        m_grid->SetAllowAddNew(true);
        m_grid->AddGroup(ColHidden, GridColumn::SortOrder::Ascending);
        QVERIFY(m_grid->Regroup(true).ok());
        m_grid->SetGroupExpanded(1, true);
        m_grid->SetItemCount(3);
        m_grid->SetLayout(ctlDataGrid::Layout::Card);
    }

    void editedRowGoesToTheHostWhenLeft()
    {
        GridDriver driver(*m_grid);
        // Enter edits one cell of record 2; the row is not saved while it stays current.
        driver.Enter(2, ColName, QStringLiteral("Writer"));
        driver.Enter(2, ColSize, QStringLiteral("100"));
        QVERIFY(m_host.saved.isEmpty()); // still on the row
        // Leaving row 2 for row 4 sends one UnboundUpdate for record 2 carrying both changed
        // columns.
        driver.Click(4, ColName);
        QCOMPARE(m_host.saved, QList<int>{2});
        QCOMPARE(m_host.rows[1][0].toString(), QStringLiteral("Writer"));
        QCOMPARE(m_host.rows[1][1].toString(), QStringLiteral("100"));
        // CommitPendingEdit saves the row being edited without leaving it.
        driver.Click(4, ColName);
        GridDriver::Type(QStringLiteral("Cost"));
        QVERIFY(m_grid->CommitPendingEdit());
        // Record 4 is saved while still current, after record 2's save from before.
        QCOMPARE(m_host.saved, (QList<int>{2, 4}));
        QCOMPARE(m_host.rows[3][0].toString(), QStringLiteral("Cost"));
    }

    void dropDownListStoresTheValue()
    {
        GridDriver driver(*m_grid);
        driver.Click(1, ColKind);
        // F2 opens the editor, here a focused QComboBox standing on the item for the stored value
        // 1.
        GridDriver::Press(Qt::Key_F2);
        auto* list = qobject_cast<QComboBox*>(GridDriver::Focus());
        QVERIFY(list);
        QCOMPARE(list->currentText(), QStringLiteral("Plain Text"));
        // Two steps down from Plain Text pass People to Currency; Return takes it, and the commit
        // stores its value 5 rather than its text.
        GridDriver::Press(Qt::Key_Down);
        GridDriver::Press(Qt::Key_Down);
        GridDriver::Press(Qt::Key_Return);
        QVERIFY(m_grid->CommitPendingEdit());
        QCOMPARE(m_host.rows[0][3].toInt(), 5);
    }

    void newRowLineAddsAHostRecord()
    {
        m_grid->SetAllowAddNew(true);
        GridDriver driver(*m_grid);
        QSignalSpy inserted(m_grid, &ctlDataGrid::RowInserted);
        driver.Enter(ctlDataGrid::NewRow, ColName, QStringLiteral("Pages"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(m_host.rows.size(), 6);
        QCOMPARE(m_host.rows[5][0].toString(), QStringLiteral("Pages"));
        QCOMPARE(m_grid->RowCount(), 6);
        QCOMPARE(m_grid->Row(), 6);
        QCOMPARE(m_grid->RowValue(6, ColName).toString(), QStringLiteral("Pages"));
    }

    void cancelledUpdateKeepsTheOldValue()
    {
        // Setting *cancel refuses the new value; here only a Name that trims to nothing is
        // refused, as "  " does.
        connect(m_grid, &ctlDataGrid::BeforeColUpdate, this,
                [](int column, const QVariant&, QVariant* value, bool* cancel) {
                    *cancel = column == ColName && value->toString().trimmed().isEmpty();
                });
        GridDriver driver(*m_grid);
        driver.Click(1, ColName);
        GridDriver::Press(Qt::Key_F2);
        m_grid->SetEditText(QStringLiteral("  "));
        GridDriver::Press(Qt::Key_Return);
        // Return ends the edit even though the value is refused, and the blank name reaches
        // neither the host nor the grid.
        QVERIFY(!m_grid->IsEditing());
        QVERIFY(m_grid->CommitPendingEdit());
        QCOMPARE(m_host.rows[0][0].toString(), QStringLiteral("Title"));
        QCOMPARE(m_grid->RowValue(1, ColName).toString(), QStringLiteral("Title"));
    }

    void beforeColEditCanRefuseTheEditor()
    {
        connect(m_grid, &ctlDataGrid::BeforeColEdit, this,
                [](int column, bool* cancel) { *cancel = column == ColSize; });
        GridDriver driver(*m_grid);
        driver.Click(1, ColSize);
        GridDriver::Type(QStringLiteral("9"));
        QVERIFY(!m_grid->IsEditing());
        driver.Click(1, ColName);
        GridDriver::Type(QStringLiteral("9"));
        QVERIFY(m_grid->IsEditing());
    }

    void sortsByTheColumnsKind_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        QTest::newRow("text, without regard to case")
            << int(ColName) << QStringList{"Author", "Notes", "Price", "Title", "year"};
        // Title and Author both have size 255 and stay in the host's order, Title first.
        QTest::newRow("numbers by value") << int(ColSize) << QStringList{"Notes", "year", "Price", "Title", "Author"};
    }
    void sortsByTheColumnsKind()
    {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        GridDriver driver(*m_grid);
        // The first click on a header sorts ascending, the second descending.
        driver.ClickHeader(column);
        QCOMPARE(Names(), ascending);
        driver.ClickHeader(column);
        // The descending order is the ascending one reversed, except for equal values.
        std::reverse(ascending.begin(), ascending.end());
        if (column == ColSize)
            std::swap(ascending[0], ascending[1]); // equal sizes keep their order
        QCOMPARE(Names(), ascending);
    }

    void deletingRenumbersTheHostsRecords()
    {
        GridDriver driver(*m_grid);
        driver.Click(2, ColName);
        // Ctrl adds row 4, Price, to the selection of row 2, Author.
        driver.Click(4, ColName, Qt::ControlModifier);
        QVERIFY(m_grid->DeleteSelected());
        QCOMPARE(m_host.rows.size(), 3);
        // Both selected records are gone from the host and the grid, and the others keep their
        // order.
        QCOMPARE(Names(), (QStringList{"Title", "year", "Notes"}));
    }

    void groupsByACheckBoxColumn()
    {
        // Descending on a check box puts the true group first.
        m_grid->AddGroup(ColHidden, GridColumn::SortOrder::Descending);
        QVERIFY(m_grid->Regroup(false).ok());
        // Group row 1 holds year and Notes, the two hidden records, in rows 2 and 3; group row 4
        // holds the three others, so 2 group rows plus 5 records make 7.
        QCOMPARE(m_grid->RowCount(), 7);
        QVERIFY(m_grid->IsGroupRow(1));
        QCOMPARE(m_grid->GroupRowValue(1).toBool(), true);
        QCOMPARE(m_grid->GroupRowCount(1), 2);
        QCOMPARE(m_grid->RowValue(2, ColName).toString(), QStringLiteral("year"));
        QVERIFY(m_grid->IsGroupRow(4));
    }

    void typeAheadRewritesTheEditBox()
    {
        // What the item view does in People cells: complete the typed start and select the completion.
        const QStringList candidates{"Smith", "Smythe"};
        bool suppressed = false;
        // Remembers whether the key deletes, so that KeyUp does not complete again what the user
        // just took out.
        connect(m_grid, &ctlDataGrid::KeyDown, this, [&](int key, Qt::KeyboardModifiers, bool*) {
            suppressed = key == Qt::Key_Backspace || key == Qt::Key_Delete;
        });
        connect(m_grid, &ctlDataGrid::KeyUp, this, [&](int, Qt::KeyboardModifiers) {
            // KeyUp comes after the key has changed the edit text, so EditText already holds what
            // was typed.
            if (suppressed || !m_grid->IsEditing())
                return;
            const QString typed = m_grid->EditText();
            // The first candidate that starts with the typed text, regardless of case, and is
            // longer wins: "sm" matches Smith, and Smythe is never reached.
            for (const QString& candidate : candidates)
                if (!typed.isEmpty() && candidate.startsWith(typed, Qt::CaseInsensitive) &&
                    candidate.size() > typed.size()) {
                    m_grid->SetEditText(candidate);
                    // Selects the completed part: from 2 for 3 characters, the "ith" of Smith, so
                    // typing on replaces it.
                    m_grid->SetEditSelection(int(typed.size()), int(candidate.size() - typed.size()));
                    return;
                }
        });
        GridDriver driver(*m_grid);
        driver.Click(2, ColName);
        GridDriver::Type(QStringLiteral("sm"));
        QCOMPARE(m_grid->EditText(), QStringLiteral("Smith"));
        QCOMPARE(m_grid->EditSelText(), QStringLiteral("ith"));
        QCOMPARE(m_grid->EditSelStart(), 2);
        // Backspace deletes the selected "ith", leaving Sm; no completion follows because KeyDown
        // set suppressed.
        GridDriver::Press(Qt::Key_Backspace);
        QCOMPARE(m_grid->EditText(), QStringLiteral("Sm"));
        m_grid->SetEditSelection(0, 2);
        // Characters 0 and 1, the "Sm", are replaced by "Jo".
        m_grid->ReplaceEditSelection(QStringLiteral("Jo"));
        QCOMPARE(m_grid->EditText(), QStringLiteral("Jo"));
        // Escape drops the edit, so the cell shows the host's Author again.
        GridDriver::Press(Qt::Key_Escape);
        QCOMPARE(m_grid->RowValue(2, ColName).toString(), QStringLiteral("Author"));
    }

    void cardLayoutEditsLikeTheColumnManager()
    {
        // The card's caption shows each record's Name.
        m_grid->SetCardCaptionColumn(ColName);
        // The width is given in a unit the grid converts through the screen's logical DPI; the
        // comparison below expects 4320 to come out as three times logicalDpiX pixels.
        m_grid->SetCardWidth(4320);
        m_grid->SetLayout(ctlDataGrid::Layout::Card);
        GridCardView* cards = m_grid->CardView();
        QCOMPARE(cards->CardRect(0).width(), 3 * m_grid->logicalDpiX());
        GridDriver driver(*m_grid);
        driver.Enter(3, ColName, QStringLiteral("Published"));
        // Record 3's Hidden was true, so this click makes it false without an editor.
        driver.Click(3, ColHidden); // a check box changes with a click
        QVERIFY(m_grid->CommitPendingEdit());
        QCOMPARE(m_host.rows[2][0].toString(), QStringLiteral("Published"));
        QCOMPARE(m_host.rows[2][2].toBool(), false);
        // The name and the check box of record 3 arrive in one save.
        QCOMPARE(m_host.saved, QList<int>{3});
    }
};

// Runs with a full application object, which the shown widgets need.
QTEST_MAIN(tst_GridUnbound)
#include "tst_gridunbound.moc"
