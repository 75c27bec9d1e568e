#include "platform/Database.h"

#include "platform/CatalogLock.h"
#include "platform/FieldValue.h"
#include "platform/JetSql.h"
#include "platform/Recordset.h"
#include "platform/SafeFile.h"
#include "platform/SqlFunctions.h"
#include "platform/SqliteValues.h"
#include "platform/UserInterface.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace
{
// 2: text compares through the catalog's own collation KST_NOCASE (version 1 replaced SQLite's NOCASE).
constexpr int EngineFormatVersion = 2;

// Plain row tables, not WITHOUT ROWID: a reader without the collation can still list their rows.
const char* const MetadataSchema[] = {
    "CREATE TABLE kst_fields (table_name TEXT NOT NULL COLLATE KST_NOCASE, "
    "field_name TEXT NOT NULL COLLATE KST_NOCASE, type INTEGER NOT NULL, size INTEGER NOT NULL DEFAULT 0, "
    "attributes INTEGER NOT NULL DEFAULT 0, required INTEGER NOT NULL DEFAULT 0, "
    "allow_zero_length INTEGER NOT NULL DEFAULT 0, default_value TEXT, ordinal INTEGER NOT NULL DEFAULT 0, PRIMARY KEY "
    "(table_name, field_name))",
    "CREATE TABLE kst_properties (table_name TEXT NOT NULL COLLATE KST_NOCASE, "
    "field_name TEXT NOT NULL COLLATE KST_NOCASE, name TEXT NOT NULL COLLATE KST_NOCASE, type INTEGER NOT NULL, value, "
    "PRIMARY KEY (table_name, field_name, name))",
};
// Every few thousand steps, so that a cancel or a time limit stops a long statement without slowing short ones.
constexpr int StepsBetweenChecks = 4000;
} // namespace

Database::Database(SqlitePtr db, QString path, bool readOnly)
    : m_db(std::move(db)), m_path(std::move(path)), m_statements(std::make_unique<StatementCache>(m_db.get())),
      m_readOnly(readOnly)
{
    sqlite3_progress_handler(m_db.get(), StepsBetweenChecks, &Database::ShouldStop, this);
}

void Database::SetStepBudget(qint64 steps)
{
    m_stepBudget = std::max<qint64>(steps, 0);
    m_stepsRun = 0;
    m_budgetSpent = false;
}

void Database::StopAfter(int seconds, Clock clock)
{
    if (seconds <= 0) {
        m_clock = {};
        return;
    }
    m_clock = clock ? std::move(clock) : Clock([] {
        return qint64(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    });
    m_deadline = m_clock() + qint64(seconds) * 1000;
}

int Database::ShouldStop(void* database)
{
    auto* self = static_cast<Database*>(database);
    if (self->m_stepBudget > 0) {
        self->m_stepsRun += StepsBetweenChecks;
        if (self->m_stepsRun >= self->m_stepBudget) {
            self->m_budgetSpent = true;
            return 1;
        }
    }
    if (Ui().CancelRequested())
        return 1;
    return self->m_clock && self->m_clock() >= self->m_deadline ? 1 : 0;
}

Database::~Database()
{
    Close();
}

void Database::Close()
{
    if (!m_db)
        return;
    // Result sets first: they give their statements back to the cache, which goes next.
    const QSet<Recordset*> recordsets = m_recordsets;
    for (Recordset* recordset : recordsets)
        recordset->Close();
    // Whatever is still open is undone; closing goes on whatever the rollback says.
    while (m_transactionDepth > 0)
        static_cast<void>(Rollback());
    m_statements.reset();
    m_tables.clear();
    m_db.reset();
    m_lock.reset(); // after the connection: see CatalogLock
}

Result<SqlitePtr> Database::OpenHandle(const QString& path, int flags, int busyTimeoutMs)
{
    sqlite3* raw = nullptr;
    // One thread uses a connection, so SQLite's own locking of each call is wasted work.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    SqlitePtr db(raw);
    if (rc != SQLITE_OK)
        return SqliteError(db.get(), rc);
    sqlite3_extended_result_codes(db.get(), 1);
    // Without this SQLite reads a quoted name that matches no field as a text constant, so a misspelt or deleted
    // field would silently compare as text (and an UPDATE ... WHERE on it could touch every row) instead of
    // failing. Text constants of the dialect are always written with single quotes.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A catalog may come from elsewhere with triggers, views or virtual tables the program did not make (opening
    // refuses those it finds). Whatever is in a file, its SQL never gets to damage the file on purpose (defensive:
    // no writable schema, no writes to the pages or to a virtual table's own tables), and calls from it reach only
    // the functions marked harmless, as the catalog's own are.
    for (const auto& [option, value] : {std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1}, {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}})
        if (rc = sqlite3_db_config(db.get(), option, value, nullptr); rc != SQLITE_OK)
            return SqliteError(db.get(), rc);
    sqlite3_busy_timeout(db.get(), busyTimeoutMs);
    // A larger page cache and memory-mapped reads keep lookups in big catalogs off the disk. A writer keeps the file
    // locked while it is open: without it every statement takes and drops the file lock and re-checks the file,
    // which costs more than the lookup itself; and a second program writing the same catalog at the same time is
    // refused instead of interleaving with it. A reader lets go of the file between its reads, so that it never
    // keeps the program's own writes from being saved for longer than one read.
    sqlite3_exec(db.get(), "PRAGMA cache_size = -65536; PRAGMA mmap_size = 268435456;", nullptr, nullptr, nullptr);
    if (flags & SQLITE_OPEN_READWRITE)
        sqlite3_exec(db.get(), "PRAGMA locking_mode = EXCLUSIVE;", nullptr, nullptr, nullptr);
    if (rc = RegisterCatalogFunctions(db.get()); rc == SQLITE_OK)
        rc = RegisterDialectLike(db.get());
    if (rc != SQLITE_OK)
        return SqliteError(db.get(), rc);
    return db;
}

