#include "CatalogFixture.h"

#include "app/GuiUserInterface.h"
#include "app/frmMain.h"
#include "app/frmMessage.h"
#include "app/frmPassword.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace PasswordProtection;

// The password dialog as a person uses it: its three modes, its messages, the remembered user name, and the
// question asked when a protected catalog opens.
class TestFrmPassword : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void modesShowTheirCaptionAndFields_data();
    void modesShowTheirCaptionAndFields();
    void setWithDifferingPasswordsStaysAndChangesNothing();
    void setStoresAndRemembersTheUserName();
    void unsetCancelledSaysSoAndLeavesProtectionOn();
    void openingAProtectedCatalogAsksUntilCancelledThenCloses();
    void openingWithTheRightPasswordKeepsTheCatalogOpen();

private:
    static QPushButton* Button(QDialog& dialog, const QString& caption);
    // Answers the password question that opening the catalog asks, from inside its event loop.
    static void AnswerWhenAsked(const std::function<void(frmPassword&)>& answer);
    std::unique_ptr<CatalogFixture> m_fx;
};

void TestFrmPassword::init()
{
    m_fx = std::make_unique<CatalogFixture>();
    QVERIFY(m_fx->OpenNew());
}

void TestFrmPassword::cleanup()
{
    m_fx.reset();
    frmMessage::PendingAnswersForTesting().clear();
    frmMessage::ShownMessagesForTesting().clear();
}

QPushButton* TestFrmPassword::Button(QDialog& dialog, const QString& caption)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

void TestFrmPassword::AnswerWhenAsked(const std::function<void(frmPassword&)>& answer)
{
    // Opening handles events before it asks; the answer waits for the dialog to be there.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto* dialog = qobject_cast<frmPassword*>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            answer(*dialog);
        }
    });
    poll->start(0);
}

void TestFrmPassword::modesShowTheirCaptionAndFields_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("verifyShown");
    QTest::newRow("set") << int(Set) << "Set Password Protection" << true;
    QTest::newRow("unset") << int(Unset) << "Unset Password Protection" << false;
    QTest::newRow("verify") << int(Verify) << "Password Protected Data" << false;
}

void TestFrmPassword::modesShowTheirCaptionAndFields()
{
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QFETCH(bool, verifyShown);
    frmPassword dialog(static_cast<Mode>(mode), nullptr);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), caption);
    QVERIFY(dialog.TextOne()->isVisible());
    QVERIFY(dialog.TextTwo()->isVisible());
    QCOMPARE(dialog.TextThree()->isVisible(), verifyShown);
    QCOMPARE(dialog.TextTwo()->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.TextThree()->echoMode(), QLineEdit::Password);
    // Set mode says what the protection is, so no one takes it for encryption of the file.
    bool saysItIsNoEncryption = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        saysItIsNoEncryption |= label->isVisible() && label->text().contains("not encryption");
    QCOMPARE(saysItIsNoEncryption, mode == Set);
}

void TestFrmPassword::setWithDifferingPasswordsStaysAndChangesNothing()
{
    frmPassword dialog(Set, nullptr);
    dialog.show();
    dialog.TextOne()->setText("reader");
    dialog.TextTwo()->setText("one");
    dialog.TextThree()->setText("two");
    frmMessage::QueueAnswerForTesting(1);
    Button(dialog, "&OK")->click();
    QCOMPARE(frmMessage::ShownMessagesForTesting(), QStringList{"The verify password does not match."});
    QVERIFY(dialog.isVisible());
    QVERIFY(!IsProtected(Catalog()));
}

void TestFrmPassword::setStoresAndRemembersTheUserName()
{
    {
        frmPassword dialog(Set, nullptr);
        dialog.show();
        QCOMPARE(dialog.TextOne()->text(), QString());
        dialog.TextOne()->setText("reader");
        dialog.TextTwo()->setText("s3cret");
        dialog.TextThree()->setText("s3cret");
        frmMessage::QueueAnswerForTesting(1);
        Button(dialog, "&OK")->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.succeeded());
    }
    QCOMPARE(frmMessage::ShownMessagesForTesting(), QStringList{"An encrypted password has been set for the data."});
    QVERIFY(IsProtected(Catalog()));
    QVERIFY(VerifyProtection(Catalog(), "reader", "s3cret").done);
    frmPassword next(Verify, nullptr);
    QCOMPARE(next.TextOne()->text(), QString("reader"));
}

void TestFrmPassword::unsetCancelledSaysSoAndLeavesProtectionOn()
{
    QVERIFY(SetProtection(Catalog(), "reader", "s3cret", "s3cret").done);
    frmPassword dialog(Unset, nullptr);
    dialog.show();
    dialog.TextOne()->setText("someone");
    frmMessage::QueueAnswerForTesting(1);
    Button(dialog, "&Cancel")->click();
    QCOMPARE(frmMessage::ShownMessagesForTesting(),
             QStringList{"Invalid password for unsetting password protected data."});
    QVERIFY(IsProtected(Catalog()));
    QCOMPARE(PasswordProtection::LastUsername(), QString("someone"));
}

void TestFrmPassword::openingAProtectedCatalogAsksUntilCancelledThenCloses()
{
    QVERIFY(SetProtection(Catalog(), "reader", "s3cret", "s3cret").done);
    Catalog().SetLoaded(false);
    GuiUserInterface ui(nullptr);
    SetUi(&ui);
    AnswerWhenAsked([](frmPassword& dialog) {
        QCOMPARE(dialog.windowTitle(), QString("Password Protected Data"));
        dialog.TextOne()->setText("reader");
        dialog.TextTwo()->setText("guess");
        frmMessage::QueueAnswerForTesting(1);
        Button(dialog, "&OK")->click();
        QVERIFY(dialog.isVisible()); // another try
        frmMessage::QueueAnswerForTesting(1);
        Button(dialog, "&Cancel")->click();
    });
    Catalog().OpenCatalog(clsFile(m_fx->path("test.kst")));
    SetUi(&m_fx->ui);
    QCOMPARE(frmMessage::ShownMessagesForTesting(), (QStringList{"Invalid password on password protected data.",
                                                                 "Invalid password on password protected data."}));
    QVERIFY(!Catalog().Loaded());
}

void TestFrmPassword::openingWithTheRightPasswordKeepsTheCatalogOpen()
{
    QVERIFY(SetProtection(Catalog(), "reader", "s3cret", "s3cret").done);
    Catalog().SetLoaded(false);
    PasswordProtection::SetLastUsername("reader");
    GuiUserInterface ui(nullptr);
    SetUi(&ui);
    AnswerWhenAsked([](frmPassword& dialog) {
        QCOMPARE(dialog.TextOne()->text(), QString("reader"));
        dialog.TextTwo()->setText("s3cret");
        Button(dialog, "&OK")->click();
    });
    Catalog().OpenCatalog(clsFile(m_fx->path("test.kst")));
    SetUi(&m_fx->ui);
    QVERIFY(frmMessage::ShownMessagesForTesting().isEmpty());
    QVERIFY(Catalog().Loaded());
}

QTEST_MAIN(TestFrmPassword)
#include "tst_frmPassword.moc"
