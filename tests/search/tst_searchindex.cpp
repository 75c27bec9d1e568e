#include "../model/ModelFixture.h"
#include "ReadingProgram.h"
#include "StockSqliteTool.h"

#include "exchange/DelimitedImport.h"
#include "platform/SqlFunctions.h"
#include "platform/SqliteStatement.h"
#include "search/QuickSearch.h"
#include "search/SearchIndex.h"
#include "search/SearchIndexCatchUp.h"

#include <QRandomGenerator>
#include <QtTest>

#include <limits>

namespace
{

// Values that the index and the scan could read differently: accents and their case forms, apostrophes, the
// catalog's LIKE wildcards, quotes, numbers, letters whose folded form is another letter.
const QStringList Vocabulary{
    QStringLiteral("O'Brien"), QStringLiteral("Émile"),  QStringLiteral("émile"),      QStringLiteral("ÉCLAIR"),
    QStringLiteral("éclair"),  QStringLiteral("Straße"), QStringLiteral("café"),       QStringLiteral("naïve"),
    QStringLiteral("Zoë"),     QStringLiteral("cat"),    QStringLiteral("CAT"),        QStringLiteral("dog"),
    QStringLiteral("bold"),    QStringLiteral("C#"),     QStringLiteral("a*b"),        QStringLiteral("[x]"),
    QStringLiteral("50%"),     QStringLiteral("x_y"),    QStringLiteral("\"quoted\""), QStringLiteral("ΣΊΣΥΦΟΣ"),
    QStringLiteral("σίσυφος"), QStringLiteral("日本語"), QStringLiteral("1984"),       QStringLiteral("3.25")};

QList<QuickSearch::Hit> Hits(const QString& word, QuickSearch::Method method)
{
    Result<QList<QuickSearch::Hit>> hits = QuickSearch::Run(Catalog().categories(), word, method);
    if (!hits)
        qWarning("search failed: %s", qPrintable(hits.error().message));
    return hits.valueOr({});
}

QList<int> Ids(Category* category, const QString& word, QuickSearch::Method method = QuickSearch::Method::Best)
{
    QList<int> ids;
    for (const QuickSearch::Hit& hit : Hits(word, method))
        if (hit.categoryId == category->ID())
            ids << hit.itemId;
    return ids;
}

DbError RunSql(Database& db, const QString& sql, const QVariantList& params = {})
{
    StatementPtr statement;
    if (DbError error = SqliteStatement::Prepare(db.handle(), sql, &statement); !error.ok())
        return error;
    return SqliteStatement::Step(db.handle(), statement.get(), params, [](sqlite3_stmt*) {});
}

} // namespace

class TestSearchIndex : public QObject
{
    Q_OBJECT

    ModelFixture f;
    QRandomGenerator random{20261213};

    QString Words(int most)
    {
        QStringList words;
        for (int i = 0, n = 1 + random.bounded(most); i < n; ++i)
            words << Vocabulary[random.bounded(Vocabulary.size())];
        return words.join(QLatin1Char(' '));
    }
    QVariant Memo()
    {
        if (random.bounded(4) == 0)
            return {};
        const QString words = Words(3);
        if (random.bounded(2) == 0)
            return words;
        return QStringLiteral("{\\rtf1\\ansi {\\b %1}\\par %2}").arg(words, Words(2));
    }
    // A word to look for: part of a vocabulary word, or now and then a longer run of words (which the index
    // looks up by some of its trigrams and then confirms), in another letter case now and then.
    QString Probe()
    {
        const bool longer = random.bounded(3) == 0;
        const QString source = longer ? Words(3) : Vocabulary[random.bounded(Vocabulary.size())];
        const int start = random.bounded(source.size());
        QString word = source.mid(start, longer ? 7 + random.bounded(8) : 1 + random.bounded(6));
        if (random.bounded(3) == 0)
            word = random.bounded(2) ? word.toUpper() : word.toLower();
        return word;
    }
    DbError WriteRandomItem(int id)
    {
        const QString table = f.books->DBName();
        const QVariantList values{Words(3), Words(2), Words(2), random.bounded(3000), random.bounded(100) / 4.0,
                                  Memo()};
        if (id == 0)
            return RunSql(
                f.db(),
                QStringLiteral("INSERT INTO %1 (Title, Author, Genre, Year, Ratio, Notes) VALUES (?,?,?,?,?,?)")
                    .arg(table),
                values);
        return RunSql(f.db(),
                      QStringLiteral("UPDATE %1 SET Title=?, Author=?, Genre=?, Year=?, Ratio=?, Notes=? WHERE ID=%2")
                          .arg(table)
                          .arg(id),
                      values);
    }
    // Every probe finds the same hits through the index as by scanning; returns how many were answered by the
    // index with at least one hit, so that a test can tell that the index was asked at all.
    int CompareProbes(int probes)
    {
        int answeredByIndex = 0;
        for (int i = 0; i < probes; ++i) {
            const QString word = Probe();
            const QList<QuickSearch::Hit> best = Hits(word, QuickSearch::Method::Best);
            const QList<QuickSearch::Hit> scan = Hits(word, QuickSearch::Method::Scan);
            if (best != scan) {
                qWarning("'%s': index %d hits, scan %d", qPrintable(word), int(best.size()), int(scan.size()));
                return -1;
            }
            if (FoldForSearch(word.trimmed()).size() >= 3 && !best.isEmpty())
                ++answeredByIndex;
        }
        return answeredByIndex;
    }