namespace
{
// A new file may take a name that holds nothing yet, or an empty file made to reserve it.
bool Occupied(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && (!info.isFile() || info.size() > 0);
}

int PragmaInt(sqlite3* db, const char* sql, int* rcOut = nullptr)
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    StatementPtr stmt(raw);
    int value = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_ROW) {
            value = sqlite3_column_int(stmt.get(), 0);
            rc = SQLITE_OK;
        }
    }
    if (rcOut)
        *rcOut = rc == SQLITE_DONE ? SQLITE_OK : rc;
    return value;
}
} // namespace

Result<std::unique_ptr<Database>> Database::Create(const QString& path)
{
    if (Occupied(path))
        return DbError{DbErrorNumber::FileExists, QStringLiteral("The file '%1' already exists.").arg(path)};
    Result<SqlitePtr> handle = OpenHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, DefaultBusyTimeoutMs);
    if (!handle)
        return handle.error();
    // The new file is not a catalog yet: nobody else may open it for writing while it is made one.
    Result<std::shared_ptr<CatalogLock>> lock = CatalogLock::Acquire(path);
    if (!lock)
        return lock.error();
    std::unique_ptr<Database> db(new Database(std::move(handle.value()), path));
    db->m_lock = std::move(lock.value());
    QStringList setup{QStringLiteral("PRAGMA application_id = %1").arg(CatalogApplicationId),
                      QStringLiteral("PRAGMA user_version = %1").arg(EngineFormatVersion)};
    for (const char* statement : MetadataSchema)
        setup << QString::fromLatin1(statement);
    for (const QString& statement : setup) {
        if (const DbError error = db->RunSqlite(statement); !error.ok()) {
            db->Close();
            QFile::remove(path);
            return error;
        }
    }
    return db;
}

