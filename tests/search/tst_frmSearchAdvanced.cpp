#include "../controls/GridDriver.h"
#include "../model/MainWindowFixture.h"

#include "controls/ctlDataGrid.h"
#include "items/ctlItemView.h"
#include "model/ctlQueryBuilder.h"
#include "search/frmSearchAdvanced.h"
#include "tree/ctlSubjectView.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

// The advanced search window opened from the main window: criteria built in its query builder, the items
// found in the catalog file, their count, and the messages.
class TestFrmSearchAdvanced : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindowFixture> m_fx;
    Category* m_films = nullptr;

    // Opens the window from the main window's menu for the category's root.
    frmSearchAdvanced* Open(Category* category)
    {
        m_fx->window->SubjectView()->SetSelected(category->DBName());
        m_fx->window->Command("Advanced Search...")->trigger();
        auto* window = m_fx->window->findChild<frmSearchAdvanced*>();
        if (window && QTest::qWaitForWindowActive(window))
            window->Builder()->Grid()->setFocus();
        return window;
    }
    // The titles the window's item view shows, in the view's order.
    static QStringList Shown(frmSearchAdvanced& window)
    {
        ctlDataGrid& grid = *window.Items()->GridExControl();
        const int title = window.Items()->TitleFieldPos();
        QStringList titles;
        for (int row = 1; row <= grid.RowCount(); ++row)
            titles << grid.RowValue(row, title).toString();
        return titles;
    }
    static void Choose(ctlDataGrid& grid, int row, int column, const QString& text)
    {
        GridDriver(grid).Click(row, column);
        GridDriver::Press(Qt::Key_F2);
        auto* list = qobject_cast<QComboBox*>(GridDriver::Focus());
        QVERIFY(list);
        list->setCurrentIndex(list->findText(text));
        GridDriver::Press(Qt::Key_Return);
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<MainWindowFixture>();
        QVERIFY(m_fx->Setup());
        const std::tuple<const char*, const char*, int> books[] = {{"Dune", "Herbert", 1965},
                                                                   {"Emma", "Austen", 1815},
                                                                   {"The Left Hand", "Le Guin", 1969},
                                                                   {"Lathe of Heaven", "Le Guin", 1971},
                                                                   {"Solaris", "Lem", 1961}};
        for (const auto& [title, author, year] : books)
            QVERIFY(m_fx->AddItem(m_fx->books, "[Title],[Author],[Year]",
                                  QStringLiteral("'%1', '%2', %3").arg(title, author).arg(year)));
        QVERIFY(m_fx->AddCategory("Films", "Name"));
        QVERIFY(m_fx->Show());
        for (const auto& category : Catalog().categories())
            if (category->Name() == "Films")
                m_films = category.get();
        QVERIFY(m_films);
    }
    void cleanup()
    {
        m_fx.reset();
        QCOMPARE(frmMessage::PendingAnswersForTesting().size(), 0);
    }

    void twoCriteriaFindTheItemsMeetingEither()
    {
        frmSearchAdvanced* window = Open(m_fx->books);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("Search for items in 'Books'"));
        const QString treeBefore = m_fx->Column("SELECT [Criteria] FROM [Tree]").join('|');

        ctlDataGrid& grid = *window->Builder()->Grid();
        Choose(grid, ctlDataGrid::NewRow, ctlQueryBuilder::ColumnField, "Author");
        GridDriver(grid).Enter(1, ctlQueryBuilder::ValueField, "Guin");
        Choose(grid, ctlDataGrid::NewRow, ctlQueryBuilder::ColumnField, "Year");
        GridDriver(grid).Enter(2, ctlQueryBuilder::ValueField, "1965");
        // The pending row is taken over by the search itself.
        window->findChild<QPushButton*>("Search")->click();
        QCOMPARE(window->query().Count(), 2);
        QCOMPARE(window->query().Item(2)->Condition(), 4);
        QCOMPARE(window->Items()->ViewType(), int(ctlItemView::QueryResults));
        QCOMPARE(Shown(*window), (QStringList{"Dune", "Lathe of Heaven", "The Left Hand"}));
        QCOMPARE(window->StatusText(), QString("3 Items"));
        // The criteria are never stored.
        QCOMPARE(m_fx->Column("SELECT [Criteria] FROM [Tree]").join('|'), treeBefore);

        // Clear empties the criteria and leaves the items found.
        window->findChild<QPushButton*>("Clear")->click();
        QCOMPARE(window->query().Count(), 0);
        QCOMPARE(grid.RowCount(), 0);
        QCOMPARE(Shown(*window).size(), 3);
        frmMessage::QueueAnswerForTesting(1);
        window->Search();
        QCOMPARE(frmMessage::ShownMessagesForTesting(),
                 QStringList{"Please enter search criteria in the top bar and press 'enter' to add it to the list."});
    }

    void statusBarCountsTheItems_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("status");
        QTest::newRow("none") << "Tolkien"
                              << "0 Items";
        QTest::newRow("one") << "Austen"
                             << "1 Item";
        QTest::newRow("several") << "Le"
                                 << "3 Items";
    }
    void statusBarCountsTheItems()
    {
        QFETCH(QString, author);
        QFETCH(QString, status);
        frmSearchAdvanced* window = Open(m_fx->books);
        QVERIFY(window);
        window->query().Add("Author", 1, author);
        window->Search();
        QCOMPARE(window->StatusText(), status);
        QCOMPARE(Shown(*window).size(), status.section(' ', 0, 0).toInt());
    }

    void reopeningForAnotherCategoryStartsAfresh()
    {
        frmSearchAdvanced* window = Open(m_fx->books);
        QVERIFY(window);
        window->query().Add("Author", 1, "Le");
        window->Search();
        QCOMPARE(Open(m_films), window); // one window, reused
        QCOMPARE(window->windowTitle(), QString("Search for items in 'Films'"));
        QCOMPARE(window->query().Count(), 0);
        QCOMPARE(window->Builder()->Grid()->RowCount(), 0);
        GridDriver(*window->Builder()->Grid()).Enter(ctlDataGrid::NewRow, ctlQueryBuilder::ValueField, "x");
        QCOMPARE(window->query().Item(1)->Column(), QString("Name"));
        QVERIFY(frmMessage::ShownMessagesForTesting().isEmpty());
    }

    void closesWithTheCatalog()
    {
        QPointer<frmSearchAdvanced> window = Open(m_fx->books);
        QVERIFY(window);
        Catalog().SetLoaded(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
    }
};

QTEST_MAIN(TestFrmSearchAdvanced)
#include "tst_frmSearchAdvanced.moc"
