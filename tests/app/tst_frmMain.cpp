#include "CatalogFixture.h"

#include "app/GuiUserInterface.h"
#include "app/frmMain.h"
#include "app/frmMessage.h"
#include "app/frmPassword.h"
#include "app/frmProgress.h"
#include "platform/UserSettings.h"
#include "tools/frmTools.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// The main window's settings, splitters, status text and command states.
class TestFrmMain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { frmMessage::PendingAnswersForTesting().clear(); }
    void firstStartUsesTheDefaults();
    void firstStartFitsTheScreen();
    void exitWhileMaximizedKeepsTheNormalSize();
    void exitWhileMinimizedSavesOnlyTheEditorPane();
    void exitFromANormalWindowSavesItsSize();
    void splittersAreClamped();
    void resizingKeepsTheEditorProportion();
    void countText_data();
    void countText();
    void closeButtonHidesTheEditorPane();
    void commandsFollowTheCatalogState();
    void menusHaveTheirEntries();
    void utilitiesShowTheDeweyToolAndThePasswordDialog();
    void progressWindowCancelStopsAStatement();
    void enterNeverAnswersYes_data();
    void menuButtonsAreFlatOnceTheirMenuCloses();
    void enterNeverAnswersYes();
    void aLongMessageFitsTheScreen();

private:
    static QString Stored(const CatalogFixture& fx, const QString& key);
};

QString TestFrmMain::Stored(const CatalogFixture& fx, const QString& key)
{
    QSettings ini(fx.path("settings.ini"), QSettings::IniFormat);
    return ini.value("Settings/" + key).toString();
}

void TestFrmMain::firstStartUsesTheDefaults()
{
    CatalogFixture fx;
    frmMain window;
    QVERIFY(window.windowState() & Qt::WindowMaximized);
    QVERIFY(window.ItemEditorVisible());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(qAbs(window.VerticalSplit() - 2500) <= 30);
    QCOMPARE(window.HeaderCaption(), QString("Subject View"));
}

void TestFrmMain::exitWhileMaximizedKeepsTheNormalSize()
{
    CatalogFixture fx;
    UserSettings::Set("FormWidth", "9000");
    UserSettings::Set("FormHeight", "6500");
    {
        frmMain window;
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
    }
    QCOMPARE(Stored(fx, "WindowState"), QString("2"));
    QCOMPARE(Stored(fx, "FormWidth"), QString("9000"));
    QCOMPARE(Stored(fx, "FormHeight"), QString("6500"));
    QCOMPARE(Stored(fx, "ItemEditorVisible"), QString("True"));
}

void TestFrmMain::exitWhileMinimizedSavesOnlyTheEditorPane()
{
    CatalogFixture fx;
    {
        frmMain window;
        window.showMinimized();
        QTest::qWait(20);
        window.close();
    }
    QSettings ini(fx.path("settings.ini"), QSettings::IniFormat);
    ini.beginGroup("Settings");
    QCOMPARE(ini.childKeys(), QStringList{"ItemEditorVisible"});
}

void TestFrmMain::exitFromANormalWindowSavesItsSize()
{
    CatalogFixture fx;
    UserSettings::Set("WindowState", "0");
    {
        frmMain window;
        window.showNormal();
        window.resize(frmMain::TwipsToPixels(9600), frmMain::TwipsToPixels(7200));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.SetVerticalSplit(3000);
        window.close();
    }
    QCOMPARE(Stored(fx, "WindowState"), QString("0"));
    QCOMPARE(Stored(fx, "FormWidth"), QString("9600"));
    QCOMPARE(Stored(fx, "FormHeight"), QString("7200"));
    QVERIFY(qAbs(Stored(fx, "VerticalSplit").toInt() - 3000) <= 30);
}