DbError Database::CheckCatalogPath(const QString& path)
{
    struct stat status {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {DbErrorNumber::FileNotFound, QStringLiteral("The file '%1' cannot be found.").arg(path)};
    const char* kind = S_ISDIR(status.st_mode)                              ? "a folder"
                       : S_ISFIFO(status.st_mode)                           ? "a named pipe"
                       : S_ISSOCK(status.st_mode)                           ? "a socket"
                       : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                       : !S_ISREG(status.st_mode)                           ? "not a regular file"
                       : status.st_size == 0                                ? "empty"
                                                                            : nullptr;
    if (kind)
        return {DbErrorNumber::CannotOpenFile,
                QStringLiteral("'%1' is %2, not a catalog file.").arg(path, QLatin1String(kind))};
    return {};
}

namespace
{
// A journal holds a change to undo only while its header is whole: SQLite zeroes the header when a change
// commits, and keeps the zeroed file in some modes (an exclusive lock, persisted journals), which is no
// unfinished change at all.
bool IsHotJournal(const QString& journal)
{
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(magic.size()) == magic;
}
} // namespace

DbError Database::CheckUnfinishedChange(const QString& path, bool readOnly)
{
    // A journal left by a change that never finished is undone by SQLite when the file is next opened, which
    // writes the catalog and removes the journal beside it.
    const QString journal = path + QStringLiteral("-journal");
    if (!IsHotJournal(journal))
        return {};
    if (readOnly)
        return {DbErrorNumber::CannotOpenFile,
                QStringLiteral("The catalog '%1' has an unfinished change (in '%2'); open it in Kestrowan to undo "
                               "the change before reading it.")
                    .arg(path, journal)};
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isWritable())
        return {DbErrorNumber::ReadOnly,
                QStringLiteral("The folder '%1' is read-only, and the catalog '%2' has an unfinished change that can "
                               "only be undone where its journal can be removed: make the folder writable, or copy "
                               "the catalog together with '%3' to a folder that is.")
                    .arg(folder, path, journal)};
    return {};
}

Result<std::unique_ptr<Database>> Database::Open(const QString& path, int busyTimeoutMs, OpenMode mode)
{
    if (DbError error = CheckCatalogPath(path); !error.ok())
        return error;
    const bool readOnly = mode == OpenMode::ReadOnly;
    // Taken before anything is read or mended: an unfinished change is undone only by the one who writes.
    std::shared_ptr<CatalogLock> lock;
    if (!readOnly) {
        Result<std::shared_ptr<CatalogLock>> acquired = CatalogLock::Acquire(path);
        if (!acquired)
            return acquired.error();
        lock = std::move(acquired.value());
    }
    if (DbError error = CheckUnfinishedChange(path, readOnly); !error.ok())
        return error;
    Result<SqlitePtr> handle = OpenHandle(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, busyTimeoutMs);
    if (!handle)
        return DbError{DbErrorNumber::CannotOpenFile,
                       QStringLiteral("The file '%1' cannot be opened: %2").arg(path, handle.error().message)};
    // A file another program holds locked cannot be read now; that is not damage.
    const auto unreadable = [&path](int rc) {
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            return DbError{3045, QStringLiteral("The file '%1' is in use by another program.").arg(path)};
        return DbError{DbErrorNumber::CannotOpenFile,
                       QStringLiteral("The file '%1' is damaged or is not a catalog file.").arg(path)};
    };
    int rc = SQLITE_OK;
    const int applicationId = PragmaInt(handle->get(), "PRAGMA application_id", &rc);
    if (rc != SQLITE_OK)
        return unreadable(rc);
    // The engine reads every definition from these two, so they must be plain tables: a view or a virtual table
    // in their place answers with whatever it computes, and a recursive view never stops answering.
    const int metadataTables = PragmaInt(handle->get(),
                                         "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                                         "('kst_fields','kst_properties') AND substr(sql, 1, 13) = 'CREATE TABLE '",
                                         &rc);
    if (rc != SQLITE_OK)
        return unreadable(rc);
    if (applicationId != CatalogApplicationId || metadataTables != 2)
        return DbError{DbErrorNumber::CannotOpenFile, QStringLiteral("The file '%1' is not a catalog file.").arg(path)};
    const int version = PragmaInt(handle->get(), "PRAGMA user_version", &rc);
    if (rc != SQLITE_OK)
        return unreadable(rc);
    if (version < EngineFormatVersion) {
        // Converting writes the file, which a read-only opening promises not to do.
        if (readOnly)
            return DbError{DbErrorNumber::ReadOnly,
                           QStringLiteral("The catalog '%1' was written by an older version and must be opened in "
                                          "Kestrowan once, to be brought up to date, before it can be read here.")
                               .arg(path)};
        if (DbError error = ConvertToCatalogCollation(handle->get(), path, EngineFormatVersion); !error.ok())
            return error;
    }
    // A compaction cut short before its rename leaves its full-size working copy beside the catalog. None is
    // running now: a compaction holds both this program's lock and SQLite's on the file until its copy has taken
    // the catalog's name, and this opening has just taken the one and read under the other.
    if (!readOnly)
        SafeFile::RemoveLeftovers(SafeFile::Resolved(path), SafeFile::CompactionPurpose());
    std::unique_ptr<Database> db(new Database(std::move(handle.value()), path, readOnly));
    db->m_lock = std::move(lock);
    return db;
}