    QString PendingCount(const QString& table)
    {
        const Result<qint64> count = SearchIndex::PendingCount(f.db(), table, std::numeric_limits<int>::max());
        return count ? QString::number(*count) : count.error().message;
    }

private Q_SLOTS:
    void init() { QVERIFY(f.Setup()); }

    void indexAnswersAsTheScan()
    {
        const QString table = f.books->DBName();
        QVERIFY(SearchIndex::IsCurrent(f.db(), table));
        for (int i = 0; i < 400; ++i)
            QVERIFY(WriteRandomItem(0).ok());
        // Every item is pending: the index holds none of them yet.
        QCOMPARE(PendingCount(table), "400");
        QVERIFY(CompareProbes(300) > 30);
        // Some caught up, the rest pending.
        QCOMPARE(SearchIndex::CatchUp(f.db(), table, 150).valueOr(-1), 150);
        QCOMPARE(PendingCount(table), "250");
        QVERIFY(CompareProbes(200) > 20);
        QVERIFY(SearchIndex::CatchUpAll(f.db()).ok());
        QCOMPARE(PendingCount(table), "0");
        QVERIFY(CompareProbes(200) > 20);

        // Items changed and deleted after the index caught up: its entries for them are old until it catches up
        // again, and must not show.
        for (int i = 0; i < 150; ++i)
            QVERIFY(WriteRandomItem(1 + random.bounded(400)).ok());
        QVERIFY(RunSql(f.db(), QStringLiteral("DELETE FROM %1 WHERE ID % 7 = 0").arg(table)).ok());
        QVERIFY(RunSql(f.db(), QStringLiteral("UPDATE %1 SET ID = ID + 1000 WHERE ID % 11 = 0").arg(table)).ok());
        QVERIFY(CompareProbes(300) > 30);
        QVERIFY(SearchIndex::CatchUpAll(f.db()).ok());
        QCOMPARE(PendingCount(table), "0");
        QVERIFY(CompareProbes(200) > 20);

        // Changes to the definition rebuild or keep the index, and it still answers as the scan.
        QVERIFY(modDBOperations::AddField(f.db(), table, QStringLiteral("Shelf"), 1, false, false, false, 0, f.books));
        QVERIFY(f.books->ResetColumns().ok());
        QVERIFY(RunSql(f.db(), QStringLiteral("UPDATE %1 SET Shelf = Author WHERE ID % 3 = 0").arg(table)).ok());
        QVERIFY(f.books->Columns().Item(QStringLiteral("Genre"))->SetName(QStringLiteral("Kind")));
        QVERIFY(f.books->Columns().Delete(QStringLiteral("Author")).ok());
        QVERIFY(SearchIndex::IsCurrent(f.db(), table));
        QVERIFY(CompareProbes(200) > 20);
        QVERIFY(SearchIndex::CatchUpAll(f.db()).ok());
        QVERIFY(CompareProbes(200) > 20);
        QCOMPARE(f.ui.messages, QStringList());
    }

