#include "CatalogFixture.h"

#include "CliRunner.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// kestrowan-cli publish: the page of a subject's items, read back from the file (or standard output) and,
// where Debian's tidy is installed, checked by it in each layout.
class TestPublishCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { m_fx.reset(); }
    void pageHoldsTheListedItemsInOrder();
    void pagePassesTidy_data();
    void pagePassesTidy();
    void refusalsLeaveTheOldPage_data();
    void refusalsLeaveTheOldPage();

private:
    static CliRun Cli(const QStringList& args) { return RunCliCommand(args); }
    static QString Read(const QString& path);

    std::unique_ptr<CatalogFixture> m_fx;
    QString m_file;
    QString m_subject;
};

void TestPublishCommand::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A category with a column of each kind the page treats differently, and values that are hard to write
// into HTML: markup characters, quotes, accents, a memo in RTF, an address with blanks, empty values.
void TestPublishCommand::init()
{
    m_fx = std::make_unique<CatalogFixture>();
    m_file = m_fx->path("shelf.kst");
    QCOMPARE(Cli({"create", m_file}).code, 0);
    QCOMPARE(Cli({"add-category", m_file, "Fish & <Chips>"}).out.trimmed(), QString("3"));
    for (const auto& [name, type] :
         {std::pair{"Author", "Text"}, std::pair{"Bought", "Date"}, std::pair{"Price", "Currency"},
          std::pair{"Read", "Checkbox"}, std::pair{"Site", "Internet/File"}, std::pair{"Notes", "Memo/Rich Text"},
          std::pair{"Picked", "13"}, std::pair{"Cover", "Media"}})
        QCOMPARE(Cli({"add-column", m_file, "3", name, type}).code, 0);
    m_subject = Cli({"add-subject", m_file, "3", "Shelf"}).out.trimmed();
    const QString insert = "INSERT INTO [ktbl3] ([TreeID],[Title],[Author],[Bought],[Price],[Read],[Site],[Notes],"
                           "[Picked]) VALUES (" +
                           m_subject + ",";
    for (const QString& values :
         {QString("'Zoë <b>\"bold\"</b>','O''Brien & Sons',#12/25/2026#,12.5,True,'www.example.org/a b?x=1&y=é',"
                  "'{\\rtf1\\ansi {\\b Caf\\''e9} <tag> & more\\par second line\\par}','2020-01-02 00:00:00')"),
          QString("'apple',NULL,NULL,NULL,False,'',NULL,NULL)"),
          QString("'Émile','Zola',#1/2/1890#,0.5,False,'mail@example.org','','3/4/2021')")})
        QCOMPARE(Cli({"sql", m_file, insert + values}).code, 0);
    QCOMPARE(Cli({"sql", m_file, "INSERT INTO [ktbl3] ([TreeID],[Title]) VALUES (0,'Elsewhere')"}).code, 0);
}

QString TestPublishCommand::Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestPublishCommand::pageHoldsTheListedItemsInOrder()
{
    const CliRun list = Cli({"list", m_file, m_subject});
    QStringList titles;
    for (const QString& line : list.out.split('\n', Qt::SkipEmptyParts).mid(1))
        titles << line.section('\t', 6, 6);
    QCOMPARE(titles, QStringList({"apple", "Émile", "Zoë <b>\"bold\"</b>"}));

    const QString target = m_fx->path("page.htm");
    const CliRun toFile = Cli({"publish", m_file, m_subject, "--layout", "1", "-o", target});
    QVERIFY2(toFile.code == 0, qPrintable(toFile.err));
    const QString page = Read(target);
    QVERIFY(page.contains("<FONT CLASS=\"infotext\">\r\n\r\napple<BR>&#201;mile<BR>"
                          "Zo&#235; &lt;b&gt;&quot;bold&quot;&lt;/b&gt;<BR></FONT>"));
    QVERIFY(!page.contains("Elsewhere"));
    // The head declares the markup, the encoding and the category's name.
    QVERIFY(page.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\""));
    QVERIFY(page.contains("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n"
                          "<TITLE>Fish &amp; &lt;Chips&gt;</TITLE>\r\n"));

    // Without -o the same page goes to standard output; the whole category is published from its key.
    const CliRun toOut = Cli({"publish", m_file, m_subject, "--layout", "1"});
    QCOMPARE(toOut.code, 0);
    QCOMPARE(toOut.out, page);
    QVERIFY(Cli({"publish", m_file, "ktbl3", "--layout", "1"}).out.contains("Elsewhere<BR>"));
}

