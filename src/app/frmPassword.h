#pragma once
#include "app/PasswordProtection.h"

#include "platform/UserInterface.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

// Sets, removes and checks the open catalog's password protection, in one of three modes (set, unset,
// verify). Whatever way it closes, the typed user name is remembered for next time.
class frmPassword : public QDialog
{
    Q_OBJECT

public:
    // Verify checks against stored when it is given (a file that is not the open catalog), against the open
    // catalog otherwise.
    frmPassword(PasswordProtection::Mode mode, QWidget* owner, std::optional<StoredPassword> stored = {});

    // Shows the dialog modally in the mode; true when it set, removed or verified the protection.
    static bool LoadPassword(PasswordProtection::Mode mode, QWidget* owner, std::optional<StoredPassword> stored = {});

    QLineEdit* TextOne() const { return m_userName; }
    QLineEdit* TextTwo() const { return m_password; }
    QLineEdit* TextThree() const { return m_verify; }
    bool succeeded() const { return m_succeeded; }

    void done(int result) override;

private:
    void Confirm();

    PasswordProtection::Mode m_mode;
    std::optional<StoredPassword> m_stored;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_verify = nullptr;
    bool m_succeeded = false;
    bool m_unloaded = false;
};
