#include "CatalogFixture.h"
#include "CliRunner.h"

#include "app/PasswordProtection.h"
#include "exchange/CategoryTemplate.h"
#include "model/Category.h"
#include "storage/modDBOperations.h"

#include <QtTest>

using namespace PasswordProtection;

// Password protection of a catalog: the checks of the three modes with their messages, what reaches the file,
// and the command-line tool on a protected catalog.
class TestPassword : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedFormIsASaltedSlowHash();
    void setRefusesDifferingAndEmptyPasswords_data();
    void setRefusesDifferingAndEmptyPasswords();
    void setThenVerify_data();
    void setThenVerify();
    void unsetNeedsTheNameAndPasswordThenForgetsBoth();
    void openingAsksAndClosesOnRefusal();
    void cliInfoOnAProtectedCatalog_data();
    void cliInfoOnAProtectedCatalog();
    void cliCommandsOnAProtectedCatalog_data();
    void cliCommandsOnAProtectedCatalog();
    void compactAndTemplatesAskThePassword();

private:
    // A new catalog protected as "reader" / "s3cret wörd", closed again; its path.
    static QString ProtectedCatalog(CatalogFixture& fx);
    static QByteArray FileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

QString TestPassword::ProtectedCatalog(CatalogFixture& fx)
{
    if (!fx.OpenNew())
        return {};
    const Step step = SetProtection(Catalog(), "reader", "s3cret wörd", "s3cret wörd");
    Catalog().SetLoaded(false);
    return step.done ? fx.path("test.kst") : QString();
}

void TestPassword::storedFormIsASaltedSlowHash()
{
    const QString first = EncodePassword("s3cret wörd");
    const QString second = EncodePassword("s3cret wörd");
    QVERIFY(first.startsWith("$argon2id$"));
    QVERIFY(first.size() <= 255); // fits ProtectPassword
    QVERIFY(first != second);     // each carries its own salt
    QVERIFY(!first.contains("s3cret"));
    QVERIFY(PasswordMatches("s3cret wörd", first));
    QVERIFY(PasswordMatches("s3cret wörd", second));
    QVERIFY(!PasswordMatches("s3cret word", first));
    QVERIFY(!PasswordMatches("", first));
    QVERIFY(!PasswordMatches("s3cret wörd", ""));
    QVERIFY(!PasswordMatches("s3cret wörd", "s3cret wörd")); // a readable stored password never verifies
}

void TestPassword::setRefusesDifferingAndEmptyPasswords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("verify");
    QTest::addColumn<QString>("message");
    QTest::newRow("differ") << "one"
                            << "One"
                            << "The verify password does not match.";
    QTest::newRow("empty") << ""
                           << ""
                           << "Please type a password: a catalog cannot be protected by an empty one.";
}

void TestPassword::setRefusesDifferingAndEmptyPasswords()
{
    QFETCH(QString, password);
    QFETCH(QString, verify);
    QFETCH(QString, message);
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    const Step step = SetProtection(Catalog(), "reader", password, verify);
    QVERIFY(!step.done);
    QCOMPARE(step.message, message);
    QVERIFY(!IsProtected(Catalog()));
    QCOMPARE(Catalog().Setting(clsCatalog::ProtectName), QString());
    QCOMPARE(Catalog().Setting(clsCatalog::ProtectPassword), QString());
}

void TestPassword::setThenVerify_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("message");
    QTest::newRow("right") << "reader"
                           << "s3cret wörd" << true << "";
    QTest::newRow("name differs in case") << "Reader"
                                          << "s3cret wörd" << false << "Incorrect username.";
    QTest::newRow("wrong password") << "reader"
                                    << "s3cret word" << false << "Invalid password on password protected data.";
    QTest::newRow("empty password") << "reader"
                                    << "" << false << "Invalid password on password protected data.";
}

