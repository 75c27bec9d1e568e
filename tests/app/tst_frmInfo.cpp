/*
 * Widget tests for the settings dialog frmInfo: what each tab shows from stored settings, which
 * keys it writes and when, and which tab each menu opens. Each test creates a CatalogFixture,
 * writes settings through UserSettings and reads the INI file's Settings group back with Stored.
 * Modal colour and message answers are queued through the QueueAnswerForTesting hooks before the
 * action that asks them. cleanup empties the frmMessage queues after each test so no answer or
 * recorded message carries over.
 */
#include "CatalogFixture.h"

#include "app/frmInfo.h"
#include "app/frmMain.h"
#include "app/frmMessage.h"
#include "items/ctlItemView.h"
#include "platform/UserSettings.h"
#include "search/SearchIndex.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using Settings = QMap<QString, QString>;

// The settings dialog: what it shows, what it stores and when, and where it is opened from.
class TestFrmInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Clears queued answers so a leftover one cannot answer a later test's dialog, and clears
    // recorded messages so each "nothing shown" check starts empty.
    void cleanup();
    void htmlTabShowsTheStoredSettings_data();
    void htmlTabShowsTheStoredSettings();
    void htmlChangesAreStoredAtOnce_data();
    void htmlChangesAreStoredAtOnce();
    void closingUnchangedStoresNothing();
    void okAppliesANewProgramFont();
    void paneSwitchFollowsTheMainWindow();
    void statisticsOfTheOpenCatalog();
    void statisticsShowTheSearchIndexSize();
    void categoriesAndTheirProperties();
    void menusOpenTheDialogOnTheirTab();

private:
    static Settings Stored(const CatalogFixture& fx);
    static QStringList Fonts();
};

void TestFrmInfo::cleanup()
{
    frmMessage::PendingAnswersForTesting().clear();
    frmMessage::ShownMessagesForTesting().clear();
}

// Reads only the Settings group; a key that was never written is simply absent, which lets tests
// prove that nothing was stored.
Settings TestFrmInfo::Stored(const CatalogFixture& fx)
{
    QSettings ini(fx.path("settings.ini"), QSettings::IniFormat);
    Settings values;
    ini.beginGroup("Settings");
    for (const QString& key : ini.childKeys())
        values.insert(key, ini.value(key).toString());
    return values;
}

// The desktop's fonts, sorted as the dialog's lists show them.
QStringList TestFrmInfo::Fonts()
{
    // The font list may be empty or short on a bare desktop, so the tests that use it guard or
    // skip.
    QStringList fonts = QFontDatabase::families();
    fonts.sort();
    return fonts;
}

void TestFrmInfo::htmlTabShowsTheStoredSettings_data()
{
    QTest::addColumn<Settings>("stored");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QList<QColor>>("colors"); // column cell, column text, info cell, info text
    const QList<QColor> defaults{Qt::white, Qt::black, Qt::white, Qt::black};
    QTest::newRow("nothing stored") << Settings{} << "Standard Horizontal List"
                                    << "10 pts" << defaults;
    // An out-of-range type falls back to the same entry as having nothing stored.
    QTest::newRow("unknown type") << Settings{{"HTMLBodyType", "7"}} << "Standard Horizontal List"
                                  << "10 pts" << defaults;
    // Colours keep red in the lowest byte.
    QTest::newRow("stored") << Settings{{"HTMLBodyType", "2"},         {"PublishFontSize", "72"},
                                        {"ColumnCellColor", "255"},    {"ColumnTextColor", "65280"},
                                        {"InfoCellColor", "16711680"}, {"InfoTextColor", "1193046"}}
                            << "Individual Entry"
                            << "72 pts" << QList<QColor>{Qt::red, Qt::green, Qt::blue, QColor(0x56, 0x34, 0x12)};
    QTest::newRow("title list, size 4") << Settings{{"HTMLBodyType", "1"}, {"PublishFontSize", "4"}} << "Title List"
                                        << "4 pts" << defaults;
}

