#include "app/GuiUserInterface.h"

#include "app/frmMain.h"
#include "app/frmMessage.h"
#include "app/frmPassword.h"
#include "app/frmProgress.h"

#include <QApplication>
#include <QPointer>

int GuiUserInterface::ShowMessage(const QString& message, int type, const QString& title, const QString& optionCaption,
                                  bool modeless)
{
    return frmMessage::ShowMessage(message, m_main, type, title, optionCaption, modeless);
}

void GuiUserInterface::SetBusy(bool busy)
{
    // Nested busy work keeps the hourglass until the outermost piece is done.
    if (busy) {
        if (m_busyDepth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busyDepth > 0 && --m_busyDepth == 0) {
        QApplication::restoreOverrideCursor();
    }
}

void GuiUserInterface::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void GuiUserInterface::ProgressShow(const QString& caption, int max)
{
    const QPointer<frmProgress> progress = frmProgress::Instance(m_main);
    progress->setWindowTitle(caption);
    progress->SetMax(max);
    progress->show();
}

void GuiUserInterface::ProgressStep()
{
    if (!frmProgress::IsLoaded())
        return;
    frmProgress::Instance(m_main)->Step();
    // Between steps no statement is running: the bar repaints and a Cancel click is taken in here.
    QCoreApplication::processEvents();
}

void GuiUserInterface::ProgressClose()
{
    frmProgress::Unload();
}

bool GuiUserInterface::CancelRequested()
{
    // Only read here: the engine asks from inside a running statement, where handling events could run
    // another statement on the same connection (a queued grid arrangement, a timer), which SQLite forbids.
    // The Cancel click is taken in when events are handled between the operation's steps.
    return frmProgress::IsLoaded() && frmProgress::Instance(m_main)->CancelRequested();
}

bool GuiUserInterface::VerifyPassword(const StoredPassword& stored)
{
    return frmPassword::LoadPassword(PasswordProtection::Verify, m_main, stored);
}
