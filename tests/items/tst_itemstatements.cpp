/*
 * Checks the SQL that ItemStatements builds by running it on the fixture's catalog, and checks
 * InternetAddress on sample cells. ValueListStatement is run for People and AutoComplete columns
 * of a Chapters category under books, with its draw-from-parent setting switched on and off.
 * PeopleLinkSource is checked for quoting and for its column limit, and InternetAddress is
 * compared with expected addresses row by row. Each test gets a fresh fixture from init, released
 * in cleanup.
 */
#include "../model/ModelFixture.h"

#include "items/InternetAddress.h"
#include "items/ItemStatements.h"
#include "model/Categories.h"
#include "model/clsColumn.h"
#include "model/clsColumns.h"

#include <QtTest>

#include <memory>

// The statements the item grid reads for its typing aids and people links, run against a catalog so that a
// statement that reads the wrong table or column fails here.
class TestItemStatements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_fx.reset(); }
    void peopleCandidatesComeFromTheDrawCategory();
    void autoCompleteCandidatesFollowTheParentWhenItHasTheColumn();
    void peopleLinkConditionQuotesTheNameAndStopsAt38Columns();
    void internetAddresses_data();
    void internetAddresses();

private:
    // Runs a statement and returns its first column sorted, so comparisons do not depend on the
    // order the rows come back in.
    QStringList Run(const QString& sql);
    std::unique_ptr<ModelFixture> m_fx;
};

void TestItemStatements::init()
{
    m_fx = std::make_unique<ModelFixture>();
    QVERIFY(m_fx->Setup());
}

QStringList TestItemStatements::Run(const QString& sql)
{
    QStringList found = m_fx->Column(sql);
    found.sort();
    return found;
}

void TestItemStatements::peopleCandidatesComeFromTheDrawCategory()
{
    Category* chapters = m_fx->AddCategory("Chapters");
    QVERIFY(chapters && chapters->SetParent(m_fx->books->ID()).ok());
    // Narrator is a People column of Chapters.
    QVERIFY(modDBOperations::AddField(m_fx->db(), chapters->DBName(), "Narrator", clsColumn::People, false, false,
                                      false, 0, chapters));
    Category* people = Catalog().categories().PeopleCategory();
    const QString books = QString::number(m_fx->books->ID());
    const QString own = QString::number(chapters->ID());
    // People belong to a category through its ID: three to books, Smith twice, and one to
    // Chapters.
    for (const auto& [category, name] : {std::pair{books, "Smith"}, {books, "Smith"}, {books, "Jones"}, {own, "Ng"}})
        QVERIFY(m_fx->AddItem(people, "[Category],[Name]", "'" + category + "','" + name + "'"));
    const clsColumn& narrator = *chapters->Columns().Item("Narrator");

    // Without drawing from the parent only Chapters' own person is offered; with it, books' people
    // are offered, each name once although Smith was added twice.
    QCOMPARE(Run(ItemStatements::ValueListStatement(*chapters, narrator)), QStringList("Ng"));
    QVERIFY(chapters->SetDrawFromParent(true).ok());
    QCOMPARE(Run(ItemStatements::ValueListStatement(*chapters, narrator)), QStringList({"Jones", "Smith"}));
    // Plain text offers nothing.
    QCOMPARE(ItemStatements::ValueListStatement(*m_fx->books, *m_fx->books->Columns().Item("Author")), QString());
}

