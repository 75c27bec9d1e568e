#pragma once
#include "platform/UserInterface.h"

#include <QTextStream>

// The command-line tool's way of talking to a person: messages go to standard error, questions are
// answered No (a script cannot be asked), nothing is drawn.
class CliUserInterface final : public UserInterface
{
public:
    explicit CliUserInterface(QTextStream& err) : m_err(err) {}

    int ShowMessage(const QString& message, int type, const QString& title, const QString& optionCaption,
                    bool modeless) override;
    void SetBusy(bool) override {}
    void ProcessEvents() override {}
    void ProgressShow(const QString&, int) override {}
    void ProgressStep() override {}
    void ProgressClose() override {}
    // Without credentials a protected catalog is refused with how to give them; with them, they are checked.
    bool VerifyPassword(const StoredPassword& stored) override;
    void SetCredentials(const QString& userName, const QString& password)
    {
        m_userName = userName;
        m_password = password;
        m_hasCredentials = true;
    }

    // Whether anything was reported, so a command can tell a refusal it was already told about.
    bool reported() const { return m_reported; }

private:
    QTextStream& m_err;
    bool m_reported = false;
    bool m_hasCredentials = false;
    QString m_userName;
    QString m_password;
};
