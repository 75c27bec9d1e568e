#include "exchange/DelimitedImport.h"

#include "exchange/ImportConversion.h"

#include "app/General.h"
#include "app/clsCatalog.h"
#include "model/Category.h"
#include "model/clsColumn.h"
#include "platform/FieldValue.h"
#include "platform/JetDate.h"
#include "platform/RtfPlainText.h"
#include "platform/SchemaSql.h"
#include "platform/SqliteStatement.h"
#include "platform/UserInterface.h"
#include "search/SearchIndex.h"
#include "storage/modDBOperations.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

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

// The text a text column keeps: its first size characters, never half of a character pair.
QStringView CutToSize(QStringView text, int size)
{
    if (size <= 0 || text.size() <= size)
        return text;
    qsizetype end = size;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// A large import into a table's indexes costs far more row by row than building them once afterwards from
// sorted rows, so its ordinary (not unique) indexes are dropped first and made again when the rows are in, in the
// same transaction. Returns the statements that make them again.
Result<QStringList> DropOrdinaryIndexes(sqlite3* db, const QString& table)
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
    for (const QString& name : names) {
        const QByteArray drop = QStringLiteral("DROP INDEX %1").arg(JetSql::QuoteIdentifier(name)).toUtf8();
        if (const int rc = sqlite3_exec(db, drop.constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return SqliteError(db, rc);
    }
    return statements;
}

DbError CreateIndexes(sqlite3* db, const QStringList& statements)
{
    for (const QString& statement : statements)
        if (const int rc = sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return SqliteError(db, rc);
    return {};
}

// Row by row, a table's insert triggers cost more than their one statement over all the new rows at the end, so a
// large import sets them aside in its transaction. What it keeps: each trigger's definition and its catch-up.
struct TriggerAside {
    QString definition;
    QString catchUp;
};

Result<QList<TriggerAside>> SetTriggersAside(sqlite3* db, const TableDef& table)
{
    QList<TriggerAside> aside;
    QList<SchemaSql::InsertTrigger> triggers = SchemaSql::InsertTriggers(table.name, table.fields);
    triggers.append(SearchIndex::InsertTrigger(table.name)); // notes the new items for the quick-search index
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
        aside.append({definition, trigger.catchUp});
    }
    return aside;
}

// Does to the rows after lastRowid what the triggers would have done to each, and puts the triggers back.
DbError PutTriggersBack(sqlite3* db, const QList<TriggerAside>& aside, qint64 lastRowid)
{
    for (const TriggerAside& trigger : aside) {
        StatementPtr catchUp;
        if (DbError error = SqliteStatement::Prepare(db, trigger.catchUp, &catchUp); !error.ok())
            return error;
        if (DbError error = SqliteStatement::Step(db, catchUp.get(), {lastRowid}, [](sqlite3_stmt*) {}); !error.ok())
            return error;
        if (const int rc = sqlite3_exec(db, trigger.definition.toUtf8().constData(), nullptr, nullptr, nullptr);
            rc != SQLITE_OK)
            return SqliteError(db, rc);
    }
    return {};
}

// Settings of the connection for the length of an import. Every value has passed the checks of FieldValue, which
// are the table's own constraints, so SQLite need not check them again; and the journal each row's statement keeps
// (for its triggers) stays in memory instead of a temporary file. Both go back when the import ends.
class BulkWriting
{
public:
    explicit BulkWriting(sqlite3* db) : m_db(db)
    {
        m_tempStore = Pragma("temp_store");
        Set("ignore_check_constraints", 1);
        Set("temp_store", 2);
    }
    ~BulkWriting()
    {
        Set("ignore_check_constraints", 0);
        Set("temp_store", m_tempStore);
    }
    BulkWriting(const BulkWriting&) = delete;
    BulkWriting& operator=(const BulkWriting&) = delete;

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
        // A setting that does not take only makes the import slower.
        const QByteArray sql = QByteArray("PRAGMA ") + name + " = " + QByteArray::number(value);
        sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
    }

    sqlite3* m_db;
    int m_tempStore = 0;
};

// One column the file feeds.
struct Target {
    QString name;
    FieldDef field;
    bool people = false;
    QVariant defaultValue; // what the column gets when its field is empty or refused
    QByteArray text;       // the UTF-8 of the line's text value, bound as it is; kept for the next line's
};

bool IsNumber(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::Long || type == FieldType::Double ||
           type == FieldType::Currency;
}

// Binds text without a copy: the buffer, reused from line to line, stays as it is until the statement has run.
int BindText(sqlite3_stmt* statement, int position, QStringEncoder& utf8, QByteArray& buffer, QStringView text)
{
    buffer.resize(utf8.requiredSpace(text.size()));
    const char* end = utf8.appendToBuffer(buffer.data(), text);
    return sqlite3_bind_text64(statement, position, buffer.constData(), sqlite3_uint64(end - buffer.constData()),
                               SQLITE_STATIC, SQLITE_UTF8);
}
} // namespace

