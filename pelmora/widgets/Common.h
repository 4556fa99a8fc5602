#pragma once
// Small pieces the Pelmora windows share.

#include "shared/Clock.h"
#include "shared/DateTime.h"

#include <QString>

#include <functional>

class QAction;
class QLineEdit;
class QTableWidget;
class QToolBar;
class QToolButton;
class QWidget;

namespace PelmoraUi {

// The log sink of the work tabs, set by the main window to its log.
using TAddLogEvent = std::function<void(const QString &Message)>;

// The program's clock (injectable).
inline Sys::TDateTime Now()
{
    return Ports::Clock().Now();
}

// A read-only list with whole-row single selection and the given column captions and widths.
QTableWidget *MakeListView(QWidget *Parent, const char *Name, const QStringList &Captions, const QList<int> &Widths);
// The selected row of a list; -1 when none.
int SelectedRow(const QTableWidget *List);
void SelectRow(QTableWidget *List, int Row);
// Makes the row of the entry with Id (Ids in row order) current and selected, so the actions that
// need a selection follow it; without such a row no row is current.
void SelectRowOfId(QTableWidget *List, const QList<int> &Ids, int Id);
// Fills one row of a list.
void SetRow(QTableWidget *List, int Row, const QStringList &Texts);

// A named edit box of at most MaxLength characters; DigitsOnly takes only 0-9.
QLineEdit *MakeEdit(QWidget *Parent, const char *Name, int MaxLength, bool DigitsOnly = false);

// An action with its caption and hint; Image, when given, is its image (SetImage).
QAction *MakeAction(QObject *Parent, const char *Name, const QString &Caption, const QString &Hint,
                    const QString &Image = QString());

// Gives Action the desktop theme's image of that name, or the program's own where the theme has none.
void SetImage(QAction *Action, const QString &ThemeName);

// Tool bars, and the buttons of the tabs and list windows, show captions beside 32-pixel images.
void SetToolBarLook(QToolBar *Bar);
// Makes Button run Action and answer the access key of the caption it shows, the caption beside
// the action's image; in a column of buttons it takes the column's width.
void SetButtonAction(QToolButton *Button, QAction *Action);
// A new such button.
QToolButton *MakeActionButton(QWidget *Parent, QAction *Action);

// Menus show Action's caption with the access key Key after it, as "(&K)"; tool bars and buttons
// keep the caption alone.
void SetAccessKey(QAction *Action, char Key);

// F1 in Window, where no control of it takes the key, opens the help page HelpContext (for windows
// without a help button).
void SetHelpKey(QWidget *Window, int HelpContext);

} // namespace PelmoraUi
