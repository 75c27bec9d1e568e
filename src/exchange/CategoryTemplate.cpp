#include "exchange/CategoryTemplate.h"

#include "app/PasswordProtection.h"
#include "model/Category.h"
#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "storage/CatalogCheck.h"
#include "storage/CategoryCopy.h"
#include "storage/modDBCreation.h"
#include "storage/modDBOperations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace CategoryTemplate
{
namespace
{

QStringList& TestFolders()
{
    static QStringList folders;
    return folders;
}

qint64& TestReadBudget()
{
    static qint64 steps = 0;
    return steps;
}

// Opened for reading only, bounded, and past the password gate of a protected catalog used as a template.
Result<std::unique_ptr<Database>> OpenTemplate(const QString& path)
{
    Result<std::unique_ptr<Database>> opened =
        Database::Open(path, Database::DefaultBusyTimeoutMs, Database::OpenMode::ReadOnly);
    if (!opened)
        return opened.error();
    Database& db = *opened.value();
    db.SetStepBudget(TestReadBudget() > 0 ? TestReadBudget() : DefaultReadBudget);
    if (!PasswordProtection::Admit(db))
        return DbError{3029, QStringLiteral("The file is password protected, and its password was not given.")};
    return opened;
}

// Says why a read of the template stopped when it was its budget that stopped it.
DbError Bounded(const Database& db, const DbError& error)
{
    if (!db.stepBudgetSpent())
        return error;
    return {DbErrorNumber::Cancelled, QStringLiteral("Reading it takes far more work than any template needs (a view "
                                                     "or query in it may never end), so it was not used.")};
}

// Builds the template in a file no one else uses yet, in one transaction, then makes it dense.
DbError BuildTemplate(Category& source, const QString& path)
{
    Result<std::unique_ptr<Database>> created = Database::Create(path);
    if (!created)
        return created.error();
    Database& db = *created.value();
    DbError error;
    {
        Transaction transaction(db);
        error = transaction.error();
        for (auto step :
             {modDBCreation::CreateColumnsTable, modDBCreation::CreateCategoriesTable, modDBCreation::CreateTreeTable})
            if (error.ok())
                error = step(db);
        Result<int> id = 0;
        if (error.ok()) {
            id = modDBCreation::CreateCategory(db, source.Name(), source.TitleColumn(), source.CType());
            if (!id)
                error = id.error();
        }
        if (error.ok()) {
            Category target(*id, &db);
            target.LoadValues();
            error = modDBCreation::CopyCategory(source, target, false);
        }
        if (error.ok())
            error = transaction.Commit();
    }
    if (error.ok() && sqlite3_exec(db.handle(), "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK)
        error = {DbErrorNumber::Io, QStringLiteral("The template could not be compacted: %1")
                                        .arg(QString::fromUtf8(sqlite3_errmsg(db.handle())))};
    db.Close();
    return error;
}

bool NameTaken(Database& db, QString name, int exceptId)
{
    name.replace(QLatin1Char('\''), QLatin1String("''"));
    return modDBOperations::QueryCount(
               QStringLiteral("SELECT COUNT(*) FROM [Categories] WHERE [ID] <> %1 AND [Name] = '%2'")
                   .arg(exceptId)
                   .arg(name),
               &db) > 0;
}

} // namespace

QString UserFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Categories");
    // A folder that cannot be made lists nothing; writing a template there then says why.
    QDir().mkpath(folder);
    return folder;
}

QStringList Folders()
{
    if (!TestFolders().isEmpty())
        return TestFolders();
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/Categories")};
#ifdef KESTROWAN_BUILD_TEMPLATES
    // Run from the build tree, the program offers the templates the build made.
    folders << QStringLiteral(KESTROWAN_BUILD_TEMPLATES);
#endif
    folders << UserFolder();
    return folders;
}

void SetFoldersForTesting(const QStringList& folders)
{
    TestFolders() = folders;
}

void SetReadBudgetForTesting(qint64 steps)
{
    TestReadBudget() = steps;
}

Result<QList<Entry>> ReadFile(const QString& path)
{
    Result<std::unique_ptr<Database>> opened = OpenTemplate(path);
    if (!opened)
        return opened.error();
    if (DbError refused = CatalogCheck::RefuseForeignObjects(*opened.value(), QStringLiteral("template"),
                                                             QStringLiteral("It is not offered."));
        !refused.ok())
        return refused;
    const Database& db = *opened.value();
    Result<std::unique_ptr<Recordset>> rows = opened.value()->OpenRecordset(
        QStringLiteral("SELECT [ID],[Name],[Description] FROM [Categories] WHERE [Type] = 0 ORDER BY [ID]"),
        RecordsetType::ForwardOnly, true);
    if (!rows)
        return Bounded(db, rows.error());
    QList<Entry> entries;
    DbError moved;
    for (Recordset& rs = *rows.value(); moved.ok() && !rs.Eof(); moved = rs.MoveNext())
        entries.append(
            {rs.Value(1).toString(), rs.Value(0).toInt(), QFileInfo(path).absoluteFilePath(), rs.Value(2).toString()});
    if (!moved.ok())
        return Bounded(db, moved);
    if (db.stepBudgetSpent())
        return Bounded(db, {});
    return entries;
}

QList<Entry> List(DbError* error)
{
    QList<Entry> entries;
    QSet<QString> seen;
    for (const QString& folder : Folders()) {
        const QDir dir(folder);
        const QStringList names =
            dir.entryList({QStringLiteral("*.kpf")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : names) {
            const QString path = dir.absoluteFilePath(name);
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (seen.contains(canonical))
                continue; // the build tree's folder may be the program's own
            seen.insert(canonical);
            const Result<QList<Entry>> read = ReadFile(path);
            if (read)
                entries.append(*read);
            else if (error && error->ok())
                *error = {read.error().number,
                          QStringLiteral("The template '%1' could not be read: %2").arg(path, read.error().message)};
        }
    }
    return entries;
}

DbError Write(Category& category, const QString& path)
{
    if (!category.database())
        return {DbErrorNumber::NotOpen, QStringLiteral("The category belongs to no open catalog.")};
    // A template of a built-in category would offer nothing: only ordinary categories are listed.
    if (category.CType() != Category::Ordinary)
        return {DbErrorNumber::DataTypeMismatch,
                QStringLiteral("The '%1' category is built into every catalog and cannot be written as a template.")
                    .arg(category.Name())};
    SafeFile::RemoveLeftovers(path, QStringLiteral("template"));
    const Result<QString> working = SafeFile::CreateBeside(path, QStringLiteral("template"));
    if (!working)
        return working.error();
    DbError error = BuildTemplate(category, *working);
    if (error.ok())
        error = SafeFile::GiveNewFilePermissions(*working);
    if (error.ok())
        error = SafeFile::Sync(*working);
    if (error.ok())
        error = SafeFile::Replace(*working, SafeFile::Resolved(path));
    if (!error.ok())
        QFile::remove(*working);
    return error;
}

DbError Import(const Entry& entry, Category& to, bool useAll)
{
    const auto unread = [&entry](const DbError& error) {
        return DbError{error.number,
                       QStringLiteral("The template '%1' could not be read: %2").arg(entry.filePath, error.message)};
    };
    Result<std::unique_ptr<Database>> opened = OpenTemplate(entry.filePath);
    if (!opened)
        return unread(opened.error());
    // Read between listing and use, the file may have changed.
    if (DbError refused = CatalogCheck::RefuseForeignObjects(*opened.value(), QStringLiteral("template"),
                                                             QStringLiteral("It is not used."));
        !refused.ok())
        return unread(refused);
    const Database& db = *opened.value();
    Category source(entry.id, opened.value().get());
    source.LoadValues();
    if (db.stepBudgetSpent())
        return unread(Bounded(db, {}));
    if (source.Name().isEmpty() || source.CType() != Category::Ordinary)
        return {DbErrorNumber::ItemNotFound,
                QStringLiteral("The template '%1' holds no category %2.").arg(entry.filePath).arg(entry.id)};
    const DbError copied = modDBCreation::CopyCategory(source, to, useAll);
    return db.stepBudgetSpent() ? unread(Bounded(db, copied)) : copied;
}

Result<int> CreateCategory(Database& db, const QString& name, const QString& title, const Entry& entry, bool useAll)
{
    Transaction transaction(db);
    if (!transaction.error().ok())
        return transaction.error();
    const Result<int> id = modDBCreation::CreateCategory(db, name, title, Category::Ordinary);
    if (!id)
        return id.error();
    Category target(*id, &db);
    target.LoadValues();
    if (DbError error = Import(entry, target, useAll); !error.ok())
        return error;
    if (DbError error = transaction.Commit(); !error.ok())
        return error;
    return id;
}

DbError CreateCatalog(const QString& path, const QList<Entry>& templates,
                      const std::function<void(const Entry&)>& progress)
{
    return modDBCreation::CreateCatalogFile(path, {}, [&](Database& db) -> DbError {
        for (const Entry& entry : templates) {
            if (progress)
                progress(entry);
            const Result<int> id = CreateCategory(db, QStringLiteral("New"), QStringLiteral("New"), entry, true);
            if (!id)
                return {id.error().number,
                        QStringLiteral("The template '%1' could not be added: %2").arg(entry.name, id.error().message)};
            // Two templates of the same name (the user's own and one that came with the program) make two
            // categories a person can tell apart.
            QString name = entry.name;
            for (int n = 2; NameTaken(db, name, *id); ++n)
                name = entry.name + QLatin1Char(' ') + QString::number(n);
            if (name != entry.name) {
                Category made(*id, &db);
                made.LoadValues();
                if (DbError error = made.SetName(name); !error.ok())
                    return error;
            }
        }
        return {};
    });
}

} // namespace CategoryTemplate
