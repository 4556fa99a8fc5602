#pragma once
// What both programs set up before their first window: Qt's own texts in Japanese, the desktop's
// icons with ours as fallback, and a quiet offscreen platform.

#include <QIcon>
#include <QString>

class QApplication;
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
// Each place gets an image of its own size: a larger image of the theme's scaled down where the theme
// has none of that size, the bundled one where it has no larger one either.
QIcon ThemeIcon(const QString &Name, const QString &Fallback);

// What tells one program from the other: its names, the texts of its about box and the resource
// folder of its images (Resources + "/<DesktopName>.svg" and Resources + "/actions/<name>.svg"; the
// images both programs use are in ":/rondel/actions").
struct TProgramIdentity
{
    QString Title; // message boxes, the main caption, the product name
    QString Comments;
    QString Organization;
    QString DesktopFileName;
    QString IconFile;
    QString Resources;
    QString LegalCopyright = QStringLiteral("2026 Rondel.co.ltd");
};

// The program's own icon (windows, tray, about box).
QIcon ProgramIcon(const TProgramIdentity &Program);
// The image of an action: the desktop theme's ThemeName, else the program's bundled one of that name.
QIcon ActionIcon(const TProgramIdentity &Program, const QString &ThemeName);
// Names (application, organisation, desktop entry), the window icon, Qt's Japanese texts and a quiet
// offscreen platform. The settings, data and database folders do not depend on these names.
void SetUpProgram(QApplication &App, const TProgramIdentity &Program);

// One program's names, icons and Qt texts, set once before the first window, from the identity
// that Identity returns.
template <const TProgramIdentity &(*Identity)()>
struct TProgram
{
    static QString Title() { return Identity().Title; }
    static QString LegalCopyright() { return Identity().LegalCopyright; }
    static QString Comments() { return Identity().Comments; }
    static QIcon ProgramIcon() { return Ports::ProgramIcon(Identity()); }
    static QIcon ActionIcon(const QString &ThemeName) { return Ports::ActionIcon(Identity(), ThemeName); }
    static void SetUp(QApplication &App) { SetUpProgram(App, Identity()); }
};

} // namespace Ports
