#include "app/GuiUserInterface.h"

#include "app/frmMain.h"
#include "app/frmMessage.h"
#include "app/frmProgress.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWindow>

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
    if (frmProgress::IsLoaded())
        frmProgress::Instance(m_main)->Step();
}

void GuiUserInterface::ProgressClose()
{
    frmProgress::Unload();
}

namespace
{
// While the engine is inside a statement, nothing may run another statement on its connection. Events are let
// through to the progress window only (so its Cancel can be pressed); input and painting elsewhere wait, and the
// windows that missed a paint are repainted afterwards.
class ProgressOnlyFilter final : public QObject
{
public:
    explicit ProgressOnlyFilter(QWidget* progress) : m_progress(progress) {}
    ~ProgressOnlyFilter() override
    {
        for (const QPointer<QWidget>& window : std::as_const(m_missedPaint))
            if (window)
                window->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool paint = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest ||
                           event->type() == QEvent::UpdateLater;
        if ((!paint && !IsInput(event->type())) || !m_progress)
            return false;
        if (auto* window = qobject_cast<QWindow*>(watched); window && window == m_progress->windowHandle())
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == m_progress || m_progress->isAncestorOf(widget)))
            return false;
        if (paint && widget && !m_missedPaint.contains(widget->window()))
            m_missedPaint.append(widget->window());
        return true;
    }

private:
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }

    QPointer<QWidget> m_progress;
    QList<QPointer<QWidget>> m_missedPaint;
};
} // namespace

bool GuiUserInterface::CancelRequested()
{
    if (!frmProgress::IsLoaded())
        return false;
    const QPointer<frmProgress> progress = frmProgress::Instance(m_main);
    // The engine asks thousands of times a second; a click is seen soon enough ten times a second.
    constexpr qint64 EventIntervalMs = 100;
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= EventIntervalMs) {
        ProgressOnlyFilter filter(progress);
        qApp->installEventFilter(&filter);
        // Timers are left for later too: one that fires now could run a statement of its own.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
        qApp->removeEventFilter(&filter);
        m_sinceEvents.restart();
    }
    return progress && progress->CancelRequested();
}

bool GuiUserInterface::VerifyPassword()
{
    // Catalogs are protected through the password dialog, which arrives with password protection itself;
    // until then a protected catalog is refused rather than opened unchecked.
    frmMessage::ShowMessage(QStringLiteral("Invalid password on password protected data."), m_main);
    return false;
}
