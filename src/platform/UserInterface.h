#pragma once
#include <QString>

// What a password-protected file keeps to check a password against: the user name and the password's hash.
struct StoredPassword {
    QString userName;
    QString hash;
};

// What the core needs to show a person or ask of one. The GUI, the command-line tool and the tests
// each provide one; the core never includes a widget header.
class UserInterface
{
public:
    // A Yes/No question has No as its default answer: Enter never deletes anything.
    enum MessageType { Ok = 0, YesNo = 1 };
    // ShowMessage results: 0 No or closed, 1 OK/Yes, 2 OK/Yes with the option box ticked.
    enum MessageResult { No = 0, Yes = 1, YesWithOption = 2 };

    virtual ~UserInterface() = default;

    virtual int ShowMessage(const QString& message, int type = Ok, const QString& title = QStringLiteral("Kestrowan"),
                            const QString& optionCaption = QString(), bool modeless = false) = 0;
    virtual void SetBusy(bool busy) = 0;
    virtual void ProcessEvents() = 0;

    // The shared progress window.
    virtual void ProgressShow(const QString& caption, int max) = 0;
    virtual void ProgressStep() = 0;
    virtual void ProgressClose() = 0;
    // Whether the person asked to stop the long work under way (the progress window's Cancel). The engine
    // asks while a statement runs and stops it with error 3059.
    virtual bool CancelRequested() { return false; }

    // Asks for the user name and password of a protected catalog (or template) and checks them against what
    // its file stores; false refuses the file.
    virtual bool VerifyPassword(const StoredPassword& stored) = 0;
};

// The process-wide user interface. Tests and executables install theirs at start.
UserInterface& Ui();
void SetUi(UserInterface* ui);

// Shows the busy pointer for the lifetime of the guard, on every way out.
class BusyPointer
{
public:
    BusyPointer() { Ui().SetBusy(true); }
    ~BusyPointer() { Ui().SetBusy(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};
