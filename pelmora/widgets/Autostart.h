#pragma once
// Start-up on login: an XDG autostart entry "<name>.desktop" in $XDG_CONFIG_HOME/autostart that
// starts the program, found again by the program its Exec line starts.

#include <QString>

namespace Autostart {

// $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset).
QString StartupFolder();

// Desktop Entry quoting of one Exec argument: always in double quotes, with \ " ` $ escaped.
QString QuoteExecArgument(const QString &Arg);
// The program of an Exec line (its first argument, unquoted); "" when the line is malformed.
QString ExecProgram(const QString &Exec);

// Writes Folder/<Name>.desktop (Name empty: "<file name of Target>へのショートカット.desktop")
// starting Target in its own folder, replacing an entry of that name. False when it cannot be
// written.
bool CreateShortcut(const QString &Target, const QString &Folder, const QString &Name);
bool CreateStartupShortcut(const QString &Target, const QString &Name);
// The program an entry starts; "" when the file is no readable desktop entry.
QString GetShortcutTarget(const QString &LinkFile);
// The first entry of Folder (top level, by file name) whose program is exactly Target.
QString FindShortcut(const QString &Target, const QString &Folder);
bool DeleteShortcut(const QString &Target, const QString &Folder);
// DeleteShortcut of the running program in the start-up folder.
bool DeleteStartupShortcut();

} // namespace Autostart