void TestPassword::setThenVerify()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(bool, done);
    QFETCH(QString, message);
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    const Step set = SetProtection(Catalog(), "reader", "s3cret wörd", "s3cret wörd");
    QVERIFY(set.done);
    QCOMPARE(set.message, QString("An encrypted password has been set for the data."));
    QVERIFY(IsProtected(Catalog()));
    QCOMPARE(Catalog().Setting(clsCatalog::ProtectName), QString("reader"));
    const Step verify = VerifyProtection(Catalog(), userName, password);
    QCOMPARE(verify.done, done);
    QCOMPARE(verify.message, message);
    Catalog().SetLoaded(false);
    // Nowhere in the file, in any encoding a reader might try.
    const QByteArray bytes = FileBytes(fx.path("test.kst"));
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!bytes.contains(QString("s3cret").toUtf8()));
    QVERIFY(!bytes.contains(QByteArray::fromRawData(reinterpret_cast<const char*>(QString("s3cret").utf16()), 12)));
}

void TestPassword::unsetNeedsTheNameAndPasswordThenForgetsBoth()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    QVERIFY(SetProtection(Catalog(), "reader", "s3cret wörd", "s3cret wörd").done);
    Step step = UnsetProtection(Catalog(), "writer", "s3cret wörd");
    QCOMPARE(step.message, QString("Incorrect username."));
    step = UnsetProtection(Catalog(), "reader", "guess");
    QCOMPARE(step.message, QString("Invalid password for user."));
    QVERIFY(IsProtected(Catalog()));
    step = UnsetProtection(Catalog(), "reader", "s3cret wörd");
    QVERIFY(step.done);
    QCOMPARE(step.message, QString("The password has been successfully unset."));
    QVERIFY(!IsProtected(Catalog()));
    QCOMPARE(Catalog().Setting(clsCatalog::ProtectName), QString());
    QCOMPARE(Catalog().Setting(clsCatalog::ProtectPassword), QString());
}

void TestPassword::openingAsksAndClosesOnRefusal()
{
    CatalogFixture fx;
    const QString file = ProtectedCatalog(fx);
    QVERIFY(!file.isEmpty());
    fx.ui.passwordAccepted = false;
    Catalog().OpenCatalog(clsFile(file));
    QCOMPARE(fx.ui.passwordAsked, 1);
    QVERIFY(!Catalog().Loaded());
    QVERIFY(!Catalog().database());
    fx.ui.passwordAccepted = true;
    Catalog().OpenCatalog(clsFile(file));
    QCOMPARE(fx.ui.passwordAsked, 2);
    QVERIFY(Catalog().Loaded());
}

void TestPassword::cliInfoOnAProtectedCatalog_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");
    QTest::newRow("no password") << QStringList{} << "" << 1
                                 << "This catalog is password protected: give the user name with --user NAME and the "
                                    "password on standard input with --password-stdin.\n";
    QTest::newRow("right") << QStringList{"--user", "reader", "--password-stdin"} << "s3cret wörd\n" << 0 << "";
    QTest::newRow("options first") << QStringList{"--password-stdin", "--user", "reader"} << "s3cret wörd" << 0 << "";
    QTest::newRow("wrong password") << QStringList{"--user", "reader", "--password-stdin"} << "s3cret\n"
                                    << 1 << "Invalid password on password protected data.\n";
    QTest::newRow("wrong user") << QStringList{"--user", "nobody", "--password-stdin"} << "s3cret wörd\n"
                                << 1 << "Incorrect username.\n";
    QTest::newRow("user without password") << QStringList{"--user", "reader"} << "s3cret wörd\n"
                                           << 1
                                           << "Give both --user NAME and --password-stdin, with the password on "
                                              "standard input.\n";
}

void TestPassword::cliInfoOnAProtectedCatalog()
{
    QFETCH(QStringList, options);
    QFETCH(QString, input);
    QFETCH(int, code);
    QFETCH(QString, err);
    CatalogFixture fx;
    const QString file = ProtectedCatalog(fx);
    QVERIFY(!file.isEmpty());
    const QByteArray before = FileBytes(file);
    QStringList args{"info", file};
    if (options.value(0) == "--password-stdin")
        args = options + args;
    else
        args += options;
    const CliRun run = RunCliCommand(args, {}, input);
    QCOMPARE(run.err, err);
    QCOMPARE(run.code, code);
    if (code == 0)
        QVERIFY(run.out.contains("Password protection\ton\n"));
    else
        QVERIFY(run.out.isEmpty());
    QCOMPARE(FileBytes(file), before);
}