// Each swatch exposes its colour through a "color" property, read in the order of the keys list,
// which matches the column order of the data.
void TestFrmInfo::htmlTabShowsTheStoredSettings()
{
    QFETCH(Settings, stored);
    QFETCH(QString, type);
    QFETCH(QString, size);
    QFETCH(QList<QColor>, colors);
    CatalogFixture fx;
    for (auto it = stored.begin(); it != stored.end(); ++it)
        UserSettings::Set(it.key(), it.value());
    const QStringList fonts = Fonts();
    if (!fonts.isEmpty())
        UserSettings::Set("Font", fonts.last()); // the publishing font follows the program font when unset

    frmInfo dialog(nullptr);
    QCOMPARE(dialog.findChild<QComboBox*>("HTMLBodyType")->currentText(), type);
    QCOMPARE(dialog.findChild<QComboBox*>("PublishFontSize")->currentText(), size);
    const QStringList keys{"ColumnCellColor", "ColumnTextColor", "InfoCellColor", "InfoTextColor"};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(dialog.findChild<QToolButton*>(keys[i])->property("color").value<QColor>(), colors[i]);
    if (!fonts.isEmpty()) {
        QCOMPARE(dialog.findChild<QComboBox*>("HTMLFont")->currentText(), fonts.last());
        QCOMPARE(dialog.findChild<QListWidget*>("ProgramFont")->currentItem()->text(), fonts.last());
    }
}

// For combo boxes the entry is the index to choose. For swatches it is -1 and the colour is the
// dialog's answer, where an invalid colour means Cancel and an empty stored value means no key.
void TestFrmInfo::htmlChangesAreStoredAtOnce_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("entry"); // list entry; for swatches the answer of the colour dialog
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("stored"); // empty: nothing stored
    // Index 68 is the last size entry and stores 72; index 0 stores 4.
    QTest::newRow("last size") << "PublishFontSize" << 68 << QColor() << "72";
    QTest::newRow("first size") << "PublishFontSize" << 0 << QColor() << "4";
    QTest::newRow("title list") << "HTMLBodyType" << 1 << QColor() << "1";
    QTest::newRow("individual entry") << "HTMLBodyType" << 2 << QColor() << "2";
    // 0x12 red in the low byte makes 0x563412, which is 5649426.
    QTest::newRow("column cell colour") << "ColumnCellColor" << -1 << QColor(0x12, 0x34, 0x56) << "5649426";
    QTest::newRow("info text colour") << "InfoTextColor" << -1 << QColor(Qt::red) << "255";
    QTest::newRow("colour dialog cancelled") << "InfoCellColor" << -1 << QColor() << "";
}

// setCurrentIndex does not emit activated, which Qt reserves for user choices, so the signal is
// emitted by hand to run the dialog's handler. For swatches, a cancelled answer must leave the
// previous colour.
void TestFrmInfo::htmlChangesAreStoredAtOnce()
{
    QFETCH(QString, control);
    QFETCH(int, entry);
    QFETCH(QColor, color);
    QFETCH(QString, stored);
    CatalogFixture fx;
    frmInfo dialog(nullptr);
    if (auto* list = dialog.findChild<QComboBox*>(control)) {
        list->setCurrentIndex(entry);
        Q_EMIT list->activated(entry);
    } else {
        auto* swatch = dialog.findChild<QToolButton*>(control);
        const QColor before = swatch->property("color").value<QColor>();
        frmInfo::QueueAnswerForTesting(color);
        swatch->click();
        QCOMPARE(swatch->property("color").value<QColor>(), color.isValid() ? color : before);
    }
    // Stored before OK, one key per change.
    const Settings expected = stored.isEmpty() ? Settings{} : Settings{{control, stored}};
    QCOMPARE(Stored(fx), expected);
}

