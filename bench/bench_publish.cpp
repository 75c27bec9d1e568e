// Publishing a subject of 100,000 items from the command line (kestrowan-cli publish, run in-process), in
// each layout, with dates, currency, check boxes, addresses and RTF memos to format; then the same items
// selected in the item view and published from there, which reads them by ID. Prints the time of each run and
// the page's size; the target is under 5 s a run.
#include "BenchCatalog.h"
#include "app/clsCatalog.h"
#include "app/clsFile.h"
#include "cli/CliCommands.h"
#include "controls/clsCommonDialog.h"
#include "controls/ctlDataGrid.h"
#include "items/ctlItemView.h"
#include "model/Categories.h"
#include "model/Category.h"
#include "platform/Database.h"
#include "platform/UserSettings.h"
#include "storage/modDBCreation.h"
#include "storage/modDBOperations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace
{
constexpr int Items = 100000;
constexpr double LimitMs = 5000;

// The catalog: category "Books" with Author, Bought (Date), Price (Currency), Read (Checkbox), Site
// (Internet/File) and Notes (Memo) columns; every item in the category, so the root subject publishes all.
QString MakeCatalog(const QString& path)
{
    BenchCatalog::Must(modDBCreation::CreateCatalogFile(path), "creating the catalog");
    Result<std::unique_ptr<Database>> opened = Database::Open(path);
    BenchCatalog::Must(opened, "opening the catalog");
    Database& db = *opened.value();
    const Result<int> category = modDBCreation::CreateCategory(db, QStringLiteral("Books"), QStringLiteral("Title"), 0);
    BenchCatalog::Must(category, "creating the category");
    const QString table = QStringLiteral("ktbl%1").arg(*category);
    const std::pair<const char*, int> columns[] = {{"Author", 1}, {"Bought", 4}, {"Price", 5},
                                                   {"Read", 12},  {"Site", 8},   {"Notes", 7}};
    for (const auto& [name, type] : columns)
        if (!modDBOperations::AddField(db, table, QString::fromLatin1(name), type, false, false, true, 0, *category))
            std::exit(1);

    sqlite3* h = db.handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" (TreeID, ParentID, Flag, Title, Author, Bought, Price, "
                                          "Read, Site, Notes) VALUES (0, 0, 0, ?, ?, ?, ?, ?, ?, ?)")
                               .arg(table)
                               .toUtf8();
    sqlite3_prepare_v2(h, sql.constData(), -1, &insert, nullptr);
    quint32 x = 20261213;
    for (int i = 1; i <= Items; ++i) {
        x = x * 1664525u + 1013904223u;
        const QByteArray title = QStringLiteral("The %1 & <%2> \u00e9 %3")
                                     .arg(QLatin1String(BenchCatalog::Adjectives[(x >> 4) % 16]),
                                          QLatin1String(BenchCatalog::Nouns[(x >> 9) % 16]))
                                     .arg(i)
                                     .toUtf8();
        const QByteArray author = QByteArray(BenchCatalog::Surnames[(x >> 7) % 50]);
        const QByteArray bought = QStringLiteral("20%1-%2-14 00:00:00")
                                      .arg(10 + (x >> 3) % 14)
                                      .arg(1 + (x >> 5) % 12, 2, 10, QLatin1Char('0'))
                                      .toUtf8();
        const QByteArray site =
            (x >> 13) % 3 ? QStringLiteral("www.example.org/book %1").arg(i).toUtf8() : QByteArray();
        const QByteArray notes =
            QStringLiteral("{\\rtf1\\ansi {\\b Note} %1 caf\\'e9\\par second line\\par}").arg(i).toUtf8();
        sqlite3_bind_text(insert, 1, title.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, author.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, bought.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 4, double((x >> 6) % 10000) / 100.0);
        sqlite3_bind_int(insert, 5, (x >> 17) % 2 ? -1 : 0);
        if (site.isEmpty())
            sqlite3_bind_null(insert, 6);
        else
            sqlite3_bind_text(insert, 6, site.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 7, notes.constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(h));
            std::exit(1);
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return table;
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The item view takes its layout from the settings: the benchmark's own, the person's stay as they are.
    UserSettings::SetStorePathForTesting(dir.filePath(QStringLiteral("settings.ini")));
    // and the page it writes before the copy goes to the test folders, not over the person's last page.
    QStandardPaths::setTestModeEnabled(true);
    const QString path = dir.filePath(QStringLiteral("bench.kst"));
    QElapsedTimer timer;
    timer.start();
    const QString table = MakeCatalog(path);
    std::printf("catalog of %d items made in %lld ms\n", Items, timer.elapsed());

    bool allUnder = true;
    for (const char* layout : {"0", "1", "2"}) {
        const QString page = dir.filePath(QStringLiteral("page%1.htm").arg(QLatin1String(layout)));
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        timer.restart();
        const int code = RunCli({QStringLiteral("publish"), path, table, QStringLiteral("--layout"),
                                 QLatin1String(layout), QStringLiteral("-o"), page},
                                outStream, errStream);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        errStream.flush();
        if (code != 0) {
            std::fprintf(stderr, "publish failed: %s\n", qPrintable(err));
            return 1;
        }
        allUnder = allUnder && ms < LimitMs;
        std::printf("publish %d items, layout %s: %.0f ms (target < %.0f ms), page %.1f MB\n", Items, layout, ms,
                    LimitMs, double(QFileInfo(page).size()) / 1e6);
    }

    // The item view's path: every row of the category's root selected (in the order of titles, not of IDs)
    // and published to a file, as the "Save HTML As" command does.
    BenchCatalog::BenchUi ui;
    SetUi(&ui);
    Catalog().OpenCatalog(clsFile(path));
    Category* books = Catalog().categories().Item(table.mid(4).toInt());
    if (!Catalog().Loaded() || !books) {
        std::fprintf(stderr, "the catalog did not open\n");
        return 1;
    }
    ctlItemView view;
    view.Setup();
    view.resize(1200, 800);
    view.show();
    view.SetSubject(books->RootSubject());
    view.RefreshView();
    view.GridExControl()->SelectAll();
    for (const char* layout : {"0", "1", "2"}) {
        UserSettings::Set(QStringLiteral("HTMLBodyType"), QLatin1String(layout));
        const QString page = dir.filePath(QStringLiteral("view%1").arg(QLatin1String(layout)));
        clsCommonDialog::QueueAnswerForTesting(page);
        timer.restart();
        view.Publish(1);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const QFileInfo written(page + QStringLiteral(".htm"));
        if (!written.exists()) {
            std::fprintf(stderr, "the item view wrote no page\n");
            return 1;
        }
        allUnder = allUnder && ms < LimitMs;
        std::printf("item view: publish %d selected items, layout %s: %.0f ms (target < %.0f ms), page %.1f MB\n",
                    Items, layout, ms, LimitMs, double(written.size()) / 1e6);
    }
    Catalog().SetLoaded(false);
    return allUnder ? 0 : 2;
}
