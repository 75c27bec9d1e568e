#include "CatalogFixture.h"
#include "CliRunner.h"

#include "app/PasswordProtection.h"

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

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
