#pragma once
#include "app/clsFile.h"
#include "model/Categories.h"
#include "platform/Database.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class Subject;

// The one catalog object of the process: the open catalog file, its categories and its settings. It
// announces what happens to the catalog through its signals; windows and controls listen, the core never
// calls them.
class clsCatalog : public QObject
{
    Q_OBJECT

public:
    // Catalog settings, by their numbers; each is one field of the single row of [Catalog].
    enum SettingType {
        AutoComplete = 1,
        AutoAddName = 2,
        GridLines = 3,
        ItemEditorWidth = 5,
        ItemEditorHeight = 6,
        ItemEditorWindowState = 7,
        Name = 9,
        Description = 10,
        LastCompact = 16,
        PasswordProtected = 19,
        ProtectName = 20,
        ProtectPassword = 21,
        DataVersion = 22,
    };
    static constexpr int CurrentDataVersion = 12;
    static const QString Property_ColumnType;

    clsCatalog();
    ~clsCatalog() override;

    Database* database() const { return m_database.get(); }
    void SetDatabase(std::unique_ptr<Database> db);
    void CloseDatabase();
    Categories& categories() { return m_categories; }
    clsFile File;

    bool Loaded() const { return m_loaded; }
    // True runs the steps of entering the open state; false runs the close sequence.
    void SetLoaded(bool loaded);
    // ReadOnly opens for looking only: nothing is created, upgraded or recorded in the file.
    void OpenCatalog(clsFile file, Database::OpenMode mode = Database::OpenMode::ReadWrite);
    // Opens the catalog the program was started with (by the command line or the desktop). A file that cannot
    // be a catalog (missing, empty, a folder, another kind of file) is not passed over in silence: the person is
    // told what is wrong with it. True when the catalog is open.
    bool OpenStartupCatalog(const QString& path);
    // Why the last OpenCatalog left the catalog closed (empty when it opened or was ignored).
    const DbError& lastOpenError() const { return m_lastOpenError; }
    // Whether the last OpenCatalog found triggers, views or virtual tables that the program did not make.
    bool lastOpenFoundForeignObjects() const { return m_foreignObjectsFound; }

    // The field a setting number maps to; empty for numbers that are not settings.
    static QString SettingField(int setting);
    QString Setting(int setting);
    DbError SetSetting(int setting, const QVariant& value);
    // Opens a closed, just compacted catalog file long enough to record today as its last compaction.
    void StampLastCompact(const QString& path);

    // The main window's size in twips: the item editor windows open at half of it until their size is stored.
    void SetMainWindowSize(const QSize& twips) { m_mainWindowSize = twips; }
    bool IsIDField(const QString& columnName) const;
    QString FontName();
    void SetFontName(const QString& name);
    QString LastDirectory() const;
    void SetLastDirectory(const QString& folder);
    QString PlugInPath() const;

Q_SIGNALS:
    // The file is open and its commands apply; the categories are not read yet.
    void CatalogOpened();
    // The categories and their columns are read: views build themselves from them.
    void CatalogLoaded();
    // The file is about to close: windows save what they hold and let go of its rows.
    void CatalogClosing();
    void CatalogClosed();
    // The category's place or visibility in the subject tree changed (its parent, or whether it is hidden).
    void CategoryChanged(int categoryId);
    // A new icon was stored for the category.
    void CategoryPictureChanged(int categoryId);
    // The category is about to be deleted for good: windows showing its items close and let go of its rows.
    void CategoryRemoving(int categoryId);
    // The category and everything in it are gone from the file and from the collection.
    void CategoryRemoved(int categoryId);
    // The subject is opened: the main item view shows its items with the view type (0 subject items,
    // 1 query results, 4 relational items).
    void SubjectOpened(const Subject& subject, int viewType);
    // An item was saved, or is being deleted, by whichever window did it; other views follow.
    void ItemChanged(int categoryId, int itemId);
    void ItemRemoved(int categoryId, int itemId);
    // A plain subject of the category was added, renamed or deleted (its items moved elsewhere with it).
    void SubjectsChanged(int categoryId);

private:
    void EnterOpenState();
    void RunCloseSequence();
    QString SettingDefault(int setting) const;
    void EnsureSettingsRow();
    // Whether the catalog may open as far as schema objects another program made are concerned: none are there, or
    // the person had them removed. Otherwise it is refused (read-only, without being asked) and false.
    bool AcceptForeignObjects(bool readOnly);
    static DbError NeedsUpgrade();
    // Shows why the catalog did not open, remembers it and closes what was opened.
    void RefuseOpen(const QString& path, const DbError& error);

    std::unique_ptr<Database> m_database;
    Categories m_categories;
    bool m_loaded = false;
    QString m_fontName;
    QStringList m_idFields;
    DbError m_lastOpenError;
    bool m_foreignObjectsFound = false;
    QSize m_mainWindowSize;
};

// The catalog object of this process.
clsCatalog& Catalog();
