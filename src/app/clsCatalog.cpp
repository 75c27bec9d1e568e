#include "app/clsCatalog.h"
#include "platform/JetSql.h"
#include "search/SearchIndex.h"

#include "app/General.h"
#include "app/PasswordProtection.h"
#include "app/modFileOperations.h"
#include "model/Subject.h"
#include "platform/Recordset.h"
#include "platform/UserInterface.h"
#include "platform/UserSettings.h"
#include "storage/CatalogCheck.h"
#include "storage/modDBCreation.h"
#include "storage/modDBOperations.h"
#include "storage/modDBUpgrade.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

const QString clsCatalog::Property_ColumnType = QStringLiteral("ColumnType");

clsCatalog& Catalog()
{
    static clsCatalog catalog;
    return catalog;
}

clsCatalog::clsCatalog()
    : m_idFields{QStringLiteral("ID"),       QStringLiteral("Modified"),    QStringLiteral("Created"),
                 QStringLiteral("Flag"),     QStringLiteral("TreeID"),      QStringLiteral("ParentID"),
                 QStringLiteral("RecordID"), QStringLiteral("RecordTreeID")}
{
}

clsCatalog::~clsCatalog() = default;

void clsCatalog::SetDatabase(std::unique_ptr<Database> db)
{
    m_database = std::move(db);
}

void clsCatalog::CloseDatabase()
{
    if (m_database)
        m_database->Close();
    m_database.reset();
}

bool clsCatalog::IsIDField(const QString& columnName) const
{
    return m_idFields.contains(columnName, Qt::CaseInsensitive);
}

QString clsCatalog::FontName()
{
    const QString stored = UserSettings::Get(QStringLiteral("Font"));
    m_fontName = stored.isEmpty() ? QStringLiteral("Tahoma") : stored;
    return m_fontName;
}

void clsCatalog::SetFontName(const QString& name)
{
    m_fontName = name;
    UserSettings::Set(QStringLiteral("Font"), name);
}

QString clsCatalog::LastDirectory() const
{
    // The program's own folder is not the person's to write in here; their documents folder is where a first
    // catalog belongs.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QFileInfo(documents).isDir())
        documents = QDir::homePath();
    return UserSettings::Get(QStringLiteral("Last Directory"), documents + QLatin1Char('/'));
}

void clsCatalog::SetLastDirectory(const QString& folder)
{
    UserSettings::Set(QStringLiteral("Last Directory"), folder);
}

QString clsCatalog::PlugInPath() const
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Categories");
}

