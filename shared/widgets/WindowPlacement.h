#pragma once
// Where windows open: each window and dialog wholly inside its screen's available area (the screen
// less the desktop's panels), title bar included, centred on its owner where it has one and on the
// screen otherwise. A window that has a position of its own keeps it, moved inside the area.

#include <QMargins>
#include <QRect>
#include <QSize>

class QApplication;
class QWidget;

namespace WindowPlacement {

// Title bar and borders assumed while the window manager has not told them yet.
inline constexpr QMargins AssumedFrame{4, 30, 4, 4};

// The frame of a window of Frame size centred on Owner (on Available when Owner is not valid),
// made no larger than Available and moved inside it.
QRect Centred(QSize Frame, const QRect &Owner, const QRect &Available);

// Frame moved (and, when larger, cut) to lie inside Available.
QRect Inside(QRect Frame, const QRect &Available);

// Places a top-level window that is about to be shown: centred on its owner (or the screen) unless
// it was moved by the program, then kept inside the available area; a window larger than the area
// is made smaller. Once shown, a window that the window manager reports elsewhere is asked for its
// place again, and one whose real frame reaches past the area is moved inside. Only framed windows
// in the normal state are placed (plain windows, dialogs, tool windows); maximised, full-screen and
// minimised windows are left to the window manager, and frameless and unmanaged windows, popups,
// tool tips and splash screens are left as they are.
void Place(QWidget &Window);

// Places every window and dialog of the application as it is shown, and keeps the rectangles each
// has in the normal state (see NormalGeometry).
void Install(QApplication &App);

// The client rectangle a window returns to from maximised, full screen or minimised: the last one
// it had in the normal state. A window in the normal state gives its own rectangle.
QRect NormalGeometry(const QWidget &Window);

} // namespace WindowPlacement
