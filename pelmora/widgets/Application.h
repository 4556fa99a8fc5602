#pragma once
// Pelmora's names, icons, version texts and Qt texts, set once before the first window.

#include <QIcon>
#include <QString>

class QApplication;

namespace PelmoraApp {

// The application title and product name.
QString Title();
QString LegalCopyright();
QString Comments();

// The program's own icon (windows, tray, about box).
QIcon ProgramIcon();

// The image of an action: the desktop theme's ThemeName, else our bundled one of that name.
QIcon ActionIcon(const QString &ThemeName);

// Names (application, organisation, desktop entry), the window icon, Qt's Japanese texts and a quiet
// offscreen platform. The database and settings folders do not depend on these names.
void SetUp(QApplication &App);

} // namespace PelmoraApp
