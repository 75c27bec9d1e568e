#include "CatalogFixture.h"

#include "CliRunner.h"
#include "exchange/CategoryTemplate.h"
#include "platform/Database.h"

#include <QtTest>

// kestrowan-cli's commands on category templates, run in-process as a script would run them.
class TestTemplateCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void exportListAndAddFromTemplate();
    void refusals_data();
    void refusals();
    void aTemplateThatNeverEndsIsRefused();

private:
    static CliRun Cli(const QStringList& args) { return RunCliCommand(args); }
    // A catalog with the category "Films" (Director as People, a subject, a film) written as Films.kpf in the
    // template folder.
    void MakeTemplate();

    std::unique_ptr<CatalogFixture> m_fx;
    QString m_file;
    QString m_template;
};

void TestTemplateCommands::init()
{
    m_fx = std::make_unique<CatalogFixture>();
    QVERIFY(QDir(m_fx->dir.path()).mkdir("templates"));
    CategoryTemplate::SetFoldersForTesting({m_fx->path("templates")});
    m_file = m_fx->path("films.kst");
    m_template = m_fx->path("templates/Films.kpf");
    QCOMPARE(Cli({"create", m_file}).code, 0);
}

void TestTemplateCommands::cleanup()
{
    CategoryTemplate::SetFoldersForTesting({});
    m_fx.reset();
}

void TestTemplateCommands::MakeTemplate()
{
    QCOMPARE(Cli({"add-category", m_file, "Films", "Film"}).code, 0);
    QCOMPARE(Cli({"add-column", m_file, "Films", "Director", "People"}).code, 0);
    QCOMPARE(Cli({"add-subject", m_file, "Films", "Drama"}).out.trimmed(), QString("1"));
    QCOMPARE(Cli({"sql", m_file, "UPDATE [Categories] SET [Description] = 'Moving\tpictures' WHERE [ID] = 3"}).code, 0);
    QCOMPARE(Cli({"sql", m_file, "INSERT INTO [ktbl3] ([TreeID],[ParentID],[Flag],[Film]) VALUES (1,0,0,'Heat')"}).code,
             0);
    const CliRun exported = Cli({"export-template", m_file, "films", m_fx->path("templates/Films")});
    QVERIFY2(exported.code == 0, qPrintable(exported.err));
    QVERIFY(QFileInfo::exists(m_template));
}

void TestTemplateCommands::exportListAndAddFromTemplate()
{
    MakeTemplate();
    QCOMPARE(Cli({"templates"}).out, "File\tCategory\tDescription\n" + m_template + "\tFilms\tMoving pictures\n");

    const QString other = m_fx->path("other.kst");
    QCOMPARE(Cli({"create", other}).code, 0);
    const CliRun added = Cli({"add-category", other, "Cinema", "Name", "--template", m_template});
    QVERIFY2(added.code == 0, qPrintable(added.err));
    QCOMPARE(added.out.trimmed(), QString("3"));
    // The name and title column typed stay; the template brings its columns and subjects, never its items.
    QCOMPARE(Cli({"sql", other, "SELECT [Name],[TitleColumn],[Description] FROM [Categories] WHERE [ID] = 3"}).out,
             QString("Name\tTitleColumn\tDescription\nCinema\tName\tMoving\\tpictures\n"));
    QVERIFY(Cli({"columns", other, "Cinema"}).out.contains("Director\t2\t"));
    QCOMPARE(Cli({"sql", other, "SELECT [Subject] FROM [Tree] WHERE [CID] = 3"}).out, QString("Subject\nDrama\n"));
    QCOMPARE(Cli({"sql", other, "SELECT COUNT(*) FROM [ktbl3]"}).out.section('\n', 1, 1), QString("0"));
}

void TestTemplateCommands::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("template over an existing file")
        << QStringList{"export-template", "@catalog", "Films", "@template"} << "already exists";
    QTest::newRow("built-in category") << QStringList{"export-template", "@catalog", "People", "@new"}
                                       << "built into every catalog";
    QTest::newRow("unknown category") << QStringList{"export-template", "@catalog", "Opera", "@new"}
                                      << "No category has the ID or name 'Opera'";
    QTest::newRow("template that is no catalog")
        << QStringList{"add-category", "@catalog", "Cinema", "Name", "--template", "@junk"} << "could not be read";
    QTest::newRow("template option without a file")
        << QStringList{"add-category", "@catalog", "Cinema", "Name", "--template"} << "needs a template file";
    QTest::newRow("name taken") << QStringList{"add-category", "@catalog", "films", "Name", "--template", "@template"}
                                << "A category with this name already exists.";
}

void TestTemplateCommands::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    MakeTemplate();
    QFile junk(m_fx->path("junk.kpf"));
    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("no catalog") > 0);
    junk.close();
    const QByteArray before = [this] {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    args.replaceInStrings("@catalog", m_file);
    args.replaceInStrings("@template", m_template);
    args.replaceInStrings("@new", m_fx->path("new.kpf"));
    args.replaceInStrings("@junk", junk.fileName());

    const CliRun run = Cli(args);
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QFile after(m_file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QVERIFY(after.readAll() == before);
    QVERIFY(!QFileInfo::exists(m_fx->path("new.kpf")));
}

void TestTemplateCommands::aTemplateThatNeverEndsIsRefused()
{
    MakeTemplate();
    // A copy whose Categories reads its one row over and over without end.
    const QString endless = m_fx->path("templates/Endless.kpf");
    QVERIFY(QFile::copy(m_template, endless));
    {
        Result<std::unique_ptr<Database>> db = Database::Open(endless);
        QVERIFY(db);
        QCOMPARE(
            sqlite3_exec(db.value()->handle(),
                         "ALTER TABLE \"Categories\" RENAME TO \"Rows\"; CREATE VIEW \"Categories\" AS WITH "
                         "RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT c.* FROM \"Rows\" AS c, r",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    CategoryTemplate::SetReadBudgetForTesting(2'000'000);
    const QString other = m_fx->path("other.kst");
    QCOMPARE(Cli({"create", other}).code, 0);
    QFile file(other);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // Listed: left out with why, the other template still offered.
    const CliRun listed = Cli({"templates"});
    QCOMPARE(listed.code, 1);
    QCOMPARE(listed.out, "File\tCategory\tDescription\n" + m_template + "\tFilms\tMoving pictures\n");
    QVERIFY2(listed.err.contains("The template '" + endless + "' could not be read: "), qPrintable(listed.err));
    // Applied, by the tool and with an entry that names it directly: refused, the catalog unchanged.
    const CliRun added = Cli({"add-category", other, "Cinema", "Name", "--template", endless});
    QCOMPARE(added.code, 1);
    QVERIFY2(added.err.contains(endless), qPrintable(added.err));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == before);
    file.close();
    {
        Result<std::unique_ptr<Database>> db = Database::Open(other);
        QVERIFY(db);
        const Result<int> id =
            CategoryTemplate::CreateCategory(*db.value(), "Cinema", "Name", {"Films", 3, endless, QString()}, false);
        QVERIFY(!id);
        QVERIFY2(id.error().message.contains(endless), qPrintable(id.error().message));
        QCOMPARE(db.value()->LookupValue("SELECT COUNT(*) FROM [Categories]").value().toInt(), 2);
    }
    // Within the same budget the sound template is applied whole.
    QCOMPARE(Cli({"add-category", other, "Cinema", "Name", "--template", m_template}).code, 0);
    CategoryTemplate::SetReadBudgetForTesting(0);
}

QTEST_GUILESS_MAIN(TestTemplateCommands)
#include "tst_templatecommands.moc"