void TestPassword::cliCommandsOnAProtectedCatalog_data()
{
    QTest::addColumn<QStringList>("args");
    // Each command that reads or writes the protected catalog, or copies out of it.
    QTest::newRow("compact") << QStringList{"compact", "@protected"};
    QTest::newRow("search") << QStringList{"search", "@protected", "Heat"};
    QTest::newRow("sql") << QStringList{"sql", "@protected", "UPDATE [ktbl3] SET [Title] = 'Ran'"};
    QTest::newRow("add-category") << QStringList{"add-category", "@protected", "Music"};
    QTest::newRow("add-column") << QStringList{"add-column", "@protected", "Films", "Year", "Integer"};
    QTest::newRow("add-subject") << QStringList{"add-subject", "@protected", "Films", "Drama"};
    QTest::newRow("replace") << QStringList{"replace", "@protected", "Films", "Title", "Heat", "Ran"};
    QTest::newRow("import") << QStringList{"import", "@protected", "Films", "@text", "--header"};
    QTest::newRow("export-template") << QStringList{"export-template", "@protected", "Films", "@new"};
    QTest::newRow("add-category from it as a template")
        << QStringList{"add-category", "@plain", "Cinema", "Name", "--template", "@protected"};
}

void TestPassword::cliCommandsOnAProtectedCatalog()
{
    QFETCH(QStringList, args);
    CatalogFixture fx;
    const QString file = fx.path("films.kst"), plain = fx.path("plain.kst"), text = fx.path("films.txt");
    QCOMPARE(RunCliCommand({"create", file}).code, 0);
    QCOMPARE(RunCliCommand({"create", plain}).code, 0);
    QCOMPARE(RunCliCommand({"add-category", file, "Films"}).code, 0);
    QCOMPARE(
        RunCliCommand({"sql", file, "INSERT INTO [ktbl3] ([TreeID],[ParentID],[Flag],[Title]) VALUES (0,0,0,'Heat')"})
            .code,
        0);
    QFile lines(text);
    QVERIFY(lines.open(QIODevice::WriteOnly) && lines.write("Title\nAlien\n") > 0);
    lines.close();
    SetUi(&fx.ui); // each run of the tool puts its own in place and takes it away
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(Catalog().Loaded());
    QVERIFY(SetProtection(Catalog(), "reader", "s3cret wörd", "s3cret wörd").done);
    Catalog().SetLoaded(false);
    {
        // Without its quick-search index, as another program may leave it: an opening makes it again.
        Result<std::unique_ptr<Database>> db = Database::Open(file);
        QVERIFY(db);
        QCOMPARE(sqlite3_exec(db.value()->handle(),
                              "DROP TRIGGER \"kst_search:ktbl3:insert\"; DROP TRIGGER \"kst_search:ktbl3:update\"; "
                              "DROP TRIGGER \"kst_search:ktbl3:delete\"; DROP TRIGGER \"kst_search:ktbl3:renumber\"; "
                              "DROP TABLE kst_search_ktbl3; DROP TABLE kst_search_pending_ktbl3",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
    }
    args.replaceInStrings("@protected", file);
    args.replaceInStrings("@plain", plain);
    args.replaceInStrings("@text", text);
    args.replaceInStrings("@new", fx.path("new.kpf"));
    const QByteArray before = FileBytes(file), plainBefore = FileBytes(plain);

    // Refused before anything is read, made, upgraded, indexed or written: both files stay as they were.
    for (const QString& input : {QString(), QString("guess\n")}) {
        const QStringList options =
            input.isEmpty() ? QStringList{} : QStringList{"--user", "reader", "--password-stdin"};
        const CliRun refused = RunCliCommand(args + options, {}, input);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(input.isEmpty() ? "This catalog is password protected"
                                                      : "Invalid password on password protected data."),
                 qPrintable(refused.err));
        QVERIFY(FileBytes(file) == before);
        QVERIFY(FileBytes(plain) == plainBefore);
        QVERIFY(!QFileInfo::exists(fx.path("new.kpf")));
        QCOMPARE(fx.Files(), QStringList({"films.kst", "films.txt", "plain.kst"}));
    }

    const CliRun done = RunCliCommand(args + QStringList{"--user", "reader", "--password-stdin"}, {}, "s3cret wörd\n");
    QVERIFY2(done.code == 0, qPrintable(done.err));
}

void TestPassword::compactAndTemplatesAskThePassword()
{
    CatalogFixture fx;
    // Both with a category a template offers.
    QVERIFY(fx.OpenNew());
    QCOMPARE(modDBCreation::CreateCategory(fx.db(), "Films", "Title", Category::Ordinary).value(), 3);
    QVERIFY(SetProtection(Catalog(), "reader", "s3cret wörd", "s3cret wörd").done);
    Catalog().SetLoaded(false);
    const QString file = fx.path("test.kst");
    QVERIFY(QDir(fx.dir.path()).mkdir("templates"));
    QVERIFY(QFile::copy(file, fx.path("templates/Protected.kpf")));
    QVERIFY(modDBCreation::CreateCatalogFile(fx.path("templates/Plain.kpf")).ok());
    {
        Result<std::unique_ptr<Database>> plain = Database::Open(fx.path("templates/Plain.kpf"));
        QVERIFY(plain);
        QVERIFY(modDBCreation::CreateCategory(*plain.value(), "Music", "Title", Category::Ordinary));
    }
    CategoryTemplate::SetFoldersForTesting({fx.path("templates")});
    const QByteArray before = FileBytes(file);

    // Refused: the repair and compaction change nothing, the protected template is left out of the list and
    // cannot be applied.
    fx.ui.passwordAccepted = false;
    DbError error;
    QVERIFY(!modDBOperations::CompactCatalogFile(clsFile(file), &error));
    QCOMPARE(error.number, 3029);
    QCOMPARE(fx.ui.passwordAsked, 1);
    QCOMPARE(fx.ui.passwordAskedFor.userName, QString("reader"));
    QVERIFY(PasswordMatches("s3cret wörd", fx.ui.passwordAskedFor.hash));
    QVERIFY(FileBytes(file) == before);
    QCOMPARE(fx.Files(), QStringList({"templates", "test.kst"}));
    error = {};
    const QList<CategoryTemplate::Entry> refused = CategoryTemplate::List(&error);
    QCOMPARE(fx.ui.passwordAsked, 2);
    QVERIFY2(error.message.contains("Protected.kpf") && error.message.contains("password"), qPrintable(error.message));
    for (const CategoryTemplate::Entry& entry : refused)
        QVERIFY(entry.filePath.endsWith("Plain.kpf"));
    QVERIFY(!refused.isEmpty());
    const QString target = fx.NewCatalog("target.kst");
    Result<std::unique_ptr<Database>> opened = Database::Open(target);
    QVERIFY(opened);
    const Result<int> applied = CategoryTemplate::CreateCategory(
        *opened.value(), "Cinema", "Name", {"Films", 3, fx.path("templates/Protected.kpf"), {}}, false);
    QVERIFY(!applied);
    QCOMPARE(applied.error().number, 3029);
    QCOMPARE(fx.ui.passwordAsked, 3);

    // Given: listed, and compacted.
    fx.ui.passwordAccepted = true;
    error = {};
    const QList<CategoryTemplate::Entry> listed = CategoryTemplate::List(&error);
    QVERIFY2(error.ok(), qPrintable(error.message));
    QVERIFY(std::any_of(listed.begin(), listed.end(),
                        [](const CategoryTemplate::Entry& entry) { return entry.filePath.endsWith("Protected.kpf"); }));
    opened.value()->Close();
    QVERIFY2(modDBOperations::CompactCatalogFile(clsFile(file), &error), qPrintable(error.message));
    CategoryTemplate::SetFoldersForTesting({});
}

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
