#pragma once
#include <QList>

class QLineEdit;
class QWidget;

// Helpers every window uses when it loads.
namespace WindowHelpers
{
// Gives every control of the window the user's font ("Font" user setting, Tahoma when unset). A font this
// desktop does not have leaves the desktop's own font in place rather than a poor substitute.
void ApplyFont(QWidget* window);
// Switches the thin sunken border of a list or text box on or off.
void SetStaticEdge(QWidget* control);
// The visible windows besides the main window (and besides except, when given), most recently opened first.
QList<QWidget*> SecondaryWindows(const QWidget* mainWindow, const QWidget* except = nullptr);
// Closes the windows; dialogs are rejected first, so that they end their own event loop.
void CloseWindows(const QList<QWidget*>& windows);
// Name boxes take the letters a to z, the digits, the space and the backspace key as typed; any other key
// that would type a character beeps and is dropped. Editing and navigation keys work as usual.
void FilterNameKeys(QLineEdit* box);
} // namespace WindowHelpers
