#pragma once
#include "platform/FieldDef.h"
#include "platform/Result.h"
#include "platform/SqliteHandles.h"
#include "platform/StatementCache.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class CatalogLock;
class Recordset;

enum class RecordsetType { Table = 1, Dynaset = 2, Snapshot = 4, ForwardOnly = 8 };

// Types of custom properties, numbered like field types (1 Yes/No, 3 Integer, 4 Long, 10 Text, ...).
enum class PropertyType : int { Boolean = 1, Integer = 3, Long = 4, Double = 7, DateTime = 8, Text = 10 };

// Whose property list: the database (both names empty), a table (field empty) or a field.
struct PropertyOwner {
    QString table;
    QString field;
};

struct Property {
    QString name;
    PropertyType type = PropertyType::Text;
    QVariant value;
};

// The catalog engine: a catalog file opened for reading and writing. SQLite underneath; the catalog's SQL
// dialect, field types and rules, table definitions, indexes and custom properties on top.
class Database
{
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // How long a statement waits for a file another program holds locked before the file is reported in use.
    static constexpr int DefaultBusyTimeoutMs = 2000;

    // Makes a new, empty catalog-format file; refuses a path that exists, unless it is an empty file made to
    // reserve the name.
    static Result<std::unique_ptr<Database>> Create(const QString& path);
    // ReadOnly is for readers that must leave the file as it is, byte for byte: SQLite itself refuses every
    // write, and a damaged file (or one with an unfinished change) is reported rather than mended.
    enum class OpenMode { ReadWrite, ReadOnly };

    // Opens a catalog-format file. Missing, empty, damaged and foreign files are refused with error 3049
    // (3024 when missing) and left as they were; a file another program holds locked, with 3045. Opened for
    // writing, the file stays locked against other programs' writing openings until it is closed (CatalogLock),
    // so two programs never both edit one catalog.
    static Result<std::unique_ptr<Database>> Open(const QString& path, int busyTimeoutMs = DefaultBusyTimeoutMs,
                                                  OpenMode mode = OpenMode::ReadWrite);

    // A catalog Open refuses because a stored definition in its schema cannot be read (an index's or a trigger's,
    // say), opened only to be salvaged into a new file (SalvageInto), where the program's own objects are made
    // again; schemaDamage() says what SQLite found. Refuses every file Open refuses for another reason, with 3049.
    static Result<std::unique_ptr<Database>> OpenToRepair(const QString& path,
                                                          int busyTimeoutMs = DefaultBusyTimeoutMs);
    QString schemaDamage() const { return m_schemaDamage; }

    // Why the path cannot be a catalog file (missing 3024; a folder, pipe, device or empty file 3049); none
    // when it is a regular file with something in it.
    static DbError CheckCatalogPath(const QString& path);

    // Milliseconds of a steady clock. Tests give their own, so that none waits on the real one.
    using Clock = std::function<qint64()>;
    // Statements still running `seconds` from now (by the clock, the steady system clock when none is given)
    // stop with error 3059, as they do when Ui().CancelRequested(); 0 takes the limit away.
    void StopAfter(int seconds, Clock clock = {});
    // Statements stop with error 3059 once the connection has run about `steps` SQLite steps in all, from now
    // on; 0 takes the budget away. Reading a file the program did not make, a view or query in it that never
    // ends then ends all the same, after the same work on every machine.
    void SetStepBudget(qint64 steps);
    // Whether a statement was stopped because the budget was spent.
    bool stepBudgetSpent() const { return m_budgetSpent; }

    QString path() const { return m_path; }
    bool readOnly() const { return m_readOnly; }
    bool isOpen() const { return m_db != nullptr; }
    void Close();

    // SQL in the catalog's dialect.
    Result<int> Execute(const QString& sql);
    Result<std::unique_ptr<Recordset>>
    OpenRecordset(const QString& tableOrSql, RecordsetType type = RecordsetType::Dynaset, bool readOnly = false);
    // The first field of the first row, read through the statement cache. A missing row gives error 3021;
    // Null gives an invalid QVariant.
    Result<QVariant> LookupValue(const QString& sql);

