#include "CatalogFixture.h"

#include "app/General.h"
#include "storage/modDBOperations.h"

#include <QProcess>
#include <QtTest>

using modDBOperations::QueryCount;
using modDBOperations::QueryValue;

// The catalog object: its settings, the open and close sequences and the helpers that need no window.
class TestCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settingDefaults_data();
    void settingDefaults();
    void settingReadAddsTheRowOnce();
    void settingWriteRoundTrips();
    void settingWriteOfAValueTheFieldCannotHoldChangesNothing();
    void editorSizeDefaultsFollowTheMainWindow();
    void openIgnoresFilesThatAreNotCatalogs();
    void openRenamesTheLegacyExtension();
    void openRefusesDamagedFiles_data();
    void openRefusesDamagedFiles();
    void openWithoutSettingsTableIsRefusedAndLeftAsItWas();
    void startupFileThatCannotOpenIsExplained_data();
    void startupFileThatCannotOpenIsExplained();
    void aCatalogInUseByAnotherProgramOpensNothing();
    void openShowsProgressPerCategory();
    void openAndCloseAreAnnounced();
    void protectedCatalogClosesWhenThePasswordIsRefused();
    void isIdFieldIgnoresCase();
    void userSettingsHaveTheirDefaults();
    void addPeopleNamesAddsEachPersonOnce();

private:
    static void MakeRaw(const QString& path, const QByteArray& bytes);
};

void TestCatalog::MakeRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void TestCatalog::settingDefaults_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("expected");
    QTest::newRow("AutoComplete") << 1 << "True";
    QTest::newRow("AutoAddName") << 2 << "True";
    QTest::newRow("GridLines") << 3 << "False";
    QTest::newRow("ItemEditorWidth") << 5 << "6000";
    QTest::newRow("ItemEditorHeight") << 6 << "4500";
    QTest::newRow("ItemEditorWindowState") << 7 << "0";
    QTest::newRow("Name") << 9 << "";
    QTest::newRow("Description") << 10 << "";
    QTest::newRow("LastCompact") << 16 << "Unknown";
    QTest::newRow("PasswordProtected") << 19 << "False";
    QTest::newRow("ProtectName") << 20 << "";
    QTest::newRow("ProtectPassword") << 21 << "";
    QTest::newRow("DataVersion") << 22 << "0";
    QTest::newRow("not a setting") << 4 << "";
}

void TestCatalog::settingDefaults()
{
    QFETCH(int, setting);
    QFETCH(QString, expected);
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    Catalog().SetMainWindowSize({12000, 9000}); // the editor windows' size follows the main window's
    QVERIFY(fx.db().Execute("DELETE * FROM [Catalog]"));
    QCOMPARE(Catalog().Setting(setting), expected);
}

void TestCatalog::settingReadAddsTheRowOnce()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    QVERIFY(fx.db().Execute("DELETE * FROM [Catalog]"));
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [Catalog]", &fx.db()), 0);
    Catalog().Setting(clsCatalog::GridLines);
    Catalog().Setting(clsCatalog::DataVersion);
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [Catalog]", &fx.db()), 1);
}

void TestCatalog::settingWriteRoundTrips()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    clsCatalog& catalog = Catalog();
    QVERIFY(catalog.SetSetting(clsCatalog::DataVersion, 12).ok());
    QCOMPARE(catalog.Setting(clsCatalog::DataVersion), QString("12"));
    QVERIFY(catalog.SetSetting(clsCatalog::PasswordProtected, true).ok());
    QCOMPARE(catalog.Setting(clsCatalog::PasswordProtected), QString("True"));
    QVERIFY(catalog.SetSetting(clsCatalog::ProtectName, "O'Neil").ok());
    QCOMPARE(catalog.Setting(clsCatalog::ProtectName), QString("O'Neil"));
    QVERIFY(catalog.SetSetting(clsCatalog::LastCompact, QDateTime(QDate(2024, 2, 29), QTime(0, 0))).ok());
    QCOMPARE(fx.db().LookupValue("SELECT [LastCompact] FROM [Catalog]")->toDate(), QDate(2024, 2, 29));
    QVERIFY(!catalog.SetSetting(4, 1).ok()); // numbers that are not settings are refused
}

