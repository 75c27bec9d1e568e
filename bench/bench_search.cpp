// Quick search over the index against the scan it replaces, the index's build time and size, the cost it adds to
// writes, and search and replace, on a catalog of 10 categories (five searchable text columns and a memo each).
// Usage: bench_search [ITEMS] (1,000,000 unless given); the catalog is made afresh in a temporary folder.
#include "BenchCatalog.h"

#include "model/Categories.h"
#include "platform/SqliteStatement.h"
#include "search/QuickSearch.h"
#include "search/ReplaceValues.h"
#include "search/SearchIndex.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>

using namespace BenchCatalog;

namespace
{
constexpr int CategoryCount = 10;
constexpr int FirstScreen = 30;
const char* const TextColumns[] = {"Author", "Publisher", "Series", "Shelf", "Keywords"};

qint64 Run(Database& db, const QString& sql)
{
    QElapsedTimer timer;
    timer.start();
    Must(db.Execute(sql), qPrintable(sql));
    return timer.elapsed();
}

// The hits and the first screen of titles, as the quick search window shows them; milliseconds.
qint64 SearchOnce(Categories& categories, const QString& word, QuickSearch::Method method, qsizetype* hits)
{
    QElapsedTimer timer;
    timer.start();
    const Result<QList<QuickSearch::Hit>> found = QuickSearch::Run(categories, word, method);
    Must(found, "searching");
    for (qsizetype i = 0; i < std::min<qsizetype>(FirstScreen, found->size()); ++i)
        static_cast<void>(QuickSearch::Details(*categories.Item((*found)[i].categoryId), (*found)[i].itemId));
    *hits = found->size();
    return timer.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int perCategory = items / CategoryCount;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("search.kst"));
    Must(modDBCreation::CreateCatalogFile(path), "creating the catalog");
    Result<std::unique_ptr<Database>> opened = Database::Open(path);
    Must(opened, "opening the catalog");
    Database& db = *opened.value();
    Categories categories;
    for (int c = 0; c < CategoryCount; ++c) {
        const Result<int> id =
            modDBCreation::CreateCategory(db, QStringLiteral("Shelf%1").arg(c), QStringLiteral("Title"), 0);
        Must(id, "making a category");
        for (const char* column : TextColumns)
            modDBOperations::AddField(db, QStringLiteral("ktbl%1").arg(*id), QString::fromLatin1(column), 1, false,
                                      false, true, 0, *id);
        modDBOperations::AddField(db, QStringLiteral("ktbl%1").arg(*id), QStringLiteral("Notes"), 7, false, false, true,
                                  0, *id);
        categories.Add(*id, &db);
    }

    // Every item of the first category holds "zephyr" in its Series: the word that matches 100,000 items.
    QElapsedTimer timer;
    timer.start();
    quint32 x = 20261213;
    Must(db.BeginTrans(), "beginning the fill");
    for (const auto& category : categories) {
        StatementPtr insert;
        Must(SqliteStatement::Prepare(
                 db.handle(),
                 QStringLiteral("INSERT INTO %1 (Title, Author, Publisher, Series, Shelf, Keywords, "
                                "Notes) VALUES (?,?,?,?,?,?,?)")
                     .arg(category->DBName()),
                 &insert),
             "preparing the fill");
        const bool first = category.get() == categories.begin()->get();
        for (int i = 0; i < perCategory; ++i) {
            x = x * 1664525u + 1013904223u;
            const QString title =
                QStringLiteral("The %1 %2 %3")
                    .arg(QLatin1String(Adjectives[(x >> 4) % 16]), QLatin1String(Nouns[(x >> 9) % 16]))
                    .arg((x >> 14) % 100000);
            const QString author = QStringLiteral("%1, %2").arg(QLatin1String(Surnames[(x >> 7) % 50]),
                                                                QLatin1String(Given[(x >> 17) % 20]));
            const QVariantList values{
                title,
                author,
                QStringLiteral("%1 Press").arg(QLatin1String(Surnames[(x >> 11) % 50])),
                first ? QStringLiteral("Zephyr %1").arg(i % 97) : QStringLiteral("Series %1").arg((x >> 3) % 500),
                QStringLiteral("Shelf %1").arg((x >> 13) % 40),
                QStringLiteral("%1 %2").arg(QLatin1String(Nouns[(x >> 5) % 16]),
                                            QLatin1String(Adjectives[(x >> 21) % 16])),
                QStringLiteral("{\\rtf1\\ansi {\\b %1} read in %2\\par}").arg(title).arg(1900 + (x >> 8) % 120)};
            Must(SqliteStatement::Step(db.handle(), insert.get(), values, [](sqlite3_stmt*) {}), "filling");
        }
    }
    Must(db.CommitTrans(), "committing the fill");
    std::printf("catalog: %d items in %d categories, filled in %lld ms\n", perCategory * CategoryCount, CategoryCount,
                timer.elapsed());

