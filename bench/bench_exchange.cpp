// Delimited text import and export of 1,000,000 items against the stock sqlite3 tool, in the same run on the
// same machine: the import of a six-field CSV file into a category of five columns (Title and Author indexed)
// against ".import" of the same file into a plain table, and the export of those items against
// "sqlite3 -csv". Each is measured in rounds that alternate the two sides, so that a passing slowdown of the machine
// falls on both; prints every round's times, the peak memory, and the median ratio of the rounds.
//
// bench_exchange [--without-search-index] [--rounds N] [FOLDER]
//   (3 rounds unless given; a temporary folder unless given; the sqlite3 tool must be on the PATH).
//   --without-search-index removes the category's quick-search index before the import, so that the figures show
//   the import's own cost apart.
#include "BenchCatalog.h"
#include "app/clsCatalog.h"
#include "exchange/DelimitedExport.h"
#include "exchange/DelimitedImport.h"
#include "model/Category.h"
#include "platform/UserInterface.h"
#include "search/SearchIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace BenchCatalog;

namespace
{
// Title, Author, Year, Price, Published and an ISBN the category has no column for; quotes, commas and
// accents in some titles, as real files have them.
void WriteCsv(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        Must(DbError{1, file.errorString()}, "creating the CSV file");
    QByteArray block = "Title,Author,Year,Price,Published,ISBN\r\n";
    for (int i = 0; i < Items; ++i) {
        const QByteArray title =
            QByteArray(Adjectives[i % 16]) + ' ' + Nouns[(i / 16) % 16] + ' ' + QByteArray::number(i);
        const QByteArray author = QByteArray(Given[i % 20]) + ' ' + Surnames[(i / 20) % 50];
        if (i % 10 == 0)
            block += "\"The \"\"" + title + "\"\", vol. \xc3\xa9\"";
        else
            block += title;
        block += ',' + author + ',' + QByteArray::number(1900 + i % 120) + ',' + QByteArray::number(i % 5000) + '.' +
                 QByteArray::number(i % 100) + ',' + QByteArray::number(1950 + i % 70) + '-' +
                 QByteArray::number(1 + i % 12).rightJustified(2, '0') + '-' +
                 QByteArray::number(1 + i % 28).rightJustified(2, '0') + ",978-" + QByteArray::number(1000000 + i) +
                 "\r\n";
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    if (!file.commit())
        Must(DbError{1, file.errorString()}, "writing the CSV file");
}

// Processor time (user and system) of this process, or of its finished children, in milliseconds. On a machine
// shared with other work it varies far less than the elapsed time.
qint64 CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

struct Times {
    qint64 elapsed = 0;
    qint64 cpu = 0;
};

// Milliseconds the stock tool takes for the arguments; its standard output goes to outFile when given.
Times RunSqlite3(const QStringList& arguments, const QString& outFile = QString())
{
    const qint64 cpuBefore = CpuMs(RUSAGE_CHILDREN);
    QProcess process;
    if (!outFile.isEmpty())
        process.setStandardOutputFile(outFile);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("sqlite3"), arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        Must(DbError{1, QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString()}, "sqlite3");
    return {timer.elapsed(), CpuMs(RUSAGE_CHILDREN) - cpuBefore};
}

double Ratio(qint64 ours, qint64 theirs)
{
    return theirs > 0 ? double(ours) / double(theirs) : 0.0;
}

void Report(const char* what, int round, Times ours, Times theirs)
{
    std::printf("%-7s round %d: elapsed Kestrowan %6lld ms, sqlite3 %6lld ms, ratio %.2f; CPU %6lld / %6lld ms, "
                "ratio %.2f; peak memory %.0f MB\n",
                what, round, static_cast<long long>(ours.elapsed), static_cast<long long>(theirs.elapsed),
                Ratio(ours.elapsed, theirs.elapsed), static_cast<long long>(ours.cpu),
                static_cast<long long>(theirs.cpu), Ratio(ours.cpu, theirs.cpu), MemoryMb("VmHWM:"));
    std::fflush(stdout);
}

void ReportMedian(const char* what, QList<double> ratios, double limit)
{
    std::sort(ratios.begin(), ratios.end());
    std::printf("%-7s median ratio of %lld rounds: %.2f (limit %.1f; rounds %.2f to %.2f)\n", what,
                static_cast<long long>(ratios.size()), ratios.at(ratios.size() / 2), limit, ratios.first(),
                ratios.last());
}

// A fresh catalog with the Books category of the benchmark, open; its data table's name.
QString MakeCatalog(const QString& catalog, bool withoutSearchIndex, Category** books)
{
    for (const QString& old : {catalog, catalog + QStringLiteral("-journal")})
        QFile::remove(old);
    Must(modDBCreation::CreateCatalogFile(catalog), "creating the catalog");
    Catalog().OpenCatalog(clsFile(catalog));
    if (!Catalog().Loaded())
        Must(DbError{1, QStringLiteral("not loaded")}, "opening the catalog");
    const Result<int> id =
        modDBCreation::CreateCategory(*Catalog().database(), QStringLiteral("Books"), QStringLiteral("Title"), 0);
    Must(id, "creating the category");
    *books = Catalog().categories().Add(*id, Catalog().database());
    const std::pair<const char*, int> columns[] = {{"Author", 1}, {"Year", 9}, {"Price", 5}, {"Published", 4}};
    for (const auto& [name, type] : columns)
        if (!modDBOperations::AddField(*Catalog().database(), (*books)->DBName(), QString::fromLatin1(name), type,
                                       false, false, false, 0, *books))
            Must(DbError{1, QString::fromLatin1(name)}, "adding a column");
    IndexDef authorIndex;
    authorIndex.name = QStringLiteral("Author");
    authorIndex.fields = QStringList{QStringLiteral("Author")};
    Must(Catalog().database()->CreateIndex((*books)->DBName(), authorIndex), "indexing Author");
    Must((*books)->ResetColumns(), "reading the columns");
    if (withoutSearchIndex)
        Must(SearchIndex::Drop(*Catalog().database(), (*books)->DBName()), "removing the quick-search index");
    return (*books)->DBName();
}

Times OurImport(Category& books, const QString& csv, qint64* steps)
{
    QElapsedTimer timer;
    timer.start();
    const qint64 cpu = CpuMs(RUSAGE_SELF);
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly))
        Must(DbError{1, file.errorString()}, "opening the CSV file");
    ImportSettings settings{csv, {}, DetectEncoding(file), true, {}};
    file.close();
    settings.assignment = {QStringLiteral("Title"), QStringLiteral("Author"),    QStringLiteral("Year"),
                           QStringLiteral("Price"), QStringLiteral("Published"), QString()};
    DelimitedImport import;
    *steps = 0;
    QObject::connect(&import, &DelimitedImport::Progress, &import, [steps] { ++*steps; });
    const Result<ImportSummary> summary = import.Run(books, settings);
    Must(summary, "importing");
    const Times times{timer.elapsed(), CpuMs(RUSAGE_SELF) - cpu};
    if (summary->items != Items || summary->refused != 0)
        Must(DbError{1, QStringLiteral("%1 items, %2 refused").arg(summary->items).arg(summary->refused)}, "import");
    return times;
}

