#pragma once
// Default sizes of windows measured in the window's own font, so that Japanese texts fit whatever
// font the desktop uses. Where a window opens, and how much of the screen it may take, is left to
// WindowPlacement.

#include <QList>

class QLineEdit;
class QTabWidget;
class QWidget;

namespace WindowSize {

// The tab widget shows every tab whole (no scroll buttons, no shortened texts) and asks its window
// for the room.
void ShowEveryTab(QTabWidget *Tabs);

// Window opens at least as wide as Characters half-width characters of its font, and never narrower
// than it asks for.
void OpenWide(QWidget &Window, int Characters);

// Their window widened until every edit shows its whole text; a shown window grows evenly on both
// sides and is kept inside the screen. The edits share one window.
void WidenToShowTexts(const QList<QLineEdit *> &Edits);

} // namespace WindowSize
