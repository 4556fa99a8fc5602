#pragma once
// vestrel: carries out a file-type request of the order-mail program: registers or removes a
// shared-mime-info type for the extension and a desktop entry that opens such files with the
// program, for the user ($XDG_DATA_HOME) or for all users (/usr/local/share, run through pkexec).

#include <QString>
#include <QStringList>

namespace Vestrel {

struct TRequest
{
    QString Ext;      // ".QLM"
    QString Program;  // the command path, taken from COMMAND
    QString FileType; // display name
    QString IconFile;
    int Command = 0; // 1 register, 2 remove
    bool AllUsers = false;
};

// Reads the request file; false with a message when it is not a request.
bool ReadRequest(const QString &FileName, TRequest &Request, QString &Error);
// The first field of COMMAND: the text inside its leading double quotes (a doubled quote is one).
QString ProgramOfCommand(const QString &Command);

// One argument of a desktop entry's Exec key: quoted when it holds a reserved character, with
// ", `, $ and \ escaped, and % doubled; then the backslashes doubled for the string value.
QString QuoteExecArgument(const QString &Argument);
QString MimeType(const QString &Ext);          // "application/x-quillane-qlm"
QString MimeXml(const TRequest &Request);      // the shared-mime-info package
QString DesktopEntry(const TRequest &Request); // the quillane.desktop file

// The data folder written to: $XDG_DATA_HOME (or ~/.local/share), or /usr/local/share.
QString DataFolder(bool AllUsers);

// Registers or removes; the tools (update-mime-database, update-desktop-database, xdg-mime) are
// run when present. Returns the exit code for the helper.
int Perform(const TRequest &Request, QString &Error);

} // namespace Vestrel