Times OurExport(Category& books, const QString& out)
{
    QElapsedTimer timer;
    timer.start();
    const qint64 cpu = CpuMs(RUSAGE_SELF);
    DelimitedExport exporter;
    Must(exporter.Run(books, {out, DelimitedExport::ExportableColumns(books), {}, TextEncoding::Utf8, true}),
         "exporting");
    return {timer.elapsed(), CpuMs(RUSAGE_SELF) - cpu};
}

void CloseCatalog()
{
    Catalog().SetLoaded(false);
    Catalog().CloseDatabase();
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    BenchUi ui;
    SetUi(&ui);
    QStringList arguments = app.arguments().mid(1);
    const bool withoutSearchIndex = arguments.removeAll(QStringLiteral("--without-search-index")) > 0;
    int rounds = 3;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < arguments.size()) {
        rounds = std::max(1, arguments.at(at + 1).toInt());
        arguments.remove(at, 2);
    }
    QTemporaryDir temporary;
    const QDir dir(!arguments.isEmpty() ? arguments.first() : temporary.path());
    const QString csv = dir.filePath(QStringLiteral("books.csv"));
    const QString plain = dir.filePath(QStringLiteral("plain.db"));
    const QString catalog = dir.filePath(QStringLiteral("bench.kst"));
    QFile::remove(csv);

    WriteCsv(csv);
    std::printf("%d lines, %.0f MB; peak memory before importing %.0f MB\n", Items,
                double(QFileInfo(csv).size()) / 1048576.0, MemoryMb("VmHWM:"));
    std::printf("quick-search index %s\n", withoutSearchIndex ? "left out" : "kept up to date");

    QList<double> importRatios;
    QString table;
    Category* books = nullptr;
    for (int round = 1; round <= rounds; ++round) {
        // The stock tool: the header line names the columns of a new table.
        QFile::remove(plain);
        const Times theirs = RunSqlite3(
            {plain, QStringLiteral(".mode csv"), QStringLiteral(".import ") + csv + QStringLiteral(" books")});
        if (books)
            CloseCatalog();
        table = MakeCatalog(catalog, withoutSearchIndex, &books);
        qint64 steps = 0;
        const Times ours = OurImport(*books, csv, &steps);
        Report("import", round, ours, theirs);
        std::printf("         %lld progress reports\n", static_cast<long long>(steps));
        importRatios << Ratio(ours.elapsed, theirs.elapsed);
    }

    QList<double> exportRatios;
    const int booksId = books->ID();
    for (int round = 1; round <= rounds; ++round) {
        const Times ours = OurExport(*books, dir.filePath(QStringLiteral("ours.csv")));
        CloseCatalog(); // the stock tool cannot read the catalog while the program holds it
        const Times theirs = RunSqlite3({QStringLiteral("-csv"), QStringLiteral("-header"), catalog,
                                         QStringLiteral("SELECT Title, Author, Year, Price, Published FROM ") + table},
                                        dir.filePath(QStringLiteral("theirs.csv")));
        Report("export", round, ours, theirs);
        exportRatios << Ratio(ours.elapsed, theirs.elapsed);
        if (round < rounds) {
            Catalog().OpenCatalog(clsFile(catalog));
            books = Catalog().categories().Item(booksId);
            if (!Catalog().Loaded() || !books)
                Must(DbError{1, QStringLiteral("not loaded")}, "opening the catalog again");
        }
    }
    ReportMedian("import", importRatios, 2.0);
    ReportMedian("export", exportRatios, 1.5);
    SetUi(nullptr);
    return 0;
}
