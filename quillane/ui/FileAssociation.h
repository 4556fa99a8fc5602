#pragma once
// Requests to the helper program "vestrel" (installed beside this program) to register or remove
// the file type of project files, for this user or, through pkexec, for all users.

#include <QString>
#include <QStringList>

namespace FileAssociation {

extern const QString HELPER_FILE_NAME; // "vestrel"

// Register: sections EXT (EXT, COMMAND, FILE_TYPE, ICON_FILE, ICON_INDEX), TASK (CLOSE, COMMAND=1),
// USER (ALL). COMMAND is the command path in double quotes, a blank and "%1" in double quotes.
void WriteRegisterRequest(const QString &RequestPath, const QString &CommandPath, const QString &Ext,
                          const QString &FileType, const QString &IconFile, int IconIndex, bool AllUsers);
// Remove: EXT (EXT only), TASK (CLOSE, COMMAND=2), USER (ALL).
void WriteUnregisterRequest(const QString &RequestPath, const QString &Ext, bool AllUsers);

// The program and its arguments that start the helper on a request: the helper itself, or pkexec
// with the helper for all users. Never a shell.
QStringList HelperCommand(const QString &RequestPath, const QString &HelperPath, bool AllUsers);
// How a request ended: the helper could not start (missing, or not allowed), or it ran and ended
// with success or with an error.
enum class THelperResult { NotStarted, Succeeded, Failed };

// Starts the helper and waits for its end.
THelperResult RunAssociationHelper(const QString &RequestPath, const QString &HelperFileName, bool AllUsers);

// Writes the request to an owner-only temporary file, runs the helper, removes the file.
THelperResult RegisterFileAssociation(const QString &CommandPath, const QString &Ext, const QString &FileType,
                                      const QString &IconFile, int IconIndex, bool AllUsers);
THelperResult UnregisterFileAssociation(const QString &Ext, bool AllUsers);

// What the user is told after a request: "" when the helper could not start.
QString ResultMessage(bool Register, THelperResult Result);

} // namespace FileAssociation