void TestItemStatements::autoCompleteCandidatesFollowTheParentWhenItHasTheColumn()
{
    Category* chapters = m_fx->AddCategory("Chapters");
    // Genre and Mood become AutoComplete columns of Chapters, and books also has a Genre column,
    // as the items added to books with a Genre value show.
    QVERIFY(chapters && chapters->SetParent(m_fx->books->ID()).ok() && chapters->SetDrawFromParent(true).ok());
    for (const char* name : {"Genre", "Mood"})
        QVERIFY(modDBOperations::AddField(m_fx->db(), chapters->DBName(), name, clsColumn::AutoComplete, false, false,
                                          false, 0, chapters));
    QVERIFY(m_fx->AddItem(m_fx->books, "[Title],[Genre]", "'Dune','Science fiction'"));
    // Emma's empty Genre is not offered, so only "Science fiction" comes back from the parent.
    QVERIFY(m_fx->AddItem(m_fx->books, "[Title],[Genre]", "'Emma',''"));
    QVERIFY(m_fx->AddItem(chapters, "[Title],[Genre],[Mood]", "'One','Prologue','Dark'"));

    // The parent has a Genre column; it has no Mood column, so the chapter's own moods are offered.
    QCOMPARE(Run(ItemStatements::ValueListStatement(*chapters, *chapters->Columns().Item("Genre"))),
             QStringList("Science fiction"));
    QCOMPARE(Run(ItemStatements::ValueListStatement(*chapters, *chapters->Columns().Item("Mood"))),
             QStringList("Dark"));
    // With drawing turned off, Genre offers Chapters' own value.
    QVERIFY(chapters->SetDrawFromParent(false).ok());
    QCOMPARE(Run(ItemStatements::ValueListStatement(*chapters, *chapters->Columns().Item("Genre"))),
             QStringList("Prologue"));
}

void TestItemStatements::peopleLinkConditionQuotesTheNameAndStopsAt38Columns()
{
    // Books has no People column yet, so there is nothing to search and the source is empty.
    QCOMPARE(ItemStatements::PeopleLinkSource(*m_fx->books, "O'Hara"), QString());
    // 39 People columns, P1 to P39, one more than the statement takes.
    for (int column = 1; column <= 39; ++column)
        QVERIFY(modDBOperations::AddField(m_fx->db(), m_fx->books->DBName(), QString("P%1").arg(column),
                                          clsColumn::People, false, false, false, 0, m_fx->books));
    const QString source = ItemStatements::PeopleLinkSource(*m_fx->books, "O'Hara");
    // The name's quote is doubled and wrapped in * wildcards, so it matches anywhere inside a
    // column's text, and the column conditions are joined by OR.
    QVERIFY(source.startsWith("[" + m_fx->books->DBName() + "] WHERE [P1] LIKE '*O''Hara*' OR [P2] LIKE"));
    QVERIFY(source.endsWith("[P38] LIKE '*O''Hara*' "));
    QVERIFY(!source.contains("[P39]"));
    // Found matches through P38 with the name inside a longer value; Missed holds the name only in
    // P39, which the statement leaves out.
    QVERIFY(m_fx->AddItem(m_fx->books, "[Title],[P38]", "'Found','Ann; O''Hara'"));
    QVERIFY(m_fx->AddItem(m_fx->books, "[Title],[P39]", "'Missed','O''Hara'"));
    QCOMPARE(Run("SELECT [Title] FROM " + source), QStringList("Found"));
}

void TestItemStatements::internetAddresses_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "  "
                           << "";
    QTest::newRow("e-mail") << "me@example.org"
                            << "mailto:me@example.org";
    QTest::newRow("e-mail with its protocol") << "mailto:me@example.org"
                                              << "mailto:me@example.org";
    QTest::newRow("host name") << "www.example.org"
                               << "http://www.example.org";
    QTest::newRow("ftp") << "ftp://files.example.org"
                         << "ftp://files.example.org";
    QTest::newRow("protocol in capitals") << "HTTPS://example.org"
                                          << "HTTPS://example.org";
    QTest::newRow("local file") << "/home/me/list.pdf"
                                << "/home/me/list.pdf";
}

void TestItemStatements::internetAddresses()
{
    QFETCH(QString, cell);
    QFETCH(QString, address);
    QCOMPARE(InternetAddress(cell), address);
}

QTEST_GUILESS_MAIN(TestItemStatements)
#include "tst_itemstatements.moc"
