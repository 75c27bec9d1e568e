#include "../model/ModelFixture.h"

#include "app/frmMessage.h"
#include "controls/ctlDataGrid.h"
#include "items/GuiEditorWindows.h"
#include "items/ctlItemEditor.h"
#include "items/ctlItemView.h"
#include "items/frmEdit.h"
#include "model/ctlCategorySelect.h"
#include "search/ctlQuickSearch.h"
#include "search/frmQuickSearch.h"
#include "search/frmSearchandReplace.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// The quick search window and the search and replace dialog, driven as a person would, checked in the catalog.
class TestSearchWindows : public QObject
{
    Q_OBJECT

    ModelFixture f;
    QWidget m_owner;
    std::unique_ptr<GuiEditorWindows> m_editors;

    QStringList Titles(ctlQuickSearch* results)
    {
        QStringList titles;
        for (int row = 1; row <= results->HitCount(); ++row)
            titles << results->TitleAt(row);
        return titles;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(f.Setup());
        frmMessage::ShownMessagesForTesting().clear();
        // Every message box takes OK at once; the tests read what they said.
        frmMessage::PendingAnswersForTesting() = {1, 1, 1, 1};
        m_editors = std::make_unique<GuiEditorWindows>(&m_owner, Catalog());
    }
    void cleanup()
    {
        for (frmEdit* window : m_editors->Windows())
            delete window;
        m_editors.reset();
    }

