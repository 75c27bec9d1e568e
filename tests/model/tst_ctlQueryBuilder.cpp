#include "../controls/GridDriver.h"
#include "ModelFixture.h"

#include "app/frmMessage.h"
#include "model/clsQuery.h"
#include "model/ctlQueryBuilder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>

// The query builder driven as a person would: rows and criteria one to one, the column's type deciding the
// conditions, the limit on criteria; what it leaves in the query is checked as the catalog stores it.
class TestCtlQueryBuilder : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ModelFixture> m_fx;
    std::unique_ptr<clsQuery> m_query;
    std::unique_ptr<ctlQueryBuilder> m_builder;
    QString m_subject;

    ctlDataGrid& Grid() { return *m_builder->Grid(); }

    // Opens the drop-down of a cell and returns it.
    QComboBox* DropDown(int row, int column)
    {
        GridDriver(Grid()).Click(row, column);
        GridDriver::Press(Qt::Key_F2);
        return qobject_cast<QComboBox*>(GridDriver::Focus());
    }
    QStringList Entries(QComboBox* list)
    {
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        return entries;
    }
    void Choose(int row, int column, const QString& text)
    {
        QComboBox* list = DropDown(row, column);
        QVERIFY(list);
        list->setCurrentIndex(list->findText(text));
        QVERIFY(list->currentIndex() >= 0);
        GridDriver::Press(Qt::Key_Return);
    }
    // The criteria as the catalog stores them, after the builder's pending row was taken over.
    QString Stored()
    {
        if (!m_builder->Update() || !m_query->WriteData().ok())
            return QStringLiteral("not written");
        return m_fx->Value("SELECT [Criteria] FROM [Tree] WHERE [ID] = " + m_subject);
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ModelFixture>();
        QVERIFY(m_fx->Setup());
        frmMessage::PendingAnswersForTesting().clear();
        frmMessage::ShownMessagesForTesting().clear();
        m_subject = m_fx->NewSubject(m_fx->books, "Wanted");
        m_query = std::make_unique<clsQuery>(Subject(m_subject).Query());
        m_builder = std::make_unique<ctlQueryBuilder>();
        m_builder->resize(700, 300);
        m_builder->SetCategory(m_fx->books);
        m_builder->SetQuery(m_query.get());
        m_builder->Refresh();
        m_builder->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_builder.get()));
        m_builder->activateWindow();
        Grid().setFocus();
    }
    void cleanup()
    {
        m_builder.reset();
        m_query.reset();
        m_fx.reset();
        QCOMPARE(frmMessage::PendingAnswersForTesting().size(), 0);
    }

    void rowsAreTheQuerysCriteria()
    {
        QCOMPARE(Grid().RowCount(), 0);
        QCOMPARE(Entries(DropDown(ctlDataGrid::NewRow, ctlQueryBuilder::ColumnField)).first(), QString("Title"));
        GridDriver::Press(Qt::Key_Escape);
        // A new row with only a value takes the title column and "Contains".
        GridDriver driver(Grid());
        driver.Enter(ctlDataGrid::NewRow, ctlQueryBuilder::ValueField, "Rose");
        QCOMPARE(m_query->Count(), 1);
        QCOMPARE(Grid().RowValue(1, ctlQueryBuilder::ColumnField).toString(), QString("Title"));
        QCOMPARE(Grid()
                     .Model()
                     ->index(Grid().Model()->FirstRecordRow(), ctlQueryBuilder::ConditionField - 1)
                     .data()
                     .toString(),
                 QString("Contains"));
        // Edits of a row reach its criterion when the row is handed over.
        driver.Enter(1, ctlQueryBuilder::ValueField, "O'Hara");
        Choose(1, ctlQueryBuilder::ConditionField, "Does Not Begin With");
        QCOMPARE(Stored(), QString("Field\nTitle\tCondition\n5\tValue\nO'Hara"));
        driver.Enter(ctlDataGrid::NewRow, ctlQueryBuilder::ValueField, "Tom");
        QCOMPARE(Stored(),
                 QString("Field\nTitle\tCondition\n5\tValue\nO'Hara\rField\nTitle\tCondition\n1\tValue\nTom"));
        QVERIFY(frmMessage::ShownMessagesForTesting().isEmpty());
    }

    void newRowLineStartsWithTheDefaults()
    {
        QComboBox* column = DropDown(ctlDataGrid::NewRow, ctlQueryBuilder::ColumnField);
        QVERIFY(column);
        QCOMPARE(column->currentText(), QString("Title"));
        GridDriver::Press(Qt::Key_Escape);
        QComboBox* condition = DropDown(ctlDataGrid::NewRow, ctlQueryBuilder::ConditionField);
        QVERIFY(condition);
        QCOMPARE(condition->currentText(), QString("Contains"));
        QCOMPARE(Entries(condition).size(), 8);
        // Taking what the line shows adds nothing; a choice adds a row.
        GridDriver::Press(Qt::Key_Return);
        QCOMPARE(m_query->Count(), 0);
        Choose(ctlDataGrid::NewRow, ctlQueryBuilder::ColumnField, "Bought");
        QCOMPARE(Stored(), QString("Field\nBought\tCondition\n4\tValue\n"));
        // The next new row starts from the condition the chosen column gave.
        condition = DropDown(ctlDataGrid::NewRow, ctlQueryBuilder::ConditionField);
        QVERIFY(condition);
        QCOMPARE(condition->currentText(), QString("Equals"));
        GridDriver::Press(Qt::Key_Escape);
        QCOMPARE(m_query->Count(), 1);
    }

    void clickingOpensTheCell()
    {
        // A click edits once no double click can follow; with no interval, no clock is waited on.
        const int interval = QApplication::doubleClickInterval();
        QApplication::setDoubleClickInterval(0);
        const auto restore = qScopeGuard([interval] { QApplication::setDoubleClickInterval(interval); });
        GridDriver driver(Grid());
        // One click on "Click here to add a new row" opens the clicked cell.
        driver.Click(ctlDataGrid::NewRow, ctlQueryBuilder::ColumnField);
        QCoreApplication::processEvents();
        auto* list = qobject_cast<QComboBox*>(GridDriver::Focus());
        QVERIFY(list);
        QCOMPARE(list->currentText(), QString("Title"));
        GridDriver::Press(Qt::Key_Escape);
        // On a criterion, the first click makes the cell current and the second opens it.
        m_query->Add("Author", 3, "Le");
        m_builder->Refresh();
        driver.Click(1, ctlQueryBuilder::ValueField);
        QCoreApplication::processEvents();
        QVERIFY(!qobject_cast<QLineEdit*>(GridDriver::Focus()));
        driver.Click(1, ctlQueryBuilder::ValueField);
        QCoreApplication::processEvents();
        auto* box = qobject_cast<QLineEdit*>(GridDriver::Focus());
        QVERIFY(box);
        QCOMPARE(box->text(), QString("Le"));
        GridDriver::Press(Qt::Key_End);
        GridDriver::Type("wis");
        GridDriver::Press(Qt::Key_Return);
        QCOMPARE(Stored(), QString("Field\nAuthor\tCondition\n3\tValue\nLewis"));
    }

    void chosenColumnDecidesTheConditions_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("condition");
        QTest::addColumn<QStringList>("offered");
        const QStringList all{
            "Contains",         "Begins With",         "Equals",        "Is Greater Than", "Is Less Than",
            "Does Not Contain", "Does Not Begin With", "Does Not Equal"};
        const QStringList values{"Equals", "Is Greater Than", "Is Less Than"};
        QTest::newRow("text") << "Author" << 1 << all;
        QTest::newRow("memo") << "Notes" << 1 << all;
        QTest::newRow("date") << "Bought" << 4 << values;
        QTest::newRow("integer") << "Year" << 4 << values;
        QTest::newRow("currency") << "Price" << 4 << values;
        QTest::newRow("check box") << "Read" << 4 << QStringList{"Equals"};
    }
    void chosenColumnDecidesTheConditions()
    {
        QFETCH(QString, column);
        QFETCH(int, condition);
        QFETCH(QStringList, offered);
        m_query->Add("Title", 1, "x");
        m_builder->Refresh();
        Choose(1, ctlQueryBuilder::ColumnField, column);
        QVERIFY(m_builder->Update());
        QCOMPARE(m_query->Item(1)->Column(), column);
        QCOMPARE(m_query->Item(1)->Condition(), condition);
        QComboBox* list = DropDown(1, ctlQueryBuilder::ConditionField);
        QVERIFY(list);
        QCOMPARE(Entries(list), offered);
        GridDriver::Press(Qt::Key_Escape);
        // The chosen column's condition is also where the next new row starts.
        GridDriver(Grid()).Enter(ctlDataGrid::NewRow, ctlQueryBuilder::ValueField, "1");
        QCOMPARE(m_query->Item(2)->Condition(), condition);
    }

    void otherRowsKeepShowingTheirConditions()
    {
        m_query->Add("Title", 1, "x");
        m_query->Add("Year", 4, "1990");
        m_builder->Refresh();
        const QModelIndex first =
            Grid().Model()->index(Grid().Model()->FirstRecordRow(), ctlQueryBuilder::ConditionField - 1);
        QComboBox* list = DropDown(2, ctlQueryBuilder::ConditionField);
        QVERIFY(list);
        QCOMPARE(Entries(list), (QStringList{"Equals", "Is Greater Than", "Is Less Than"}));
        QCOMPARE(first.data().toString(), QString("Contains"));
        GridDriver::Press(Qt::Key_Escape);
        QCOMPARE(first.data().toString(), QString("Contains"));
    }

    void checkBoxCriterionFindsTickedItems()
    {
        m_fx->AddItem(m_fx->books, "[Title],[Read]", "'Read one', True");
        m_fx->AddItem(m_fx->books, "[Title],[Read]", "'Unread', False");
        m_query->Add("Title", 1, "x");
        m_builder->Refresh();
        Choose(1, ctlQueryBuilder::ColumnField, "Read");
        GridDriver(Grid()).Enter(1, ctlQueryBuilder::ValueField, "-1");
        QVERIFY(m_builder->Update());
        QCOMPARE(m_fx->Column("SELECT [Title] FROM " + m_query->SQLString(true)), QStringList{"Read one"});
    }

    void thirtySixthCriterionIsRefused()
    {
        for (int i = 1; i <= ctlQueryBuilder::MaxCriteria; ++i)
            m_query->Add("Title", 1, QString::number(i));
        m_builder->Refresh();
        QCOMPARE(Grid().RowCount(), 35);
        frmMessage::QueueAnswerForTesting(1);
        GridDriver(Grid()).Enter(ctlDataGrid::NewRow, ctlQueryBuilder::ValueField, "36");
        QCOMPARE(frmMessage::ShownMessagesForTesting(),
                 QStringList{"A maximum of only 35 search criteria are possible."});
        QCoreApplication::processEvents();
        QCOMPARE(m_query->Count(), 35);
        QCOMPARE(Grid().RowCount(), 35);
    }

    void deletingARowRemovesItsCriterion()
    {
        for (const char* value : {"one", "two", "three"})
            m_query->Add("Title", 1, QString::fromLatin1(value));
        m_builder->Refresh();
        GridDriver(Grid()).Click(2, ctlQueryBuilder::ValueField);
        QVERIFY(Grid().DeleteSelected());
        QCOMPARE(m_query->Count(), 2);
        QCOMPARE(m_query->Item(1)->ValueText(), QString("one"));
        QCOMPARE(m_query->Item(2)->ValueText(), QString("three"));
        QCOMPARE(Grid().RowValue(2, ctlQueryBuilder::ValueField).toString(), QString("three"));
    }

    void queryChangedByTheHostShowsAfterRefresh()
    {
        m_query->Add("Title", 1, "one");
        m_query->Add("Author", 3, "Sm");
        m_builder->Refresh();
        QCOMPARE(Grid().RowValue(2, ctlQueryBuilder::ColumnField).toString(), QString("Author"));
        // Rows the query no longer has are passed over, and the grid is told the count again.
        m_query->Clear();
        Grid().Refetch();
        QVERIFY(Grid().RowValue(1, ctlQueryBuilder::ValueField).isNull());
        QCoreApplication::processEvents();
        QCOMPARE(Grid().RowCount(), 0);
        m_query->Add("Year", 7, "1990");
        m_builder->Refresh();
        QCOMPARE(Grid().RowCount(), 1);
        QCOMPARE(Grid().RowValue(1, ctlQueryBuilder::ValueField).toString(), QString("1990"));
    }
};

QTEST_MAIN(TestCtlQueryBuilder)
#include "tst_ctlQueryBuilder.moc"
