// catalog-fuzz: makes a small catalog and a category template with the program's own code, damages copies of
// them (foreign schema objects, broken schema rows, odd system values, damaged bytes and pages) and runs the
// program's reading paths over every copy: opening read-only and for writing, an edit, the integrity check,
// salvage, the command-line tool's reading commands and compact, and the template reader. Each copy runs in a
// child process of its own, so that a crash, a sanitizer report or a read without end is seen, counted and kept
// (with the copy that caused it) while the run goes on.
//
//   catalog-fuzz [--seconds 300] [--rounds N] [--seed S] [--hang-seconds 10] [--out DIR] [--replay N] [--verbose]
//
// Built with -DKESTROWAN_SANITIZE=ON, a memory fault or undefined behaviour ends the child with the sanitizer's
// report, which is kept beside the copy. --replay N runs copy N of the seed in this process, printing what each
// reader said.
#include "FuzzMutations.h"

#include "cli/CliCommands.h"
#include "exchange/CategoryTemplate.h"
#include "platform/Database.h"
#include "platform/JetSql.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTextStream>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

// The sanitizers' settings for this program: no leak report (Qt keeps its globals to the end), a distinct exit
// code, and a memory ceiling so that a runaway allocation is a finding, not a stalled machine.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:exitcode=86:hard_rss_limit_mb=1500:malloc_context_size=20:handle_abort=1";
}
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1:exitcode=86";
}

