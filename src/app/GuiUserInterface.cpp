#include "app/GuiUserInterface.h"

#include "app/frmMain.h"
#include "app/frmMessage.h"
#include "app/frmProgress.h"

#include <QApplication>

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
    frmProgress* progress = frmProgress::Instance(m_main);
    progress->setWindowTitle(caption);
    progress->SetMax(max);
    progress->show();
}

void GuiUserInterface::ProgressStep()
{
    if (frmProgress::IsLoaded())
        frmProgress::Instance(m_main)->Step();
}

void GuiUserInterface::ProgressClose()
{
    frmProgress::Unload();
}

bool GuiUserInterface::CancelRequested()
{
    if (!frmProgress::IsLoaded())
        return false;
    // The engine asks thousands of times a second; a click is seen soon enough ten times a second.
    constexpr qint64 EventIntervalMs = 100;
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= EventIntervalMs) {
        QCoreApplication::processEvents();
        m_sinceEvents.restart();
    }
    return frmProgress::IsLoaded() && frmProgress::Instance(m_main)->CancelRequested();
}

bool GuiUserInterface::VerifyPassword()
{
    // Catalogs are protected through the password dialog, which arrives with password protection itself;
    // until then a protected catalog is refused rather than opened unchecked.
    frmMessage::ShowMessage(QStringLiteral("Invalid password on password protected data."), m_main);
    return false;
}
