#include "../model/ModelFixture.h"

#include "controls/GridColumn.h"
#include "controls/GridDateEditor.h"
#include "controls/GridModel.h"
#include "controls/ctlDataGrid.h"
#include "items/ctlItemView.h"
#include "model/ValueFormat.h"
#include "model/clsColumn.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPixmap>
#include <QtTest>

#include <memory>

// Dates, currency, check boxes and flags in the item grid: group headers read as the cells show the value,
// and a Date Selection cell keeps the calendar's short date as text. Values are checked in the catalog file.
class TestCtlItemViewFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void groupHeadersReadAsTheCells_data();
    void groupHeadersReadAsTheCells();
    void calendarCellsStoreWhatTheColumnHolds_data();
    void calendarCellsStoreWhatTheColumnHolds();
    void dateSelectionLeftAsShownIsNotWritten();

private:
    QString HeaderText(int row) const;

    std::unique_ptr<ModelFixture> m_fx;
    std::unique_ptr<ctlItemView> m_view;
    int m_first = 0;
};

void TestCtlItemViewFormats::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_fx = std::make_unique<ModelFixture>();
    QVERIFY(m_fx->Setup());
    QVERIFY(modDBOperations::AddField(m_fx->db(), m_fx->books->DBName(), "Picked", clsColumn::DateSelection, false,
                                      false, false, 0, m_fx->books));
    m_fx->books->ForgetColumns();
    // Two items with the same values, so that each grouping makes one group of both. The Date Selection
    // holds what earlier versions stored there: the full date-time.
    const QString fields = "[Title],[Flag],[Read],[Bought],[Price],[Picked]";
    m_first = m_fx->AddItem(m_fx->books, fields, "'Dune',2,True,#12/25/2026#,12.5,'2020-01-02 00:00:00'");
    QVERIFY(m_first);
    QVERIFY(m_fx->AddItem(m_fx->books, fields, "'Emma',2,True,#12/25/2026#,12.5,'2020-01-02 00:00:00'"));

    m_view = std::make_unique<ctlItemView>();
    m_view->Setup();
    m_view->resize(1400, 400);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->SetSubject(m_fx->books->RootSubject());
    m_view->RefreshView();
}

void TestCtlItemViewFormats::cleanup()
{
    m_view.reset();
    m_fx.reset();
    QLocale::setDefault(QLocale::c());
}

QString TestCtlItemViewFormats::HeaderText(int row) const
{
    const ctlDataGrid* grid = m_view->GridExControl();
    return grid->Model()->index(grid->Model()->FirstRecordRow() + row - 1, 0).data(GridModel::GroupTextRole).toString();
}

void TestCtlItemViewFormats::groupHeadersReadAsTheCells_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value"); // as the header shows it
    QTest::addColumn<bool>("cellText"); // the cells show it as text (not as a picture or a check box)
    QTest::addColumn<bool>("picture");  // the header shows the cells' picture

    QTest::newRow("flag") << "Flag"
                          << "Orange" << false << true;
    QTest::newRow("check box") << "Read" << QStringLiteral("\u2611") << false << false;
    QTest::newRow("date") << "Bought"
                          << "12/25/2026" << true << false;
    QTest::newRow("currency") << "Price"
                              << "$12.50" << true << false;
    QTest::newRow("date selection") << "Picked"
                                    << "1/2/2020" << true << false;
}

void TestCtlItemViewFormats::groupHeadersReadAsTheCells()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, cellText);
    QFETCH(bool, picture);
    ctlDataGrid* grid = m_view->GridExControl();
    GridColumn* grouped = grid->ColumnByKey(column);
    QVERIFY(grouped);
    QVERIFY(grid->AddGroup(column, 1));
    QVERIFY(grid->Regroup(false).ok());

    QVERIFY(grid->IsGroupRow(1));
    QCOMPARE(HeaderText(1), column + ": " + value + " (2 items)");
    const QModelIndex header = grid->Model()->index(grid->Model()->FirstRecordRow(), 0);
    QCOMPARE(!header.data(Qt::DecorationRole).value<QPixmap>().isNull(), picture);

    // The item's own cell shows the same text.
    QVERIFY(!grid->IsGroupRow(2));
    const QModelIndex cell = grid->Model()->index(grid->Model()->FirstRecordRow() + 1, grouped->Index() - 1);
    if (cellText)
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), value);
}