namespace
{

enum class Reader {
    OpenReadOnly,
    OpenReadWrite,
    Edit,
    CheckIntegrity,
    Salvage,
    CliInfo,
    CliSchema,
    CliColumns,
    CliList,
    CliSearch,
    CliSql,
    CliCompact,
    TemplateRead,
    TemplateList,
    TemplateAdd,
    Count
};
constexpr std::array<const char*, int(Reader::Count)> ReaderNames = {
    "open-ro", "open-rw", "edit", "check",   "salvage",       "info",          "schema",      "columns",
    "list",    "search",  "sql",  "compact", "template-read", "template-list", "template-add"};

enum Outcome : int { NotRun = 0, Accepted = 1, Refused = 2 };

// What a child tells its parent, in memory both share: the reader it is in (for a crash or a hang) and how
// each reader ended.
struct Shared {
    char reader[32];
    char description[600];
    int applied;
    std::array<int, int(Reader::Count)> outcomes;
    std::array<qint64, int(Reader::Count)> milliseconds;
};

struct Options {
    int seconds = 300;
    qint64 rounds = std::numeric_limits<qint64>::max();
    quint64 seed = 0;
    int hangSeconds = 10;
    QString out = QStringLiteral("fuzz-findings");
    qint64 replay = -1;
    bool verbose = false;
};

// Sinks for the readers' output: kept in memory (and printed when verbose).
struct Streams {
    QString outText, errText;
    QTextStream out{&outText}, err{&errText};
};

int Cli(const QStringList& arguments, bool verbose)
{
    Streams streams;
    const int code = RunCli(arguments, streams.out, streams.err);
    streams.out.flush();
    streams.err.flush();
    if (verbose)
        std::fprintf(stderr, "  $ %s -> %d\n%s%s", qPrintable(arguments.join(QLatin1Char(' '))), code,
                     qPrintable(streams.outText.left(2000)), qPrintable(streams.errText.left(2000)));
    return code;
}

// Makes the sound catalog and template every copy starts from, with the program's own commands.
bool MakeSeed(const QString& dir, QString* catalog, QString* templ)
{
    *catalog = dir + QStringLiteral("/seed.kst");
    *templ = dir + QStringLiteral("/seed.kpf");
    const QString csv = dir + QStringLiteral("/items.csv");
    QFile file(csv);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("Title,Author,Notes,Pages\n");
    for (int i = 1; i <= 150; ++i) {
        // A few notes longer than a page, so the file has overflow pages too.
        const QByteArray notes = (i % 25 == 0) ? QByteArray(6000, 'n') : QByteArray("Note ") + QByteArray::number(i);
        file.write(QStringLiteral("\"Book %1\",\"Author %2\",\"%3\",%4\n")
                       .arg(i)
                       .arg(i % 7)
                       .arg(QString::fromLatin1(notes))
                       .arg(i * 3)
                       .toUtf8());
    }
    file.close();
    const QList<QStringList> steps = {
        {QStringLiteral("create"), *catalog},
        {QStringLiteral("add-category"), *catalog, QStringLiteral("Books"), QStringLiteral("Title")},
        {QStringLiteral("add-column"), *catalog, QStringLiteral("Books"), QStringLiteral("Author"),
         QStringLiteral("Plain Text")},
        {QStringLiteral("add-column"), *catalog, QStringLiteral("Books"), QStringLiteral("Notes"),
         QStringLiteral("Memo/Rich Text")},
        {QStringLiteral("add-column"), *catalog, QStringLiteral("Books"), QStringLiteral("Pages"),
         QStringLiteral("Integer")},
        {QStringLiteral("add-subject"), *catalog, QStringLiteral("Books"), QStringLiteral("Novels")},
        {QStringLiteral("add-subject"), *catalog, QStringLiteral("Books"), QStringLiteral("Old novels")},
        {QStringLiteral("import"), *catalog, QStringLiteral("Books"), csv, QStringLiteral("--header")},
        {QStringLiteral("export-template"), *catalog, QStringLiteral("Books"), *templ},
    };
    for (const QStringList& step : steps) {
        if (Cli(step, false) != 0) {
            std::fprintf(stderr, "catalog-fuzz: making the seed failed at: %s\n", qPrintable(step.join(' ')));
            Cli(step, true);
            return false;
        }
    }
    return true;
}

MutantKind KindOf(qint64 index)
{
    if (index == 0)
        return MutantKind::None;
    return MutantKind(1 + (index - 1) % (int(MutantKind::Count) - 1));
}

// Reads every table of an open catalog to its end, as a program that trusted the file would.
bool ReadEverything(Database& db)
{
    bool whole = true;
    for (const QString& table : db.TableNames()) {
        if (!db.Table(table).ok())
            whole = false;
        Result<std::unique_ptr<Recordset>> rows = db.OpenRecordset(
            QStringLiteral("SELECT * FROM ") + JetSql::QuoteIdentifier(table), RecordsetType::ForwardOnly, true);
        if (!rows.ok()) {
            whole = false;
            continue;
        }
        Recordset& set = *rows.value();
        for (int row = 0; row < 20000 && !set.Eof(); ++row) {
            for (int field = 0; field < set.FieldCount(); ++field)
                (void)set.Value(field); // only the reading matters here
            if (!set.MoveNext().ok()) {
                whole = false;
                break;
            }
        }
    }
    const Result<QStringList> problems = db.IntegrityProblems();
    return whole && problems.ok() && problems->isEmpty();
}

class Child
{
public:
    Child(Shared* shared, QString dir, bool verbose) : m_shared(shared), m_dir(std::move(dir)), m_verbose(verbose) {}

