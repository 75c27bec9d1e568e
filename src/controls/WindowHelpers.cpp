#include "controls/WindowHelpers.h"

#include "app/clsCatalog.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

namespace
{
class NameKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Shortcuts and keys that type nothing (arrows, Delete, Enter) pass.
        if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ||
            key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return false;
        const QChar ch = text.at(0);
        if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ||
            (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char(' '))
            return false;
        QApplication::beep();
        return true;
    }
};
} // namespace

namespace WindowHelpers
{

void ApplyFont(QWidget* window)
{
    if (!window)
        return;
    const QString family = Catalog().FontName();
    if (!QFontDatabase::hasFamily(family))
        return;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        QFont font = widget->font();
        font.setFamily(family);
        widget->setFont(font);
    }
}

void SetStaticEdge(QWidget* control)
{
    auto* frame = qobject_cast<QFrame*>(control);
    if (!frame)
        return;
    const bool hasEdge = frame->frameShape() != QFrame::NoFrame;
    frame->setFrameShape(hasEdge ? QFrame::NoFrame : QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->update();
}

QList<QWidget*> SecondaryWindows(const QWidget* mainWindow, const QWidget* except)
{
    QList<QWidget*> found;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* window = *it;
        if (window == mainWindow || window == except || !window->isWindow() || qobject_cast<QMenu*>(window) ||
            !window->isVisible())
            continue;
        found << window;
    }
    return found;
}

void CloseWindows(const QList<QWidget*>& windows)
{
    for (QWidget* window : windows) {
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        window->close();
    }
}

void FilterNameKeys(QLineEdit* box)
{
    if (box)
        box->installEventFilter(new NameKeyFilter(box));
}

} // namespace WindowHelpers