void TestCatalog::settingWriteOfAValueTheFieldCannotHoldChangesNothing()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    const QString before = Catalog().Setting(clsCatalog::LastCompact);
    const DbError error = Catalog().SetSetting(clsCatalog::LastCompact, "not a date");
    QCOMPARE(error.number, DbErrorNumber::DataTypeMismatch);
    QCOMPARE(Catalog().Setting(clsCatalog::LastCompact), before);
    QCOMPARE(Catalog().SetSetting(clsCatalog::DataVersion, 70000).number, DbErrorNumber::DataTypeMismatch);
    QCOMPARE(Catalog().Setting(clsCatalog::DataVersion), QString("12"));
}

void TestCatalog::editorSizeDefaultsFollowTheMainWindow()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    Catalog().SetMainWindowSize({10000, 9000});
    QCOMPARE(Catalog().Setting(clsCatalog::ItemEditorWidth), QString("5000"));
    Catalog().SetMainWindowSize({8000, 9000});
    QCOMPARE(Catalog().Setting(clsCatalog::ItemEditorWidth), QString("4000"));
    QVERIFY(Catalog().SetSetting(clsCatalog::ItemEditorWidth, 7777).ok());
    QCOMPARE(Catalog().Setting(clsCatalog::ItemEditorWidth), QString("7777"));
}

void TestCatalog::openIgnoresFilesThatAreNotCatalogs()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    const QString open = Catalog().File.Path();
    MakeRaw(fx.path("notes.txt"), "hello");
    Catalog().OpenCatalog(clsFile(fx.path("notes.txt")));
    QVERIFY(Catalog().Loaded());
    QCOMPARE(Catalog().File.Path(), open);
    Catalog().OpenCatalog(clsFile("Cancel"));
    QVERIFY(Catalog().Loaded());
    QVERIFY(fx.ui.messages.isEmpty());
}

void TestCatalog::openRenamesTheLegacyExtension()
{
    CatalogFixture fx;
    const QString file = fx.NewCatalog("Old.kst");
    QVERIFY(QFile::rename(file, fx.path("Old.kxo")));
    Catalog().OpenCatalog(clsFile(fx.path("Old.kxo")));
    QVERIFY(Catalog().Loaded());
    QVERIFY(QFile::exists(fx.path("Old.kst")));
    QVERIFY(!QFile::exists(fx.path("Old.kxo")));
    QCOMPARE(Catalog().File.Path(), fx.path("Old.kst"));
    QCOMPARE(Catalog().LastDirectory(), fx.dir.path() + "/");
}

void TestCatalog::openRefusesDamagedFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // "@catalog" and "@truncated" stand for a real catalog file
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("This is not a catalog at all.\n").repeated(200);
    QTest::newRow("random") << QByteArray::fromHex("deadbeef0102030405060708090a0b0c").repeated(500);
    QTest::newRow("truncated") << QByteArray("@truncated");
    QTest::newRow("foreign sqlite") << QByteArray("@foreign");
}

void TestCatalog::openRefusesDamagedFiles()
{
    QFETCH(QByteArray, content);
    CatalogFixture fx;
    const QString file = fx.path("damaged.kst");
    if (content == "@truncated") {
        QFile whole(fx.NewCatalog("whole.kst"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        content = whole.readAll().left(1500);
    } else if (content == "@foreign") {
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(fx.path("foreign.db")).constData(), &raw);
        sqlite3_exec(raw, "CREATE TABLE notes(a); INSERT INTO notes VALUES (1);", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        QFile foreign(fx.path("foreign.db"));
        QVERIFY(foreign.open(QIODevice::ReadOnly));
        content = foreign.readAll();
    }
    MakeRaw(file, content);
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(!Catalog().Loaded());
    QVERIFY(!Catalog().database());
    QVERIFY(!Catalog().lastOpenError().ok());
    QCOMPARE(fx.ui.messages.size(), 1);
    QVERIFY(fx.ui.messages.first().contains(file));
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), content);
    QCOMPARE(fx.ui.busyDepth, 0);
}

