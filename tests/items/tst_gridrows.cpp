// The item grid's rows through sequences of adding, editing, sorting, grouping and deleting, done as a person
// does them; after every step the rows shown must be the catalog file's rows, each once, with the file's values.
#include "../controls/GridDriver.h"
#include "../model/ModelFixture.h"

#include "controls/GridColumn.h"
#include "items/ctlItemView.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestGridRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_fx.reset(); }
    void rowsAreTheFilesRows_data();
    void rowsAreTheFilesRows();

private:
    // Runs one step ("add:Zed", "subject:Zed=Essays", ...); false with a reason when it cannot be done.
    bool Step(const QString& step, QString* why);
    // Where the grid and the file disagree, empty when they agree.
    QString Disagreement();
    int RowOfTitle(const QString& title) const;
    int Column(const QString& key) const { return m_view->GridExControl()->ColumnByKey(key)->Index(); }

    std::unique_ptr<ModelFixture> m_fx;
    std::unique_ptr<ctlItemView> m_view;
    std::unique_ptr<QSignalSpy> m_counts;
    QString m_table;
    QHash<QString, QString> m_subjects; // name to key
};

void TestGridRows::init()
{
    m_fx = std::make_unique<ModelFixture>();
    QVERIFY(m_fx->Setup());
    m_table = m_fx->books->DBName();
    m_subjects.insert("Novels", m_fx->NewSubject(m_fx->books, "Novels"));
    m_subjects.insert("Essays", m_fx->NewSubject(m_fx->books, "Essays"));
}

bool TestGridRows::Step(const QString& step, QString* why)
{
    ctlDataGrid* grid = m_view->GridExControl();
    GridDriver driver(*grid);
    const QString verb = step.section(':', 0, 0);
    const QString what = step.section(':', 1).section('=', 0, 0);
    const QString value = step.section('=', 1);
    const auto onRow = [&](const QString& title) {
        const int row = RowOfTitle(title);
        if (row <= 0)
            *why = "no row shows " + title;
        return row;
    };
    if (verb == "sort") {
        driver.ClickHeader(Column(what));
    } else if (verb == "group") {
        grid->ClearGroups();
        grid->AddGroup(Column(what), GridColumn::SortOrder::Ascending);
        return grid->Regroup(false).ok();
    } else if (verb == "ungroup") {
        grid->ClearGroups();
        return grid->Regroup(false).ok();
    } else if (verb == "add") {
        driver.Enter(ctlDataGrid::NewRow, Column("Title"), what);
    } else if (verb == "type") {
        const int row = onRow(what);
        if (row <= 0)
            return false;
        driver.Enter(row, Column("Author"), value);
    } else if (verb == "subject") {
        // The Subject cell's drop-down, as a person picks from it.
        const int row = onRow(what);
        if (row <= 0)
            return false;
        grid->SetRow(row);
        grid->SetCol(Column("TreeID"));
        if (!grid->StartEdit()) {
            *why = "the Subject cell does not open";
            return false;
        }
        auto* list = qobject_cast<QComboBox*>(GridDriver::Focus());
        const int entry = list ? list->findData(m_subjects.value(value).toInt()) : -1;
        if (entry < 0) {
            *why = "the drop-down does not offer " + value;
            return false;
        }
        list->setCurrentIndex(entry);
        GridDriver::Press(Qt::Key_Return);
    } else if (verb == "delete") {
        const int row = onRow(what);
        if (row <= 0)
            return false;
        grid->SetRow(row);
        m_fx->ui.answers << UserInterface::Yes;
        grid->ActiveView()->setFocus();
        GridDriver::Press(Qt::Key_Delete);
    } else {
        *why = "unknown step " + step;
        return false;
    }
    return true;
}

int TestGridRows::RowOfTitle(const QString& title) const
{
    ctlDataGrid* grid = m_view->GridExControl();
    const int column = grid->ColumnByKey("Title")->Index();
    for (int row = 1; row <= grid->RowCount(); ++row)
        if (!grid->IsGroupRow(row) && grid->RowValue(row, column).toString() == title)
            return row;
    return 0;
}

QString TestGridRows::Disagreement()
{
    ctlDataGrid* grid = m_view->GridExControl();
    // Every record row's ID with the values it shows, read back from the file too.
    QStringList shown;
    QStringList inFile;
    for (int row = 1; row <= grid->RowCount(); ++row) {
        if (grid->IsGroupRow(row))
            continue;
        const QString id = grid->RowValue(row, Column("ID")).toString();
        shown << id + "|" + grid->RowValue(row, Column("Title")).toString() + "|" +
                     grid->RowValue(row, Column("Author")).toString() + "|" +
                     grid->RowValue(row, Column("TreeID")).toString();
    }
    for (const QString& id : m_fx->Column("SELECT [ID] FROM [" + m_table + "]")) {
        const QString where = " FROM [" + m_table + "] WHERE [ID] = " + id;
        inFile << id + "|" + m_fx->Value("SELECT [Title]" + where) + "|" + m_fx->Value("SELECT [Author]" + where) +
                      "|" + m_fx->Value("SELECT [TreeID]" + where);
    }
    // Rows the grid shows that the file does not hold as shown (a row twice counts once too often), and the
    // file's rows the grid lacks.
    QStringList extra = shown;
    QStringList missing;
    for (const QString& row : inFile)
        if (!extra.removeOne(row))
            missing << row;
    if (!extra.isEmpty() || !missing.isEmpty())
        return "the grid shows besides the file's rows: " + extra.join(", ") + "; it lacks: " + missing.join(", ");
    if (grid->RecordCount() != inFile.size())
        return QString("the grid counts %1 records, the file holds %2").arg(grid->RecordCount()).arg(inFile.size());
    if (!m_counts->isEmpty() && m_counts->last().first().toInt() != inFile.size())
        return QString("the status says %1 items, the file holds %2")
            .arg(m_counts->last().first().toInt())
            .arg(inFile.size());
    return QString();
}

