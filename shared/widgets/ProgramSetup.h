#pragma once
// What both programs set up before their first window: Qt's own texts in Japanese, the desktop's
// icons with ours as fallback, and a quiet offscreen platform.

#include <QIcon>
#include <QString>

class QCoreApplication;

namespace Ports {

// Loads Qt's Japanese translation (standard buttons, file dialogs, context menus) into the
// application; false when it is not installed.
bool InstallQtTranslation(QCoreApplication &App);

// Drops the offscreen platform's notes that it cannot pass size hints on or raise a window; every
// other message goes to the handler that was installed before.
void SilenceOffscreenSizeHintNotes();

// Before the application object: when XDG_RUNTIME_DIR is not set (a root shell, a container, a CI
// machine), a private folder <temp>/runtime-<uid> (0700, ours) is made and set as that variable,
// so Qt finds its runtime folder without a warning. Otherwise nothing changes.
void EnsureRuntimeDir();

// The desktop theme's icon Name, or the bundled image Fallback (a resource path) when the theme has none.
QIcon ThemeIcon(const QString &Name, const QString &Fallback);

} // namespace Ports