void TestFrmMain::splittersAreClamped()
{
    CatalogFixture fx;
    UserSettings::Set("WindowState", "0");
    frmMain window;
    window.resize(frmMain::TwipsToPixels(9000), frmMain::TwipsToPixels(7500));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int widthTwips = frmMain::PixelsToTwips(window.width());
    const int heightTwips = frmMain::PixelsToTwips(window.height());
    window.SetVerticalSplit(0);
    QVERIFY(qAbs(window.VerticalSplit() - 400) <= 30);
    window.SetVerticalSplit(100000);
    QVERIFY2(qAbs(window.VerticalSplit() - (widthTwips - 400)) <= 30,
             qPrintable(QString("%1 vs %2").arg(window.VerticalSplit()).arg(widthTwips - 400)));
    window.SetHorizontalSplit(0);
    QVERIFY(window.HorizontalSplit() >= 1200 - 30);
    window.SetHorizontalSplit(100000);
    QVERIFY(window.HorizontalSplit() <= heightTwips - 1200 + 30);
}

void TestFrmMain::resizingKeepsTheEditorProportion()
{
    CatalogFixture fx;
    UserSettings::Set("WindowState", "0");
    frmMain window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.SetHorizontalSplit(frmMain::PixelsToTwips(300));
    auto* splitter = window.findChild<QSplitter*>("HorizontalSplitter");
    const double before = double(splitter->sizes()[0]) / (splitter->sizes()[0] + splitter->sizes()[1]);
    window.resize(800, 900);
    QTest::qWait(20);
    const double after = double(splitter->sizes()[0]) / (splitter->sizes()[0] + splitter->sizes()[1]);
    QVERIFY2(qAbs(before - after) < 0.02, qPrintable(QString("%1 vs %2").arg(before).arg(after)));
}

void TestFrmMain::countText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "0 Items";
    QTest::newRow("one") << 1 << "1 Item";
    QTest::newRow("many") << 1234 << "1234 Items";
}

void TestFrmMain::countText()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    CatalogFixture fx;
    frmMain window;
    window.UpdateCount(count);
    QCOMPARE(window.StatusText(), text);
}

void TestFrmMain::closeButtonHidesTheEditorPane()
{
    CatalogFixture fx;
    {
        frmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.findChild<QToolButton*>("EditorClose"), Qt::LeftButton);
        QVERIFY(!window.ItemEditorVisible());
        window.close();
    }
    QCOMPARE(Stored(fx, "ItemEditorVisible"), QString("False"));
    frmMain again;
    QVERIFY(!again.ItemEditorVisible());
}

void TestFrmMain::commandsFollowTheCatalogState()
{
    CatalogFixture fx;
    frmMain window;
    QVERIFY(!window.Command("Close")->isEnabled());
    QVERIFY(window.Command("Repair/Compact")->isEnabled());
    QVERIFY(fx.OpenNew());
    QCOMPARE(window.Command("Password")->text(), QString("Set &Password"));
    QCOMPARE(window.Command("Password")->data().toString(), QString("2"));
    // A protected catalog offers to take the protection off.
    QVERIFY(Catalog().SetSetting(clsCatalog::PasswordProtected, true).ok());
    Catalog().OpenCatalog(Catalog().File);
    QVERIFY(Catalog().Loaded());
    QVERIFY(!window.Command("Repair/Compact")->isEnabled());
    for (const char* caption : {"Settings", "Import", "Export", "Search and Replace...", "Quick Search...",
                                "Advanced Search...", "Password", "Close"})
        QVERIFY2(window.Command(caption)->isEnabled(), caption);
    QCOMPARE(window.Command("Password")->text(), QString("Unset &Password"));
    QCOMPARE(window.Command("Password")->data().toString(), QString("3"));
    window.setWindowTitle("Kestrowan - test");
    Catalog().SetLoaded(false);
    for (const char* caption : {"Settings", "Import", "Export", "Search and Replace...", "Quick Search...",
                                "Advanced Search...", "Password", "Close"})
        QVERIFY2(!window.Command(caption)->isEnabled(), caption);
    QVERIFY(window.Command("Repair/Compact")->isEnabled());
    QCOMPARE(window.windowTitle(), QString("Kestrowan")); // the closed catalog's texts are gone
    for (const char* caption : {"Open", "Exit", "Dewey Decimal...", "Contents", "About"})
        QVERIFY2(window.Command(caption)->isEnabled(), caption);
}