    // A catch-up whose commit another program's reading blocks is reported and leaves nothing open: the writes after
    // it are kept when the catalog closes, and the index catches up later.
    void aCatchUpAReaderBlocksLeavesLaterWritesKept()
    {
        const QString table = f.books->DBName();
        QVERIFY(RunSql(f.db(), QStringLiteral("INSERT INTO %1 (Title) VALUES ('Pending Lantern')").arg(table)).ok());
        ReadingProgram reader(f.db());
        QVERIFY(reader.reading());
        QVERIFY2(!SearchIndex::CatchUp(f.db(), table, SearchIndex::CatchUpChunk), "a blocked commit reported done");
        QCOMPARE(f.db().transactionDepth(), 0);
        QVERIFY(sqlite3_get_autocommit(f.db().handle()));
        reader.Stop();
        f.AddItem(f.books, "[Title]", "'Later Lantern'");
        const QString path = f.db().path();
        Catalog().SetLoaded(false);
        Catalog().OpenCatalog(clsFile(path));
        QVERIFY(Catalog().Loaded());
        QCOMPARE(f.Value("SELECT COUNT(*) FROM [" + table + "] WHERE [Title] LIKE '*Lantern'"), QStringLiteral("2"));
        QVERIFY(SearchIndex::CatchUpAll(f.db()).ok());
        QCOMPARE(PendingCount(table), "0");
    }

    // In a damaged file a chunk may not take its items off the pending list (here a trigger keeps them on it): the
    // catch-up ends with the reason instead of going round for ever.
    void aCatchUpThatMakesNoHeadwayEnds()
    {
        const QString table = f.books->DBName();
        QVERIFY(RunSql(f.db(), QStringLiteral("INSERT INTO %1 (Title) VALUES ('Stuck Lantern')").arg(table)).ok());
        QVERIFY(RunSql(f.db(), QStringLiteral("CREATE TRIGGER stuck BEFORE DELETE ON \"%1\" BEGIN SELECT "
                                              "RAISE(IGNORE); END")
                                   .arg(SearchIndex::PendingTableName(table)))
                    .ok());
        const DbError error = SearchIndex::CatchUpAll(f.db());
        QVERIFY2(error.message.contains("cannot be brought up to date"), qPrintable(error.message));
        // The program's idle catch-up stops too, until the next change.
        SearchIndexCatchUp catchUp(Catalog());
        catchUp.SetDelay(0);
        Q_EMIT Catalog().ItemChanged(f.books->ID(), 0);
        for (int turn = 0; turn < 50 && catchUp.IsScheduled(); ++turn)
            QCoreApplication::processEvents();
        QVERIFY(!catchUp.IsScheduled());
    }

    // The program catches up while idle, a bounded chunk per turn of the event loop, never inside another change.
    void catchesUpWhileIdle()
    {
        const QString table = f.books->DBName();
        SearchIndexCatchUp catchUp(Catalog());
        catchUp.SetDelay(0);
        const int items = 2 * SearchIndex::CatchUpChunk + 5;
        QVERIFY(RunSql(f.db(),
                       QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                      "INSERT INTO %1 (Title) SELECT 'Idle Lantern ' || i FROM n")
                           .arg(table)
                           .arg(items))
                    .ok());
        QCOMPARE(catchUp.RunChunk().valueOr(false), true);
        QCOMPARE(PendingCount(table), QString::number(items - SearchIndex::CatchUpChunk));

        QVERIFY(f.db().BeginTrans().ok());
        Q_EMIT Catalog().ItemChanged(f.books->ID(), 0);
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(PendingCount(table), QString::number(items - SearchIndex::CatchUpChunk));
        QVERIFY(f.db().CommitTrans().ok());