    // Transactions nest; an outer rollback undoes the inner commits too. A commit of the outermost level that fails
    // (another program reading the file, a full disk) ends the whole transaction, keeping nothing of it.
    DbError BeginTrans();
    DbError CommitTrans();
    DbError Rollback();
    int transactionDepth() const { return m_transactionDepth; }

    // Table definitions. Every change is atomic: whole or not at all.
    QStringList TableNames() const;
    bool TableExists(const QString& name) const;
    Result<TableDef> Table(const QString& name) const; // fields in ordinal order, and indexes
    // How SQL names the table's row number (SchemaSql::RowIdName): rowid unless a column of that name shadows it.
    QString RowIdName(const QString& table) const;
    DbError CreateTable(const TableDef& table);
    DbError DeleteTable(const QString& name);
    DbError RenameTable(const QString& oldName, const QString& newName);
    DbError AppendField(const QString& table, const FieldDef& field);
    DbError DeleteField(const QString& table, const QString& field);
    DbError RenameField(const QString& table, const QString& oldName, const QString& newName);
    DbError SetFieldDefault(const QString& table, const QString& field, const QString& defaultValue);
    // Puts the fields in order of the given positions; fields with equal positions keep their order.
    DbError SetFieldOrdinals(const QString& table, const QHash<QString, int>& positions);
    DbError CreateIndex(const QString& table, const IndexDef& index);
    DbError DeleteIndex(const QString& table, const QString& indexName);

    // Custom properties of the database, a table or a field.
    Result<Property> GetProperty(const PropertyOwner& owner, const QString& name) const; // 3270 when absent
    QList<Property> Properties(const PropertyOwner& owner) const;
    DbError SetProperty(const PropertyOwner& owner, const QString& name, const QVariant& value,
                        PropertyType type = PropertyType::Text);
    DbError DeleteProperty(const PropertyOwner& owner, const QString& name);

    // Maintenance. A maintenance run takes the file for itself first, so no other program reads or writes it
    // until the run closes it; 3045 when another program has it open.
    DbError LockExclusive();
    // The damage SQLite finds in the file (none when it is sound).
    Result<QStringList> IntegrityProblems();
    // The same for a file that is not open; an error when it cannot be opened.
    static Result<QStringList> CheckIntegrity(const QString& path, int busyTimeoutMs = DefaultBusyTimeoutMs);
    // A fresh, dense copy of a sound catalog; target must not exist or be an empty file.
    DbError CompactInto(const QString& target);
    static DbError Compact(const QString& source, const QString& target);
    // Copies every row of a damaged catalog that can still be read into target (an empty file), with the same
    // tables, indexes and field rules; what each table kept and lost.
    struct SalvagedTable {
        QString name;
        qint64 saved = 0;
        qint64 lost = 0; // -1 when the damage hides how many rows there were
    };
    Result<QList<SalvagedTable>> SalvageInto(const QString& target);

    sqlite3* handle() const { return m_db.get(); }