void TestGridRows::rowsAreTheFilesRows_data()
{
    QTest::addColumn<int>("fillers");
    QTest::addColumn<QStringList>("steps");
    // The sequence a person reported: the added row showed twice after a delete, and typing into it failed.
    QTest::newRow("sort, add, change its subject, delete, delete, type")
        << 0
        << QStringList{"sort:Title", "add:Zed", "subject:Zed=Essays", "delete:Dune", "delete:Emma", "type:Zed=Herbert"};
    QTest::newRow("add two, delete the first added, sort, delete an old one")
        << 0 << QStringList{"add:Zed", "add:Yew", "delete:Zed", "sort:Author", "delete:Carrie", "type:Yew=Ash"};
    QTest::newRow("sort by a field without an index, add, delete, type")
        << 0 << QStringList{"sort:Year", "add:Zed", "delete:Beloved", "type:Zed=Kay", "delete:Zed"};
    QTest::newRow("grouped: add, delete, change a subject, ungroup, delete")
        << 0 << QStringList{"group:Author", "add:Zed",    "delete:Dune",  "subject:Emma=Novels",
                            "ungroup",      "delete:Zed", "type:Emma=Ann"};
    QTest::newRow("delete the added row at once, then an old one")
        << 0 << QStringList{"add:Zed", "delete:Zed", "delete:Carrie", "add:Yew", "type:Yew=Oak"};
    // More rows than the first screen's keys: the rest are read later, and must not bring the added row twice.
    QTest::newRow("long list: add, delete, change a subject")
        << 600 << QStringList{"sort:Title", "add:Aardvark", "delete:Dune", "subject:Aardvark=Novels", "delete:Emma"};
    QTest::newRow("long list: add, then the far rows")
        << 600 << QStringList{"add:Aardvark", "add:Abacus", "sort:Author", "add:Aaron", "delete:Abacus"};
}

void TestGridRows::rowsAreTheFilesRows()
{
    QFETCH(int, fillers);
    QFETCH(QStringList, steps);
    const QString fields = "[TreeID],[Title],[Author],[Year]";
    for (const auto& [title, author, year] : {std::tuple{"Dune", "Herbert", 1965},
                                              {"Beloved", "Morrison", 1987},
                                              {"Carrie", "King", 1974},
                                              {"Emma", "Austen", 1815}})
        QVERIFY(m_fx->AddItem(m_fx->books, fields,
                              QString("%1,'%2','%3',%4").arg(m_subjects.value("Novels"), title, author).arg(year)));
    {
        Transaction batch(m_fx->db());
        for (int i = 1; i <= fillers; ++i)
            QVERIFY(m_fx->db().Execute(QString("INSERT INTO [%1] ([TreeID],[Title],[Author],[Year]) "
                                               "VALUES (0,'Filler %2','Writer %3',%4)")
                                           .arg(m_table)
                                           .arg(i, 4, 10, QChar('0'))
                                           .arg(i % 37)
                                           .arg(1900 + i % 100)));
        QVERIFY(batch.Commit().ok());
    }

    // The category's root: every item, with the Subject column and its drop-down.
    m_view = std::make_unique<ctlItemView>();
    m_view->SetViewType(ctlItemView::SubjectItems);
    m_view->Setup();
    m_view->resize(1600, 500);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    m_counts = std::make_unique<QSignalSpy>(m_view.get(), &ctlItemView::UpdateCount);
    m_view->SetSubject(m_fx->books->RootSubject());
    m_view->RefreshView();
    m_view->GridExControl()->setFocus();
    QCOMPARE(Disagreement(), QString());

    for (const QString& step : steps) {
        QString why;
        QVERIFY2(Step(step, &why), qPrintable(step + ": " + why));
        const QString disagreement = Disagreement();
        QVERIFY2(disagreement.isEmpty(), qPrintable("after " + step + ": " + disagreement));
    }
    // Only the delete questions were asked: no failure was reported on the way.
    const QStringList reports = m_fx->ui.messages.filter(QRegularExpression("^(?!Continue with delete)"));
    QCOMPARE(reports, QStringList());
    m_view.reset();
}

QTEST_MAIN(TestGridRows)
#include "tst_gridrows.moc"
