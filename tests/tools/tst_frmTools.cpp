#include "tools/frmTools.h"

#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

// The tools window's Dewey tab: the tree of classes and divisions, and the boxes that follow it.
class TestFrmTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void treeHoldsClassesAndDivisions();
    void choosingANodeFillsTheNumberAndTheSubject();
    void textThatIsNoNumberKeepsTheSubject();
    void oneWindowPerOwner();
};

void TestFrmTools::treeHoldsClassesAndDivisions()
{
    frmTools window(nullptr);
    QTreeWidget* tree = window.DeweyTree();
    QCOMPARE(tree->topLevelItemCount(), 10);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("Generalities"));
    QCOMPARE(tree->topLevelItem(9)->text(0), QString("Geography & History"));
    for (int c = 0; c < 10; ++c)
        QCOMPARE(tree->topLevelItem(c)->childCount(), 9);
    QCOMPARE(tree->topLevelItem(7)->child(7)->text(0), QString("Music"));
    QVERIFY(window.DeweyNumber()->text().isEmpty());
    QVERIFY(window.DeweySubject()->text().isEmpty());
}

void TestFrmTools::choosingANodeFillsTheNumberAndTheSubject()
{
    frmTools window(nullptr);
    QTreeWidget* tree = window.DeweyTree();
    tree->setCurrentItem(tree->topLevelItem(7)->child(7));
    QCOMPARE(window.DeweyNumber()->text(), QString("780"));
    QCOMPARE(window.DeweySubject()->text(), QString("Arts: Music"));
    tree->setCurrentItem(tree->topLevelItem(0));
    QCOMPARE(window.DeweyNumber()->text(), QString("0"));
    QCOMPARE(window.DeweySubject()->text(), QString("Generalities"));
    tree->setCurrentItem(tree->topLevelItem(5)->child(2));
    QCOMPARE(window.DeweyNumber()->text(), QString("530"));
    QCOMPARE(window.DeweySubject()->text(), QString("Natural Sciences & Mathematics: Physics"));
}

void TestFrmTools::textThatIsNoNumberKeepsTheSubject()
{
    frmTools window(nullptr);
    QTest::keyClicks(window.DeweyNumber(), "15");
    QCOMPARE(window.DeweySubject()->text(), QString("Generalities: Bibliographies & Catalogs"));
    QTest::keyClicks(window.DeweyNumber(), "x");
    QCOMPARE(window.DeweySubject()->text(), QString("Generalities: Bibliographies & Catalogs"));
    window.DeweyNumber()->setText("1000");
    QCOMPARE(window.DeweySubject()->text(), QString("Generalities: Bibliographies & Catalogs"));
}

void TestFrmTools::oneWindowPerOwner()
{
    QWidget owner;
    frmTools* first = frmTools::ShowTools(&owner);
    QCOMPARE(frmTools::ShowTools(&owner), first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QString("Tools"));
}

QTEST_MAIN(TestFrmTools)
#include "tst_frmTools.moc"