void TestPublishCommand::pagePassesTidy_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("expected"); // fragments of the page
    QTest::newRow("standard horizontal list") << "0"
                                              << QStringList{"<FONT CLASS=\"infotext\">O'Brien &amp; Sons</FONT>",
                                                             "<FONT CLASS=\"infotext\">$12.50</FONT>",
                                                             "<FONT CLASS=\"infotext\">12/25/2026</FONT>",
                                                             "<FONT CLASS=\"infotext\">1/2/2020</FONT>",
                                                             "<FONT CLASS=\"infotext\">&#9745;</FONT>",
                                                             "<FONT CLASS=\"infotext\">&#9744;</FONT>"};
    QTest::newRow("title list") << "1" << QStringList{"Zo&#235; &lt;b&gt;&quot;bold&quot;&lt;/b&gt;<BR>"};
    QTest::newRow("individual entry")
        << "2"
        << QStringList{
               "<A HREF=\"http://www.example.org/a%20b?x=1&amp;y=%C3%A9\">www.example.org/a b?x=1&amp;y=&#233;</A>",
               "<A HREF=\"mailto:mail@example.org\">mail@example.org</A>",
               "Caf&#233; &lt;tag&gt; &amp; more\r\nsecond line",
               "<FONT CLASS=\"infotext\">3/4/2021</FONT>",
               "<FONT CLASS=\"infotext\">$0.50</FONT>",
               "<FONT CLASS=\"infotext\">1/2/1890</FONT>"};
}

void TestPublishCommand::pagePassesTidy()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, expected);
    const QString target = m_fx->path("page.htm");
    const CliRun run = Cli({"publish", m_file, m_subject, "--layout", layout, "-o", target});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    const QString page = Read(target);
    for (const QString& fragment : expected)
        QVERIFY2(page.contains(fragment), qPrintable(fragment));
    // An empty address is no link at all.
    QVERIFY(!page.contains("HREF=\"\""));

    const QString tidy = QStandardPaths::findExecutable("tidy");
    if (tidy.isEmpty())
        QSKIP("tidy is not installed (tools/setup.sh installs it); the page was not checked by it.");
    QProcess check;
    check.start(tidy, {"-errors", "-q", target});
    QVERIFY(check.waitForFinished(60000));
    const QString report = QString::fromUtf8(check.readAllStandardError() + check.readAllStandardOutput());
    QVERIFY2(report.isEmpty(), qPrintable(report));
    QCOMPARE(check.exitCode(), 0);
}

void TestPublishCommand::refusalsLeaveTheOldPage_data()
{
    QTest::addColumn<QStringList>("args"); // after the path
    QTest::addColumn<QString>("message");
    QTest::newRow("no items") << QStringList{"EMPTY"} << "nothing to publish";
    QTest::newRow("layout unknown") << QStringList{"SHELF", "--layout", "3"} << "'3' is not a layout";
    QTest::newRow("layout not a number") << QStringList{"SHELF", "--layout", "wide"} << "'wide' is not a layout";
    QTest::newRow("unknown option") << QStringList{"SHELF", "--colour"} << "Unknown option '--colour'";
    QTest::newRow("unknown subject") << QStringList{"999"} << "No subject has the key '999'.";
}

void TestPublishCommand::refusalsLeaveTheOldPage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString empty = Cli({"add-subject", m_file, "3", "Empty"}).out.trimmed();
    args.replaceInStrings("EMPTY", empty).replaceInStrings("SHELF", m_subject);
    const QString target = m_fx->path("page.htm");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old page");
    old.close();

    const CliRun run = Cli(QStringList{"publish", m_file} + args + QStringList{"-o", target});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(Read(target), QString("old page"));
}

QTEST_GUILESS_MAIN(TestPublishCommand)
#include "tst_publishcommand.moc"
