#pragma once
#include "platform/UserInterface.h"

#include <QPointer>

class frmMain;

// The desktop program's user interface for the core: message boxes, the hourglass, the progress window and
// the password question.
class GuiUserInterface final : public UserInterface
{
public:
    explicit GuiUserInterface(frmMain* mainWindow) : m_main(mainWindow) {}

    int ShowMessage(const QString& message, int type, const QString& title, const QString& optionCaption,
                    bool modeless) override;
    void SetBusy(bool busy) override;
    void ProcessEvents() override;
    void ProgressShow(const QString& caption, int max) override;
    void ProgressStep() override;
    void ProgressClose() override;
    bool CancelRequested() override;
    bool VerifyPassword(const StoredPassword& stored) override;

private:
    QPointer<frmMain> m_main;
    int m_busyDepth = 0;
};
