#include "exchange/DelimitedImport.h"

#include "exchange/ImportRowFeed.h"
#include "exchange/ImportRowReader.h"

#include "app/General.h"
#include "app/clsCatalog.h"
#include "model/Category.h"
#include "model/clsColumn.h"
#include "platform/FieldValue.h"
#include "platform/JetDate.h"
#include "platform/JetSql.h"
#include "platform/SchemaSql.h"
#include "platform/SqliteStatement.h"
#include "platform/UserInterface.h"
#include "search/SearchIndex.h"
#include "storage/modDBOperations.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace
{
// Records between two progress reports (and chances for the window to take a Cancel click).
constexpr qint64 RecordsPerStep = 2000;

DbError FileError(const QString& path, const QString& why)
{
    return {DbErrorNumber::CannotOpenFile, QStringLiteral("The file '%1' cannot be read: %2").arg(path, why)};
}

Result<QFile*> OpenForReading(QFile& file)
{
    const QFileInfo info(file.fileName());
    if (!info.exists())
        return DbError{DbErrorNumber::FileNotFound,
                       QStringLiteral("The file '%1' does not exist.").arg(file.fileName())};
    if (!info.isFile())
        return FileError(file.fileName(), QStringLiteral("it is no file."));
    if (!file.open(QIODevice::ReadOnly))
        return FileError(file.fileName(), file.errorString());
    return &file;
}

// Connection settings for a stretch of work, each put back as it was when the stretch ends.
class PragmaScope
{
public:
    PragmaScope(sqlite3* db, std::initializer_list<std::pair<const char*, int>> settings) : m_db(db)
    {
        for (const auto& [name, value] : settings) {
            m_before.append({name, Pragma(name)});
            Set(name, value);
        }
    }
    ~PragmaScope()
    {
        for (auto it = m_before.crbegin(); it != m_before.crend(); ++it)
            Set(it->first, it->second);
    }
    PragmaScope(const PragmaScope&) = delete;
    PragmaScope& operator=(const PragmaScope&) = delete;

private:
    int Pragma(const char* name)
    {
        StatementPtr statement;
        const QString sql = QStringLiteral("PRAGMA ") + QLatin1String(name);
        int value = 0;
        if (SqliteStatement::Prepare(m_db, sql, &statement).ok())
            static_cast<void>(SqliteStatement::Step(m_db, statement.get(), {}, [&](sqlite3_stmt* row) {
                value = sqlite3_column_int(row, 0);
            })); // a setting that cannot be read is taken as SQLite's default, 0
        return value;
    }
    void Set(const char* name, int value)
    {
        // A setting that does not take only makes the work slower.
        const QByteArray sql = QByteArray("PRAGMA ") + name + " = " + QByteArray::number(value);
        sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
    }

    sqlite3* m_db;
    QList<std::pair<const char*, int>> m_before;
};

// A large import into a table's indexes costs far more row by row than building them once afterwards from
// sorted rows, so its ordinary (not unique) indexes over the columns the file feeds are dropped first and made
// again when the rows are in, in the same transaction. An index over other columns stays: every new row has the
// same value there, so its entries all go to one place, in order, which costs far less than a rebuild of the whole
// index. Returns the statements that make the dropped ones again.
Result<QStringList> DropIndexesOver(sqlite3* db, const QString& table, const QStringList& fed)
{
    StatementPtr list;
    if (DbError error = SqliteStatement::Prepare(
            db,
            QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = ? AND "
                           "substr(sql, 1, 13) = 'CREATE INDEX '"),
            &list);
        !error.ok())
        return error;
    QStringList names, statements;
    if (DbError error = SqliteStatement::Step(db, list.get(), {table},
                                              [&](sqlite3_stmt* row) {
                                                  names << SqliteValues::Column(row, 0).toString();
                                                  statements << SqliteValues::Column(row, 1).toString();
                                              });
        !error.ok())
        return error;
    list.reset();
    StatementPtr keys;
    if (DbError error = SqliteStatement::Prepare(db, QStringLiteral("SELECT name FROM pragma_index_info(?)"), &keys);
        !error.ok())
        return error;
    QStringList dropped;
    for (qsizetype i = 0; i < names.size(); ++i) {
        bool feeds = false;
        if (DbError error = SqliteStatement::Step(db, keys.get(), {names.at(i)},
                                                  [&](sqlite3_stmt* row) {
                                                      // A key that is no column (an expression) may be fed too.
                                                      const QVariant key = SqliteValues::Column(row, 0);
                                                      feeds = feeds || key.isNull() ||
                                                              fed.contains(key.toString(), Qt::CaseInsensitive);
                                                  });
            !error.ok())
            return error;
        if (!feeds)
            continue;
        const QByteArray drop = QStringLiteral("DROP INDEX %1").arg(JetSql::QuoteIdentifier(names.at(i))).toUtf8();
        if (const int rc = sqlite3_exec(db, drop.constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return SqliteError(db, rc);
        dropped << statements.at(i);
    }
    return dropped;
}

DbError CreateIndexes(sqlite3* db, const QStringList& statements)
{
    // The sort behind each index is quickest in runs that fit the processor's cache, merged from temporary files:
    // SQLite sizes its runs by the page cache, which the import keeps small (see Run). Sorting on a helper thread
    // as well (PRAGMA threads) took as long on two cores, with a fifth more processor time.
    for (const QString& statement : statements)
        if (const int rc = sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return SqliteError(db, rc);
    return {};
}

// Row by row, a table's insert triggers cost more than their one statement over all the new rows at the end, so a
// large import sets them aside in its transaction. What it keeps: each trigger's definition, its catch-up, and the
// field whose values it settles (empty for other work).
struct TriggerAside {
    QString definition;
    QString catchUp;
    QString field;
};

Result<QList<TriggerAside>> SetTriggersAside(sqlite3* db, const TableDef& table)
{
    QList<TriggerAside> aside;
    QList<SchemaSql::InsertTrigger> triggers = SchemaSql::InsertTriggers(table.name, table.fields);
    triggers.append(SearchIndex::InsertTrigger(table)); // notes the new items for the quick-search index
    for (const SchemaSql::InsertTrigger& trigger : triggers) {
        StatementPtr find;
        if (DbError error = SqliteStatement::Prepare(
                db, QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'trigger' AND name = ?"), &find);
            !error.ok())
            return error;
        QString definition;
        if (DbError error =
                SqliteStatement::Step(db, find.get(), {trigger.name},
                                      [&](sqlite3_stmt* row) { definition = SqliteValues::Column(row, 0).toString(); });
            !error.ok())
            return error;
        if (definition.isEmpty())
            continue; // a table made before the trigger existed has none to set aside
        const QByteArray drop = QStringLiteral("DROP TRIGGER %1").arg(JetSql::QuoteIdentifier(trigger.name)).toUtf8();
        if (const int rc = sqlite3_exec(db, drop.constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return SqliteError(db, rc);
        aside.append({definition, trigger.catchUp, trigger.field});
    }
    return aside;
}

// Does to the rows after lastRowid what the triggers would have done to each, and puts the triggers back. A pass
// costs about a quarter of a second for a million rows, so it is left out for the fields in settled: columns the
// file fed with values none of which the trigger would change (ImportRowConverter). Storing each value through
// round(?, 4) in the insert itself, and asking SQLite on the reading thread whether the trigger would change each
// value, were measured and cost more than the pass.
DbError PutTriggersBack(sqlite3* db, const QList<TriggerAside>& aside, qint64 lastRowid, const QStringList& settled)
{
    for (const TriggerAside& trigger : aside) {
        if (trigger.field.isEmpty() || !settled.contains(trigger.field, Qt::CaseInsensitive)) {
            StatementPtr catchUp;
            if (DbError error = SqliteStatement::Prepare(db, trigger.catchUp, &catchUp); !error.ok())
                return error;
            if (DbError error = SqliteStatement::Step(db, catchUp.get(), {lastRowid}, [](sqlite3_stmt*) {});
                !error.ok())
                return error;
        }
        if (const int rc = sqlite3_exec(db, trigger.definition.toUtf8().constData(), nullptr, nullptr, nullptr);
            rc != SQLITE_OK)
            return SqliteError(db, rc);
    }
    return {};
}

} // namespace

QString ImportSummary::RefusalReport() const
{
    if (refused == 0 && changed == 0)
        return {};
    QStringList counts;
    if (refused > 0)
        counts << (refused == 1 ? QStringLiteral("1 value could not be stored and was left empty")
                                : QStringLiteral("%1 values could not be stored and were left empty").arg(refused));
    if (changed > 0)
        counts << (changed == 1 ? QStringLiteral("1 value was stored only in part")
                                : QStringLiteral("%1 values were stored only in part").arg(changed));
    QString report = counts.join(QStringLiteral("; ")) + QLatin1Char(':');
    for (const ImportRefusal& refusal : refusals) {
        QString shown = refusal.value.left(40);
        for (QChar& c : shown)
            if (ImportRowConverter::IsControlCharacter(c))
                c = QChar::ReplacementCharacter; // a NUL would end the message
        report += QStringLiteral("\r\nLine %1, column %2: '%3'").arg(refusal.line).arg(refusal.column, shown);
        if (!refusal.change.isEmpty())
            report += QStringLiteral(" (%1)").arg(refusal.change);
    }
    if (refused + changed > refusals.size())
        report += QStringLiteral("\r\n... and %1 more.").arg(refused + changed - refusals.size());
    return report;
}

Result<ImportPreview> DelimitedImport::Preview(const QString& path, DelimitedFormat format, bool header,
                                               std::optional<TextEncoding> encoding)
{
    QFile file(path);
    if (Result<QFile*> opened = OpenForReading(file); !opened)
        return opened.error();
    ImportPreview preview;
    preview.encoding = encoding ? *encoding : DetectEncoding(file);
    DelimitedReader reader(file, format, preview.encoding);
    QStringList fields;
    if (header && reader.ReadRecord(&fields))
        preview.headerNames = fields;
    while (reader.ReadRecord(&fields)) {
        if (preview.recordCount++ == 0)
            preview.firstRecord = fields;
    }
    if (!reader.error().ok())
        return FileError(path, reader.error().message);
    if (preview.recordCount == 0)
        return DbError{DbErrorNumber::NoCurrentRecord,
                       header ? QStringLiteral("The file '%1' holds no data after its line of field names.").arg(path)
                              : QStringLiteral("The file '%1' holds no data.").arg(path)};
    return preview;
}

QStringList DelimitedImport::ImportableColumns(Category& category)
{
    QStringList names;
    for (const auto& column : category.EditableColumns())
        if (column->ColumnType() != clsColumn::Media && column->Field().type != FieldType::LongBinary)
            names << column->Name();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QStringList DelimitedImport::AutoAssign(const QStringList& headerNames, const QStringList& sortedColumns)
{
    QStringList assignment;
    for (const QString& header : headerNames) {
        QString chosen;
        for (const QString& column : sortedColumns)
            if (header.contains(column, Qt::CaseSensitive))
                chosen = column; // a later match wins
        assignment << chosen;
    }
    return assignment;
}

Result<ImportSummary> DelimitedImport::Run(Category& category, const ImportSettings& settings)
{
    m_cancel = false;
    const Result<TableDef> table = category.DataTable();
    if (!table)
        return table.error();
    Database* db = category.database();

    // The columns fed, each once; a column assigned to two fields takes the later field's value.
    const QStringList importable = ImportableColumns(category);
    QList<ImportTarget> targets;
    QList<int> targetOfField; // by field position, -1 when the field is not used
    for (const QString& assigned : settings.assignment) {
        if (assigned.isEmpty()) {
            targetOfField << -1;
            continue;
        }
        const clsColumn* column = category.Columns().Item(assigned);
        if (!column || !importable.contains(column->Name(), Qt::CaseInsensitive))
            return DbError{
                DbErrorNumber::ItemNotFound,
                QStringLiteral("The category '%1' has no column '%2' to import to.").arg(category.Name(), assigned)};
        const auto same = std::find_if(targets.begin(), targets.end(),
                                       [&](const ImportTarget& t) { return t.name == column->Name(); });
        if (same != targets.end()) {
            targetOfField << int(same - targets.begin());
            continue;
        }
        targetOfField << int(targets.size());
        targets.append({column->Name(), column->Field(), column->ColumnType() == clsColumn::People,
                        FieldValue::DefaultAsStorage(column->Field())});
    }

    QFile file(settings.path);
    if (Result<QFile*> opened = OpenForReading(file); !opened)
        return opened.error();
    const qint64 total = file.size();

    // Every item gets the same creation and modification time: the moment the import began.
    QStringList stamps;
    QVariantList now;
    for (const char* stamp : {"Created", "Modified"})
        if (table->field(QLatin1String(stamp))) {
            stamps << JetSql::QuoteIdentifier(QString::fromLatin1(stamp));
            now << JetDate::ToStorage(QDateTime::currentDateTime());
        }

    // Every value has passed the checks of FieldValue, which are the table's own constraints, so SQLite need not
    // check them again. Temporary storage in files (set before the transaction, where SQLite allows the change):
    // with it in memory, an index build sorts all its keys in one run, which takes twice as long, and a large
    // statement's journal would take memory the size of the file. A page cache of 4 MB: the rows go in at the end
    // of the table and its indexes, so a larger one only holds pages that are done (a million lines went in
    // 5-8% faster, and with 30 MB less memory, than with the catalog's 64 MB), and the index builds sort in runs of
    // that size.
    const PragmaScope bulk(db->handle(), {{"ignore_check_constraints", 1}, {"temp_store", 1}, {"cache_size", -4096}});
    const BusyPointer busy;
    Transaction transaction(*db);
    if (!transaction.error().ok())
        return transaction.error();
    // Roughly: a line of a file takes some 40 bytes or more.
    const bool rebuildIndexes =
        total / 40 >
        modDBOperations::QueryCount(QStringLiteral("SELECT COUNT(*) FROM ") + JetSql::Bracket(category.DBName()), db);
    QStringList indexes;
    if (rebuildIndexes) {
        QStringList fed;
        for (const ImportTarget& target : targets)
            fed << target.name;
        Result<QStringList> dropped = DropIndexesOver(db->handle(), category.DBName(), fed);
        if (!dropped)
            return dropped.error();
        indexes = *dropped;
    }
    // The rows this import adds are the ones after the highest rowid now (the table numbers its rows upwards).
    qint64 lastRowid = 0;
    {
        StatementPtr last;
        if (DbError error = SqliteStatement::Prepare(
                db->handle(),
                QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2")
                    .arg(SchemaSql::RowIdName(table->fields), JetSql::QuoteIdentifier(table->name)),
                &last);
            !error.ok())
            return error;
        if (DbError error = SqliteStatement::Step(db->handle(), last.get(), {},
                                                  [&](sqlite3_stmt* row) { lastRowid = sqlite3_column_int64(row, 0); });
            !error.ok())
            return error;
    }
    QList<TriggerAside> triggers;
    if (rebuildIndexes) {
        Result<QList<TriggerAside>> aside = SetTriggersAside(db->handle(), *table);
        if (!aside)
            return aside.error();
        triggers = *aside;
    }

    ImportSummary summary;
    bool unsettled = false;  // some value may be one a trigger set aside would change
    QStringList peopleNames; // each once, in file order: added when the rows are in
    {
        QList<qsizetype> people;
        for (qsizetype t = 0; t < targets.size(); ++t)
            if (targets.at(t).people)
                people << t;
        QSet<QString> seen;
        // The file is read and converted on another thread while this one stores what was read before.
        ImportRowReader rows(file, settings.format, settings.encoding, settings.header,
                             ImportRowConverter(targets, targetOfField));
        ImportChunk* chunk = nullptr;
        qsizetype next = 0;
        bool more = true;    // the file has records not yet given
        qint64 storedTo = 0; // bytes of the file whose records are stored
        // Gives the rows in file order, and ends a run of the insert where a progress step is complete.
        const auto source = [&]() -> const ImportRow* {
            if (chunk && next < chunk->count)
                return &chunk->rows[size_t(next++)];
            if (chunk) { // SQLite has stored its last row
                const qint64 before = summary.items;
                summary.items += chunk->count;
                storedTo = chunk->bytesRead;
                rows.Recycle(chunk);
                chunk = nullptr;
                if (summary.items / RecordsPerStep != before / RecordsPerStep)
                    return nullptr;
            }
            chunk = rows.Next();
            if (!chunk) {
                more = false;
                return nullptr;
            }
            for (const ImportRefusal& refusal : std::as_const(chunk->refusals)) {
                if (summary.refusals.size() < ImportSummary::MaxListedRefusals)
                    summary.refusals.append(refusal);
                ++(refusal.change.isEmpty() ? summary.refused : summary.changed);
            }
            for (qsizetype r = 0; r < chunk->count; ++r)
                for (const qsizetype t : std::as_const(people))
                    if (const ImportCell& cell = chunk->rows[size_t(r)].cells.at(t);
                        cell.kind == ImportCell::Kind::Text) {
                        const QString names = QString::fromUtf8(cell.text);
                        if (!seen.contains(names)) {
                            seen.insert(names);
                            peopleNames << names;
                        }
                    }
            unsettled = unsettled || chunk->unsettled;
            next = 0;
            return &chunk->rows[size_t(next++)];
        };
        ImportRowFeed feed(db->handle(), category.DBName(), SchemaSql::RowIdName(table->fields), stamps, now, targets,
                           source);
        if (!feed.error().ok())
            return feed.error();
        while (more) {
            qint64 failedLine = 0;
            if (DbError error = feed.StoreRun(&failedLine); !error.ok()) {
                if (error.number != DbErrorNumber::Cancelled)
                    error.message = QStringLiteral("Line %1 could not be imported, so nothing was: %2")
                                        .arg(failedLine)
                                        .arg(error.message);
                return error; // the transaction takes every item of this run back
            }
            // Between two runs no statement is running: the window may handle its events.
            Q_EMIT Progress(storedTo, total);
            Ui().ProcessEvents();
            if (m_cancel || Ui().CancelRequested())
                return DbError{DbErrorNumber::Cancelled,
                               QStringLiteral("The import was cancelled; nothing was imported.")};
        }
        if (const DbError error = rows.error(); !error.ok())
            return FileError(settings.path, error.message);
    }
    for (const QString& names : std::as_const(peopleNames))
        AddPeopleNames(names, category.ID());
    QStringList settled;
    if (!unsettled)
        for (const ImportTarget& target : targets)
            settled << target.name;
    if (DbError error = PutTriggersBack(db->handle(), triggers, lastRowid, settled); !error.ok())
        return error;
    if (DbError error = CreateIndexes(db->handle(), indexes); !error.ok())
        return error;
    if (m_cancel)
        return DbError{DbErrorNumber::Cancelled, QStringLiteral("The import was cancelled; nothing was imported.")};
    if (DbError error = transaction.Commit(); !error.ok())
        return error;
    Q_EMIT Progress(total, total);
    Q_EMIT Catalog().ItemChanged(category.ID(), 0); // views of the category show the new items
    return summary;
}
