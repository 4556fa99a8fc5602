#pragma once
// Small pieces the Pelmora windows share.

#include "shared/Clock.h"
#include "shared/DateTime.h"

#include <QString>

#include <functional>

class QAction;
class QLineEdit;
class QTableWidget;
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

QAction *MakeAction(QObject *Parent, const char *Name, const QString &Caption, const QString &Hint);

// Menus show Action's caption with the access key Key after it, as "(&K)"; tool bars and buttons
// keep the caption alone.
void SetAccessKey(QAction *Action, char Key);

// F1 in Window, where no control of it takes the key, opens the help page HelpContext (for windows
// without a help button).
void SetHelpKey(QWidget *Window, int HelpContext);

} // namespace PelmoraUi