DbError Database::Prepare(const QString& sqliteSql, CachedStatement* statement)
{
    if (!m_db)
        return {DbErrorNumber::NotOpen, QStringLiteral("The catalog is not open.")};
    DbError error;
    *statement = m_statements->acquire(sqliteSql, &error);
    return error;
}

namespace
{
// Why a change was not saved when another program's read transaction kept it from the file.
QString CommitRefusedWhileRead()
{
    return QStringLiteral("The changes could not be saved because another program is reading the catalog, so none "
                          "of them was kept. Try again when the other program has finished or is closed.");
}
} // namespace

DbError Database::RunSqlite(const QString& sqliteSql, const QVariantList& params)
{
    CachedStatement statement;
    if (DbError error = Prepare(sqliteSql, &statement); !error.ok())
        return error;
    // Transaction statements are read-only to SQLite; every other write first makes sure it lands in the
    // transaction the engine has open, or in none.
    const bool writes = !sqlite3_stmt_readonly(statement.get());
    if (writes)
        if (DbError error = CheckTransactionState(); !error.ok())
            return error;
    int rc = SqliteValues::BindAll(statement.get(), params);
    if (rc != SQLITE_OK)
        return SqliteError(m_db.get(), rc);
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE)
        return {};
    DbError error = SqliteError(m_db.get(), rc);
    // A change of its own that another program's reading kept from the file: SQLite has undone it whole.
    if (writes && (rc & 0xff) == SQLITE_BUSY && m_transactionDepth == 0)
        error.message = CommitRefusedWhileRead();
    return error;
}

Result<int> Database::Execute(const QString& sql)
{
    const Result<JetSql::Translated> translated = JetSql::Translate(sql);
    if (!translated)
        return translated.error();
    const QString head = translated->sql.trimmed().left(8).toUpper();
    const bool changesSchema = head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("DROP")) ||
                               head.startsWith(QLatin1String("ALTER"));
    if (changesSchema)
        m_statements->clear();
    const int before = sqlite3_total_changes(m_db.get());
    if (DbError error = RunSqlite(translated->sql, translated->params); !error.ok())
        return error;
    if (changesSchema)
        m_tables.clear();
    // Rows the statement itself changed; rows a normalising trigger touched again are not counted twice.
    return int(sqlite3_changes(m_db.get()) >= 0 && sqlite3_total_changes(m_db.get()) > before
                   ? sqlite3_changes(m_db.get())
                   : 0);
}

Result<QVariant> Database::LookupValue(const QString& sql)
{
    const Result<JetSql::Translated> translated = JetSql::Translate(sql);
    if (!translated)
        return translated.error();
    CachedStatement statement;
    if (DbError error = StepToFirstRow(translated->sql, translated->params, &statement); !error.ok())
        return error;
    if (sqlite3_column_count(statement.get()) < 1)
        return DbError{DbErrorNumber::NoCurrentRecord, QStringLiteral("The statement returns no field.")};
    // Typed by the field it comes from, so Yes/No reads as True/False and dates as dates.
    const char* table = sqlite3_column_table_name(statement.get(), 0);
    const char* origin = sqlite3_column_origin_name(statement.get(), 0);
    const QVariant stored = SqliteValues::Column(statement.get(), 0);
    if (table && origin)
        if (const TableDef* def = CachedTable(QString::fromUtf8(table)))
            return FieldValue::FromStorage(def->field(QString::fromUtf8(origin)), stored);
    return stored;
}

Result<std::unique_ptr<Recordset>> Database::OpenRecordset(const QString& tableOrSql, RecordsetType type, bool readOnly)
{
    return Recordset::Open(*this, tableOrSql, type, readOnly);
}