    Category* first = categories.begin()->get();
    const QString firstTable = first->DBName();
    const QString secondTable = (*std::next(categories.begin()))->DBName();
    const auto update = [](const QString& table) { // every item of one category
        return QStringLiteral("UPDATE [%1] SET [Shelf] = [Shelf] & 'x'").arg(table);
    };
    const qint64 writeBeforeIndex = Run(db, update(firstTable));

    timer.restart();
    Must(SearchIndex::Prepare(db), "building the index");
    const qint64 build = timer.elapsed();
    const Result<qint64> size = SearchIndex::SizeInBytes(db);
    std::printf("index build (as on opening): %lld ms; size %.1f MB of a %.1f MB file\n", build,
                size.valueOr(-1) / 1048576.0, QFile(path).size() / 1048576.0);

    // Writes with and without the index on the same file: the second category, alike in shape and size, has no
    // index while it is updated; the updates take turns, so that neither has the warmer cache, and the fastest of
    // each kind counts, the slower ones being other programs' doing on a shared machine.
    Must(SearchIndex::Drop(db, secondTable), "setting an index aside");
    constexpr int Rounds = 5;
    QList<qint64> without, with;
    // Each update with the index starts with nothing pending, as after a catch-up; every item of the category is
    // noted again at the end, so that the index is exact for the searches below.
    const QString pending = SearchIndex::PendingTableName(firstTable);
    for (int round = 0; round < Rounds; ++round) {
        without << Run(db, update(secondTable));
        Must(db.Execute(QStringLiteral("DELETE FROM [%1]").arg(pending)), "clearing the pending items");
        with << Run(db, update(firstTable));
    }
    Must(db.Execute(QStringLiteral("DELETE FROM [%1]").arg(pending)), "clearing the pending items");
    Must(db.Execute(QStringLiteral("INSERT INTO [%1] (id) SELECT ID FROM [%2]").arg(pending, firstTable)),
         "noting every item");
    Must(SearchIndex::Rebuild(db, secondTable), "making an index again");
    std::sort(without.begin(), without.end());
    std::sort(with.begin(), with.end());
    std::printf("update of %d rows (fastest of %d, median): %lld ms without the index, %lld ms with it (x%.2f); "
                "median %lld and %lld ms (x%.2f); %lld ms before the index was built\n",
                perCategory, Rounds, without.first(), with.first(),
                double(with.first()) / double(std::max<qint64>(1, without.first())), without[Rounds / 2],
                with[Rounds / 2], double(with[Rounds / 2]) / double(std::max<qint64>(1, without[Rounds / 2])),
                writeBeforeIndex);

    // Searches stay exact while the updated items wait for the index: those are read one by one.
    for (const char* word : {"Lantern 4242", "zephyr"}) {
        qsizetype indexHits = 0;
        const qint64 pending = SearchOnce(categories, QString::fromUtf8(word), QuickSearch::Method::Best, &indexHits);
        std::printf("quick search \"%s\" with %d items pending: %lld hits in %lld ms\n", word, perCategory,
                    qlonglong(indexHits), pending);
    }
    timer.restart();
    Must(SearchIndex::CatchUpAll(db), "catching the index up");
    std::printf("index catch-up of %d items: %lld ms\n", perCategory, timer.elapsed());

    // A new connection starts with an empty page cache, as a new session does (the system's file cache stays).
    QList<int> ids;
    for (const auto& category : categories)
        ids << category->ID();
    categories.Clear();
    opened.value().reset();
    opened = Database::Open(path);
    Must(opened, "opening the catalog again");
    Database& reopened = *opened.value();
    for (int id : ids)
        categories.Add(id, &reopened);
    first = categories.begin()->get();

    bool cold = true;
    for (const char* word : {"ishigu", "ishigu", "Lantern 4242", "Crimson Lantern 4242", "zephyr"}) {
        qsizetype indexHits = 0, scanHits = 0;
        const qint64 indexed = SearchOnce(categories, QString::fromUtf8(word), QuickSearch::Method::Best, &indexHits);
        const qint64 scanned = SearchOnce(categories, QString::fromUtf8(word), QuickSearch::Method::Scan, &scanHits);
        std::printf("quick search \"%s\"%s: %lld hits in %lld ms with the index, %lld ms scanning (%lld hits)%s\n",
                    word, cold ? " (first of the session)" : "", qlonglong(indexHits), indexed, scanned,
                    qlonglong(scanHits), indexHits == scanHits ? "" : "  HITS DIFFER");
        cold = false;
    }

    timer.restart();
    const Result<int> replaced = SearchAndReplace::ReplaceValues(QStringLiteral("zephyr"), *first,
                                                                 QStringLiteral("Series"), QStringLiteral("Zefir"));
    Must(replaced, "replacing");
    std::printf("search and replace: %d items changed in %lld ms\n", *replaced, timer.elapsed());
    return 0;
}