void TestCtlItemViewFormats::calendarCellsStoreWhatTheColumnHolds_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("shownBefore"); // in the calendar's box when it opens
    QTest::addColumn<QString>("stored");      // read back from the file
    QTest::addColumn<QString>("shownAfter");

    QTest::newRow("date selection") << "en_US"
                                    << "Picked"
                                    << "1/2/2020"
                                    << "3/4/2021"
                                    << "3/4/2021";
    QTest::newRow("German date selection") << "de_DE"
                                           << "Picked"
                                           << "02.01.2020"
                                           << "04.03.2021"
                                           << "04.03.2021";
    QTest::newRow("date") << "en_US"
                          << "Bought"
                          << "12/25/2026"
                          << "2021-03-04T00:00:00.000"
                          << "3/4/2021";
    QTest::newRow("German date") << "de_DE"
                                 << "Bought"
                                 << "25.12.2026"
                                 << "2021-03-04T00:00:00.000"
                                 << "04.03.2021";
}

void TestCtlItemViewFormats::calendarCellsStoreWhatTheColumnHolds()
{
    QFETCH(QString, locale);
    QFETCH(QString, column);
    QFETCH(QString, shownBefore);
    QFETCH(QString, stored);
    QFETCH(QString, shownAfter);
    QLocale::setDefault(QLocale(locale));
    ctlDataGrid* grid = m_view->GridExControl();
    const int index = grid->ColumnByKey(column)->Index();
    const int row = grid->RowOfBookmark(m_first);
    QVERIFY(row > 0);
    grid->SetRow(row);
    grid->SetCol(index);
    QVERIFY(grid->StartEdit());
    auto* calendar = qobject_cast<GridDateEditor*>(QApplication::focusWidget());
    QVERIFY(calendar);
    QCOMPARE(calendar->text(), shownBefore);
    // A day picked in the drop-down calendar, then Enter.
    calendar->ShowCalendar();
    Q_EMIT calendar->Calendar()->clicked(QDate(2021, 3, 4));
    QTest::keyClick(calendar, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(!grid->IsEditing());

    QCOMPARE(
        m_fx->Column(QString("SELECT [%1] FROM [%2] WHERE [ID] = %3").arg(column, m_fx->books->DBName()).arg(m_first)),
        QStringList(stored));
    const QModelIndex cell = grid->Model()->index(grid->Model()->FirstRecordRow() + row - 1, index - 1);
    QCOMPARE(cell.data(Qt::DisplayRole).toString(), shownAfter);
}

void TestCtlItemViewFormats::dateSelectionLeftAsShownIsNotWritten()
{
    ctlDataGrid* grid = m_view->GridExControl();
    grid->SetRow(grid->RowOfBookmark(m_first));
    grid->SetCol(grid->ColumnByKey("Picked")->Index());
    QVERIFY(grid->StartEdit());
    auto* calendar = qobject_cast<GridDateEditor*>(QApplication::focusWidget());
    QVERIFY(calendar);
    QCOMPARE(calendar->text(), QString("1/2/2020"));
    QTest::keyClick(calendar, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(!grid->IsEditing());
    // Opening a cell is no edit: the stored text and the item's Modified stay as they were.
    QCOMPARE(m_fx->Column(QString("SELECT [Picked] FROM [%1] WHERE [ID] = %2").arg(m_fx->books->DBName()).arg(m_first)),
             QStringList("2020-01-02 00:00:00"));
    QCOMPARE(m_fx->Count(QString("SELECT COUNT(*) FROM [%1] WHERE [Modified] IS NULL").arg(m_fx->books->DBName())), 2);
}

QTEST_MAIN(TestCtlItemViewFormats)
#include "tst_ctlItemViewFormats.moc"
