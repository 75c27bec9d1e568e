#include "ModelFixture.h"

#include "model/ctlCategorySelect.h"

#include <QtTest>

// The category drop-down on a catalog holding Books, People, Relational and two more categories.
class TestCtlCategorySelect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ModelFixture>();
        QVERIFY(m_fx->Setup());
        QVERIFY(m_fx->AddCategory(QStringLiteral("émaux")));
        QVERIFY(m_fx->AddCategory(QStringLiteral("Albums")));
    }
    void cleanup() { m_fx.reset(); }

    void refreshListsSortedAndSelectsTheFirst_data()
    {
        QTest::addColumn<bool>("noRelational");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all") << false << QStringList{"Albums", "Books", "émaux", "People", "Relational"};
        QTest::newRow("without relational") << true << QStringList{"Albums", "Books", "émaux", "People"};
    }
    void refreshListsSortedAndSelectsTheFirst()
    {
        QFETCH(bool, noRelational);
        QFETCH(QStringList, names);
        ctlCategorySelect list;
        const auto changed = Announced(list);
        list.Refresh(noRelational);
        QStringList shown;
        for (int i = 0; i < list.count(); ++i)
            shown << list.itemText(i);
        QCOMPARE(shown, names);
        QCOMPARE(list.Selected()->Name(), QString("Albums"));
        QCOMPARE(*changed, QList<Category*>{list.Selected()});
    }

    void selectingByCategoryAnnouncesIt()
    {
        ctlCategorySelect list;
        list.Refresh(true);
        const auto changed = Announced(list);
        list.SetSelected(m_fx->books);
        QCOMPARE(list.Selected(), m_fx->books);
        QCOMPARE(*changed, QList<Category*>{m_fx->books});
        // The Relational category is not in this list, so selecting it changes nothing.
        list.SetSelected(Catalog().categories().RelationalCategory());
        QCOMPARE(list.Selected(), m_fx->books);
        QCOMPARE(changed->size(), 1);
    }

    void aRemovedOrClosedCatalogReadsAsNone()
    {
        ctlCategorySelect list;
        list.Refresh(false);
        list.SetSelected(m_fx->books);
        const int booksId = m_fx->books->ID();
        QVERIFY(Catalog().categories().Remove(booksId, true).ok());
        QCOMPARE(list.Selected(), nullptr);
        Catalog().SetLoaded(false);
        list.Refresh(false);
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.Selected(), nullptr);
    }

private:
    // The categories the list announced, in order.
    static std::shared_ptr<QList<Category*>> Announced(ctlCategorySelect& list)
    {
        auto seen = std::make_shared<QList<Category*>>();
        connect(&list, &ctlCategorySelect::SelectionChanged, &list, [seen](Category* c) { seen->append(c); });
        return seen;
    }

    std::unique_ptr<ModelFixture> m_fx;
};

QTEST_MAIN(TestCtlCategorySelect)
#include "tst_ctlCategorySelect.moc"
