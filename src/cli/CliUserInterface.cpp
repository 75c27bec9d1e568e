#include "cli/CliUserInterface.h"

#include "app/PasswordProtection.h"

int CliUserInterface::ShowMessage(const QString& message, int type, const QString&, const QString&, bool)
{
    m_err << message.trimmed() << Qt::endl;
    m_reported = true;
    return type == YesNo ? No : Yes;
}

bool CliUserInterface::VerifyPassword(const StoredPassword& stored)
{
    if (!m_hasCredentials) {
        m_err << "This catalog is password protected: give the user name with --user NAME and the password on "
                 "standard input with --password-stdin."
              << Qt::endl;
        m_reported = true;
        return false;
    }
    const PasswordProtection::Step step = PasswordProtection::VerifyStored(stored, m_userName, m_password);
    if (!step.done) {
        m_err << step.message << Qt::endl;
        m_reported = true;
    }
    return step.done;
}
