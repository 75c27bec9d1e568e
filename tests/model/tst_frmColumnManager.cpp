#include "../controls/GridDriver.h"
#include "ModelFixture.h"

#include "app/frmMessage.h"
#include "model/ctlCategorySelect.h"
#include "model/ctlColumnEditor.h"
#include "model/ctlColumnTypeSelect.h"
#include "model/frmColumnAdd.h"
#include "model/frmColumnManager.h"

#include <QAction>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

// The column manager and the new-column dialog, driven as a person would, checked in the catalog file.
class TestFrmColumnManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ModelFixture>();
        QVERIFY(m_fx->Setup());
        frmMessage::PendingAnswersForTesting().clear();
        frmMessage::ShownMessagesForTesting().clear();
        m_manager = std::make_unique<frmColumnManager>();
        m_manager->Open(m_fx->books);
        m_manager->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
    }
    void cleanup()
    {
        m_manager.reset();
        m_fx.reset();
    }

    void commandsFollowTheCurrentCard()
    {
        ctlDataGrid& grid = *m_manager->Editor()->ColumnGrid();
        QCOMPARE(grid.RowCount(), 11);
        QCOMPARE(grid.RowValue(1, ctlColumnEditor::NameField).toString(), QString("Title"));
        QCOMPARE(grid.RowValue(2, ctlColumnEditor::SpecialtyField).toString(), QString());
        QCOMPARE(grid.RowValue(3, ctlColumnEditor::SpecialtyField).toString(), QString("NA"));
        const auto states = [this] {
            return QList<bool>{m_manager->Command("Delete")->isEnabled(), m_manager->Command("Move Up")->isEnabled(),
                               m_manager->Command("Move Down")->isEnabled()};
        };
        QCOMPARE(states(), QList<bool>({false, false, false})); // the title column
        grid.SetRow(2);
        QCOMPARE(states(), QList<bool>({true, false, true}));
        grid.SetRow(11);
        QCOMPARE(states(), QList<bool>({true, true, false}));
        // In the People category its Category column can be neither deleted nor moved.
        m_manager->CategoryList()->SetSelected(Catalog().categories().PeopleCategory());
        for (int row = 1; row <= grid.RowCount(); ++row)
            if (grid.RowValue(row, ctlColumnEditor::NameField).toString() == "Category")
                grid.SetRow(row);
        QCOMPARE(m_manager->Editor()->CurrentName(), QString("Category"));
        QCOMPARE(states().first(), false);
    }

    void renameAndMoveReachTheFile()
    {
        ctlDataGrid& grid = *m_manager->Editor()->ColumnGrid();
        GridDriver driver(grid);
        driver.Enter(2, ctlColumnEditor::NameField, "Writer");
        // A name another column has is refused with its message and leaves the card as it was.
        driver.Enter(3, ctlColumnEditor::NameField, "writer");
        QVERIFY(m_manager->Editor()->Update());
        QCOMPARE(m_fx->ui.messages,
                 QStringList{"A column with this name already exists, please choose a different name."});
        const Result<TableDef> table = m_fx->db().Table(m_fx->books->DBName());
        QVERIFY(table->field("Writer") && !table->field("Author") && table->field("Year"));

        grid.SetRow(2);
        m_manager->Command("Move Down")->trigger();
        QCOMPARE(grid.RowValue(3, ctlColumnEditor::NameField).toString(), QString("Writer"));
        QCOMPARE(m_manager->Editor()->CurrentName(), QString("Writer"));
        QCOMPARE(m_fx->Value("SELECT [Position] FROM [Columns] WHERE [Name] = 'Writer'"), QString("2"));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no") << 0 << true;
        QTest::newRow("yes") << 1 << false;
    }
    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, kept);
        m_manager->Editor()->ColumnGrid()->SetRow(2);
        frmMessage::QueueAnswerForTesting(answer);
        m_manager->DeleteClicked();
        QCOMPARE(frmMessage::ShownMessagesForTesting().value(0),
                 QString("Would you like to delete the column 'Author' and all data contained within it?"));
        QCOMPARE(bool(m_fx->db().Table(m_fx->books->DBName())->field("Author")), kept);
        QCOMPARE(m_manager->Editor()->ColumnGrid()->RowCount(), kept ? 11 : 10);
    }

    void newColumnDialog()
    {
        frmColumnAdd dialog(*m_fx->books);
        QVERIFY(dialog.DescriptionBox()->toPlainText().startsWith("(Plain Text)"));
        QVERIFY(dialog.TypeTree()->Select(12));
        dialog.ShowDescription(dialog.TypeTree()->Selected());
        QCOMPARE(dialog.DescriptionBox()->toPlainText(),
                 QString("(Boolean)\nTrue/False\n\nDisplayed as a checkbox. Stores true/false type values"));
        // Typed keys: only letters, digits and spaces get in.
        dialog.NameBox()->setFocus();
        QTest::keyClicks(dialog.NameBox(), "Au.th'or");
        QCOMPARE(dialog.NameBox()->text(), QString("Author"));
        frmMessage::QueueAnswerForTesting(1);
        dialog.OkClicked();
        QCOMPARE(frmMessage::ShownMessagesForTesting().value(0), QString("A column with this name already exists."));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.NameBox()->setText("On Loan");
        dialog.OkClicked();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_fx->books->Columns().Item("On Loan")->ColumnType(), 12);
    }

private:
    std::unique_ptr<ModelFixture> m_fx;
    std::unique_ptr<frmColumnManager> m_manager;
};

QTEST_MAIN(TestFrmColumnManager)
#include "tst_frmColumnManager.moc"