QString ImportSummary::RefusalReport() const
{
    if (refused == 0)
        return {};
    QString report = refused == 1 ? QStringLiteral("1 value could not be stored and was left empty:")
                                  : QStringLiteral("%1 values could not be stored and were left empty:").arg(refused);
    for (const ImportRefusal& refusal : refusals)
        report += QStringLiteral("\r\nLine %1, column %2: '%3'")
                      .arg(refusal.line)
                      .arg(refusal.column, refusal.value.left(40));
    if (refused > refusals.size())
        report += QStringLiteral("\r\n... and %1 more.").arg(refused - refusals.size());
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
    QList<Target> targets;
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
        const auto same =
            std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.name == column->Name(); });
        if (same != targets.end()) {
            targetOfField << int(same - targets.begin());
            continue;
        }
        targetOfField << int(targets.size());
        targets.append({column->Name(), column->Field(), column->ColumnType() == clsColumn::People,
                        FieldValue::DefaultAsStorage(column->Field()), QByteArray()});
    }

    QFile file(settings.path);
    if (Result<QFile*> opened = OpenForReading(file); !opened)
        return opened.error();
    const qint64 total = file.size();

    // Every item gets the same creation and modification time: the moment the import began.
    QStringList names;
    QVariantList fixed;
    const QString now = JetDate::ToStorage(QDateTime::currentDateTime());
    for (const char* stamp : {"Created", "Modified"})
        if (table->field(QLatin1String(stamp))) {
            names << JetSql::QuoteIdentifier(QString::fromLatin1(stamp));
            fixed << now;
        }
    for (const Target& target : targets)
        names << JetSql::QuoteIdentifier(target.name);
    const QString sql =
        names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(JetSql::QuoteIdentifier(category.DBName()))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(JetSql::QuoteIdentifier(category.DBName()), names.join(QLatin1Char(',')),
                       QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));

    const BulkWriting bulk(db->handle());
    const BusyPointer busy;
    Transaction transaction(*db);
    if (!transaction.error().ok())
        return transaction.error();
    // Roughly: a line of a file takes some 40 bytes or more.
    const bool rebuildIndexes =
        total / 40 >
        modDBOperations::QueryCount(QStringLiteral("SELECT COUNT(*) FROM [") + category.DBName() + "]", db);
    QStringList indexes;
    if (rebuildIndexes) {
        Result<QStringList> dropped = DropOrdinaryIndexes(db->handle(), category.DBName());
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
                QStringLiteral("SELECT coalesce(max(rowid), 0) FROM ") + JetSql::QuoteIdentifier(table->name), &last);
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
    StatementPtr insert;
    if (DbError error = SqliteStatement::Prepare(db->handle(), sql, &insert); !error.ok())
        return error;

    ImportSummary summary;
    DelimitedReader reader(file, settings.format, settings.encoding);
    QStringList fields;
    if (settings.header)
        static_cast<void>(reader.ReadRecord(&fields)); // the field names are no item
    // The time stamps are the same for every item: bound once, they stay bound from line to line.
    for (qsizetype i = 0; i < fixed.size(); ++i)
        if (const int rc = SqliteValues::Bind(insert.get(), int(i + 1), fixed.at(i)); rc != SQLITE_OK)
            return SqliteError(db->handle(), rc);
    const int first = int(fixed.size()) + 1; // the parameter of the first target
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QList<bool> given(targets.size());
    while (reader.ReadRecord(&fields)) {
        given.fill(false);
        int rc = SQLITE_OK;
        const qsizetype used = std::min(fields.size(), qsizetype(targetOfField.size()));
        for (qsizetype f = 0; f < used && rc == SQLITE_OK; ++f) {
            const int t = targetOfField.at(f);
            const QString& text = fields.at(f);
            if (t < 0 || text.isEmpty())
                continue; // an empty value leaves the column its default
            Target& target = targets[t];
            const int position = first + t;
            if (target.field.type == FieldType::Text) {
                const QStringView cut = CutToSize(text, target.field.size > 0 ? target.field.size : DefaultTextSize);
                rc = BindText(insert.get(), position, utf8, target.text, cut);
                if (target.people)
                    AddPeopleNames(cut.toString(), category.ID());
            } else if (target.field.type == FieldType::Memo) {
                // Stored as the editor stores memos (RTF), so that the editor, the export and the published page
                // read the file's text back as it was, even a note that itself begins like RTF.
                rc = BindText(insert.get(), position, utf8, target.text, RtfPlainText::ToRtf(text));
            } else if (char date[19];
                       target.field.type == FieldType::DateTime && ImportConversion::StoredIsoDate(text, date)) {
                rc = sqlite3_bind_text(insert.get(), position, date, sizeof date, SQLITE_TRANSIENT);
            } else {
                const std::optional<double> number =
                    IsNumber(target.field.type) ? ImportConversion::PlainDecimal(text) : std::nullopt;
                const Result<QVariant> stored =
                    FieldValue::ToStorage(target.field, number ? QVariant(*number) : QVariant(text));
                if (!stored) {
                    if (summary.refusals.size() < ImportSummary::MaxListedRefusals)
                        summary.refusals.append({reader.RecordLine(), target.name, text});
                    ++summary.refused;
                    continue;
                }
                rc = SqliteValues::Bind(insert.get(), position, *stored);
            }
            given[t] = true;
        }
        for (qsizetype t = 0; t < targets.size() && rc == SQLITE_OK; ++t)
            if (!given.at(t))
                rc = SqliteValues::Bind(insert.get(), first + int(t), targets.at(t).defaultValue);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(insert.get());
        if (rc != SQLITE_DONE) {
            DbError error = SqliteError(db->handle(), rc);
            sqlite3_reset(insert.get());
            if (error.number != DbErrorNumber::Cancelled)
                error.message = QStringLiteral("Line %1 could not be imported, so nothing was: %2")
                                    .arg(reader.RecordLine())
                                    .arg(error.message);
            return error; // the transaction takes every item of this run back
        }
        sqlite3_reset(insert.get());
        if (++summary.items % RecordsPerStep == 0) {
            Q_EMIT Progress(reader.BytesRead(), total);
            Ui().ProcessEvents();
            if (m_cancel || Ui().CancelRequested())
                return DbError{DbErrorNumber::Cancelled,
                               QStringLiteral("The import was cancelled; nothing was imported.")};
        }
    }
    if (!reader.error().ok())
        return FileError(settings.path, reader.error().message);
    insert.reset();
    if (DbError error = PutTriggersBack(db->handle(), triggers, lastRowid); !error.ok())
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