void TestFrmMain::utilitiesShowTheDeweyToolAndThePasswordDialog()
{
    CatalogFixture fx;
    frmMain window;
    window.Command("Dewey Decimal...")->trigger();
    window.Command("Dewey Decimal...")->trigger();
    QCOMPARE(window.findChildren<frmTools*>().size(), 1);
    QVERIFY(window.findChild<frmTools*>()->isVisible());

    QVERIFY(fx.OpenNew());
    QString caption;
    // The entry's mode decides the dialog: a catalog without protection gets the set mode.
    QTimer::singleShot(0, [&caption] {
        auto* dialog = qobject_cast<frmPassword*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        caption = dialog->windowTitle();
        dialog->TextOne()->setText("reader");
        dialog->TextTwo()->setText("s3cret");
        dialog->TextThree()->setText("s3cret");
        frmMessage::QueueAnswerForTesting(1);
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "&OK")
                button->click();
    });
    window.Command("Password")->trigger();
    QCOMPARE(caption, QString("Set Password Protection"));
    QCOMPARE(Catalog().Setting(clsCatalog::PasswordProtected), QString("True"));
    // The entry keeps its caption until the catalog is opened again.
    QCOMPARE(window.Command("Password")->text(), QString("Set &Password"));
}

void TestFrmMain::menusHaveTheirEntries()
{
    CatalogFixture fx;
    frmMain window;
    QStringList catalog;
    for (QAction* action : window.CatalogMenu()->actions())
        catalog << (action->isSeparator() ? "-" : action->text());
    QCOMPARE(catalog, (QStringList{"&Open", "&Close", "-", "&Quick Search...", "&Advanced Search...", "-",
                                   "Repair/&Compact", "&Settings", "-", "&Utilities", "-", "E&xit"}));
    QCOMPARE(window.Command("Open")->shortcut(), QKeySequence("Ctrl+O"));
    QStringList help;
    for (QAction* action : window.HelpMenu()->actions())
        help << (action->isSeparator() ? "-" : action->text());
    QCOMPARE(help, (QStringList{"&Contents", "-", "&Home Page", "&Email Us", "-", "&About"}));
    for (const char* button : {"Catalog", "Actions", "Help"})
        QVERIFY(window.MenuButton(button));
    // Advanced search without a selected subject says so and does nothing else.
    frmMessage::QueueAnswerForTesting(1);
    frmMessage::ShownMessagesForTesting().clear();
    window.Command("Advanced Search...")->trigger();
    QCOMPARE(frmMessage::ShownMessagesForTesting(),
             QStringList{"Please make sure a category or subject is selected before searching"});
}

// The progress window's Cancel reaches the engine, which stops the statement it is running.
void TestFrmMain::progressWindowCancelStopsAStatement()
{
    CatalogFixture fx;
    auto created = Database::Create(fx.path("work.kst"));
    QVERIFY(created);
    GuiUserInterface ui(nullptr);
    SetUi(&ui);
    ui.ProgressShow("Working", 3);
    auto* cancel = frmProgress::Instance(nullptr)->findChild<QPushButton*>("cancelButton");
    QVERIFY(cancel);
    QVERIFY(!ui.CancelRequested());
    cancel->click();
    QVERIFY(ui.CancelRequested());
    const Result<int> run = created.value()->Execute(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000000) SELECT count(*) FROM n");
    QVERIFY(!run);
    QCOMPARE(run.error().number, DbErrorNumber::Cancelled);
    ui.ProgressShow("Working again", 3);
    QVERIFY(!ui.CancelRequested());
    ui.ProgressClose();
    SetUi(nullptr);
}

QTEST_MAIN(TestFrmMain)
#include "tst_frmMain.moc"