void TestCatalog::startupFileThatCannotOpenIsExplained_data()
{
    QTest::addColumn<QString>("name");    // made in the test's folder; "" is an empty command line
    QTest::addColumn<QByteArray>("kind"); // what the name holds
    QTest::addColumn<QString>("reason");  // what the message says; empty when the catalog opens
    QTest::newRow("missing") << "Moved.kst" << QByteArray("@none") << "cannot be found";
    QTest::newRow("empty file") << "Empty.kst" << QByteArray() << "is empty, not a catalog file";
    QTest::newRow("folder") << "Folder.kst" << QByteArray("@folder") << "is a folder, not a catalog file";
    QTest::newRow("folder without extension") << "Books" << QByteArray("@folder") << "is a folder";
    QTest::newRow("text named .kst") << "Notes.kst" << QByteArray("not a catalog\n") << "is not a catalog file";
    QTest::newRow("other kind of file") << "Notes.txt" << QByteArray("not a catalog\n") << "is not a catalog file";
    QTest::newRow("catalog") << "Books.kst" << QByteArray("@catalog") << "";
    QTest::newRow("no file named") << "" << QByteArray("@none") << "";
}

void TestCatalog::startupFileThatCannotOpenIsExplained()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, kind);
    QFETCH(QString, reason);
    CatalogFixture fx;
    const QString path = name.isEmpty() ? QString() : fx.path(name);
    if (kind == "@folder")
        QVERIFY(QDir().mkdir(path));
    else if (kind == "@catalog")
        QCOMPARE(fx.NewCatalog(name), path);
    else if (kind != "@none")
        MakeRaw(path, kind);
    const bool opened = Catalog().OpenStartupCatalog(path);
    QCOMPARE(opened, reason.isEmpty() && !name.isEmpty());
    QCOMPARE(Catalog().Loaded(), opened);
    if (reason.isEmpty()) {
        QVERIFY2(fx.ui.messages.isEmpty(), qPrintable(fx.ui.messages.join('|')));
        return;
    }
    QCOMPARE(fx.ui.messages.size(), 1);
    QVERIFY2(fx.ui.messages.first().contains(path) && fx.ui.messages.first().contains(reason),
             qPrintable(fx.ui.messages.first()));
    QVERIFY(!Catalog().lastOpenError().ok());
    // Nothing is made or changed in the person's folder.
    QCOMPARE(QFileInfo::exists(path), kind != "@none");
    if (kind != "@none" && kind != "@folder")
        QCOMPARE(QFileInfo(path).size(), qint64(kind.size()));
}

// The other program is another copy of Kestrowan, or kestrowan-cli writing; flock(1) takes the same lock.
void TestCatalog::aCatalogInUseByAnotherProgramOpensNothing()
{
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    QProcess other;
    other.start("flock", {"-o", file, "sh", "-c", "echo held; read line"});
    QVERIFY(other.waitForReadyRead(30000));
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(!Catalog().Loaded());
    QVERIFY(!Catalog().database());
    QCOMPARE(fx.ui.messages.size(), 1);
    QVERIFY2(fx.ui.messages.first().contains("is in use by another program"), qPrintable(fx.ui.messages.first()));
    other.write("\n");
    QVERIFY(other.waitForFinished(30000));
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(Catalog().Loaded());
    // Now this program holds it: the other one is refused in turn.
    QCOMPARE(QProcess::execute("flock", {"--nonblock", file, "true"}), 1);
}

// A catalog that lost its settings is damaged, not too old: it is not "upgraded" from version 0 and refused.
void TestCatalog::openWithoutSettingsTableIsRefusedAndLeftAsItWas()
{
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    {
        Result<std::unique_ptr<Database>> db = Database::Open(file);
        QVERIFY(db);
        QVERIFY(db.value()->DeleteTable("Catalog").ok());
    }
    QFile before(file);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(!Catalog().Loaded());
    QCOMPARE(fx.ui.messages,
             QStringList{QString("The catalog '%1' could not be opened.\n\nThe catalog is damaged: it has no table "
                                 "Catalog (its settings).")
                             .arg(file)});
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
    QCOMPARE(fx.Files(), QStringList{"test.kst"});
}

void TestCatalog::openShowsProgressPerCategory()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    QCOMPARE(fx.ui.progressCaption, QString("Opening Catalog..."));
    QCOMPARE(fx.ui.progressMax, 4);
    QCOMPARE(fx.ui.progressSteps, 4);
    QVERIFY(fx.ui.progressClosed);
    QCOMPARE(Catalog().categories().Count(), 2);
    QCOMPARE(Catalog().categories().Item(1)->Name(), QString("Relational"));
    QCOMPARE(Catalog().categories().Item(2)->TitleColumn(), QString("Name"));

    const QString file = Catalog().File.Path();
    QVERIFY(fx.db().Execute("DELETE * FROM [Categories]"));
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(Catalog().Loaded());
    QCOMPARE(fx.ui.progressMax, 2);
}