void clsCatalog::OpenCatalog(clsFile file, Database::OpenMode mode)
{
    m_lastOpenError = {};
    m_foreignObjectsFound = false;
    const bool readOnly = mode == Database::OpenMode::ReadOnly;
    Ui().ProcessEvents();
    if (file.Extension().compare(QLatin1String("kxo"), Qt::CaseInsensitive) == 0) {
        const QString renamed = file.Path(QStringLiteral("kst"));
        if (readOnly || QFile::exists(renamed) || !QFile::rename(file.Path(), renamed)) {
            // Renaming over an existing catalog would destroy it; say why nothing opened instead.
            m_lastOpenError = {DbErrorNumber::FileExists,
                               QStringLiteral("The file '%1' could not be renamed to '%2'.").arg(file.Path(), renamed)};
            Ui().ShowMessage(m_lastOpenError.message);
            return;
        }
        file.SetPath(renamed);
    }
    if (file.Extension().compare(QLatin1String("kst"), Qt::CaseInsensitive) != 0 || !file.Valid())
        return;

    BusyPointer busy;
    if (m_loaded)
        SetLoaded(false);
    Result<std::unique_ptr<Database>> opened = Database::Open(file.Path(), Database::DefaultBusyTimeoutMs, mode);
    if (!opened)
        return RefuseOpen(file.Path(), opened.error());
    m_database = std::move(opened.value());
    File = file;
    // Asked before anything is made, upgraded, indexed or announced: a refused opening leaves the file as it was.
    if (!PasswordProtection::Admit(*m_database)) {
        m_lastOpenError = {3029, QStringLiteral("Invalid password on password protected data.")};
        CloseDatabase();
        return;
    }
    // Before anything is written: what another program put in the file would run on the program's own changes.
    if (!AcceptForeignObjects(readOnly))
        return;
    if (!readOnly)
        if (const DbError renewed = CatalogCheck::RenewShadowedTriggers(*m_database); !renewed.ok())
            return RefuseOpen(file.Path(), renewed);
    // The oldest catalogs kept their version as a property of the file, without a settings table; one that records
    // none has lost its settings, which is damage, and it is refused below without a change to the file.
    const int legacyVersion = modDBOperations::ReadProperty(m_database.get(), {}, modDBOperations::KindInteger,
                                                            QStringLiteral("ProgramDataVersion"))
                                  .toInt();
    if (!modDBOperations::ItemExists(m_database->TableNames(), QStringLiteral("Catalog")) && !readOnly &&
        legacyVersion > 0) {
        const DbError created = modDBCreation::CreateCatalogTable(*m_database);
        const DbError versionWritten = created.ok() ? SetSetting(DataVersion, legacyVersion) : DbError{};
        if (!created.ok() || !versionWritten.ok())
            return RefuseOpen(file.Path(), !created.ok()
                                               ? created
                                               : DbError{DbErrorNumber::CannotOpenFile,
                                                         QStringLiteral("The settings could not be written.")});
    }
    // What opening refuses is found before anything is written, so a refused catalog is left as it was. An older
    // catalog lacks tables by its layout, not by damage: read-only it is refused for what it needs, otherwise the
    // upgrade below adds them.
    const Result<int> version = CatalogCheck::DataVersion(*m_database);
    if (!version)
        return RefuseOpen(file.Path(), version.error());
    if (*version < CurrentDataVersion && readOnly)
        return RefuseOpen(file.Path(), NeedsUpgrade());
    if (*version >= CurrentDataVersion)
        if (const DbError missing = CatalogCheck::RefuseMissingTables(*m_database); !missing.ok())
            return RefuseOpen(file.Path(), missing);
    SetLoaded(true);

    if (*version < CurrentDataVersion) {
        if (readOnly)
            return RefuseOpen(file.Path(), NeedsUpgrade());
        Ui().ShowMessage(QStringLiteral("This catalog needs to be upgraded to a newer version to support additional "
                                        "features of the software."));
        Ui().ProcessEvents();
        if (!modDBUpgrade::UpgradeCatalog()) {
            m_lastOpenError = {DbErrorNumber::CannotOpenFile, QStringLiteral("The catalog was not upgraded.")};
            SetLoaded(false);
            return;
        }
    }
    if (!readOnly)
        if (const DbError missing = CatalogCheck::RefuseMissingTables(*m_database); !missing.ok())
            return RefuseOpen(file.Path(), missing);
    // The quick-search index is made here when the catalog has none, or when another program changed what its
    // triggers cannot follow. Should that fail, searches scan the tables whose index is not current.
    static_cast<void>(SearchIndex::Prepare(*m_database));

    m_categories = LoadCategories(m_database.get());
    Ui().ProgressShow(QStringLiteral("Opening Catalog..."), m_categories.Count() + 2);
    Ui().ProcessEvents();
    Ui().ProgressStep();
    for (const auto& category : m_categories) {
        // A category whose columns cannot be read still opens: its lists show what can be read.
        static_cast<void>(category->ResetColumns());
        Ui().ProgressStep();
    }
    Q_EMIT CatalogLoaded();
    Ui().ProgressStep();
    SetLastDirectory(file.Directory());
    Ui().ProgressClose();
    Ui().ProcessEvents();
}