void TestFrmMain::enterNeverAnswersYes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("answer");
    QTest::newRow("Enter on a question") << int(frmMessage::YesNo) << QList<int>{Qt::Key_Return} << 0;
    QTest::newRow("keypad Enter on a question") << int(frmMessage::YesNo) << QList<int>{Qt::Key_Enter} << 0;
    QTest::newRow("Escape on a question") << int(frmMessage::YesNo) << QList<int>{Qt::Key_Escape} << 0;
    QTest::newRow("Yes chosen with Tab") << int(frmMessage::YesNo) << QList<int>{Qt::Key_Tab, Qt::Key_Return} << 1;
    QTest::newRow("Enter on a message") << int(frmMessage::OkMessage) << QList<int>{Qt::Key_Return} << 1;
}

// The keys go where a person's keys go: to the box's focused button.
void TestFrmMain::enterNeverAnswersYes()
{
    QFETCH(int, type);
    QFETCH(QList<int>, keys);
    QFETCH(int, answer);
    QString defaultButton;
    QTimer::singleShot(0, this, [&defaultButton, keys] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->isDefault())
                defaultButton = button->text();
        for (const int key : keys)
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key(key));
    });
    const int result = frmMessage::ShowMessage("Delete 'Dune'?", nullptr, type);
    QCOMPARE(result, answer);
    QCOMPARE(defaultButton, type == frmMessage::YesNo ? QString("&No") : QString("&OK"));
}

// An import's summary lists a hundred refused values: the box scrolls them, and its OK button stays on the screen.
void TestFrmMain::aLongMessageFitsTheScreen()
{
    QStringList lines{"100 values could not be stored and were left empty:"};
    for (int line = 1; line <= 100; ++line)
        lines << QString("Line %1, column Published: 'not known'").arg(line);
    int boxHeight = 0;
    int screenHeight = 0;
    bool okShown = false;
    QTimer::singleShot(0, this, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        boxHeight = box->frameGeometry().height();
        screenHeight = box->screen()->availableGeometry().height();
        for (QPushButton* button : box->findChildren<QPushButton*>())
            okShown = okShown || (button->text() == "&OK" && button->isVisible());
        box->close();
    });
    static_cast<void>(frmMessage::ShowMessage(lines.join("\r\n"))); // the answer does not matter here
    QVERIFY(okShown);
    QVERIFY2(boxHeight > 0 && boxHeight < screenHeight,
             qPrintable(QString("%1 of %2").arg(boxHeight).arg(screenHeight)));
}

void TestFrmMain::firstStartFitsTheScreen()
{
    CatalogFixture fx;
    frmMain window;
    const QRect available = window.screen()->availableGeometry();
    const QRect normal = window.normalGeometry();
    QVERIFY2(qAbs(normal.width() - available.width() * 2 / 3) <= 1 &&
                 qAbs(normal.height() - available.height() * 2 / 3) <= 1,
             qPrintable(QString("%1x%2 on %3x%4")
                            .arg(normal.width())
                            .arg(normal.height())
                            .arg(available.width())
                            .arg(available.height())));
    QVERIFY((normal.center() - available.center()).manhattanLength() <= 2);
}

void TestFrmMain::menuButtonsAreFlatOnceTheirMenuCloses()
{
    CatalogFixture fx;
    frmMain window;
    window.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const char* caption : {"&Catalog", "&Actions", "&Help"}) {
        QToolButton* button = window.MenuButton(caption);
        QVERIFY(button && button->menu());
        // Clicked with the pointer over it; the pointer then goes on to the menu and away.
        button->setAttribute(Qt::WA_UnderMouse, true);
        QCursor::setPos(window.mapToGlobal(QPoint(window.width() / 2, window.height() - 5)));
        QTimer::singleShot(0, button->menu(), &QMenu::close);
        button->showMenu();
        QCoreApplication::sendPostedEvents();
        QVERIFY2(!button->testAttribute(Qt::WA_UnderMouse), caption);
    }
}
