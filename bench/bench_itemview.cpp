// The item view over a category of 1,000,000 items: opening the category's root, opening a plain subject of
// 1,000 items, and filling the type-ahead list of a People column from 10,000 distinct names. Run:
// bench_itemview [catalog]. The catalog is made once (in the temporary folder unless named) and reused.
#include "BenchCatalog.h"

#include "app/clsCatalog.h"
#include "app/clsFile.h"
#include "controls/GridTableView.h"
#include "controls/ctlDataGrid.h"
#include "items/ctlItemView.h"
#include "model/Categories.h"
#include "model/Category.h"
#include "platform/UserInterface.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
using namespace BenchCatalog;

constexpr int SubjectItems = 1000;
constexpr int People = 10000;

// Adds what the item view needs beyond the grid's catalog: a People column with 10,000 names entered for the
// category, and a plain subject holding the first 1,000 items.
bool AddItemViewData(const QString& path, const QString& table)
{
    Result<std::unique_ptr<Database>> opened = Database::Open(path);
    if (!opened)
        return false;
    Database& db = *opened.value();
    const int category = table.mid(4).toInt();
    if (!modDBOperations::AddField(db, table, QStringLiteral("Editor"), 2, false, false, false, 0, category))
        return false;
    const QString peopleTable =
        QStringLiteral("ktbl") +
        modDBOperations::QueryValue(&db, QStringLiteral("SELECT [ID] FROM [Categories] WHERE [Type] = 1"));
    Transaction transaction(db);
    for (int i = 0; i < People; ++i)
        if (!db.Execute(QStringLiteral("INSERT INTO [%1] ([Category],[Name]) VALUES ('%2','%3, %4 %5')")
                            .arg(peopleTable)
                            .arg(category)
                            .arg(QLatin1String(Surnames[i % 50]), QLatin1String(Given[(i / 50) % 20]))
                            .arg(i / 1000)))
            return false;
    if (!db.Execute(QStringLiteral("INSERT INTO [Tree] ([CID],[Subject],[ParentID],[Type]) VALUES (%1,'Thousand',0,0)")
                        .arg(category)))
        return false;
    const QString subject = modDBOperations::QueryValue(&db, QStringLiteral("SELECT MAX([ID]) FROM [Tree]"));
    // The generated items use TreeID 0..199: those that would land in the new subject by accident go to the root.
    BenchCatalog::Must(
        db.Execute(QStringLiteral("UPDATE [%1] SET [TreeID] = 0 WHERE [TreeID] = %2").arg(table, subject)),
        "clearing the subject");
    BenchCatalog::Must(
        db.Execute(QStringLiteral("UPDATE [%1] SET [TreeID] = %2, [Editor] = 'Austen, Anne 0' WHERE [ID] <= %3")
                       .arg(table, subject)
                       .arg(SubjectItems)),
        "filing the subject's items");
    return transaction.Commit().ok();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchUi ui;
    SetUi(&ui);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir::temp().filePath(QStringLiteral("kestrowan-bench-itemview.kst"));
    const bool made = !QFile::exists(path);
    if (made) {
        QString table;
        if (!MakeCatalog(path, &table) || !AddItemViewData(path, table)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
            QFile::remove(path);
            return 1;
        }
    }
    const double baselineRss = MemoryMb("VmRSS:");
    Catalog().OpenCatalog(clsFile(path));
    Category* books = nullptr;
    for (const auto& category : Catalog().categories())
        if (category->Name() == QLatin1String("Books"))
            books = category.get();
    const QString subject = modDBOperations::QueryValue(
        Catalog().database(), QStringLiteral("SELECT [ID] FROM [Tree] WHERE [Subject] = 'Thousand'"));
    if (!Catalog().Loaded() || !books || subject.isEmpty()) {
        std::fprintf(stderr, "%s is not the benchmark's catalog; remove it to make it again\n", qPrintable(path));
        return 1;
    }
    std::printf("catalog %s, %d items\n", qPrintable(path), Items);

    ctlItemView view;
    view.Setup();
    view.resize(1200, 800);
    view.show();
    QApplication::processEvents();
    GridTableView* table = view.GridExControl()->TableView();
    const auto time = [&](const std::function<void()>& action) {
        QElapsedTimer timer;
        timer.start();
        action();
        table->viewport()->repaint(); // paints synchronously: every visible cell is read
        return double(timer.nsecsElapsed()) / 1e6;
    };
    // The median of five: the first load reads the file from disk, a person's later ones find it cached.
    const auto median = [&](const std::function<void()>& action) {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i)
            runs.push_back(time(action));
        std::sort(runs.begin(), runs.end());
        return runs[2];
    };

    std::vector<Figure> figures;
    const auto open = [&](const Subject& shown) {
        view.Reset();
        view.SetSubject(shown);
        view.RefreshView();
    };
    figures.push_back(
        {"open the root of 1,000,000 items (first screen)", median([&] { open(books->RootSubject()); }), 150});
    const int rootRows = view.GridExControl()->RowCount();
    const double rootRss = MemoryMb("VmRSS:");
    figures.push_back({"open a plain subject of 1,000 items", median([&] { open(Subject(subject)); }), 50});
    const int subjectRows = view.GridExControl()->RowCount();
    ctlDataGrid* grid = view.GridExControl();
    const int editor = grid->ColumnByKey(QStringLiteral("Editor"))->Index();
    const int title = grid->ColumnByKey(QStringLiteral("Title"))->Index();
    figures.push_back({"fill the type-ahead list of 10,000 names", median([&] {
                           grid->SetCol(title);
                           grid->SetCol(editor);
                       }),
                       100});
    const int candidates = int(view.CompletionCandidates().size());

    // An item saved elsewhere: the list asks its own statement about it. On the root's million rows the item lies
    // far from the rows read; the subject's list drops an item moved out and takes it back. Only the lists'
    // following is timed, not the saves.
    const auto saved = [&](int id) { Q_EMIT Catalog().ItemChanged(books->ID(), id); };
    open(books->RootSubject());
    figures.push_back({"root list follows an item saved elsewhere", median([&] { saved(Items / 2); }), 100});
    open(Subject(subject));
    Database& db = *Catalog().database();
    const auto moved = [&](const QString& treeId) {
        BenchCatalog::Must(db.Execute(QStringLiteral("UPDATE [%1] SET [TreeID] = %2 WHERE [ID] = %3")
                                          .arg(books->DBName(), treeId)
                                          .arg(SubjectItems / 2)),
                           "moving the item");
        return time([&] { saved(SubjectItems / 2); });
    };
    std::vector<double> moves;
    for (int i = 0; i < 5; ++i)
        moves.push_back(moved(QStringLiteral("0")) + moved(subject));
    std::sort(moves.begin(), moves.end());
    figures.push_back({"subject list drops a moved item, takes it back", moves[2], 50});
    const qint64 subjectAfterMoves = grid->RecordCount();
    const double peak = MemoryMb("VmHWM:");

    std::printf("\n%-52s %10s %8s\n", "", "ms", "target");
    bool met = true;
    for (const Figure& figure : figures) {
        const bool ok = figure.ms < figure.limit;
        met = met && ok;
        std::printf("%-52s %10.1f %8.0f %s\n", figure.what, figure.ms, figure.limit, ok ? "ok" : "SLOW");
    }
    std::printf("\nrows shown: root %d, subject %d (%lld after the moves); candidates %d\n", rootRows, subjectRows,
                subjectAfterMoves, candidates);
    const bool memoryOk = rootRss < 200;
    std::printf("process memory: resident %.1f MB before the catalog opened, %.1f MB with the root shown (%s, "
                "target 200), peak %.1f MB\n",
                baselineRss, rootRss, memoryOk ? "ok" : "TOO MUCH", peak);
    if (made)
        std::printf("(the catalog was made by this run, whose memory counts it: run again for the figure)\n");
    Catalog().SetLoaded(false);
    return met && memoryOk ? 0 : 2;
}