bool clsCatalog::OpenStartupCatalog(const QString& path)
{
    m_lastOpenError = {};
    if (path.isEmpty())
        return false;
    if (const DbError unusable = Database::CheckCatalogPath(path); !unusable.ok()) {
        RefuseOpen(path, unusable);
        return false;
    }
    // OpenCatalog passes over other kinds of file without a word, as the open dialog never offers them.
    const clsFile file(path);
    if (file.Extension().compare(QLatin1String("kst"), Qt::CaseInsensitive) != 0 &&
        file.Extension().compare(QLatin1String("kxo"), Qt::CaseInsensitive) != 0) {
        RefuseOpen(path,
                   {DbErrorNumber::CannotOpenFile, QStringLiteral("The file '%1' is not a catalog file.").arg(path)});
        return false;
    }
    OpenCatalog(file);
    return m_loaded;
}

DbError clsCatalog::NeedsUpgrade()
{
    return {DbErrorNumber::CannotOpenFile,
            QStringLiteral("The catalog needs to be upgraded; open it in Kestrowan first.")};
}

void clsCatalog::RefuseOpen(const QString& path, const DbError& error)
{
    m_lastOpenError = error;
    Ui().ShowMessage(QStringLiteral("The catalog '%1' could not be opened.\n\n%2").arg(path, error.message));
    if (m_loaded)
        SetLoaded(false);
    else
        CloseDatabase();
}

bool clsCatalog::AcceptForeignObjects(bool readOnly)
{
    m_foreignObjectsFound = false;
    const QString path = m_database->path();
    const Result<QList<CatalogCheck::ForeignObject>> foreign = CatalogCheck::ForeignObjects(*m_database);
    if (!foreign) {
        RefuseOpen(path, foreign.error());
        return false;
    }
    if (foreign->isEmpty())
        return true;
    m_foreignObjectsFound = true;
    const QString found = CatalogCheck::Describe(*foreign, QStringLiteral("catalog"));
    const bool one = foreign->size() == 1;
    const QString repair = QStringLiteral("Repairing the catalog (Repair/Compact) removes %1; every row is kept.")
                               .arg(one ? QStringLiteral("it") : QStringLiteral("them"));
    if (readOnly) {
        RefuseOpen(path,
                   {DbErrorNumber::CannotOpenFile,
                    found + (one ? QStringLiteral(" It") : QStringLiteral(" They")) +
                        QStringLiteral(" could change or delete items, so the catalog is not opened. ") + repair});
        return false;
    }
    const int answer = Ui().ShowMessage(
        found + (one ? QStringLiteral(" It") : QStringLiteral(" They")) +
            QStringLiteral(" would run on the program's own changes to the catalog and could change or delete "
                           "items.\n\nRemove %1 now? Every row of the catalog is kept.")
                .arg(one ? QStringLiteral("it") : QStringLiteral("them")),
        UserInterface::YesNo);
    if (answer == UserInterface::No) {
        // The person has been told what is in the file; saying it again as a failure adds nothing.
        m_lastOpenError = {DbErrorNumber::CannotOpenFile,
                           found + QStringLiteral(" The catalog was not opened. ") + repair};
        CloseDatabase();
        return false;
    }
    if (DbError error = CatalogCheck::RemoveForeignObjects(*m_database, *foreign); !error.ok()) {
        RefuseOpen(path, error);
        return false;
    }
    return true;
}

void clsCatalog::SetLoaded(bool loaded)
{
    if (loaded)
        EnterOpenState();
    else
        RunCloseSequence();
}

void clsCatalog::EnterOpenState()
{
    m_loaded = true;
    Q_EMIT CatalogOpened();
}

void clsCatalog::RunCloseSequence()
{
    // Every step runs whatever happened before it, so closing twice or closing a half-open catalog is safe.
    BusyPointer busy;
    Q_EMIT CatalogClosing();
    CloseDatabase();
    m_categories.Clear();
    m_fontName.clear();
    m_loaded = false;
    Q_EMIT CatalogClosed();
    Ui().ProcessEvents();
}