    // What is kept beside a table (the quick-search index of its text) follows changes to its definition through
    // this hook, inside the change's transaction: Before (while the old definition stands), After (the new one
    // stands, with its own triggers made again) and Dropped (the table is about to go, or to take another name).
    // An error undoes the whole change.
    enum class TableChange { Before, After, Dropped };
    using TableChangeHook = std::function<DbError(const QString& table, TableChange change)>;
    void SetTableChangeHook(TableChangeHook hook) { m_tableChangeHook = std::move(hook); }

private:
    friend class Recordset;
    friend class Transaction;
    Database(SqlitePtr db, QString path, bool readOnly = false);
    static Result<SqlitePtr> OpenHandle(const QString& path, int flags, int busyTimeoutMs);
    // Marks a file as a catalog in SQLite's header, so foreign databases are told apart without reading tables.
    static constexpr int CatalogApplicationId = 0x4B53544C; // "KSTL"
    // Brings a catalog written when the engine replaced SQLite's NOCASE over to KST_NOCASE, in one transaction,
    // and records formatVersion in it. A file that cannot be written is refused unchanged.
    static DbError ConvertToCatalogCollation(sqlite3* db, const QString& path, int formatVersion);
    // Error 3265 naming the table, field or index that is not there.
    static DbError NotFound(const QString& what);
    // Refuses a file whose journal holds an unfinished change that opening it would undo in place: always when
    // opening read-only, which must leave the file as it is; otherwise when the folder is read-only, where
    // undoing it cannot finish.
    static DbError CheckUnfinishedChange(const QString& path, bool readOnly);
    // SQLite's progress handler: non-zero stops the running statement.
    static int ShouldStop(void* database);

    DbError Prepare(const QString& sqliteSql, CachedStatement* statement);
    // Whether SQLite is inside a transaction exactly when the engine has one open; a write is refused otherwise
    // (and a transaction begun behind the engine's back is undone).
    DbError CheckTransactionState();
    // Undoes the whole transaction, whatever level the engine counts.
    void EndWholeTransaction();
    DbError RunSqlite(const QString& sqliteSql, const QVariantList& params = {});
    Result<QVariant> LookupSqlite(const QString& sqliteSql, const QVariantList& params = {});
    // Prepares (from the cache), binds and steps to the first row; 3021 when there is none.
    DbError StepToFirstRow(const QString& sqliteSql, const QVariantList& params, CachedStatement* statement);
    DbError ExecuteDdl(const QStringList& statements);
    DbError ExecuteFieldChange(const QString& table, const std::function<DbError()>& change);
    const TableDef* CachedTable(const QString& name) const;
    void ForgetTable(const QString& name) const;
    DbError RebuildTable(const QString& table, const QList<FieldDef>& newFields);
    DbError WriteFieldRecord(const QString& table, const FieldDef& field);
    DbError RecreateTriggers(const QString& table);
    // Drops the triggers that keep one field's values in shape; they are named after the field.
    DbError DropFieldTriggers(const QString& table, const QString& field);
    QString FreeIndexName(const QString& table, const QString& index) const;
    // The definition the program gives its own index or trigger of that name on table, as it makes it; empty for
    // an object the program does not make.
    QString RemadeDefinition(const QString& type, const QString& name, const QString& table) const;
    // The first column of every row of a question about the file's own schema (sqlite_schema, pragma tables).
    QStringList SchemaNames(const QString& sql, const QVariantList& params = {}) const;
    qint64 ReserveId(const QString& table, const QString& idField);

    // Held while the file is open for writing; declared first so that it goes after the connection.
    std::shared_ptr<CatalogLock> m_lock;
    SqlitePtr m_db;
    QString m_path;
    std::unique_ptr<StatementCache> m_statements;
    mutable QHash<QString, TableDef> m_tables; // by case-folded name
    QSet<Recordset*> m_recordsets;             // open result sets, closed with the database
    int m_transactionDepth = 0;
    bool m_readOnly = false;
    Clock m_clock;
    qint64 m_deadline = 0;   // by m_clock, when it is set
    qint64 m_stepBudget = 0; // 0: none
    qint64 m_stepsRun = 0;   // since the budget was set, counted at each progress check
    bool m_budgetSpent = false;
    TableChangeHook m_tableChangeHook;
    QString m_schemaDamage; // set by OpenToRepair
};

// Runs a block atomically: commits when told to, rolls back otherwise (on every way out).
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const DbError& error() const { return m_error; }
    DbError Commit();

private:
    Database& m_db;
    DbError m_error;
    bool m_open = false;
    int m_level = 0; // the engine's depth with this transaction open
};

// Result sets come with the database: every caller that opens one uses it.
#include "platform/Recordset.h"