// OK and Escape on an untouched dialog store no key and show no message; each dialog is destroyed
// in its own scope before the check.
void TestFrmInfo::closingUnchangedStoresNothing()
{
    CatalogFixture fx;
    {
        frmInfo dialog(nullptr);
        dialog.accept();
    }
    {
        frmInfo dialog(nullptr);
        dialog.reject();
    }
    QCOMPARE(Stored(fx), Settings{});
    QVERIFY(frmMessage::ShownMessagesForTesting().isEmpty());
}

// Escape keeps the stored font even with another row chosen. OK through the main window stores the
// new family and shows the restart notice once, answered with the queued 1. It also updates the
// catalog's font name and the window's font.
void TestFrmInfo::okAppliesANewProgramFont()
{
    const QStringList fonts = Fonts();
    if (fonts.size() < 2)
        QSKIP("this desktop offers fewer than two fonts");
    CatalogFixture fx;
    UserSettings::Set("Font", fonts.first());
    {
        // Escape leaves the program font alone even with another entry chosen.
        frmInfo dialog(nullptr);
        auto* list = dialog.findChild<QListWidget*>("ProgramFont");
        QCOMPARE(list->currentItem()->text(), fonts.first());
        list->setCurrentRow(1);
        dialog.reject();
    }
    QCOMPARE(Stored(fx).value("Font"), fonts.first());
    QVERIFY(frmMessage::ShownMessagesForTesting().isEmpty());

    frmMain window;
    frmMessage::QueueAnswerForTesting(1);
    {
        frmInfo dialog(&window, &window);
        dialog.findChild<QListWidget*>("ProgramFont")->setCurrentRow(1);
        dialog.accept();
    }
    QCOMPARE(
        frmMessage::ShownMessagesForTesting(),
        QStringList{"Because of changes to the program font, it is recommended that you restart the program for the "
                    "most consistent display."});
    QCOMPARE(Stored(fx).value("Font"), fonts[1]);
    QCOMPARE(Catalog().FontName(), fonts[1]);
    QCOMPARE(window.font().family(), fonts[1]);
}

// The check box starts from the window's current pane state and toggles the window on each click,
// before OK. Accepting without a font change must not store Font.
void TestFrmInfo::paneSwitchFollowsTheMainWindow()
{
    CatalogFixture fx;
    frmMain window;
    window.SetItemEditorVisible(false);
    frmInfo dialog(&window, &window);
    auto* box = dialog.findChild<QCheckBox*>("ShowItemEditorPane");
    QVERIFY(!box->isChecked());
    dialog.show();
    box->click();
    QVERIFY(window.ItemEditorVisible());
    box->click();
    QVERIFY(!window.ItemEditorVisible());
    dialog.accept();
    QVERIFY(!Stored(fx).contains("Font"));

    window.SetItemEditorVisible(true);
    frmInfo second(&window, &window);
    QVERIFY(second.findChild<QCheckBox*>("ShowItemEditorPane")->isChecked());
}

void TestFrmInfo::statisticsOfTheOpenCatalog()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    // A new file counts as just compacted; a file that never was reads "Unknown".
    QVERIFY(Catalog().SetSetting(clsCatalog::LastCompact, QVariant()).ok());
    frmInfo dialog(nullptr);
    const auto field = [&](const char* name) { return dialog.findChild<QLabel*>(name)->text(); };
    const QFileInfo file(fx.path("test.kst"));
    // The version reads as the data version plus ".0".
    QCOMPARE(field("Version"), QString::number(clsCatalog::CurrentDataVersion) + ".0");
    // Built with the same default QString::arg(double) formatting, so the expected text matches
    // whatever digits the dialog prints.
    QCOMPARE(field("DataSize"), QString("%1KB (%2 bytes)").arg(double(file.size()) / 1024.0).arg(file.size()));
    QCOMPARE(field("DataPath"), fx.path("test.kst"));
    QCOMPARE(field("Password"), QString("False"));
    QCOMPARE(field("LastCompact"), QString("Unknown"));
}

