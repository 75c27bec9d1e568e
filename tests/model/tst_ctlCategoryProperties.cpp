#include "../controls/GridDriver.h"
#include "ModelFixture.h"

#include "model/CategoryProperties.h"
#include "model/ctlCategoryProperties.h"

#include <QtTest>

// The category properties card: what it shows per category type, the parent list, and what it writes.
class TestCtlCategoryProperties : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ModelFixture>();
        QVERIFY(m_fx->Setup());
    }
    void cleanup() { m_fx.reset(); }

    void fieldsShownPerType_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QList<bool>>("visible");
        QTest::newRow("ordinary") << "Books" << QList<bool>{true, true, true, true, true, true};
        QTest::newRow("people") << "People" << QList<bool>{true, true, true, true, true, false};
        QTest::newRow("relational") << "Relational" << QList<bool>{true, true, false, false, true, false};
    }
    void fieldsShownPerType()
    {
        QFETCH(QString, category);
        ctlCategoryProperties card;
        for (const auto& each : Catalog().categories())
            if (each->Name() == category)
                card.SetCategory(each.get());
        card.Refresh();
        QList<bool> visible;
        for (int field = ctlCategoryProperties::VisibleField; field <= ctlCategoryProperties::IconField; ++field)
            visible << card.Grid()->Column(field)->Visible();
        QTEST(visible, "visible");
        QCOMPARE(card.Grid()->RowValue(1, ctlCategoryProperties::NameField).toString(), category);
    }

    void parentListLeavesOutEveryDescendant()
    {
        Category* films = m_fx->AddCategory("Films");
        Category* shorts = m_fx->AddCategory("Shorts");
        Category* cartoons = m_fx->AddCategory("Cartoons");
        QVERIFY(shorts->SetParent(films->ID()).ok());
        QVERIFY(cartoons->SetParent(shorts->ID()).ok());
        QStringList names;
        for (const auto& choice : CategoryProperties::ParentChoices(*films))
            names << choice.second;
        QCOMPARE(names, QStringList({"", "People", "Books"}));
        // A loop is refused by the category too.
        QVERIFY(!films->SetParent(cartoons->ID()).ok());
    }

    void onlyWhatChangedIsWritten()
    {
        Category& books = *m_fx->books;
        Category* films = m_fx->AddCategory("Films");
        QVERIFY(books.SetParent(films->ID()).ok());
        QVERIFY(m_fx->AddItem(&books, "[Title],[ParentID]", "'Dune',5") > 0);
        CategoryProperties::Values edited = CategoryProperties::Read(books);
        QCOMPARE(edited.singleDisplay, QString("Books")); // the name stands in
        QVERIFY(CategoryProperties::Save(books, edited).ok());
        QCOMPARE(m_fx->Value("SELECT [SingleDisplay] FROM [Categories] WHERE [ID] = " + QString::number(books.ID())),
                 QString());
        edited.singleDisplay = "Book";
        QVERIFY(CategoryProperties::Save(books, edited).ok());
        QCOMPARE(books.SingleDisplay(), QString("Book"));
        // The parent was not written again, which would have cleared the items' places under parent items.
        QCOMPARE(m_fx->Value("SELECT [ParentID] FROM [" + books.DBName() + "]"), QString("5"));
    }

    void cardEditsReachTheFile()
    {
        ctlCategoryProperties card;
        card.resize(500, 300);
        card.SetCategory(m_fx->books);
        card.Refresh();
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        GridDriver driver(*card.Grid());
        driver.Enter(1, ctlCategoryProperties::SingleDisplayField, "Volume");
        QVERIFY(card.Update());
        QCOMPARE(m_fx->books->SingleDisplay(), QString("Volume"));
        QCOMPARE(m_fx->books->Name(), QString("Books"));
        QVERIFY(card.Grid()->SetValue(ctlCategoryProperties::NameField, QString()).ok()); // dropped silently
        QVERIFY(card.Grid()->SetValue(ctlCategoryProperties::NameField, "Library").ok());
        QVERIFY(card.Update());
        QCOMPARE(m_fx->Value("SELECT [Name] FROM [Categories] WHERE [ID] = " + QString::number(m_fx->books->ID())),
                 QString("Library"));
        QVERIFY(m_fx->ui.messages.isEmpty());
    }

private:
    std::unique_ptr<ModelFixture> m_fx;
};

QTEST_MAIN(TestCtlCategoryProperties)
#include "tst_ctlCategoryProperties.moc"
