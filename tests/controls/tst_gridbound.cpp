// The bound data grid over a catalog file, driven with the mouse and keyboard; every check reads the file.
#include "CatalogFixture.h"
#include "GridDriver.h"

#include "controls/GridBoundSource.h"
#include "controls/GridRecordset.h"
#include "storage/modDBOperations.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace
{
// Column indexes of the grid built from SELECT [ID],[Title],[Author],[Year],[Price],[Read],[Bought],[Code].
enum { ColId = 1, ColTitle, ColAuthor, ColYear, ColPrice, ColRead, ColBought, ColCode };

// One sample record: the title, author and year inserted into the catalog table for each test.
struct Book {
    const char* title;
    const char* author;
    int year;
};
// Eight books by four authors (Austen three, Eliot two, Joyce two, Stoker one), each with a
// different year; the tests treat them as IDs 1 to 8 in this order, so Dracula is 3 and Ulysses is
// 4.
const Book Books[] = {{"Emma", "Austen", 1815},     {"Persuasion", "Austen", 1817},
                      {"Dracula", "Stoker", 1897},  {"Ulysses", "Joyce", 1922},
                      {"Dubliners", "Joyce", 1914}, {"Middlemarch", "Eliot", 1871},
                      {"Adam Bede", "Eliot", 1859}, {"Sense and Sensibility", "Austen", 1811}};
} // namespace

// Qt Test calls init before and cleanup after every test function and every data row, so each test
// gets a fresh catalog and grid and no change carries over.
class tst_GridBound : public QObject
{
    Q_OBJECT

private:
    // Owned here: created in init and deleted in cleanup, after the grid that uses its database.
    CatalogFixture* m_fixture = nullptr;
    ctlDataGrid* m_grid = nullptr;
    // Name of the category's table: "ktbl" followed by the number CreateCategory returned.
    QString m_table;

    Database& db() { return m_fixture->db(); }

    // Returns the single value the SQL selects, or an invalid QVariant when the lookup fails, so a
    // comparison against it fails instead of reading a missing value.
    QVariant Lookup(const QString& sql)
    {
        const Result<QVariant> value = db().LookupValue(sql);
        return value ? value.value() : QVariant();
    }
    // Reads one field of one record straight from the file, bypassing the grid; an invalid
    // QVariant means no such record or a failed query.
    QVariant FieldOf(int id, const QString& field)
    {
        return Lookup(QStringLiteral("SELECT [%1] FROM [%2] WHERE [ID] = %3").arg(field, m_table).arg(id));
    }
    // Grid rows are found by bookmark, which is the record's ID; 0 comes back when the record has
    // no visible row, as in a closed group.
    int RowOfId(int id) { return m_grid->RowOfBookmark(id); }

private Q_SLOTS:
    // Builds the table, fills it with Books and binds a shown, focused grid to it; columns are
    // adjusted only after Rebind has bound the record source.
    void init()
    {
        m_fixture = new CatalogFixture;
        QVERIFY(m_fixture->OpenNew());
        const Result<int> category =
            modDBCreation::CreateCategory(db(), QStringLiteral("Books"), QStringLiteral("Title"), 0);
        QVERIFY(category.ok());
        m_table = QStringLiteral("ktbl%1").arg(*category);
        QVERIFY(
            modDBOperations::AddField(db(), m_table, QStringLiteral("Author"), 1, false, false, true, 0, *category));
        QVERIFY(modDBOperations::AddField(db(), m_table, QStringLiteral("Year"), 10, false, false, true, 0, *category));
        QVERIFY(modDBOperations::AddField(db(), m_table, QStringLiteral("Price"), 5, false, false, true, 0, *category));
        QVERIFY(modDBOperations::AddField(db(), m_table, QStringLiteral("Read"), 12, false, false, true, 0, *category));
        QVERIFY(
            modDBOperations::AddField(db(), m_table, QStringLiteral("Bought"), 4, false, false, true, 0, *category));
        // A field of no column type: 50 characters at most, never empty.
        QVERIFY(modDBOperations::AddField(db(), m_table, QStringLiteral("Code"), 99, false, false, true, 0, *category));
        // Every row gets Price 9.5, Read False and Code 'B1'; Bought stays empty, so the date
        // tests start from no value.
        for (const Book& book : Books) {
            const Result<int> added =
                db().Execute(QStringLiteral("INSERT INTO [%1] ([Title],[Author],[Year],[Price],[Read],[Code]) "
                                            "VALUES ('%2','%3',%4,9.5,False,'B1')")
                                 .arg(m_table, QString::fromUtf8(book.title), QString::fromUtf8(book.author))
                                 .arg(book.year));
            QVERIFY2(added.ok(), qPrintable(added.error().message));
        }

        m_grid = new ctlDataGrid;
        m_grid->resize(900, 500);
        m_grid->SetDatabase(&db());
        m_grid->SetRecordSource(
            QStringLiteral("SELECT [ID],[Title],[Author],[Year],[Price],[Read],[Bought],[Code] FROM [%1]")
                .arg(m_table));
        QVERIFY(m_grid->Rebind().ok());
        m_grid->Column(ColCode)->SetMaxLength(80); // more than the field takes: the engine refuses the rest
        m_grid->Column(ColRead)->SetColumnKind(GridColumn::Kind::CheckBox);
        m_grid->Column(ColRead)->SetColumnEditKind(GridColumn::EditKind::CheckBox);
        m_grid->Column(ColBought)->SetColumnEditKind(GridColumn::EditKind::Calendar);
        m_grid->show();
        // Mouse and keyboard input reaches the grid only once its window is exposed and focused,
        // so no test starts before that.
        QVERIFY(QTest::qWaitForWindowExposed(m_grid));
        m_grid->activateWindow();
        m_grid->setFocus();
    }

