#include "cli/CliCommand.h"

#include "app/clsCatalog.h"
#include "app/clsFile.h"
#include "platform/JetDate.h"
#include "platform/JetSelectShape.h"
#include "platform/JetSql.h"
#include "platform/StatementWatchdog.h"
#include "storage/CatalogCheck.h"
#include "storage/modDBCreation.h"
#include "storage/modDBOperations.h"

#include <QDateTime>
#include <QFileInfo>

#include <chrono>
#include <cstdlib>
#include <mutex>

int CliContext::Fail(const QString& message)
{
    if (!message.isEmpty())
        err << message << Qt::endl;
    return 1;
}

int CliContext::Fail(const DbError& error)
{
    const QString& message =
        error.number == DbErrorNumber::Cancelled && !stoppedMessage.isEmpty() ? stoppedMessage : error.message;
    return Fail(QStringLiteral("Error %1: %2").arg(error.number).arg(message));
}

bool CliContext::OpenCatalog(const QString& path, Database::OpenMode mode)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        Fail(QStringLiteral("The file '%1' does not exist.").arg(path));
        return false;
    }
    const clsFile file(info.absoluteFilePath());
    if (file.Extension().compare(QLatin1String("kst"), Qt::CaseInsensitive) != 0) {
        Fail(QStringLiteral("'%1' is not a catalog file: catalog files end in .kst.").arg(path));
        return false;
    }
    Catalog().OpenCatalog(file, mode);
    if (!Catalog().Loaded()) {
        if (Catalog().lastOpenFoundForeignObjects())
            Fail(QStringLiteral("The catalog was not opened. `kestrowan-cli compact %1` removes what Kestrowan did not "
                                "make and keeps every row.")
                     .arg(path));
        else if (!ui.reported())
            Fail(QStringLiteral("The catalog '%1' could not be opened.").arg(path));
        return false;
    }
    return true;
}

namespace
{
QString CellText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return JetDate::ToStorage(value.toDateTime());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QStringLiteral("(%1 bytes)").arg(value.toByteArray().size());
    default: {
        // One row per line: tabs and line breaks inside a value are written as escapes.
        QString text = value.toString();
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
        text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        return text;
    }
    }
}

} // namespace

int CliContext::PrintRows(Recordset& rs, const QStringList& header)
{
    out << header.join(QLatin1Char('\t')) << '\n';
    // A row that cannot be read ends the listing with its error rather than passing for the last row.
    DbError moved;
    for (; moved.ok() && !rs.Eof(); moved = rs.MoveNext()) {
        QStringList cells;
        for (int i = 0; i < rs.FieldCount(); ++i)
            cells << CellText(rs.Value(i));
        out << cells.join(QLatin1Char('\t')) << '\n';
    }
    out.flush();
    if (!moved.ok())
        return Fail(moved);
    if (!rs.lastError().ok() && rs.lastError().number != DbErrorNumber::NoCurrentRecord)
        return Fail(rs.lastError());
    return 0;
}

