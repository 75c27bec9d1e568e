#include "app/frmPassword.h"

#include "app/clsCatalog.h"
#include "app/frmMessage.h"
#include "controls/WindowHelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace PasswordProtection;

frmPassword::frmPassword(Mode mode, QWidget* owner, std::optional<StoredPassword> stored)
    : QDialog(owner), m_mode(mode), m_stored(std::move(stored))
{
    setWindowTitle(mode == Set     ? QStringLiteral("Set Password Protection")
                   : mode == Unset ? QStringLiteral("Unset Password Protection")
                                   : QStringLiteral("Password Protected Data"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* form = new QFormLayout(page);
    m_userName = new QLineEdit(PasswordProtection::LastUsername(), page);
    m_userName->setObjectName(QStringLiteral("TextOne"));
    m_password = new QLineEdit(page);
    m_password->setObjectName(QStringLiteral("TextTwo"));
    m_verify = new QLineEdit(page);
    m_verify->setObjectName(QStringLiteral("TextThree"));
    for (QLineEdit* secret : {m_password, m_verify})
        secret->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Username:"), m_userName);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(QStringLiteral("Verify Password:"), m_verify);
    if (mode != Set) {
        form->labelForField(m_verify)->hide();
        m_verify->hide();
    } else {
        // People take a password for a lock on the file; say what it keeps out and what it does not.
        auto* note = new QLabel(QStringLiteral("The password is asked for when Kestrowan opens this catalog. It is a "
                                               "gate in the program, not encryption: the catalog file itself stays "
                                               "readable by other programs."),
                                page);
        note->setWordWrap(true);
        note->setMaximumWidth(360);
        form->addRow(note);
    }
    tabs->addTab(page, QStringLiteral("General"));
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &frmPassword::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    WindowHelpers::ApplyFont(this);
    for (QLineEdit* box : {m_userName, m_password, m_verify})
        WindowHelpers::SetStaticEdge(box);
    // With the name offered, the password is what is left to type.
    (m_userName->text().isEmpty() ? m_userName : m_password)->setFocus();
}

bool frmPassword::LoadPassword(Mode mode, QWidget* owner, std::optional<StoredPassword> stored)
{
    frmPassword dialog(mode, owner, std::move(stored));
    dialog.exec();
    return dialog.succeeded();
}

void frmPassword::Confirm()
{
    clsCatalog& catalog = Catalog();
    const Step step = m_mode == Set ? SetProtection(catalog, m_userName->text(), m_password->text(), m_verify->text())
                      : m_mode == Unset ? UnsetProtection(catalog, m_userName->text(), m_password->text())
                      : m_stored        ? VerifyStored(*m_stored, m_userName->text(), m_password->text())
                                        : VerifyProtection(catalog, m_userName->text(), m_password->text());
    if (!step.message.isEmpty())
        frmMessage::ShowMessage(step.message, this);
    if (!step.done)
        return;
    m_succeeded = true;
    accept();
}

void frmPassword::done(int result)
{
    // Closing by any way (OK, Cancel, the window's close box, Escape) says what did not happen, once.
    if (!m_unloaded) {
        m_unloaded = true;
        if (m_mode == Verify && !m_succeeded)
            frmMessage::ShowMessage(QStringLiteral("Invalid password on password protected data."), this);
        else if (m_mode == Unset && !m_succeeded)
            frmMessage::ShowMessage(QStringLiteral("Invalid password for unsetting password protected data."), this);
        PasswordProtection::SetLastUsername(m_userName->text());
    }
    QDialog::done(result);
}