        for (int turn = 0; turn < 20 && catchUp.IsScheduled(); ++turn)
            QCoreApplication::processEvents();
        QVERIFY(!catchUp.IsScheduled());
        QCOMPARE(PendingCount(table), "0");
        QCOMPARE(Ids(f.books, QStringLiteral("lantern %1").arg(items - 1)).size(), 1);
        QCOMPARE(Hits(QStringLiteral("lantern"), QuickSearch::Method::Best).size(), items);
    }

    // A large import sets the index's insert trigger aside and notes nothing: its items, above every ID the index
    // holds, are pending by their place. Items there before keep their entries; imported items changed or deleted
    // before the index caught up, and the catch-up going up in small chunks, lose none of them.
    void importedItemsAreFound()
    {
        const QString table = f.books->DBName();
        const int before = f.AddItem(f.books, "[Title]", "'Old Lantern'");
        QVERIFY(SearchIndex::CatchUpAll(f.db()).ok());
        const QString triggers = QStringLiteral("SELECT group_concat(sql, '|') FROM (SELECT sql FROM sqlite_schema "
                                                "WHERE type = 'trigger' AND name GLOB 'kst_search:*' ORDER BY name)");
        const QString schema = f.Value(triggers);
        const qint64 size = SearchIndex::SizeInBytes(f.db()).valueOr(-1);
        QVERIFY(size > 0);
        QString lines;
        for (int i = 1; i <= 50; ++i)
            lines += QStringLiteral("Imported Lantern %1,Émile\r\n").arg(i);
        const QString file = f.path(QStringLiteral("items.csv"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(lines.toUtf8()) > 0);
        out.close();
        DelimitedImport import;
        const Result<ImportSummary> summary = import.Run(
            *f.books, {file, {}, TextEncoding::Utf8, false, {QStringLiteral("Title"), QStringLiteral("Author")}});
        QVERIFY(summary);
        QCOMPARE(summary->items, 50);
        QCOMPARE(f.Value(triggers), schema);
        QCOMPARE(PendingCount(table), "50");
        const QString data = QStringLiteral("[%1]").arg(table);
        // The last item renamed and the tenth deleted, both noted; the renamed one is above the rest.
        QVERIFY(RunSql(f.db(), QStringLiteral("UPDATE %1 SET Title = 'Renamed Lantern' WHERE ID = ?1").arg(data),
                       {before + 50})
                    .ok());
        QVERIFY(RunSql(f.db(), QStringLiteral("DELETE FROM %1 WHERE ID = ?1").arg(data), {before + 10}).ok());
        QCOMPARE(PendingCount(table), "50"); // 49 items and the deleted one's entry, should it have had one
        for (int chunk = 0;; ++chunk) {
            const QList<int> lanterns = Ids(f.books, QStringLiteral("lantern"));
            QCOMPARE(lanterns.size(), 50);
            QCOMPARE(lanterns.first(), before);
            QVERIFY(!lanterns.contains(before + 10));
            QCOMPARE(Ids(f.books, QStringLiteral("ÉMILE")).size(), 49);
            QCOMPARE(Ids(f.books, QStringLiteral("lantern 49")).size(), 1);
            QCOMPARE(Ids(f.books, QStringLiteral("lantern 50")).size(), 0);
            QCOMPARE(Ids(f.books, QStringLiteral("renamed")), QList<int>{before + 50});
            const Result<int> done = SearchIndex::CatchUp(f.db(), table, 7);
            QVERIFY(done);
            if (*done == 0)
                break;
            QVERIFY(chunk < 8);
        }
        QCOMPARE(PendingCount(table), "0");
        QVERIFY(SearchIndex::SizeInBytes(f.db()).valueOr(-1) > size + 50 * 20); // the folded titles alone
    }

    void finds_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("apostrophe") << "o'brien" << QStringList{"O'Brien's Guide"};
        QTest::newRow("accents, other case") << "ÉMILE" << QStringList{"Émile Zola"};
        QTest::newRow("memo text") << "bold" << QStringList{"Memo"};
        QTest::newRow("memo codes never match") << "rtf1" << QStringList{};
        QTest::newRow("wildcard stands for itself") << "c#" << QStringList{"C# in Depth"};
        QTest::newRow("number as text") << "1984" << QStringList{"Year"};
        QTest::newRow("short word scans") << "zo" << QStringList{"Émile Zola"};
        QTest::newRow("spaces trimmed") << "  guide " << QStringList{"O'Brien's Guide"};
        QTest::newRow("blank finds nothing") << "   " << QStringList{};
    }
    void finds()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, titles);
        const QString fields = QStringLiteral("[Title], [Author], [Notes], [Year]");
        QVERIFY(f.AddItem(f.books, fields, "'O''Brien''s Guide', 'anon', Null, 1"));
        QVERIFY(f.AddItem(f.books, fields, "'Émile Zola', 'x', Null, 2"));
        QVERIFY(f.AddItem(f.books, fields, "'Memo', 'x', '{\\rtf1\\ansi {\\b bold} text}', 3"));
        QVERIFY(f.AddItem(f.books, fields, "'C# in Depth', 'x', Null, 4"));
        QVERIFY(f.AddItem(f.books, fields, "'C1 story', 'x', Null, 5"));
        QVERIFY(f.AddItem(f.books, fields, "'Year', 'x', Null, 1984"));
        for (const QuickSearch::Method method : {QuickSearch::Method::Best, QuickSearch::Method::Scan}) {
            QStringList found;
            for (int id : Ids(f.books, word, method))
                found << QuickSearch::Details(*f.books, id).title;
            QCOMPARE(found, titles);
        }
    }

    void categoryOrderWithoutRelationalItems()
    {
        Category* later = f.AddCategory(QStringLiteral("Alpha"));
        QVERIFY(later);
        const int first = f.AddItem(f.books, "[Title]", "'shared word'");
        const int second = f.AddItem(later, "[Title]", "'Shared Word too'");
        Category* relational = Catalog().categories().RelationalCategory();
        QVERIFY(relational);
        QVERIFY(f.db().Execute(
            QStringLiteral("INSERT INTO [%1] ([Title]) VALUES ('shared link')").arg(relational->DBName())));
        const QList<QuickSearch::Hit> expected{{f.books->ID(), first}, {later->ID(), second}};
        QCOMPARE(Hits(QStringLiteral("shared"), QuickSearch::Method::Best), expected);
        QCOMPARE(Hits(QStringLiteral("shared"), QuickSearch::Method::Scan), expected);
    }

    void firstThirtyNineColumnsOnly()
    {
        Category* wide = f.AddCategory(QStringLiteral("Wide"));
        QVERIFY(wide);
        for (int i = 1; i <= 40; ++i)
            QVERIFY(modDBOperations::AddField(f.db(), wide->DBName(), QStringLiteral("C%1").arg(i), 1, false, false,
                                              false, 0, wide));
        QVERIFY(wide->ResetColumns().ok());
        // The title is the first searchable column, so C38 is the 39th and C39 the 40th.
        const int item = f.AddItem(wide, "[Title], [C38], [C39]", "'wide', 'inside', 'beyond'");
        QCOMPARE(QuickSearch::SearchableColumns(*wide).size(), 39);
        QCOMPARE(Ids(wide, QStringLiteral("inside")), QList<int>{item});
        QCOMPARE(Ids(wide, QStringLiteral("beyond")), QList<int>{});
        QCOMPARE(Ids(wide, QStringLiteral("beyond"), QuickSearch::Method::Scan), QList<int>{});
    }

    void removedCategoryTakesItsIndex()
    {
        Category* gone = f.AddCategory(QStringLiteral("Gone"));
        QVERIFY(gone);
        const QString index = SearchIndex::IndexTableName(gone->DBName());
        const QString pending = SearchIndex::PendingTableName(gone->DBName());
        const QString count = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%1*' OR name = '%2' "
                                             "OR tbl_name = '%2'")
                                  .arg(index, pending);
        QCOMPARE(
            f.Value(
                QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('%1', '%2')").arg(index, pending)),
            "2");
        QVERIFY(Catalog().categories().Remove(gone->ID(), true).ok());
        QCOMPARE(f.Value(count), "0");
    }

    void salvagedCatalogGetsItsIndexBack()
    {
        const int item = f.AddItem(f.books, "[Title]", "'Salvaged Lantern'");
        const QString table = f.books->DBName();
        const int booksId = f.books->ID();
        const QString target = f.path(QStringLiteral("salvaged.kst"));
        QFile empty(target);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(f.db().SalvageInto(target).ok());
        Catalog().SetLoaded(false);
        Catalog().CloseDatabase();
        Catalog().OpenCatalog(clsFile(target));
        QVERIFY(Catalog().Loaded());
        QVERIFY(SearchIndex::IsCurrent(f.db(), table));
        QCOMPARE(Ids(Catalog().categories().Item(booksId), QStringLiteral("lantern")), QList<int>{item});
    }

    // Compacting copies the index with its pending items: the compacted catalog needs no rebuild and finds both.
    void compactedCatalogKeepsItsIndex()
    {
        const QString table = f.books->DBName();
        const int booksId = f.books->ID();
        const int caughtUp = f.AddItem(f.books, "[Title]", "'Indexed Lantern'");
        QVERIFY(SearchIndex::CatchUpAll(f.db()).ok());
        const int pending = f.AddItem(f.books, "[Title]", "'Pending Lantern'");
        QCOMPARE(PendingCount(table), "1");
        const QString source = f.db().path();
        const QString target = f.path(QStringLiteral("compacted.kst"));
        Catalog().SetLoaded(false);
        Catalog().CloseDatabase();
        QVERIFY(Database::Compact(source, target).ok());
        Catalog().OpenCatalog(clsFile(target));
        QVERIFY(Catalog().Loaded());
        QVERIFY(SearchIndex::IsCurrent(f.db(), table));
        QCOMPARE(PendingCount(table), "1");
        QCOMPARE(Ids(Catalog().categories().Item(booksId), QStringLiteral("lantern")), (QList<int>{caughtUp, pending}));
    }

    void editsByTheStockTool()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("the sqlite3 tool is not installed");
        const int item = f.AddItem(f.books, "[Title], [Author]", "'Stock', 'Anna'");
        const QString file = f.db().path();
        const QString table = f.books->DBName();
        const int booksId = f.books->ID();
        Catalog().SetLoaded(false);
        Catalog().CloseDatabase();
        const QString update = QStringLiteral("UPDATE %1 SET %3 = '%4' WHERE ID = %2;").arg(table).arg(item);

        // Without the extension a write that needs the catalog's text rules (the title's index) is refused,
        // saying what is missing, and changes nothing; one that needs none goes in, noted for the index.
        const ToolRun refused = StockTool(file, update.arg(QStringLiteral("Title"), QStringLiteral("Zanzibar")), false);
        QVERIFY(refused.exitCode != 0);
        QVERIFY2(refused.err.contains(QLatin1String("KST_NOCASE")), qPrintable(refused.err));
        const ToolRun plain = StockTool(file, update.arg(QStringLiteral("Author"), QStringLiteral("Numbat")), false);
        QVERIFY2(plain.exitCode == 0, qPrintable(plain.err));
        Catalog().OpenCatalog(clsFile(file));
        QVERIFY(Catalog().Loaded());
        QVERIFY(SearchIndex::IsCurrent(f.db(), table));
        QCOMPARE(Ids(Catalog().categories().Item(booksId), QStringLiteral("numbat")), QList<int>{item});
        QCOMPARE(Ids(Catalog().categories().Item(booksId), QStringLiteral("anna")), QList<int>{});
        QVERIFY(SearchIndex::CatchUpAll(f.db()).ok()); // the index itself now holds Numbat
        Catalog().SetLoaded(false);
        Catalog().CloseDatabase();

        // With it, every write goes in, and the index follows.
        const ToolRun loaded = StockTool(file, update.arg(QStringLiteral("Title"), QStringLiteral("Quokka")), true);
        QVERIFY2(loaded.exitCode == 0, qPrintable(loaded.err));
        Catalog().OpenCatalog(clsFile(file));
        QVERIFY(Catalog().Loaded());
        Category* books = Catalog().categories().Item(booksId);
        QVERIFY(SearchIndex::IsCurrent(f.db(), table));
        for (const bool caughtUp : {false, true}) {
            QCOMPARE(Ids(books, QStringLiteral("quokka")), QList<int>{item});
            QCOMPARE(Ids(books, QStringLiteral("numbat")), QList<int>{item});
            QCOMPARE(Ids(books, QStringLiteral("stock")), QList<int>{});
            QCOMPARE(Ids(books, QStringLiteral("zanzibar")), QList<int>{});
            if (!caughtUp)
                QVERIFY(SearchIndex::CatchUpAll(f.db()).ok());
        }
        Catalog().SetLoaded(false);
        Catalog().CloseDatabase();

        // A program that writes past the triggers changes the schema; the index is rebuilt on opening.
        const ToolRun bypass =
            StockTool(file,
                      QStringLiteral("DROP TRIGGER \"kst_search:%1:update\"; %2")
                          .arg(table, update.arg(QStringLiteral("Author"), QStringLiteral("Wombat"))),
                      true);
        QVERIFY2(bypass.exitCode == 0, qPrintable(bypass.err));
        Catalog().OpenCatalog(clsFile(file));
        QVERIFY(Catalog().Loaded());
        books = Catalog().categories().Item(booksId);
        QVERIFY(SearchIndex::IsCurrent(f.db(), table));
        QCOMPARE(PendingCount(table), "0");
        QCOMPARE(Ids(books, QStringLiteral("wombat")), QList<int>{item});
        QCOMPARE(Ids(books, QStringLiteral("numbat")), QList<int>{});
    }
};

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