// bytes returns -1 when the label is missing or its text is not "<n>KB (<m> bytes)". It only warns
// when the KB figure disagrees with the bytes divided by 1024, and it still returns the byte
// count.
void TestFrmInfo::statisticsShowTheSearchIndexSize()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    const auto bytes = [](const frmInfo& dialog) {
        const QLabel* field = dialog.findChild<QLabel*>("SearchIndexSize");
        const QString text = field ? field->text() : QString();
        const QRegularExpressionMatch size = QRegularExpression("^([0-9.]+)KB \\(([0-9]+) bytes\\)$").match(text);
        if (!size.hasMatch() || size.captured(1).toDouble() != size.captured(2).toDouble() / 1024.0)
            qWarning("not a size: %s", qPrintable(text));
        return size.hasMatch() ? size.captured(2).toLongLong() : -1;
    };
    // Three hundred rows are inserted in one transaction so the index has real content to measure.
    QVERIFY(fx.db().BeginTrans().ok());
    for (int i = 0; i < 300; ++i)
        QVERIFY(fx.db().Execute(
            QString("INSERT INTO [ktbl2] ([Name]) VALUES ('Person %1 of Quarry Lane %2')").arg(i).arg(i * 7919)));
    QVERIFY(fx.db().CommitTrans().ok());
    // What the index takes of the file, as the index counts it.
    const frmInfo dialog(nullptr);
    // valueOr(-2) keeps a failing index query from matching the -1 a missing label gives.
    QCOMPARE(bytes(dialog), SearchIndex::SizeInBytes(fx.db()).valueOr(-2));
    QVERIFY(bytes(dialog) > 0);
    QVERIFY(bytes(dialog) < QFileInfo(fx.path("test.kst")).size());
}

// The list shows the catalog's categories in the catalog's order.
void TestFrmInfo::categoriesAndTheirProperties()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    frmInfo dialog(nullptr);
    auto* list = dialog.findChild<QListWidget*>("Categories");
    QStringList names;
    for (const auto& category : Catalog().categories())
        names << category->Name();
    QVERIFY(!names.isEmpty());
    QStringList shown;
    for (int row = 0; row < list->count(); ++row)
        shown << list->item(row)->text();
    QCOMPARE(shown, names);
    // With no category chosen there is nothing to show.
    dialog.findChild<QPushButton*>("Properties")->click();
    QVERIFY(fx.ui.messages.isEmpty());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// answer schedules a zero-delay timer that runs inside the modal dialog's event loop once it is
// open. It records the current tab and accepts, so trigger() returns. The item view's Settings
// entry opens the HTML output tab and the main window's command opens the General tab.
void TestFrmInfo::menusOpenTheDialogOnTheirTab()
{
    CatalogFixture fx;
    QVERIFY(fx.OpenNew());
    int tab = -1;
    const auto answer = [&] {
        QTimer::singleShot(0, this, [&] {
            frmInfo* open = frmInfo::OpenInstanceForTesting();
            QVERIFY(open && open->isVisible());
            tab = open->CurrentTab();
            open->accept();
        });
    };

    ctlItemView view;
    view.Setup();
    answer();
    view.MenuEntry("Settings")->trigger();
    QCOMPARE(tab, int(frmInfo::HTMLOutputTab));

    frmMain window;
    // The catalog commands are enabled first so the Settings command can be triggered.
    window.EnableCatalogCommands(true);
    tab = -1;
    answer();
    window.Command("Settings")->trigger();
    QCOMPARE(tab, int(frmInfo::GeneralTab));
    QVERIFY(frmMessage::ShownMessagesForTesting().isEmpty());
}

QTEST_MAIN(TestFrmInfo)
#include "tst_frmInfo.moc"