    // Runs every reader over the mutant; the catalog mutant is also used as a template and the template mutant
    // as a catalog, since both are catalog-format files a person may be handed.
    void Run(const QString& mutant, const QString& soundCatalog)
    {
        using R = Reader;
        Step(R::OpenReadOnly, [&] {
            Result<std::unique_ptr<Database>> db =
                Database::Open(Copy(mutant, "ro.kst"), 0, Database::OpenMode::ReadOnly);
            return db.ok() && ReadEverything(*db.value());
        });
        Step(R::OpenReadWrite, [&] {
            Result<std::unique_ptr<Database>> db = Database::Open(Copy(mutant, "rw.kst"), 0);
            return db.ok() && ReadEverything(*db.value());
        });
        Step(R::Edit, [&] {
            return Cli({QStringLiteral("sql"), Copy(mutant, "edit.kst"), QStringLiteral("--timeout"),
                        QStringLiteral("3"), QStringLiteral("UPDATE [ktbl3] SET [Notes] = 'edited' WHERE [ID] < 5")},
                       m_verbose) == 0;
        });
        Step(R::CheckIntegrity, [&] {
            const Result<QStringList> problems = Database::CheckIntegrity(Copy(mutant, "check.kst"), 0);
            return problems.ok() && problems->isEmpty();
        });
        Step(R::Salvage, [&] {
            Result<std::unique_ptr<Database>> db = Database::Open(Copy(mutant, "salvage.kst"), 0);
            if (!db.ok())
                return false;
            const QString target = m_dir + QStringLiteral("/salvaged.kst");
            QFile::remove(target);
            return db.value()->SalvageInto(target).ok();
        });
        const QString ro = Copy(mutant, "cli.kst");
        Step(R::CliInfo, [&] { return Cli({QStringLiteral("info"), ro}, m_verbose) == 0; });
        Step(R::CliSchema, [&] { return Cli({QStringLiteral("schema"), ro}, m_verbose) == 0; });
        Step(R::CliColumns, [&] { return Cli({QStringLiteral("columns"), ro, QStringLiteral("3")}, m_verbose) == 0; });
        Step(R::CliList, [&] {
            return Cli({QStringLiteral("list"), ro, QStringLiteral("ktbl3")}, m_verbose) == 0 &&
                   Cli({QStringLiteral("list"), ro, QStringLiteral("1")}, m_verbose) == 0;
        });
        Step(R::CliSearch, [&] { return Cli({QStringLiteral("search"), ro, QStringLiteral("book")}, m_verbose) == 0; });
        Step(R::CliSql, [&] {
            return Cli({QStringLiteral("sql"), ro, QStringLiteral("--timeout"), QStringLiteral("3"),
                        QStringLiteral("SELECT * FROM [Categories]")},
                       m_verbose) == 0;
        });
        Step(R::CliCompact, [&] {
            return Cli({QStringLiteral("compact"), Copy(mutant, "compact.kst")}, m_verbose) == 0;
        });

        const QString folder = m_dir + QStringLiteral("/templates");
        QDir().mkpath(folder);
        const QString templ = Copy(mutant, "templates/mutant.kpf");
        CategoryTemplate::SetFoldersForTesting({folder});
        Step(R::TemplateRead, [&] {
            const Result<QList<CategoryTemplate::Entry>> entries = CategoryTemplate::ReadFile(templ);
            return entries.ok() && !entries->isEmpty();
        });
        Step(R::TemplateList, [&] {
            DbError error;
            const QList<CategoryTemplate::Entry> entries = CategoryTemplate::List(&error);
            const bool listed = Cli({QStringLiteral("templates")}, m_verbose) == 0;
            return error.ok() && !entries.isEmpty() && listed;
        });
        Step(R::TemplateAdd, [&] {
            const QString target = Copy(soundCatalog, "target.kst");
            return Cli({QStringLiteral("add-category"), target, QStringLiteral("From template"),
                        QStringLiteral("Title"), QStringLiteral("--template"), templ},
                       m_verbose) == 0 &&
                   Cli({QStringLiteral("info"), target}, m_verbose) == 0;
        });
        Note(nullptr);
    }

private:
    void Note(const char* reader)
    {
        std::snprintf(m_shared->reader, sizeof m_shared->reader, "%s", reader ? reader : "(done)");
    }
    template <class Function> void Step(Reader reader, Function run)
    {
        Note(ReaderNames.at(size_t(reader)));
        if (m_verbose)
            std::fprintf(stderr, "[%s]\n", ReaderNames.at(size_t(reader)));
        QElapsedTimer clock;
        clock.start();
        m_shared->outcomes.at(size_t(reader)) = run() ? Accepted : Refused;
        m_shared->milliseconds.at(size_t(reader)) = clock.elapsed();
        if (m_verbose)
            std::fprintf(stderr, "[%s] %s\n", ReaderNames.at(size_t(reader)),
                         m_shared->outcomes.at(size_t(reader)) == Accepted ? "accepted" : "refused");
    }
    QString Copy(const QString& from, const char* name)
    {
        const QString to = m_dir + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(to);
        if (!QFile::copy(from, to))
            std::fprintf(stderr, "catalog-fuzz: cannot copy %s\n", qPrintable(from));
        return to;
    }

