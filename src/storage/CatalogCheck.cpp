#include "storage/CatalogCheck.h"

#include "app/clsCatalog.h"
#include "platform/Database.h"
#include "platform/JetSql.h"
#include "platform/SchemaSql.h"
#include "platform/SqliteStatement.h"
#include "search/SearchIndex.h"

#include <QSet>

namespace CatalogCheck
{
namespace
{

DbError Damaged(const QString& what)
{
    return {DbErrorNumber::CannotOpenFile, QStringLiteral("The catalog is damaged: %1").arg(what)};
}

bool HasTable(Database& db, const QString& name)
{
    return db.TableNames().contains(name, Qt::CaseInsensitive);
}

DbError Run(Database& db, const QString& sql, const QVariantList& params = {})
{
    return SqliteStatement::RunOnce(db.handle(), sql, params);
}

Result<qint64> Number(Database& db, const QString& sql, const QVariantList& params = {})
{
    return SqliteStatement::NumberOnce(db.handle(), sql, params);
}

// The items tables ("ktbl" + ID) that no [Categories] row names, by their names case-folded.
Result<QSet<QString>> TablesWithoutCategory(Database& db)
{
    QSet<QString> tables;
    for (const QString& table : db.TableNames())
        if (SearchIndex::IsDataTable(table))
            tables.insert(table.toCaseFolded());
    if (!HasTable(db, QStringLiteral("Categories")))
        return tables;
    Result<std::unique_ptr<Recordset>> rows =
        db.OpenRecordset(QStringLiteral("SELECT [ID] FROM [Categories]"), RecordsetType::ForwardOnly, true);
    if (!rows)
        return rows.error();
    DbError moved;
    for (Recordset& rs = *rows.value(); moved.ok() && !rs.Eof(); moved = rs.MoveNext())
        tables.remove((QStringLiteral("ktbl") + rs.Value(0).toString()).toCaseFolded());
    if (!moved.ok())
        return moved;
    return tables;
}

// How SQLite itself writes the definitions of the objects that never run anything of their own: a plain table and
// an index. Anything else (and anything written otherwise: with a comment or a space in front, in small letters)
// is a trigger, view or virtual table, or something pretending not to be one.
bool IsInert(const QString& sql)
{
    return sql.startsWith(QLatin1String("CREATE TABLE ")) || sql.startsWith(QLatin1String("CREATE INDEX ")) ||
           sql.startsWith(QLatin1String("CREATE UNIQUE INDEX "));
}

QString KindOf(const QString& sql)
{
    if (sql.startsWith(QLatin1String("CREATE TRIGGER ")))
        return QStringLiteral("trigger");
    if (sql.startsWith(QLatin1String("CREATE VIEW ")))
        return QStringLiteral("view");
    if (sql.startsWith(QLatin1String("CREATE VIRTUAL TABLE ")))
        return QStringLiteral("virtual table");
    return QStringLiteral("schema entry");
}

// The engine's field triggers as earlier builds made them for a table that has a column named like the row number:
// saying "rowid", which that column shadows, so that they act on the rows the column's values name. They are the
// program's own, to be made again (RenewShadowedTriggers). Statement by statement, as CreateTriggers gives them.
QList<std::pair<QString, QString>> ShadowedTriggerPairs(const TableDef& def)
{
    QList<std::pair<QString, QString>> pairs;
    const QString rowid = SchemaSql::RowIdName(def.fields);
    if (rowid == QLatin1String("rowid"))
        return pairs;
    const QString current = QStringLiteral(" WHERE %1 = NEW.%1; END").arg(rowid);
    for (const QString& statement : SchemaSql::CreateTriggers(def.name, def.fields))
        pairs.append({QString(statement).replace(current, QStringLiteral(" WHERE rowid = NEW.rowid; END")), statement});
    return pairs;
}

QStringList ShadowedTriggers(const TableDef& def)
{
    QStringList earlier;
    for (const auto& [stale, current] : ShadowedTriggerPairs(def))
        earlier << stale;
    return earlier;
}

bool MadeByProgram(Database& db, const QString& kind, const QString& name, const QString& table, const QString& sql)
{
    if (kind == QLatin1String("virtual table"))
        return SearchIndex::IsIndexObject(QStringLiteral("table"), name, sql) ||
               SearchIndex::IsLegacyIndexObject(db, QStringLiteral("table"), name, sql);
    if (kind != QLatin1String("trigger"))
        return false;
    if (SearchIndex::IsIndexObject(QStringLiteral("trigger"), name, sql) ||
        SearchIndex::IsLegacyIndexObject(db, QStringLiteral("trigger"), name, sql))
        return true;
    // The engine's triggers that keep a field's values in shape, as it would make them for the table now, or as
    // earlier builds made them for a table with a column named like the row number.
    const Result<TableDef> def = db.Table(table);
    return def &&
           (SchemaSql::CreateTriggers(def->name, def->fields).contains(sql) || ShadowedTriggers(*def).contains(sql));
}

} // namespace

Result<int> DataVersion(Database& db)
{
    if (!HasTable(db, QStringLiteral("Catalog")))
        return Damaged(QStringLiteral("it has no table Catalog (its settings)."));
    const Result<qint64> rows = Number(db, QStringLiteral("SELECT count(*) FROM \"Catalog\""));
    if (!rows)
        return rows.error();
    if (*rows == 0)
        return Damaged(QStringLiteral("its settings table Catalog has no row."));
    const Result<QVariant> version = db.LookupValue(QStringLiteral("SELECT [DataVersion] FROM [Catalog]"));
    bool number = false;
    const int value = version && version->isValid() && !version->isNull() ? version->toInt(&number) : 0;
    if (!number)
        return Damaged(QStringLiteral("its settings (table Catalog) record no data version."));
    return value;
}

Result<QStringList> MissingTables(Database& db)
{
    const QStringList tables = db.TableNames();
    QStringList missing;
    for (const char* system : {"Catalog", "Categories", "Tree", "Columns"})
        if (!tables.contains(QLatin1String(system), Qt::CaseInsensitive))
            missing << QLatin1String(system);
    // A category whose items table is gone would show as empty, as if its items had been deleted.
    if (!missing.contains(QLatin1String("Categories"))) {
        Result<std::unique_ptr<Recordset>> rows = db.OpenRecordset(
            QStringLiteral("SELECT [ID],[Name] FROM [Categories] ORDER BY [ID]"), RecordsetType::ForwardOnly, true);
        if (!rows)
            return rows.error();
        DbError moved;
        for (Recordset& rs = *rows.value(); moved.ok() && !rs.Eof(); moved = rs.MoveNext())
            if (!tables.contains(QStringLiteral("ktbl") + rs.Value(0).toString(), Qt::CaseInsensitive))
                missing << QStringLiteral("ktbl%1 (the items of the category '%2')")
                               .arg(rs.Value(0).toString(), rs.Value(1).toString());
        if (!moved.ok())
            return moved;
    }
    return missing;
}

DbError RefuseMissingTables(Database& db)
{
    const Result<QStringList> missing = MissingTables(db);
    if (!missing)
        return missing.error();
    if (missing->isEmpty())
        return {};
    return Damaged(QStringLiteral("it has no table %1.").arg(missing->join(QStringLiteral(", no table "))));
}

DbError Damage(Database& db)
{
    const Result<int> version = DataVersion(db);
    if (!version)
        return version.error();
    if (*version < clsCatalog::CurrentDataVersion)
        return {};
    return RefuseMissingTables(db);
}

DbError RenewShadowedTriggers(Database& db)
{
    StatementPtr find;
    if (DbError error = SqliteStatement::Prepare(
            db.handle(), QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'trigger' AND sql = ?1"), &find);
        !error.ok())
        return error;
    QList<std::pair<QString, QString>> renew; // the stale trigger's name, the statement that makes it now
    for (const QString& table : db.TableNames()) {
        if (!table.startsWith(QLatin1String("ktbl"), Qt::CaseInsensitive))
            continue;
        const Result<TableDef> def = db.Table(table);
        if (!def)
            continue; // a table that cannot be described has nothing the engine made for it
        for (const auto& [stale, current] : ShadowedTriggerPairs(*def))
            if (DbError error =
                    SqliteStatement::Step(db.handle(), find.get(), {stale},
                                          [&, current = current](sqlite3_stmt* row) {
                                              renew.append({SqliteValues::Column(row, 0).toString(), current});
                                          });
                !error.ok())
                return error;
    }
    if (renew.isEmpty())
        return {};
    Transaction transaction(db);
    if (!transaction.error().ok())
        return transaction.error();
    for (const auto& [name, current] : renew) {
        if (DbError error = Run(db, QStringLiteral("DROP TRIGGER %1").arg(JetSql::QuoteIdentifier(name))); !error.ok())
            return error;
        if (DbError error = Run(db, current); !error.ok())
            return error;
    }
    return transaction.Commit();
}

Result<QList<ForeignObject>> ForeignObjects(Database& db)
{
    StatementPtr statement;
    if (DbError error = SqliteStatement::Prepare(
            db.handle(),
            QStringLiteral("SELECT rowid, name, tbl_name, sql FROM sqlite_schema WHERE sql IS NOT NULL ORDER BY rowid"),
            &statement);
        !error.ok())
        return error;
    struct Entry {
        qint64 rowid;
        QString name, table, sql;
    };
    QList<Entry> entries;
    if (DbError error = SqliteStatement::Step(
            db.handle(), statement.get(), {},
            [&](sqlite3_stmt* row) {
                entries.append({sqlite3_column_int64(row, 0), SqliteValues::Column(row, 1).toString(),
                                SqliteValues::Column(row, 2).toString(), SqliteValues::Column(row, 3).toString()});
            });
        !error.ok())
        return error;
    QList<ForeignObject> foreign;
    for (const Entry& entry : entries) {
        if (IsInert(entry.sql))
            continue;
        const QString kind = KindOf(entry.sql);
        if (!MadeByProgram(db, kind, entry.name, entry.table, entry.sql))
            foreign.append({kind, entry.name, entry.rowid, entry.sql});
    }
    return foreign;
}

QString Describe(const QList<ForeignObject>& objects, const QString& holder)
{
    if (objects.isEmpty())
        return {};
    if (objects.size() == 1)
        return QStringLiteral("The %1 holds a %2 that Kestrowan did not make.")
            .arg(holder, objects.first().Described());
    QStringList described;
    for (const ForeignObject& object : objects)
        described << QStringLiteral("a ") + object.Described();
    return QStringLiteral("The %1 holds %2 that Kestrowan did not make.")
        .arg(holder, described.join(QStringLiteral(", ")));
}

DbError RefuseForeignObjects(Database& db, const QString& holder, const QString& consequence)
{
    const Result<QList<ForeignObject>> foreign = ForeignObjects(db);
    if (!foreign)
        return foreign.error();
    if (foreign->isEmpty())
        return {};
    return {DbErrorNumber::CannotOpenFile, Describe(*foreign, holder) + QLatin1Char(' ') + consequence};
}

DbError RemoveForeignObjects(Database& db, const QList<ForeignObject>& objects)
{
    if (objects.isEmpty())
        return {};
    Transaction transaction(db);
    if (!transaction.error().ok())
        return transaction.error();
    for (const ForeignObject& object : objects) {
        const QString name = JetSql::QuoteIdentifier(object.name);
        // Each kind by its own statement, which cannot take a table with it; a virtual table only when SQLite
        // itself reads the name as one. A failure is not the end: a virtual table whose module SQLite does not have
        // cannot be dropped, and an entry whose name says one thing and whose definition another is not found by
        // its name. What is left after these goes from the schema below.
        if (object.kind == QLatin1String("trigger"))
            static_cast<void>(Run(db, QStringLiteral("DROP TRIGGER IF EXISTS ") + name));
        else if (object.kind == QLatin1String("view"))
            static_cast<void>(Run(db, QStringLiteral("DROP VIEW IF EXISTS ") + name));
        else if (object.kind == QLatin1String("virtual table")) {
            const Result<qint64> isVirtual =
                Number(db,
                       QStringLiteral("SELECT count(*) FROM pragma_table_list WHERE schema = 'main' AND name = ?1 AND "
                                      "type = 'virtual'"),
                       {object.name});
            if (isVirtual && *isVirtual == 1)
                static_cast<void>(Run(db, QStringLiteral("DROP TABLE ") + name));
        }
    }
    QList<qint64> left;
    for (const ForeignObject& object : objects) {
        const Result<qint64> still =
            Number(db, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE rowid = ?1 AND sql IS ?2"),
                   {object.rowid, object.sql});
        if (!still)
            return still.error();
        if (*still > 0)
            left << object.rowid;
    }
    if (!left.isEmpty()) {
        const Result<qint64> version = Number(db, QStringLiteral("PRAGMA schema_version"));
        if (!version)
            return version.error();
        // Only this connection may change definitions so, and only for these statements.
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
        DbError error = Run(db, QStringLiteral("PRAGMA writable_schema = ON"));
        for (const qint64 rowid : left)
            if (error.ok())
                error = Run(db, QStringLiteral("DELETE FROM sqlite_schema WHERE rowid = ?1"), {rowid});
        // The new schema version makes SQLite read the definitions again.
        if (error.ok())
            error = Run(db, QStringLiteral("PRAGMA schema_version = %1").arg(*version + 1));
        static_cast<void>(Run(db, QStringLiteral("PRAGMA writable_schema = OFF"))); // this connection's permission
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        if (!error.ok())
            return error;
    }
    return transaction.Commit();
}

Result<QStringList> RemoveForeignObjects(const QString& path)
{
    Result<std::unique_ptr<Database>> opened = Database::Open(path);
    if (!opened)
        return opened.error();
    const Result<QList<ForeignObject>> foreign = ForeignObjects(*opened.value());
    if (!foreign)
        return foreign.error();
    if (DbError error = RemoveForeignObjects(*opened.value(), *foreign); !error.ok())
        return error;
    QStringList removed;
    for (const ForeignObject& object : *foreign)
        removed << QStringLiteral("the ") + object.Described();
    return removed;
}

Result<int> ExecuteChecked(Database& db, const QString& sql)
{
    const Result<QSet<QString>> orphansBefore = TablesWithoutCategory(db);
    if (!orphansBefore)
        return orphansBefore.error();
    Transaction transaction(db);
    if (!transaction.error().ok())
        return transaction.error();
    const bool outermost = db.transactionDepth() == 1;
    int changed = 0;
    const DbError refused = [&]() -> DbError {
        const Result<int> done = db.Execute(sql);
        if (!done)
            return done.error();
        changed = *done;
        const auto refuse = [](const QString& why) {
            return DbError{DbErrorNumber::CannotOpenFile,
                           QStringLiteral("The statement was not carried out, and nothing was changed: %1").arg(why)};
        };
        if (DbError damage = Damage(db); !damage.ok())
            return refuse(QStringLiteral("afterwards the catalog would not open. ") + damage.message);
        const Result<QSet<QString>> orphans = TablesWithoutCategory(db);
        if (!orphans)
            return orphans.error();
        for (const QString& table : *orphans)
            if (!orphansBefore->contains(table))
                return refuse(QStringLiteral("the table %1 would hold the items of no category. Categories are added "
                                             "and deleted together with their items tables.")
                                  .arg(table));
        const Result<QList<ForeignObject>> foreign = ForeignObjects(db);
        if (!foreign)
            return foreign.error();
        if (!foreign->isEmpty())
            return refuse(QStringLiteral("afterwards the catalog would not open. ") +
                          Describe(*foreign, QStringLiteral("catalog")));
        return {};
    }();
    if (!refused.ok()) {
        // A savepoint undone and released still ends as a committed transaction, which writes the file's change
        // counter; a statement that fails leaves the file byte for byte as it was. The transaction's own rollback
        // then only finds its savepoint gone, and forgets what the statement did to the definitions it knows.
        if (outermost)
            static_cast<void>(sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr));
        return refused;
    }
    if (DbError error = transaction.Commit(); !error.ok())
        return error;
    return changed;
}

} // namespace CatalogCheck