DbError Database::CheckTransactionState()
{
    const bool inTransaction = !sqlite3_get_autocommit(m_db.get());
    if (m_transactionDepth == 0 && inTransaction) {
        // Begun behind the engine's back: whatever it holds would be undone when the file closes, together with
        // every change made after it, each reported done. It is undone now, and this change is not made.
        EndWholeTransaction();
        return {DbErrorNumber::Unexpected,
                QStringLiteral("An unfinished change was found open on the catalog and has been undone; the new "
                               "change was not made. Please try it again.")};
    }
    if (m_transactionDepth > 0 && !inTransaction)
        // SQLite ended the transaction itself after an error (a full disk, a failed commit): what follows would be
        // kept on its own, without the part that was undone.
        return {DbErrorNumber::Unexpected,
                QStringLiteral("The change was ended by an earlier error and nothing of it was kept.")};
    return {};
}

void Database::EndWholeTransaction()
{
    m_statements->clear();
    // ROLLBACK ends the transaction whatever state it is in; should SQLite have ended it already, it says so and
    // there is nothing left to undo.
    static_cast<void>(RunSqlite(QStringLiteral("ROLLBACK")));
    m_transactionDepth = 0;
    m_tables.clear(); // the rollback may have undone schema changes
}

DbError Database::BeginTrans()
{
    if (DbError error = CheckTransactionState(); !error.ok())
        return error;
    if (DbError error = RunSqlite(QStringLiteral("SAVEPOINT kst_%1").arg(m_transactionDepth + 1)); !error.ok())
        return error;
    ++m_transactionDepth;
    return {};
}

DbError Database::CommitTrans()
{
    if (m_transactionDepth == 0)
        return {3034, QStringLiteral("Commit without a transaction.")};
    if (m_transactionDepth > 1 && !sqlite3_get_autocommit(m_db.get())) {
        // An inner level joins the one around it; nothing reaches the file yet.
        if (DbError error = RunSqlite(QStringLiteral("RELEASE kst_%1").arg(m_transactionDepth)); !error.ok())
            return error;
        --m_transactionDepth;
        return {};
    }
    // The outermost level writes the file. When that fails (another program reading the file past the busy
    // time-out, a full disk) SQLite may keep the transaction open: it is ended here, so that nothing of it stays
    // behind to be undone later together with changes reported done.
    DbError error = sqlite3_get_autocommit(m_db.get())
                        ? DbError{DbErrorNumber::Unexpected, QStringLiteral("the change was ended by an earlier error")}
                        : RunSqlite(QStringLiteral("RELEASE kst_1"));
    if (error.ok() && sqlite3_get_autocommit(m_db.get())) {
        m_transactionDepth = 0;
        return {};
    }
    EndWholeTransaction();
    if (error.ok())
        error = {DbErrorNumber::Unexpected, QStringLiteral("the change was not written")};
    error.message =
        error.number == 3008
            ? CommitRefusedWhileRead()
            : QStringLiteral("The changes could not be saved, so none of them was kept: %1").arg(error.message);
    return error;
}

DbError Database::Rollback()
{
    if (m_transactionDepth == 0)
        return {3034, QStringLiteral("Rollback without a transaction.")};
    if (m_transactionDepth == 1 || sqlite3_get_autocommit(m_db.get())) {
        // The outermost level (or one SQLite has ended already) ends the whole transaction: "ROLLBACK TO" and
        // "RELEASE" would write the file again, and could fail as the commit did, leaving it open.
        EndWholeTransaction();
        return {};
    }
    const QString name = QStringLiteral("kst_%1").arg(m_transactionDepth);
    m_statements->clear();
    const DbError error = RunSqlite(QStringLiteral("ROLLBACK TO ") + name);
    // Releasing an inner savepoint writes nothing; should it fail, the level ends with the outer one.
    static_cast<void>(RunSqlite(QStringLiteral("RELEASE ") + name));
    --m_transactionDepth;
    m_tables.clear(); // the rollback may have undone schema changes
    return error;
}

Transaction::Transaction(Database& db) : m_db(db)
{
    m_error = m_db.BeginTrans();
    m_open = m_error.ok();
    m_level = m_db.transactionDepth();
}

Transaction::~Transaction()
{
    // A destructor has no one to tell; a rollback that fails leaves the work undone when the file closes.
    if (m_open && m_db.transactionDepth() >= m_level)
        static_cast<void>(m_db.Rollback());
}

