#pragma once
// F1 in any window that has a help button presses that button, so the key opens the window's own
// help page. Windows without one keep their own F1 handling (a shortcut, a key handler).

class QApplication;
class QAbstractButton;
class QWidget;

namespace HelpKey {

// Installs the key handling on the application; once per program.
void Install(QApplication &App);

// The window's visible, enabled help button: a help-role button of a button box, or a button named
// "BtnHelp" or "BitBtnHelp"; null when there is none.
QAbstractButton *HelpButtonOf(QWidget *Window);

} // namespace HelpKey