    Shared* m_shared;
    QString m_dir;
    bool m_verbose;
};

// Makes mutant index of the seed in dir and runs the readers over it.
void RunMutant(const Options& options, qint64 index, const QString& dir, const QString& catalog, const QString& templ,
               Shared* shared, bool verbose)
{
    std::mt19937_64 rng(options.seed * 1000003u + quint64(index));
    const MutantKind kind = KindOf(index);
    // A third of the mutants start from the template, the rest from the catalog.
    const bool fromTemplate = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
    const QString mutant = dir + (fromTemplate ? QStringLiteral("/mutant.kpf") : QStringLiteral("/mutant.kst"));
    QFile::remove(mutant);
    QFile::copy(fromTemplate ? templ : catalog, mutant);
    QString description;
    shared->applied = Mutate(mutant, kind, rng, &description) ? 1 : 0;
    std::snprintf(shared->description, sizeof shared->description, "%s %s: %s", KindName(kind),
                  fromTemplate ? "template" : "catalog", qPrintable(description));
    if (verbose)
        std::fprintf(stderr, "mutant %lld: %s\n", static_cast<long long>(index), shared->description);
    // A copy kept as it was made, for a finding.
    QFile::copy(mutant,
                dir + QStringLiteral("/input") + (fromTemplate ? QStringLiteral(".kpf") : QStringLiteral(".kst")));
    if (!shared->applied)
        return;
    Child(shared, dir, verbose).Run(mutant, catalog);
}

enum class Finding { None, Crash, Sanitizer, Hang };

struct KindFigures {
    qint64 mutants = 0, notApplied = 0, crashes = 0, sanitizer = 0, hangs = 0;
    std::array<std::array<qint64, 3>, int(Reader::Count)> outcomes{};
};

QString ReadLog(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(200000)) : QString();
}

// The first frame of the report in the program's own sources (else the first frame): where to look.
QString FirstOwnFrame(const QString& log)
{
    QString first;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // The sanitizer's own frames (where a hung child was stopped) say nothing about the finding.
        if (!trimmed.startsWith(QLatin1Char('#')) || trimmed.contains(QLatin1String("sanitizer")))
            continue;
        if (first.isEmpty())
            first = trimmed;
        if (trimmed.contains(QLatin1String("/src/")))
            return trimmed;
    }
    return first;
}

QString FirstLineWith(const QString& log, const QStringList& needles)
{
    for (const QString& line : log.split(QLatin1Char('\n')))
        for (const QString& needle : needles)
            if (line.contains(needle))
                return line.trimmed();
    return {};
}