QString clsCatalog::SettingField(int setting)
{
    switch (setting) {
    case AutoComplete:
        return QStringLiteral("AutoComplete");
    case AutoAddName:
        return QStringLiteral("AutoAddName");
    case GridLines:
        return QStringLiteral("GridLines");
    case ItemEditorWidth:
        return QStringLiteral("ItemEditorWidth");
    case ItemEditorHeight:
        return QStringLiteral("ItemEditorHeight");
    case ItemEditorWindowState:
        return QStringLiteral("ItemEditorWindowState");
    case Name:
        return QStringLiteral("Name");
    case Description:
        return QStringLiteral("Description");
    case LastCompact:
        return QStringLiteral("LastCompact");
    case PasswordProtected:
        return QStringLiteral("PasswordProtected");
    case ProtectName:
        return QStringLiteral("ProtectName");
    case ProtectPassword:
        return QStringLiteral("ProtectPassword");
    case DataVersion:
        return QStringLiteral("DataVersion");
    default:
        return QString();
    }
}

QString clsCatalog::SettingDefault(int setting) const
{
    switch (setting) {
    case AutoComplete:
    case AutoAddName:
        return QStringLiteral("True");
    case GridLines:
    case PasswordProtected:
        return QStringLiteral("False");
    case ItemEditorWidth:
        return QString::number(m_mainWindowSize.width() / 2);
    case ItemEditorHeight:
        return QString::number(m_mainWindowSize.height() / 2);
    case ItemEditorWindowState:
    case DataVersion:
        return QStringLiteral("0");
    case LastCompact:
        return QStringLiteral("Unknown");
    default:
        return QString();
    }
}

void clsCatalog::EnsureSettingsRow()
{
    // A catalog opened for reading keeps its file as it is; the settings' defaults stand in for a missing row.
    if (m_database->readOnly())
        return;
    if (modDBOperations::QueryCount(QStringLiteral("SELECT COUNT(*) FROM [Catalog]"), m_database.get()) != 0)
        return;
    Result<std::unique_ptr<Recordset>> table =
        m_database->OpenRecordset(QStringLiteral("Catalog"), RecordsetType::Table);
    if (!table)
        return;
    // A row that cannot be added leaves the defaults in force; writing a setting then says why it fails.
    if (table.value()->AddNew().ok())
        static_cast<void>(table.value()->Update());
}

QString clsCatalog::Setting(int setting)
{
    const QString field = SettingField(setting);
    if (field.isEmpty() || !m_database)
        return SettingDefault(setting);
    EnsureSettingsRow();
    return modDBOperations::QueryValue(
        m_database.get(), QStringLiteral("SELECT ") + JetSql::Bracket(field) + QStringLiteral(" FROM [Catalog]"),
        SettingDefault(setting), true);
}

DbError clsCatalog::SetSetting(int setting, const QVariant& value)
{
    const QString field = SettingField(setting);
    if (field.isEmpty())
        return {DbErrorNumber::ItemNotFound, QStringLiteral("%1 is not a catalog setting.").arg(setting)};
    if (!m_database)
        return {DbErrorNumber::NotOpen, QStringLiteral("No catalog is open.")};
    EnsureSettingsRow();
    Result<std::unique_ptr<Recordset>> table =
        m_database->OpenRecordset(QStringLiteral("Catalog"), RecordsetType::Table);
    if (!table)
        return table.error();
    Recordset& rs = *table.value();
    if (DbError error = rs.MoveFirst(); !error.ok())
        return error;
    if (DbError error = rs.Edit(); !error.ok())
        return error;
    if (DbError error = rs.SetValue(field, value); !error.ok()) {
        rs.CancelUpdate();
        return error;
    }
    return rs.Update();
}

void clsCatalog::StampLastCompact(const QString& path)
{
    Result<std::unique_ptr<Database>> opened = Database::Open(path);
    if (!opened)
        return;
    m_database = std::move(opened.value());
    // The date is information only: the compaction itself has succeeded whether or not it is stamped.
    if (modDBOperations::ItemExists(m_database->TableNames(), QStringLiteral("Catalog")))
        static_cast<void>(SetSetting(LastCompact, QDateTime(QDate::currentDate(), QTime(0, 0))));
    CloseDatabase();
}
