#include "storage/modDBUpgrade.h"

#include "app/clsCatalog.h"
#include "platform/SafeFile.h"
#include "platform/UserInterface.h"
#include "storage/modDBUpgradeSteps.h"

#include <QFile>

namespace modDBUpgrade
{

namespace
{
using Step = DbError (*)(Database&);

// The step that starts at each older version, in order: a catalog at version v runs the steps from v on.
struct VersionStep {
    int from;
    Step run;
    const char* name;
};
constexpr VersionStep Steps[] = {
    {5, RebuildTree, "RebuildTree"},          {6, ConvertQueries, "ConvertQueries"},
    {7, AddDateColumns, "AddDateColumns"},    {8, ConvertMediaColumns, "ConvertMediaColumns"},
    {9, AddTreeGroups, "AddTreeGroups"},      {10, BuildCategoriesTable, "BuildCategoriesTable"},
    {11, AddColumnsTable, "AddColumnsTable"},
};

const QString Purpose = QStringLiteral("upgrade");
const QString BackupPurpose = QStringLiteral("before-upgrade");

DbError CopyFile(const QString& from, const QString& to)
{
    QFile source(from), target(to);
    if (!source.open(QIODevice::ReadOnly))
        return {DbErrorNumber::Io, QStringLiteral("'%1' could not be read: %2").arg(from, source.errorString())};
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {DbErrorNumber::Io, QStringLiteral("'%1' could not be written: %2").arg(to, target.errorString())};
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            return {DbErrorNumber::Io, QStringLiteral("'%1' could not be read: %2").arg(from, source.errorString())};
        if (target.write(chunk) != chunk.size())
            return {DbErrorNumber::Io, QStringLiteral("'%1' could not be written: %2").arg(to, target.errorString())};
    }
    return {};
}

// Runs the steps on the copy, all in one transaction: a step that fails leaves nothing half done in it.
DbError UpgradeCopy(const QString& copy, int version, const AfterStep& afterStep)
{
    Result<std::unique_ptr<Database>> opened = Database::Open(copy);
    if (!opened)
        return opened.error();
    Database& db = *opened.value();
    Transaction transaction(db);
    if (!transaction.error().ok())
        return transaction.error();
    for (const VersionStep& step : Steps) {
        if (step.from < version)
            continue;
        DbError error = step.run(db);
        if (error.ok() && afterStep)
            error = afterStep(step.from + 1);
        if (!error.ok())
            return {error.number, QStringLiteral("The step %1 (data version %2 to %3) failed: %4")
                                      .arg(QString::fromLatin1(step.name))
                                      .arg(step.from)
                                      .arg(step.from + 1)
                                      .arg(error.message)};
    }
    const Result<int> stamped =
        db.Execute(QStringLiteral("UPDATE [Catalog] SET [DataVersion] = %1").arg(clsCatalog::CurrentDataVersion));
    if (!stamped)
        return stamped.error();
    if (DbError error = transaction.Commit(); !error.ok())
        return error;
    db.Close();
    return {};
}
} // namespace

QString StepName(int version)
{
    for (const VersionStep& step : Steps)
        if (step.from + 1 == version)
            return QString::fromLatin1(step.name);
    return QString();
}

DbError UpgradeCatalogFile(const QString& givenPath, int version, const AfterStep& afterStep)
{
    const QString path = SafeFile::Resolved(givenPath);
    if (DbError error = SafeFile::RefuseReadOnly(path); !error.ok())
        return error;
    SafeFile::RemoveLeftovers(path, Purpose);
    SafeFile::RemoveLeftovers(path, BackupPurpose);
    const Result<QString> made = SafeFile::CreateBeside(path, Purpose);
    if (!made)
        return made.error();
    const QString copy = made.value();
    DbError error = CopyFile(path, copy);
    if (error.ok())
        error = UpgradeCopy(copy, version, afterStep);
    if (error.ok())
        error = SafeFile::CopyPermissions(path, copy);
    if (error.ok())
        error = SafeFile::Sync(copy);
    if (error.ok() && afterStep)
        error = afterStep(0);
    // The original stays under a second name until the upgraded copy has taken its place.
    QString backup;
    if (error.ok()) {
        const Result<QString> name = SafeFile::CreateBeside(path, BackupPurpose);
        error = name ? DbError{} : name.error();
        if (error.ok()) {
            backup = name.value();
            QFile::remove(backup);
            error = SafeFile::KeepAs(path, backup);
        }
    }
    if (error.ok())
        error = SafeFile::Replace(copy, path);
    if (!error.ok()) {
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-journal"));
    }
    if (!backup.isEmpty())
        QFile::remove(backup);
    return error;
}

bool UpgradeCatalog(const AfterStep& afterStep)
{
    clsCatalog& catalog = Catalog();
    const int version = catalog.Setting(clsCatalog::DataVersion).toInt();
    if (version < 5) {
        Ui().ShowMessage(QStringLiteral("This catalog is too old to be updated with this version.  Please visit our "
                                        "website for an Upgrade Utility for converting your data."));
        return false;
    }
    const QString path = catalog.database()->path();
    // The file is replaced under the open connection's feet otherwise; it is opened again when upgraded.
    catalog.CloseDatabase();
    const DbError error = UpgradeCatalogFile(path, version, afterStep);
    if (!error.ok()) {
        Ui().ShowMessage(
            QStringLiteral("The catalog could not be upgraded, and the file has been left as it was.\n\n%1")
                .arg(error.message));
        return false;
    }
    Result<std::unique_ptr<Database>> reopened = Database::Open(path);
    if (!reopened) {
        Ui().ShowMessage(
            QStringLiteral("The catalog was upgraded but could not be opened again: %1").arg(reopened.error().message));
        return false;
    }
    catalog.SetDatabase(std::move(reopened.value()));
    Ui().ShowMessage(QStringLiteral("The catalog has been successfully updated."));
    return true;
}

} // namespace modDBUpgrade