int ParseOptions(const QStringList& args, Options* options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString name = args.at(i);
        const QString value = args.value(i + 1);
        if (name == QLatin1String("--verbose")) {
            options->verbose = true;
            continue;
        }
        if (value.isEmpty())
            return 1;
        ++i;
        if (name == QLatin1String("--seconds"))
            options->seconds = value.toInt();
        else if (name == QLatin1String("--rounds"))
            options->rounds = value.toLongLong();
        else if (name == QLatin1String("--seed"))
            options->seed = value.toULongLong();
        else if (name == QLatin1String("--hang-seconds"))
            options->hangSeconds = value.toInt();
        else if (name == QLatin1String("--out"))
            options->out = value;
        else if (name == QLatin1String("--replay"))
            options->replay = value.toLongLong();
        else
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrowan"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrowan"));
    Options options;
    options.seed = quint64(QDateTime::currentSecsSinceEpoch());
    if (ParseOptions(app.arguments(), &options) != 0) {
        std::fprintf(stderr, "usage: catalog-fuzz [--seconds 300] [--rounds N] [--seed S] [--hang-seconds 10] "
                             "[--out DIR] [--replay N] [--verbose]\n");
        return 2;
    }
    const QString work = QDir::tempPath() + QStringLiteral("/catalog-fuzz-%1").arg(getpid());
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QString catalog, templ;
    if (!MakeSeed(work, &catalog, &templ))
        return 1;

    auto* shared =
        static_cast<Shared*>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (shared == MAP_FAILED)
        return 1;

    if (options.replay >= 0) {
        const QString dir = work + QStringLiteral("/replay");
        QDir().mkpath(dir);
        std::memset(shared, 0, sizeof(Shared));
        RunMutant(options, options.replay, dir, catalog, templ, shared, true);
        std::fprintf(stderr, "replayed mutant %lld of seed %llu (files in %s)\n",
                     static_cast<long long>(options.replay), static_cast<unsigned long long>(options.seed),
                     qPrintable(dir));
        return 0;
    }

    QDir().mkpath(options.out);
    // Each child is waited for: with SIGCHLD ignored (as a parent shell may leave it) they would vanish unseen.
    std::signal(SIGCHLD, SIG_DFL);
    std::printf("catalog-fuzz: seed %llu, %d s, hang limit %d s, findings in %s\n",
                static_cast<unsigned long long>(options.seed), options.seconds, options.hangSeconds,
                qPrintable(options.out));
    std::fflush(stdout);
    std::array<KindFigures, int(MutantKind::Count)> figures{};
    QMap<QString, qint64> signatures; // a finding's kind, reader and place: how often it was seen
    QElapsedTimer clock;
    clock.start();
    qint64 index = 0;
    qint64 slowestMs = 0;
    std::array<qint64, int(Reader::Count)> readerMs{};
    for (; index < options.rounds && clock.elapsed() < qint64(options.seconds) * 1000; ++index) {
        const QString dir = work + QStringLiteral("/m%1").arg(index);
        QDir().mkpath(dir);
        const QString log = dir + QStringLiteral("/log.txt");
        std::memset(shared, 0, sizeof(Shared));
        QElapsedTimer mutantClock;
        mutantClock.start();
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            return 1;
        }
        if (pid == 0) {
            const int fd = open(log.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            dup2(fd, 1);
            RunMutant(options, index, dir, catalog, templ, shared, options.verbose);
            _exit(0);
        }
        int status = 0;
        bool hung = false;
        pid_t waited = 0;
        while ((waited = waitpid(pid, &status, WNOHANG)) == 0) {
            if (mutantClock.elapsed() > qint64(options.hangSeconds) * 1000) {
                // SIGABRT first: the sanitizer build prints where the child was (handle_abort) before it ends.
                kill(pid, SIGABRT);
                for (int wait = 0; wait < 500 && waitpid(pid, &status, WNOHANG) == 0; ++wait)
                    usleep(10000);
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                hung = true;
                break;
            }
            usleep(2000);
        }
        if (waited < 0 && !hung) {
            std::perror("catalog-fuzz: waitpid");
            return 1;
        }
        slowestMs = qMax(slowestMs, mutantClock.elapsed());
        const MutantKind kind = KindOf(index);
        KindFigures& figure = figures.at(size_t(kind));
        ++figure.mutants;
        if (!shared->applied)
            ++figure.notApplied;
        for (int r = 0; r < int(Reader::Count); ++r) {
            ++figure.outcomes.at(r).at(shared->outcomes.at(r));
            readerMs.at(r) += shared->milliseconds.at(r);
        }

        const QString report = ReadLog(log);
        Finding finding = Finding::None;
        if (hung)
            finding = Finding::Hang;
        else if ((WIFEXITED(status) && WEXITSTATUS(status) == 86) || report.contains(QLatin1String("Sanitizer")) ||
                 report.contains(QLatin1String("runtime error")))
            finding = Finding::Sanitizer;
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            finding = Finding::Crash;
        else if (shared->applied && std::strcmp(shared->reader, "(done)") != 0)
            finding = Finding::Crash; // the child left before its readers were through (an exit() somewhere)
        if (finding != Finding::None) {
            const char* what = finding == Finding::Hang ? "hang" : finding == Finding::Crash ? "crash" : "sanitizer";
            (finding == Finding::Hang ? figure.hangs : finding == Finding::Crash ? figure.crashes : figure.sanitizer)++;
            QString where = finding == Finding::Hang
                                ? QString()
                                : FirstLineWith(report, {QStringLiteral("SUMMARY"), QStringLiteral("runtime error")});
            if (finding == Finding::Crash && WIFSIGNALED(status))
                where += QStringLiteral(" signal %1").arg(WTERMSIG(status));
            const QString frame = FirstOwnFrame(report);
            const QString signature =
                QStringLiteral("%1 in %2: %3 %4").arg(QLatin1String(what), QLatin1String(shared->reader), where, frame);
            const QString kept = options.out + QStringLiteral("/%1-%2-%3").arg(index).arg(KindName(kind), what);
            // Every new place is kept; of one seen before, the first three.
            if (signatures[signature]++ < 3) {
                QDir().mkpath(kept);
                for (const QString& name :
                     {QStringLiteral("input.kst"), QStringLiteral("input.kpf"), QStringLiteral("log.txt")})
                    QFile::copy(dir + QLatin1Char('/') + name, kept + QLatin1Char('/') + name);
                QFile info(kept + QStringLiteral("/finding.txt"));
                if (info.open(QIODevice::WriteOnly))
                    info.write(
                        QStringLiteral("seed %1 mutant %2 (replay: catalog-fuzz --seed %1 --replay %2)\n%3\n%4\n")
                            .arg(options.seed)
                            .arg(index)
                            .arg(QLatin1String(shared->description), signature)
                            .toUtf8());
            }
            if (signatures.value(signature) == 1)
                std::printf("FINDING %s (mutant %lld, %s): %s\n", what, static_cast<long long>(index),
                            shared->description, qPrintable(signature));
            std::fflush(stdout);
        }
        QDir(dir).removeRecursively();
    }

    const double seconds = clock.elapsed() / 1000.0;
    std::printf("\n%lld mutants in %.0f s (%.1f a second), slowest %.1f s\n", static_cast<long long>(index), seconds,
                index / qMax(seconds, 0.001), slowestMs / 1000.0);
    std::printf("%-15s %7s %7s %7s %9s %5s", "kind", "mutants", "skipped", "crashes", "sanitizer", "hangs");
    for (const char* name : ReaderNames)
        std::printf(" %s", name);
    std::printf("\n");
    KindFigures total;
    for (int k = 0; k < int(MutantKind::Count); ++k) {
        const KindFigures& f = figures.at(k);
        total.mutants += f.mutants;
        total.notApplied += f.notApplied;
        total.crashes += f.crashes;
        total.sanitizer += f.sanitizer;
        total.hangs += f.hangs;
        std::printf("%-15s %7lld %7lld %7lld %9lld %5lld", KindName(MutantKind(k)), static_cast<long long>(f.mutants),
                    static_cast<long long>(f.notApplied), static_cast<long long>(f.crashes),
                    static_cast<long long>(f.sanitizer), static_cast<long long>(f.hangs));
        // accepted/refused per reader
        for (int r = 0; r < int(Reader::Count); ++r)
            std::printf(" %lld/%lld", static_cast<long long>(f.outcomes.at(r).at(Accepted)),
                        static_cast<long long>(f.outcomes.at(r).at(Refused)));
        std::printf("\n");
    }
    std::printf("%-15s %7lld %7lld %7lld %9lld %5lld\n", "total", static_cast<long long>(total.mutants),
                static_cast<long long>(total.notApplied), static_cast<long long>(total.crashes),
                static_cast<long long>(total.sanitizer), static_cast<long long>(total.hangs));
    std::printf("(reader columns: accepted/refused; skipped: the mutation could not be made)\n");
    std::printf("seconds in each reader:");
    for (int r = 0; r < int(Reader::Count); ++r)
        std::printf(" %s %.0f", ReaderNames.at(r), readerMs.at(r) / 1000.0);
    std::printf("\n");
    std::printf("%lld distinct findings\n", static_cast<long long>(signatures.size()));
    for (auto it = signatures.cbegin(); it != signatures.cend(); ++it)
        std::printf("  %5lld x %s\n", static_cast<long long>(it.value()), qPrintable(it.key()));
    QDir(work).removeRecursively();
    return signatures.isEmpty() ? 0 : 3;
}