    void cleanup()
    {
        // The grid is deleted first, while the fixture's database it was given is still alive.
        delete m_grid;
        m_grid = nullptr;
        delete m_fixture;
        m_fixture = nullptr;
    }

    void modelKeepsQtRules()
    {
        // The tester checks every signal and index the model emits while rows appear and vanish:
        // the add-new line, a grouping, a group closed and reopened, and the groups removed again.
        QAbstractItemModelTester tester(m_grid->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_grid->SetAllowAddNew(true);
        m_grid->AddGroup(ColAuthor, GridColumn::SortOrder::Ascending);
        QVERIFY(m_grid->Regroup(false).ok());
        m_grid->SetGroupExpanded(1, false);
        m_grid->SetGroupExpanded(1, true);
        m_grid->ClearGroups();
        QVERIFY(m_grid->Regroup(true).ok());
    }

    void typedValueIsWrittenAtOnce_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("stored");
        // Each row names a column, the text typed into it, its field and the value the file must
        // hold afterwards; the date row reads month first, so "2/3/2004" is 3 February 2004.
        QTest::newRow("text") << int(ColTitle) << "Northanger Abbey"
                              << "Title" << QVariant(QStringLiteral("Northanger Abbey"));
        QTest::newRow("number") << int(ColYear) << "1818"
                                << "Year" << QVariant(1818);
        QTest::newRow("currency") << int(ColPrice) << "12.25"
                                  << "Price" << QVariant(12.25);
        QTest::newRow("date") << int(ColBought) << "2/3/2004"
                              << "Bought" << QVariant(QDateTime(QDate(2004, 2, 3), QTime(0, 0)));
    }
    void typedValueIsWrittenAtOnce()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QVariant, stored);
        GridDriver driver(*m_grid);
        QSignalSpy committed(m_grid, &ctlDataGrid::CellCommitted);
        const int row = RowOfId(1);
        // Enter selects the cell, types and commits; the value must be written at once, not when
        // the row is left.
        driver.Enter(row, column, typed);
        QVERIFY(!m_grid->IsEditing());
        QCOMPARE(committed.count(), 1);
        // The signal's first argument is the committed column.
        QCOMPARE(committed.first().first().toInt(), column);
        // Read back through a new result set: what reached the file.
        Result<std::unique_ptr<Recordset>> rs =
            db().OpenRecordset(QStringLiteral("SELECT * FROM [%1] WHERE [ID] = 1").arg(m_table));
        QVERIFY(rs.ok());
        QCOMPARE(rs.value()->Value(field), stored);
        // The grid's row shows the stored value too, with the type the file holds.
        QCOMPARE(m_grid->RowValue(row, column), stored);
    }

    void refusedValueStaysInTheEditor_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("number");
        // Each case is refused by the engine, not by the editor; the number passed to DataError
        // tells which rule refused it.
        QTest::newRow("letters in a number") << int(ColYear) << "abc" << DbErrorNumber::DataTypeMismatch;
        QTest::newRow("out of range") << int(ColYear) << "99999999999" << DbErrorNumber::DataTypeMismatch;
        QTest::newRow("letters in currency") << int(ColPrice) << "cheap" << DbErrorNumber::DataTypeMismatch;
        QTest::newRow("impossible date") << int(ColBought) << "2/30/2004" << DbErrorNumber::DataTypeMismatch;
        // Sixty characters pass the column's limit of 80 but not the field's 50, so the engine
        // refuses them.
        QTest::newRow("too long") << int(ColCode) << QString(60, QLatin1Char('x')) << DbErrorNumber::FieldTooSmall;
    }
    void refusedValueStaysInTheEditor()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(int, number);
        GridDriver driver(*m_grid);
        QList<int> errors;
        // Setting *show to false suppresses the grid's own message, which is why no message
        // reaches the fixture's UI below.
        connect(m_grid, &ctlDataGrid::DataError, this, [&errors](int number, const QString&, bool* show) {
            errors << number;
            *show = false;
        });
        const int row = RowOfId(3);
        const QVariant before = m_grid->RowValue(row, column);
        driver.Enter(row, column, typed);
        QCOMPARE(errors, QList<int>{number});
        QVERIFY(m_grid->IsEditing());
        // The refused text stays in the editor unchanged, for the user to correct.
        QCOMPARE(m_grid->EditText(), typed);
        QCOMPARE(m_fixture->ui.messages.size(), 0);
        // Clicking another row does not leave the cell either.
        driver.Click(RowOfId(4), ColTitle);
        QVERIFY(m_grid->IsEditing());
        // The current row is still the edited one after the click on the other row.
        QCOMPARE(m_grid->Row(), row);
        // Escape drops the edit; both the file and the grid keep the value read before typing.
        GridDriver::Press(Qt::Key_Escape);
        QVERIFY(!m_grid->IsEditing());
        const QString field = m_grid->Column(column)->DataField();
        QCOMPARE(FieldOf(3, field), before.typeId() == QMetaType::QDateTime ? QVariant(before) : before);
        QCOMPARE(m_grid->RowValue(row, column), before);
    }

    void emptiedValueIsRefusedWhereTheFieldWantsText()
    {
        GridDriver driver(*m_grid);
        QList<int> errors;
        connect(m_grid, &ctlDataGrid::DataError, this, [&errors](int number, const QString&, bool* show) {
            errors << number;
            *show = false;
        });
        // Code holds 'B1' in every row; two Backspaces after F2 remove its two characters, and
        // Return then asks the engine to store an empty string.
        driver.Click(RowOfId(2), ColCode);
        GridDriver::Press(Qt::Key_F2);
        GridDriver::Press(Qt::Key_Backspace);
        GridDriver::Press(Qt::Key_Backspace);
        GridDriver::Press(Qt::Key_Return);
        QCOMPARE(errors, QList<int>{DbErrorNumber::ZeroLengthRefused});
        QVERIFY(m_grid->IsEditing());
        GridDriver::Press(Qt::Key_Escape);
        // After Escape the file still holds the original code.
        QCOMPARE(FieldOf(2, QStringLiteral("Code")).toString(), QStringLiteral("B1"));
    }

    void refusedValueShowsTheGridsMessageUnlessSuppressed()
    {
        GridDriver driver(*m_grid);
        // No DataError handler is connected here, so the grid shows its message and the fixture
        // records exactly one.
        driver.Enter(RowOfId(2), ColYear, QStringLiteral("x"));
        QCOMPARE(m_fixture->ui.messages.size(), 1);
        // Escape closes the editor so the test ends with no edit open.
        GridDriver::Press(Qt::Key_Escape);
    }

    void newRowLineAddsARecordWithItsNewId()
    {
        m_grid->SetAllowAddNew(true);
        GridDriver driver(*m_grid);
        QSignalSpy inserted(m_grid, &ctlDataGrid::RowInserted);
        int rowDuringInsert = 0;
        // The lambda reads Row() while RowInserted is emitted, which must still be the new-row
        // line.
        connect(m_grid, &ctlDataGrid::RowInserted, this, [&] { rowDuringInsert = m_grid->Row(); });
        const int rows = m_grid->RowCount();
        driver.Enter(ctlDataGrid::NewRow, ColTitle, QStringLiteral("Frankenstein"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(rowDuringInsert, int(ctlDataGrid::NewRow));
        QCOMPARE(m_grid->RowCount(), rows + 1);
        // The new record's row is the last, numbered RowCount(), and its bookmark must be the ID
        // the file gave it, the highest in the table.
        const QVariant id = m_grid->RowBookmark(m_grid->RowCount());
        QCOMPARE(id.toInt(), Lookup(QStringLiteral("SELECT max([ID]) FROM [%1]").arg(m_table)).toInt());
        QCOMPARE(FieldOf(id.toInt(), QStringLiteral("Title")).toString(), QStringLiteral("Frankenstein"));
        // The new record's row is current now; its next cell is typed into like any other.
        QCOMPARE(m_grid->Row(), m_grid->RowCount());
        driver.Enter(m_grid->RowCount(), ColAuthor, QStringLiteral("Shelley"));
        QCOMPARE(FieldOf(id.toInt(), QStringLiteral("Author")).toString(), QStringLiteral("Shelley"));
        // The second value edited the same record: the table holds rows + 1 records, not rows + 2.
        QCOMPARE(Lookup(QStringLiteral("SELECT count(*) FROM [%1]").arg(m_table)).toInt(), rows + 1);
    }

    void newRowLineRefusesABadFirstValue()
    {
        m_grid->SetAllowAddNew(true);
        GridDriver driver(*m_grid);
        QList<int> errors;
        connect(m_grid, &ctlDataGrid::DataError, this, [&errors](int number, const QString&, bool* show) {
            errors << number;
            *show = false;
        });
        // A refused first value on the new-row line creates no record: after Escape the table
        // still has its eight books.
        driver.Enter(ctlDataGrid::NewRow, ColYear, QStringLiteral("soon"));
        QCOMPARE(errors, QList<int>{DbErrorNumber::DataTypeMismatch});
        QVERIFY(m_grid->IsEditing());
        GridDriver::Press(Qt::Key_Escape);
        QCOMPARE(Lookup(QStringLiteral("SELECT count(*) FROM [%1]").arg(m_table)).toInt(), int(std::size(Books)));
    }

    void recordsetAddsAndEditsRecordsTheGridShows()
    {
        // The grid's own recordset; records added or edited through it show in the grid without a
        // rebind.
        GridRecordset& rs = m_grid->Recordset();
        QVERIFY(rs.AddNew().ok());
        // AddNew hands out the new ID at once, before Update, and it is beyond the eight books'
        // IDs.
        const int id = rs.Value(QStringLiteral("ID")).toInt();
        QVERIFY(id > int(std::size(Books)));
        QVERIFY(rs.SetValue(QStringLiteral("Title"), QStringLiteral("Kim")).ok());
        QVERIFY(rs.Update().ok());
        QCOMPARE(m_grid->RowCount(), int(std::size(Books)) + 1);
        QCOMPARE(m_grid->RowBookmark(m_grid->RowCount()).toInt(), id);
        QCOMPARE(m_grid->RowValue(m_grid->RowCount(), ColTitle).toString(), QStringLiteral("Kim"));

        // Moves the recordset to Persuasion's record through the grid's bookmark for that row.
        QVERIFY(rs.SetBookmark(m_grid->RowBookmark(RowOfId(2))).ok());
        QVERIFY(rs.Edit().ok());
        // A refused SetValue returns its error number and leaves the edit open, so the next
        // SetValue on the same record still succeeds.
        QCOMPARE(rs.SetValue(QStringLiteral("Year"), QStringLiteral("later")).number, DbErrorNumber::DataTypeMismatch);
        QVERIFY(rs.SetValue(QStringLiteral("Year"), 1900).ok());
        QVERIFY(rs.Update().ok());
        QCOMPARE(m_grid->RowValue(RowOfId(2), ColYear).toInt(), 1900);
        QCOMPARE(FieldOf(2, QStringLiteral("Year")).toInt(), 1900);

        // Closing the recordset empties the grid; Rebind reads all nine records again.
        rs.Close();
        QVERIFY(!rs.IsOpen());
        QCOMPARE(m_grid->RowCount(), 0);
        QVERIFY(m_grid->Rebind().ok());
        QCOMPARE(m_grid->RowCount(), int(std::size(Books)) + 1);
    }

    void headerClicksSortBothWays_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("field");
        QTest::newRow("text") << int(ColTitle) << "Title";
        QTest::newRow("number") << int(ColYear) << "Year";
    }
    void headerClicksSortBothWays()
    {
        QFETCH(int, column);
        QFETCH(QString, field);
        GridDriver driver(*m_grid);
        QStringList expected;
        // The expected order comes from the database; the books' titles and years are all
        // different, so reversing it gives the exact descending order with no ties to place.
        Result<std::unique_ptr<Recordset>> rs = db().OpenRecordset(
            QStringLiteral("SELECT [%1] FROM [%2] ORDER BY [%1]").arg(field, m_table), RecordsetType::ForwardOnly);
        while (!rs.value()->Eof()) {
            expected << rs.value()->Value(0).toString();
            QVERIFY(rs.value()->MoveNext().ok());
        }
        // Collects the column's shown text for rows 1 to RowCount, rows being numbered from 1.
        const auto shown = [&] {
            QStringList values;
            for (int row = 1; row <= m_grid->RowCount(); ++row)
                values << m_grid->RowValue(row, column).toString();
            return values;
        };
        driver.ClickHeader(column);
        QCOMPARE(m_grid->Column(column)->CurrentSortOrder(), GridColumn::SortOrder::Ascending);
        QCOMPARE(shown(), expected);
        driver.ClickHeader(column);
        QCOMPARE(m_grid->Column(column)->CurrentSortOrder(), GridColumn::SortOrder::Descending);
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(shown(), expected);
        // The second click flipped the same key instead of adding another.
        QCOMPARE(m_grid->SortKeys().size(), 1);
    }

    void twoLevelGroups()
    {
        // Groups by author ascending, then within each author by year descending; Title orders the
        // records inside each year group.
        m_grid->AddGroup(ColAuthor, GridColumn::SortOrder::Ascending);
        m_grid->AddGroup(ColYear, GridColumn::SortOrder::Descending);
        m_grid->AddSortKey(ColTitle, GridColumn::SortOrder::Ascending);
        QVERIFY(m_grid->Regroup(true).ok());
        // Collapsed: one header row per author, in order.
        QCOMPARE(m_grid->RowCount(), 4);
        QStringList authors;
        for (int row = 1; row <= 4; ++row) {
            QVERIFY(m_grid->IsGroupRow(row));
            authors << m_grid->GroupRowValue(row).toString();
        }
        QCOMPARE(authors, (QStringList{"Austen", "Eliot", "Joyce", "Stoker"}));
        // Austen's group holds Emma, Persuasion and Sense and Sensibility.
        QCOMPARE(m_grid->GroupRowCount(1), 3);
        // The header text, read through the model's group role at the first record row, names the
        // field, the value and the record count.
        QCOMPARE(m_grid->Model()->index(m_grid->Model()->FirstRecordRow(), 0).data(GridModel::GroupTextRole).toString(),
                 QStringLiteral("Author: Austen (3 items)"));

        // Opening Austen with the keyboard shows her years, newest first, still closed.
        GridDriver driver(*m_grid);
        // Row 1 is Austen's header; Right opens it and adds her three year headers, 4 + 3 = 7
        // rows.
        driver.Click(1, ColTitle);
        GridDriver::Press(Qt::Key_Right);
        QCOMPARE(m_grid->RowCount(), 7);
        QList<int> years;
        for (int row = 2; row <= 4; ++row) {
            QVERIFY(m_grid->IsGroupRow(row));
            QCOMPARE(m_grid->GroupRowColumn(row), int(ColYear));
            years << m_grid->GroupRowValue(row).toInt();
        }
        // Persuasion 1817, Emma 1815, Sense and Sensibility 1811: newest first.
        QCOMPARE(years, (QList<int>{1817, 1815, 1811}));
        // A click on the sign opens 1815: its record follows its header.
        const QRect sign = m_grid->TableView()->ExpanderRect(driver.Cell(3, 1).row());
        driver.ClickAt(sign.center());
        QVERIFY(!m_grid->IsGroupRow(4));
        QCOMPARE(m_grid->RowValue(4, ColTitle).toString(), QStringLiteral("Emma"));
        // Emma at row 4 pushes the 1811 header down to row 5: eight rows now.
        QCOMPARE(m_grid->RowCount(), 8);
        QVERIFY(m_grid->IsGroupRow(5));

        // The groups as a subject stores them.
        QCOMPARE(m_grid->GroupCount(), 2);
        QCOMPARE(m_grid->GroupColumnKey(0), QStringLiteral("Author"));
        // A descending group is reported as -1.
        QCOMPARE(m_grid->GroupSortOrder(1), -1);
        GroupingInterface& grouping = *m_grid;
        grouping.ClearGroups();
        // AddGroup by field name accepts "year" for the Year field and refuses an unknown name;
        // RegroupCollapsed shows only the top level.
        QVERIFY(grouping.AddGroup(QStringLiteral("year"), -1));
        QVERIFY(!grouping.AddGroup(QStringLiteral("NoSuchField"), 1));
        grouping.RegroupCollapsed();
        QCOMPARE(m_grid->RowCount(), 8); // eight different years
        // With years descending, 1922 (Ulysses) comes first.
        QCOMPARE(m_grid->GroupRowValue(1).toInt(), 1922);
    }

    // The grid's order is the database's, whichever way it is reached: by an index or in memory, with or
    // without groups, small groups or one of thousands of records.
    void orderIsTheDatabasesOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("grouped");
        // Twelve rows: three fields, two directions, each with and without an author group.
        for (const char* field : {"Title", "Year", "Author"})
            for (const bool descending : {false, true})
                for (const bool grouped : {false, true})
                    QTest::addRow("%s %s%s", field, descending ? "descending" : "ascending", grouped ? ", grouped" : "")
                        << QString::fromLatin1(field) << descending << grouped;
    }
    void orderIsTheDatabasesOrder()
    {
        QFETCH(QString, field);
        QFETCH(bool, descending);
        QFETCH(bool, grouped);
        // 4,500 records of one author (a group too large to order on its own), with repeated years and
        // titles in mixed letter case.
        QVERIFY(db().BeginTrans().ok());
        // (i * 7919) % 4500 takes every number from 0 to 4499 once, as 7919 shares no factor with
        // 4500, so titles differ by number while one in three starts "Item"; one author in five is
        // "prolific", and years repeat every 37 records, 1900 to 1936.
        for (int i = 0; i < 4500; ++i)
            QVERIFY(db().Execute(QStringLiteral("INSERT INTO [%1] ([Title],[Author],[Year]) VALUES ('%2 %3','%4',%5)")
                                     .arg(m_table, i % 3 ? QStringLiteral("item") : QStringLiteral("Item"))
                                     .arg((i * 7919) % 4500)
                                     .arg(i % 5 ? QStringLiteral("Prolific") : QStringLiteral("prolific"))
                                     .arg(1900 + i % 37))
                        .ok());
        QVERIFY(db().CommitTrans().ok());
        // Rebind reads the grown table: 4508 records now.
        QVERIFY(m_grid->Rebind().ok());

        const QString direction = descending ? QStringLiteral(" DESC") : QString();
        // [ID] in the same direction breaks ties among the many equal years and authors, so the
        // expected order is fully fixed; with grouping, [Author] ascending comes first, as the
        // group does.
        QString order = QStringLiteral("[%1]%2, [ID]%2").arg(field, direction);
        if (grouped)
            order = QStringLiteral("[Author], ") + order;
        QList<int> expected;
        Result<std::unique_ptr<Recordset>> rs = db().OpenRecordset(
            QStringLiteral("SELECT [ID] FROM [%1] ORDER BY %2").arg(m_table, order), RecordsetType::ForwardOnly);
        QVERIFY(rs.ok());
        while (!rs.value()->Eof()) {
            expected << rs.value()->Value(0).toInt();
            QVERIFY(rs.value()->MoveNext().ok());
        }

        // ColumnByKey finds the column by field name; AddSortKey takes its index.
        const int column = m_grid->ColumnByKey(field)->Index();
        m_grid->AddSortKey(column, descending ? GridColumn::SortOrder::Descending : GridColumn::SortOrder::Ascending);
        if (grouped)
            m_grid->AddGroup(ColAuthor, GridColumn::SortOrder::Ascending);
        QVERIFY(m_grid->Regroup(false).ok());
        QList<int> shown;
        // Group headers carry no record and are skipped, leaving only record IDs to compare.
        for (int row = 1; row <= m_grid->RowCount(); ++row)
            if (!m_grid->IsGroupRow(row))
                shown << m_grid->RowBookmark(row).toInt();
        QCOMPARE(shown.size(), expected.size());
        QCOMPARE(shown, expected);
        if (grouped) {
            // "Prolific" and "prolific" make one group, as the database compares text.
            int largest = 0;
            // GroupRowCount is read for every row, headers included; the largest must hold all
            // 4500 records, both spellings together.
            for (int row = 1; row <= m_grid->RowCount(); ++row)
                largest = std::max(largest, int(m_grid->GroupRowCount(row)));
            QCOMPARE(largest, 4500);
        }
    }

    void bookmarkOpensTheGroupsAroundItsRecord()
    {
        m_grid->AddGroup(ColAuthor, GridColumn::SortOrder::Ascending);
        QVERIFY(m_grid->Regroup(true).ok());
        QCOMPARE(m_grid->RowOfBookmark(4), 0); // Ulysses is hidden in Joyce's closed group
        // SetBookmark opens Joyce's group so the record gets a row and becomes current.
        QVERIFY(m_grid->SetBookmark(4));
        // Joyce has two books, so the header sits one or two rows above Ulysses, depending on the
        // order inside the group.
        QVERIFY(m_grid->IsGroupExpanded(m_grid->Row() - 1) || m_grid->IsGroupExpanded(m_grid->Row() - 2));
        QCOMPARE(m_grid->Bookmark().toInt(), 4);
        QCOMPARE(m_grid->Value(ColTitle).toString(), QStringLiteral("Ulysses"));
    }

    void selectionAcrossGroupsDeletesOnlyRecords()
    {
        m_grid->AddGroup(ColAuthor, GridColumn::SortOrder::Ascending);
        QVERIFY(m_grid->Regroup(false).ok());
        GridDriver driver(*m_grid);
        // Austen (header, 3 rows), Eliot (header, 2 rows), ...: pick Persuasion, the Eliot header and Adam Bede.
        const int persuasion = RowOfId(2);
        const int adamBede = RowOfId(7);
        // Eliot's header sits just above her first record: two rows above Adam Bede when
        // Middlemarch (6) comes first, else one; e.g. header 5, Middlemarch 6, Adam Bede 7 gives 7
        // - 1 - 1 = 5.
        const int eliotHeader = adamBede - 1 - (RowOfId(6) < adamBede ? 1 : 0);
        QVERIFY(m_grid->IsGroupRow(eliotHeader));
        driver.Click(persuasion, ColTitle);
        // Ctrl-clicks add to the selection, the header row included.
        driver.Click(eliotHeader, ColTitle, Qt::ControlModifier);
        driver.Click(adamBede, ColTitle, Qt::ControlModifier);
        QCOMPARE(m_grid->SelectedCount(), 3);
        QCOMPARE(m_grid->SelectedRows(), (QList<int>{persuasion, eliotHeader, adamBede}));

        QList<int> aboutToGo;
        // Records the ID of each row about to go; the header must not appear.
        connect(m_grid, &ctlDataGrid::RowAboutToBeDeleted, this,
                [&](int row) { aboutToGo << m_grid->RowValue(row, ColId).toInt(); });
        bool refuse = true;
        // While refuse is set, BeforeDelete cancels, DeleteSelected returns false and the table
        // keeps all eight records.
        connect(m_grid, &ctlDataGrid::BeforeDelete, this, [&refuse](bool* cancel) { *cancel = refuse; });
        QVERIFY(!m_grid->DeleteSelected());
        QCOMPARE(Lookup(QStringLiteral("SELECT count(*) FROM [%1]").arg(m_table)).toInt(), int(std::size(Books)));
        refuse = false;
        QSignalSpy deleted(m_grid, &ctlDataGrid::RowsDeleted);
        QVERIFY(m_grid->DeleteSelected());
        QCOMPARE(deleted.count(), 1);
        // Only the two records were deleted; the selected header was passed over.
        QCOMPARE(aboutToGo, (QList<int>{2, 7}));
        QCOMPARE(Lookup(QStringLiteral("SELECT count(*) FROM [%1] WHERE [ID] IN (2, 7)").arg(m_table)).toInt(), 0);
        QCOMPARE(Lookup(QStringLiteral("SELECT count(*) FROM [%1]").arg(m_table)).toInt(), int(std::size(Books)) - 2);
        // The groups count what is left.
        QCOMPARE(m_grid->GroupRowCount(1), 2);
        QCOMPARE(m_grid->RowOfBookmark(2), 0);
    }

    // A record changed elsewhere leaves the rows when the statement no longer selects it and joins them at the
    // end when it does, the file untouched; a long list whose middle keys were never read stays unread.
    void recheckedRecordLeavesOrJoins_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("plain") << "plain";
        QTest::newRow("grouped") << "grouped";
        QTest::newRow("long, middle never read") << "long";
    }

    void recheckedRecordLeavesOrJoins()
    {
        QFETCH(QString, layout);
        // Dracula (3) is in the list of books before 1900, Ulysses (4) is not.
        int leaving = 3;
        int joining = 4;
        if (layout == "long") {
            Transaction fill(db());
            // 3000 filler records from 1800, except F1600 from 1950; with IDs continuing after the
            // eight books, leaving is 8 + 1500 + 1 = 1509 (F1500, in the list) and joining is 1609
            // (F1600, outside it).
            for (int i = 0; i < 3000; ++i)
                QVERIFY(db().Execute(QStringLiteral("INSERT INTO [%1] ([Title],[Year],[Code]) VALUES ('F%2',%3,'B1')")
                                         .arg(m_table)
                                         .arg(i)
                                         .arg(i == 1600 ? 1950 : 1800)));
            QVERIFY(fill.Commit().ok());
            leaving = int(std::size(Books)) + 1500 + 1;
            joining = int(std::size(Books)) + 1600 + 1;
        }
        // Only books before 1900: six of the eight, without Ulysses (1922) and Dubliners (1914).
        m_grid->SetRecordSource(
            QStringLiteral("SELECT [ID],[Title],[Author],[Year] FROM [%1] WHERE [Year] < 1900").arg(m_table));
        QVERIFY(m_grid->Rebind().ok());
        if (layout == "grouped") {
            QVERIFY(m_grid->AddGroup(ColAuthor, GridColumn::SortOrder::Ascending));
            QVERIFY(m_grid->Regroup(false).ok());
        }
        // The tester is made after binding and grouping, so it checks the row removals and
        // insertions the rechecks cause.
        QAbstractItemModelTester tester(m_grid->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const qint64 records = m_grid->RecordCount();
        m_grid->SetRow(layout == "grouped" ? 2 : 1); // a record, under the first group
        const QVariant current = m_grid->Bookmark();
        // The current record must not be the one that leaves, so the test can check that it stays
        // current.
        QVERIFY(current.isValid() && current.toInt() != leaving);

        QVERIFY(
            db().Execute(QStringLiteral("UPDATE [%1] SET [Year] = 1950 WHERE [ID] = %2").arg(m_table).arg(leaving)));
        // RecheckRecord rereads one record against the statement after the file changed behind the
        // grid.
        QVERIFY(m_grid->RecheckRecord(leaving).ok());
        QCOMPARE(m_grid->RecordCount(), records - 1);
        QCOMPARE(m_grid->Bookmark(), current);
        QVERIFY(FieldOf(leaving, QStringLiteral("Title")).isValid()); // left the list, not the file
        // Checked again, nothing more happens.
        QVERIFY(m_grid->RecheckRecord(leaving).ok());
        QCOMPARE(m_grid->RecordCount(), records - 1);

        QVERIFY(
            db().Execute(QStringLiteral("UPDATE [%1] SET [Year] = 1850 WHERE [ID] = %2").arg(m_table).arg(joining)));
        QVERIFY(m_grid->RecheckRecord(joining).ok());
        QCOMPARE(m_grid->RecordCount(), records);
        // A joining record is appended at the last row, not placed by order.
        QCOMPARE(RowOfId(joining), m_grid->RowCount());
        QCOMPARE(m_grid->RowValue(RowOfId(joining), ColYear).toInt(), 1850);
        QVERIFY(m_grid->RecheckRecord(joining).ok());
        QCOMPARE(m_grid->RecordCount(), records);

        // A record that stays shows its new values where it is.
        const int staying = current.toInt();
        // A record that still matches keeps its row and shows the new year.
        const int row = RowOfId(staying);
        QVERIFY(
            db().Execute(QStringLiteral("UPDATE [%1] SET [Year] = 1851 WHERE [ID] = %2").arg(m_table).arg(staying)));
        QVERIFY(m_grid->RecheckRecord(staying).ok());
        QCOMPARE(RowOfId(staying), row);
        QCOMPARE(m_grid->RowValue(row, ColYear).toInt(), 1851);
        QCOMPARE(m_grid->RecordCount(), records);
        if (layout == "long") {
            const auto* source = dynamic_cast<const GridBoundSource*>(m_grid->Model()->Source());
            QVERIFY(source);
            // The rechecks must not force reading every key in between: fewer than 1000 of about
            // three thousand are held.
            QVERIFY2(source->KeysInMemory() < 1000, "the middle of the list was read");
        }
        // Every key read now, the rows are those the statement selects.
        QCOMPARE(RowOfId(leaving), 0);
        QCOMPARE(m_grid->RecordCount(), records);
    }

    void ctrlASelectsEveryRow()
    {
        GridDriver driver(*m_grid);
        driver.Click(2, ColTitle);
        // Ctrl+A after a click selects all eight rows; no group rows exist here.
        GridDriver::Press(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(m_grid->SelectedCount(), int(std::size(Books)));
        m_grid->ClearSelection();
        // SelectRow adds to the selection rather than replacing it.
        m_grid->SelectRow(3);
        m_grid->SelectRow(5);
        QCOMPARE(m_grid->SelectedRows(), (QList<int>{3, 5}));
    }

    void checkBoxTogglesWithAClick()
    {
        GridDriver driver(*m_grid);
        const int row = RowOfId(5);
        // Read starts as False; one click on the check-box cell writes True at once, and Space
        // writes False back.
        driver.Click(row, ColRead);
        QCOMPARE(FieldOf(5, QStringLiteral("Read")), QVariant(true));
        GridDriver::Press(Qt::Key_Space);
        QCOMPARE(FieldOf(5, QStringLiteral("Read")), QVariant(false));
    }

    void beforeColUpdateCanDropOrChangeTheValue()
    {
        GridDriver driver(*m_grid);
        // The handler cancels an empty value and upper-cases any other, replacing the value
        // through the pointer before it is written.
        connect(m_grid, &ctlDataGrid::BeforeColUpdate, this, [](int, const QVariant&, QVariant* value, bool* cancel) {
            if (value->toString().isEmpty())
                *cancel = true;
            else
                *value = value->toString().toUpper();
        });
        driver.Enter(RowOfId(1), ColAuthor, QStringLiteral("Anon"));
        QCOMPARE(FieldOf(1, QStringLiteral("Author")).toString(), QStringLiteral("ANON"));
        driver.Click(RowOfId(1), ColAuthor);
        GridDriver::Press(Qt::Key_F2);
        // SetEditText empties the editor directly; the cancelled update leaves "ANON" in the file.
        m_grid->SetEditText(QString());
        GridDriver::Press(Qt::Key_Return);
        QCOMPARE(FieldOf(1, QStringLiteral("Author")).toString(), QStringLiteral("ANON"));
    }

    void cardLayoutEditsTheRecord()
    {
        // Only Middlemarch (6) is selected, so the card view shows that one record as row 1.
        m_grid->SetRecordSource(
            QStringLiteral("SELECT [ID],[Title],[Author],[Year] FROM [%1] WHERE [ID] = 6").arg(m_table));
        QVERIFY(m_grid->Rebind().ok());
        m_grid->SetCardCaptionColumn(ColTitle);
        m_grid->SetLayout(ctlDataGrid::Layout::Card);
        QCOMPARE(m_grid->ActiveView(), static_cast<QAbstractItemView*>(m_grid->CardView()));
        GridDriver driver(*m_grid);
        driver.Enter(1, ColAuthor, QStringLiteral("George Eliot"));
        QCOMPARE(FieldOf(6, QStringLiteral("Author")).toString(), QStringLiteral("George Eliot"));
        // Tab goes on to the next field of the card, and a refused value stays there too.
        driver.Click(1, ColAuthor);
        GridDriver::Press(Qt::Key_Tab);
        // Tab moves to Year, the card's next field, and the typing goes there.
        QCOMPARE(m_grid->Col(), int(ColYear));
        GridDriver::Type(QStringLiteral("never"));
        GridDriver::Press(Qt::Key_Return);
        QVERIFY(m_grid->IsEditing());
        GridDriver::Press(Qt::Key_Escape);
        // The refused "never" did not reach the file: Middlemarch keeps 1871.
        QCOMPARE(FieldOf(6, QStringLiteral("Year")).toInt(), 1871);
    }

    void columnDragAndMoveCanBeRefused()
    {
        QHeaderView* header = m_grid->TableView()->horizontalHeader();
        // Header sections count from 0 while grid columns count from 1, hence c - 1; the drag
        // presses at the source section's centre, sends one move with the left button held to 5
        // pixels past the target's centre, and releases there.
        const auto drag = [&](int column, int toColumn) {
            const auto centre = [&](int c) {
                return QPoint(header->sectionViewportPosition(c - 1) + header->sectionSize(c - 1) / 2,
                              header->height() / 2);
            };
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, centre(column));
            QMouseEvent move(QEvent::MouseMove, QPointF(centre(toColumn) + QPoint(5, 0)),
                             QPointF(header->viewport()->mapToGlobal(centre(toColumn))), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &move);
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, centre(toColumn) + QPoint(5, 0));
        };
        // The title column may not be dragged, and no column may be dropped at positions 1 or 2,
        // in front of or in place of the title.
        connect(m_grid, &ctlDataGrid::BeforeColumnDrag, this,
                [](int column, bool* cancel) { *cancel = column == ColTitle; });
        connect(m_grid, &ctlDataGrid::BeforeColumnMove, this,
                [](int, int position, bool* cancel) { *cancel = position <= 2; });
        QSignalSpy moved(m_grid, &ctlDataGrid::ColumnsMoved);
        QSignalSpy clicked(m_grid, &ctlDataGrid::ColumnHeaderClicked);
        drag(ColTitle, ColYear); // the title column does not move
        QCOMPARE(m_grid->Column(ColTitle)->Position(), int(ColTitle));
        drag(ColYear, ColId); // nothing goes before the title
        QCOMPARE(m_grid->Column(ColYear)->Position(), int(ColYear));
        // Year moves to Price's position and Price shifts back into Year's.
        drag(ColYear, ColPrice);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(m_grid->Column(ColYear)->Position(), int(ColPrice));
        QCOMPARE(m_grid->ColumnAtPosition(ColYear), m_grid->Column(ColPrice));
        QCOMPARE(clicked.count(), 0); // a drag is no click
    }

    void widthsAreTwips()
    {
        QSignalSpy resized(m_grid, &ctlDataGrid::ColumnResized);
        // 2880 twips at 1440 per inch is two inches, 2 × dpi pixels; at 96 dpi, for example, 192.
        m_grid->Column(ColTitle)->SetWidth(2880);
        const int dpi = m_grid->logicalDpiX();
        QCOMPARE(m_grid->TableView()->horizontalHeader()->sectionSize(ColTitle - 1), 2 * dpi);
        // Setting the width from code emits no ColumnResized.
        QCOMPARE(resized.count(), 0);
        m_grid->TableView()->horizontalHeader()->resizeSection(ColTitle - 1, dpi); // as a drag of the edge does
        QCOMPARE(resized.count(), 1);
        // Resized to dpi pixels, one inch, the signal's second argument reports 1440 twips.
        QCOMPARE(resized.first().at(1).toInt(), 1440);
        QCOMPARE(m_grid->Column(ColTitle)->Width(), 1440);
    }
};

// Creates the application object and runs every private slot of tst_GridBound as a test.
QTEST_MAIN(tst_GridBound)
#include "tst_gridbound.moc"