namespace
{

using Context = CliContext;

int Fail(Context& c, const QString& message)
{
    return c.Fail(message);
}

bool OpenCatalog(Context& c, const QString& path, Database::OpenMode mode = Database::OpenMode::ReadWrite)
{
    return c.OpenCatalog(path, mode);
}

int Create(Context& c)
{
    const QString path = c.args.value(1);
    if (QFileInfo::exists(path))
        return Fail(c, QStringLiteral("The file '%1' already exists; choose another name.").arg(path));
    if (!path.endsWith(QLatin1String(".kst"), Qt::CaseInsensitive))
        return Fail(c, QStringLiteral("A catalog file name must end in .kst: '%1'.").arg(path));
    if (DbError error = modDBCreation::CreateCatalogFile(QFileInfo(path).absoluteFilePath()); !error.ok())
        return Fail(c, QStringLiteral("The catalog could not be created: %1").arg(error.message));
    c.out << "Created " << path << Qt::endl;
    return 0;
}

int Info(Context& c)
{
    if (!OpenCatalog(c, c.args.value(1), Database::OpenMode::ReadOnly))
        return 1;
    clsCatalog& catalog = Catalog();
    c.out << "Data version\t" << catalog.Setting(clsCatalog::DataVersion) << '\n';
    c.out << "Last compaction\t" << catalog.Setting(clsCatalog::LastCompact) << '\n';
    c.out << "Password protection\t"
          << (catalog.Setting(clsCatalog::PasswordProtected) == QLatin1String("True") ? "on" : "off") << '\n';
    c.out << "ID\tType\tName\tTitle column\tItems\n";
    for (const auto& category : catalog.categories()) {
        const qint64 items = modDBOperations::QueryCount(
            QStringLiteral("SELECT COUNT(*) FROM ") + JetSql::Bracket(category->DBName()), catalog.database());
        c.out << category->ID() << '\t' << category->CType() << '\t' << category->Name() << '\t'
              << category->TitleColumn() << '\t' << items << '\n';
    }
    c.out.flush();
    return 0;
}

int Schema(Context& c)
{
    if (!OpenCatalog(c, c.args.value(1), Database::OpenMode::ReadOnly))
        return 1;
    Database* db = Catalog().database();
    for (const QString& name : db->TableNames()) {
        const Result<TableDef> table = db->Table(name);
        if (!table)
            continue;
        for (const FieldDef& field : table->fields) {
            QString index = QStringLiteral("-");
            for (const IndexDef& def : table->indexes)
                if (def.fields.contains(field.name, Qt::CaseInsensitive))
                    index = def.primary ? QStringLiteral("primary") : QStringLiteral("indexed");
            c.out << table->name << '\t' << field.name << '\t' << FieldTypeName(field.type) << '\t'
                  << (field.type == FieldType::Text ? field.size : 0) << '\t'
                  << (field.allowZeroLength ? "zero-length" : "-") << '\t' << (field.required ? "required" : "-")
                  << '\t' << (field.isAutoIncrement() ? "auto-increment" : "-") << '\t' << index << '\t'
                  << field.defaultValue << '\n';
        }
    }
    c.out.flush();
    return 0;
}

// The clock as both the engine and the watchdog's thread read it: the steady clock, or the one given, read by
// one thread at a time.
Database::Clock SharedClock(Database::Clock given)
{
    if (!given)
        return [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    auto mutex = std::make_shared<std::mutex>();
    return [mutex, given = std::move(given)] {
        const std::lock_guard<std::mutex> lock(*mutex);
        return given();
    };
}

int Sql(Context& c)
{
    QStringList words = c.args.mid(2);
    int timeout = 0;
    if (words.value(0) == QLatin1String("--timeout")) {
        bool whole = false;
        timeout = words.value(1).toInt(&whole);
        if (!whole || timeout <= 0)
            return Fail(c, QStringLiteral("--timeout takes a whole number of seconds greater than 0."));
        words = words.mid(2);
    }
    const QString statement = words.join(QLatin1Char(' ')).trimmed();
    if (statement.isEmpty())
        return Fail(c, QStringLiteral("Give the statement to run after the catalog's path."));
    if (!OpenCatalog(c, c.args.value(1)))
        return 1;
    Database* db = Catalog().database();
    std::unique_ptr<StatementWatchdog> watchdog;
    if (timeout > 0) {
        const Database::Clock clock = SharedClock(c.clock);
        db->StopAfter(timeout, clock);
        c.stoppedMessage =
            QStringLiteral("The statement was stopped after %1 seconds; it changed nothing.").arg(timeout);
        const QString stopped = QStringLiteral("Error %1: %2").arg(DbErrorNumber::Cancelled).arg(c.stoppedMessage);
        watchdog =
            std::make_unique<StatementWatchdog>(db->handle(), clock() + qint64(timeout) * 1000, clock, [&c, stopped] {
                // Inside one long function call nothing else ends the statement. It has committed nothing, and
                // ending the process leaves the catalog as it was (a change begun is undone from its journal).
                c.err << stopped << Qt::endl;
                c.err.flush();
                std::_Exit(1);
            });
    }
    const Result<JetSql::Translated> translated = JetSql::Translate(statement);
    if (!translated)
        return c.Fail(translated.error());
    if (JetSql::AnalyzeSelect(translated->sql).isSelect) {
        Result<std::unique_ptr<Recordset>> rows = db->OpenRecordset(statement, RecordsetType::ForwardOnly, true);
        if (!rows)
            return c.Fail(rows.error());
        Recordset& rs = *rows.value();
        QStringList header;
        for (int i = 0; i < rs.FieldCount(); ++i)
            header << rs.FieldName(i);
        return c.PrintRows(rs, header);
    }
    // A statement that would leave the catalog in a state opening refuses (a category without its items table) is
    // undone.
    const Result<int> changed = CatalogCheck::ExecuteChecked(*db, statement);
    if (!changed)
        return c.Fail(changed.error());
    c.out << *changed << Qt::endl;
    return 0;
}

int Compact(Context& c)
{
    const QString path = c.args.value(1);
    if (DbError error = Database::CheckCatalogPath(path); !error.ok())
        return Fail(c, error.message);
    DbError error;
    modDBOperations::CompactReport report;
    if (!modDBOperations::CompactCatalogFile(clsFile(QFileInfo(path).absoluteFilePath()), &error, &report))
        return Fail(c, !error.message.isEmpty() ? error.message
                       : c.ui.reported()        ? QString() // the password question said why
                                                : QStringLiteral("'%1' cannot be compacted.").arg(path));
    if (report.repaired())
        c.out << report.Summary(path) << Qt::endl;
    else if (!report.removed.isEmpty())
        c.out << "Checked and compacted " << path << Qt::endl;
    else
        c.out << "Checked and compacted " << path << " (no damage found)" << Qt::endl;
    if (!report.removed.isEmpty())
        c.out << report.RemovedSummary() << Qt::endl;
    return 0;
}

} // namespace

const std::vector<CliCommand>& CatalogCommands()
{
    static const std::vector<CliCommand> commands = {
        {"create", 2, Create,
         "create PATH             create a new, empty catalog (PATH must not exist, ends in .kst)"},
        {"info", 2, Info, "info PATH               data version, last compaction, password protection, categories"},
        {"schema", 2, Schema,
         "schema PATH             every table's fields: table, field, type, size, zero-length, required,\n"
         "                        auto-increment, index, default value (tab-separated)"},
        {"sql", 3, Sql,
         "sql PATH [--timeout SECONDS] STATEMENT\n"
         "                        run one statement of the catalog's SQL dialect; a SELECT prints rows;\n"
         "                        a statement still running after SECONDS stops and changes nothing"},
        {"compact", 2, Compact,
         "compact PATH            check and compact a catalog; a damaged one keeps its readable rows and\n"
         "                        the damaged file is kept beside it"},
    };
    return commands;
}