    void quickSearchFindsAndOpens()
    {
        Category* films = f.AddCategory(QStringLiteral("Films"));
        QVERIFY(films);
        const int book = f.AddItem(f.books, "[Title]", "'O''Brien''s Tale'");
        QVERIFY(f.AddItem(films, "[Title]", "'Tales of Émile'"));
        frmQuickSearch* window = frmQuickSearch::ShowQuickSearch(&m_owner, m_editors.get());
        QCOMPARE(window->windowTitle(), "Quick Search");
        window->SearchText()->setText(QStringLiteral("TALE"));
        QTest::keyClick(window->SearchText(), Qt::Key_Return);
        QCOMPARE(Titles(window->Results()), (QStringList{"O'Brien's Tale", "Tales of Émile"}));
        QVERIFY(!window->Results()->List()->model()->index(0, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());

        // A blank search keeps the hits; "Go!" searches too.
        window->SearchText()->setText(QStringLiteral("   "));
        window->findChild<QPushButton*>("Go")->click();
        QCOMPARE(window->Results()->HitCount(), 2);
        window->SearchText()->setText(QStringLiteral("o'brien"));
        window->findChild<QPushButton*>("Go")->click();
        QCOMPARE(Titles(window->Results()), QStringList{"O'Brien's Tale"});

        // Opening twice brings the same window forward.
        window->Results()->OpenItem(1);
        window->Results()->OpenItem(1);
        QCOMPARE(m_editors->Windows().size(), 1);
        QVERIFY(m_editors->Find(f.books->ID(), book));
        QCOMPARE(frmMessage::ShownMessagesForTesting(), QStringList{});

        // A hit deleted since says so.
        QVERIFY(f.db().Execute(QStringLiteral("DELETE * FROM [%1] WHERE [ID] = %2").arg(f.books->DBName()).arg(book)));
        window->Results()->OpenItem(1);
        QCOMPARE(frmMessage::ShownMessagesForTesting(),
                 QStringList{"The item you've attempted to open does not exist, and may have been deleted in another "
                             "view."});
        window->close();
    }

    void subItemHitOpensAsItself()
    {
        // Books hold chapters, chapters hold verses; one verse is filed under the book's number by mistake.
        Category* chapters = f.AddCategory(QStringLiteral("Chapters"));
        Category* verses = f.AddCategory(QStringLiteral("Verses"));
        QVERIFY(chapters && chapters->SetParent(f.books->ID()).ok());
        QVERIFY(verses && verses->SetParent(chapters->ID()).ok());
        const int book = f.AddItem(f.books, "[Title]", "'Kestrel Book'");
        // Numbers of their own, so that a chapter is never taken for the book.
        QVERIFY(f.db().Execute(QStringLiteral("INSERT INTO [%1] ([ID], [Title]) VALUES (%2, 'Preface')")
                                   .arg(chapters->DBName())
                                   .arg(book + 10)));
        const int chapter = f.AddItem(chapters, "[Title], [ParentID]", "'Kestrel Chapter', " + QString::number(book));
        QVERIFY(f.AddItem(verses, "[Title], [ParentID]", "'Verse of the chapter', " + QString::number(chapter)));
        QVERIFY(f.AddItem(verses, "[Title], [ParentID]", "'Verse of the book', " + QString::number(book)));
        ctlQuickSearch results;
        results.SetEditorWindows(m_editors.get());
        results.Search(QStringLiteral("kestrel"));
        QCOMPARE(Titles(&results), (QStringList{"Kestrel Book", "Kestrel Chapter"}));

        // The chapter opens as an existing item of its category, its own sub-items under it.
        results.OpenItem(2);
        frmEdit* window = m_editors->Find(chapters->ID(), chapter);
        QVERIFY(window);
        QCOMPARE(window->Tag(), QString::number(chapters->ID()) + QString::number(chapter));
        ctlItemEditor* editor = window->Editor();
        QVERIFY(editor->subject() && editor->subject()->IsCategory());
        QCOMPARE(editor->subject()->category(), chapters);
        QCOMPARE(editor->ID(), chapter);
        QVERIFY(!editor->IsNew);
        editor->Tabs()->setCurrentIndex(ctlItemEditor::SubItemsTab);
        QComboBox* children = editor->SubCategory();
        children->setCurrentIndex(children->findText(QStringLiteral("Verses")));
        Q_EMIT children->activated(children->currentIndex());
        ctlDataGrid* verseList = editor->SubItemView()->GridExControl();
        QCOMPARE(verseList->RowCount(), 1);
        QCOMPARE(verseList->RowValue(1, verseList->ColumnByKey("Title")->Index()).toString(),
                 QString("Verse of the chapter"));

        // An open window, even minimised, comes forward instead of a second one.
        results.OpenItem(1);
        frmEdit* bookWindow = m_editors->Find(f.books->ID(), book);
        QVERIFY(bookWindow);
        bookWindow->showMinimized();
        results.OpenItem(2);
        results.OpenItem(1);
        QCOMPARE(m_editors->Windows().size(), 2);
        QVERIFY(!bookWindow->isMinimized());
        QCOMPARE(frmMessage::ShownMessagesForTesting(), QStringList{});
    }

    void replaceCountsWhatChanged()
    {
        QVERIFY(f.AddItem(f.books, "[Title], [Author]", "'a', 'Cat'"));
        QVERIFY(f.AddItem(f.books, "[Title], [Author]", "'b', 'CAT and cat'"));
        QVERIFY(f.AddItem(f.books, "[Title], [Author]", "'c', 'cow'"));
        frmSearchandReplace dialog(nullptr);
        dialog.CategoryList()->SetSelected(f.books);
        QCOMPARE(dialog.ColumnList()->findText("Year"), -1);
        dialog.ColumnList()->setCurrentText(QStringLiteral("Author"));
        dialog.FindText()->setText(QStringLiteral("cat"));
        dialog.ReplaceText()->setText(QStringLiteral("dog"));
        dialog.findChild<QPushButton*>("OK")->click();
        QCOMPARE(frmMessage::ShownMessagesForTesting(), QStringList{"2 records were queried."});
        QCOMPARE(
            f.Value(QStringLiteral("SELECT COUNT(*) FROM [%1] WHERE [Author] LIKE '*dog*'").arg(f.books->DBName())),
            "2");
        QCOMPARE(f.Value(QStringLiteral("SELECT [Author] FROM [%1] WHERE [Title] = 'b'").arg(f.books->DBName())),
                 "dog and dog");
        QCOMPARE(dialog.Progress()->value(), 0);

        // An empty Find changes nothing.
        dialog.FindText()->clear();
        dialog.findChild<QPushButton*>("OK")->click();
        QCOMPARE(frmMessage::ShownMessagesForTesting().last(), "0 records were queried.");
    }

    void replaceWithoutColumn()
    {
        // Every category has a text title column: the list is empty only with no category chosen.
        frmSearchandReplace dialog(nullptr);
        dialog.CategoryList()->setCurrentIndex(-1);
        QCOMPARE(dialog.ColumnList()->count(), 0);
        dialog.findChild<QPushButton*>("OK")->click();
        QCOMPARE(frmMessage::ShownMessagesForTesting(), QStringList{"Please select valid criteria."});
    }
};

QTEST_MAIN(TestSearchWindows)
#include "tst_searchwindows.moc"