DbError Transaction::Commit()
{
    if (!m_open)
        return !m_error.ok() ? m_error : DbError{3034, QStringLiteral("The transaction has ended.")};
    m_open = false;
    if (m_db.transactionDepth() < m_level)
        return {3034, QStringLiteral("The transaction was ended by an error before it could be saved.")};
    if (DbError error = m_db.CommitTrans(); !error.ok()) {
        // A failed outermost commit has ended the transaction already; an inner level is undone here.
        if (m_db.transactionDepth() >= m_level)
            static_cast<void>(m_db.Rollback()); // the commit's error is the one reported
        return error;
    }
    return {};
}

Result<QVariant> Database::LookupSqlite(const QString& sqliteSql, const QVariantList& params)
{
    CachedStatement statement;
    if (DbError error = StepToFirstRow(sqliteSql, params, &statement); !error.ok())
        return error;
    return SqliteValues::Column(statement.get(), 0);
}

DbError Database::StepToFirstRow(const QString& sqliteSql, const QVariantList& params, CachedStatement* statement)
{
    if (DbError error = Prepare(sqliteSql, statement); !error.ok())
        return error;
    int rc = SqliteValues::BindAll(statement->get(), params);
    if (rc != SQLITE_OK)
        return SqliteError(m_db.get(), rc);
    rc = sqlite3_step(statement->get());
    if (rc == SQLITE_DONE)
        return DbError{DbErrorNumber::NoCurrentRecord, QStringLiteral("No current record.")};
    if (rc != SQLITE_ROW)
        return SqliteError(m_db.get(), rc);
    return {};
}

qint64 Database::ReserveId(const QString& table, const QString& idField)
{
    // The next number is known as soon as a row is started, as callers expect. It is taken from the table's
    // sequence at once, so rows added meanwhile (by SQL or by another result set) number on after it; a row
    // that is cancelled leaves its number unused, as catalogs always did.
    qint64 next = 0;
    if (const Result<QVariant> seq =
            LookupSqlite(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table}))
        next = std::max(next, seq->toLongLong());
    if (const Result<QVariant> max =
            LookupSqlite(QStringLiteral("SELECT max(%1) FROM %2")
                             .arg(JetSql::QuoteIdentifier(idField), JetSql::QuoteIdentifier(table))))
        next = std::max(next, max->toLongLong());
    ++next;
    const DbError updated =
        RunSqlite(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {next, table});
    // A number that cannot be recorded is still free in the table: at worst a row added meanwhile takes it
    // first, and the key then refuses the second row rather than let the two mix.
    if (updated.ok() && sqlite3_changes(m_db.get()) == 0)
        static_cast<void>(
            RunSqlite(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, next}));
    return next;
}

DbError Database::LockExclusive()
{
    // Every connection uses the exclusive locking mode, in which the lock a write transaction takes is kept until
    // the file closes.
    DbError error = RunSqlite(QStringLiteral("BEGIN EXCLUSIVE"));
    if (error.ok())
        error = RunSqlite(QStringLiteral("COMMIT"));
    if (error.number == 3008)
        return {3045, QStringLiteral("The file '%1' is in use by another program.").arg(m_path)};
    return error;
}

Result<QStringList> Database::IntegrityProblems()
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(m_db.get(), "PRAGMA integrity_check(20)", -1, &raw, nullptr);
    StatementPtr stmt(raw);
    QStringList problems;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(stmt.get())) != SQLITE_ROW)
            break;
        const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
        if (line != QLatin1String("ok"))
            problems << line;
    }
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        problems << QString::fromUtf8(sqlite3_errstr(rc));
    return problems;
}

Result<QStringList> Database::CheckIntegrity(const QString& path, int busyTimeoutMs)
{
    Result<std::unique_ptr<Database>> db = Open(path, busyTimeoutMs);
    if (!db)
        return db.error();
    return db.value()->IntegrityProblems();
}

DbError Database::CompactInto(const QString& target)
{
    if (Occupied(target))
        return {DbErrorNumber::FileExists, QStringLiteral("The file '%1' already exists.").arg(target)};
    const DbError error = RunSqlite(QStringLiteral("VACUUM INTO ?"), {target});
    if (!error.ok())
        QFile::remove(target);
    return error;
}

DbError Database::Compact(const QString& source, const QString& target)
{
    Result<std::unique_ptr<Database>> db = Open(source);
    if (!db)
        return db.error();
    return db.value()->CompactInto(target);
}