void TestCatalog::openAndCloseAreAnnounced()
{
    CatalogFixture fx;
    QStringList heard;
    const auto listen = [&](auto signal, const char* name, bool fileOpen) {
        return QObject::connect(&Catalog(), signal, [&heard, name, fileOpen] {
            // Listeners of the closing step still reach the file; those of the closed step find it gone.
            heard << QString(name) + (bool(Catalog().database()) == fileOpen ? "" : " (file state wrong)");
        });
    };
    const QList<QMetaObject::Connection> connections{
        listen(&clsCatalog::CatalogOpened, "opened", true), listen(&clsCatalog::CatalogLoaded, "loaded", true),
        listen(&clsCatalog::CatalogClosing, "closing", true), listen(&clsCatalog::CatalogClosed, "closed", false)};
    QVERIFY(fx.OpenNew());
    QCOMPARE(heard, (QStringList{"opened", "loaded"}));
    heard.clear();
    Catalog().SetLoaded(false);
    QCOMPARE(heard, (QStringList{"closing", "closed"}));
    QVERIFY(!Catalog().database());
    QCOMPARE(Catalog().categories().Count(), 0);
    Catalog().SetLoaded(false); // closing twice is harmless
    QVERIFY(!Catalog().Loaded());
    QCOMPARE(fx.ui.busyDepth, 0);
    for (const QMetaObject::Connection& connection : connections)
        QObject::disconnect(connection);
}

void TestCatalog::protectedCatalogClosesWhenThePasswordIsRefused()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    QVERIFY(Catalog().SetSetting(clsCatalog::PasswordProtected, true).ok());
    const QString file = Catalog().File.Path();
    fx.ui.passwordAccepted = false;
    Catalog().OpenCatalog(clsFile(file));
    QCOMPARE(fx.ui.passwordAsked, 1);
    QVERIFY(!Catalog().Loaded());
    fx.ui.passwordAccepted = true;
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(Catalog().Loaded());
}

void TestCatalog::isIdFieldIgnoresCase()
{
    for (const char* name :
         {"ID", "id", "Modified", "created", "FLAG", "TreeID", "parentid", "RecordID", "recordtreeid"})
        QVERIFY2(Catalog().IsIDField(name), name);
    for (const char* name : {"Title", "IDs", "", "Tree"})
        QVERIFY2(!Catalog().IsIDField(name), name);
}

void TestCatalog::userSettingsHaveTheirDefaults()
{
    CatalogFixture fx;
    QCOMPARE(Catalog().FontName(), QString("Tahoma"));
    Catalog().SetFontName("DejaVu Sans");
    QCOMPARE(Catalog().FontName(), QString("DejaVu Sans"));
    // A first catalog goes where the person keeps documents (or home without such a folder), never beside the
    // program, which is not theirs to write in.
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", fx.dir.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    const QString withoutDocuments = Catalog().LastDirectory();
    QDir(fx.dir.path()).mkdir("Documents");
    const QString withDocuments = Catalog().LastDirectory();
    qputenv("HOME", home);
    if (!config.isEmpty())
        qputenv("XDG_CONFIG_HOME", config);
    QCOMPARE(withoutDocuments, fx.dir.path() + "/");
    QCOMPARE(withDocuments, fx.path("Documents") + "/");
    QCOMPARE(Catalog().PlugInPath(), QCoreApplication::applicationDirPath() + "/Categories");
}

void TestCatalog::addPeopleNamesAddsEachPersonOnce()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    AddPeopleNames("Smith; O'Hara;Smith;", 7);
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [ktbl2]", &fx.db()), 2);
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [ktbl2] WHERE [Category] = '7'", &fx.db()), 2);
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [ktbl2] WHERE [Name] = 'O''Hara'", &fx.db()), 1);
    AddPeopleNames("smith;O'Hara", 7); // letter case does not make another person
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [ktbl2]", &fx.db()), 2);
    AddPeopleNames("Smith", 8); // the same name for another category is another person
    QCOMPARE(QueryCount("SELECT COUNT(*) FROM [ktbl2]", &fx.db()), 3);
    AddPeopleNames("", 7);
    AddPeopleNames(QString(300, 'x'), 7); // cut to the field's size
    QCOMPARE(QueryValue(&fx.db(), "SELECT [Name] FROM [ktbl2] WHERE [ID] = 4").size(), 255);
}

QTEST_GUILESS_MAIN(TestCatalog)
#include "tst_catalog.moc"
