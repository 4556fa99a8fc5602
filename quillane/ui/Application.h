#pragma once
// Quillane's names, icons and Qt texts, set once before the first window.

#include <QIcon>
#include <QString>

class QApplication;

namespace QuillaneApp {

// The application title: message boxes, the main caption, the file type's name.
QString Title();

// The texts of the about box that a version resource would carry.
QString LegalCopyright();
QString Comments();

// The program's own icon (windows, tray, about box).
QIcon ProgramIcon();

// The image of an action: the desktop theme's ThemeName, else our bundled one of that name.
QIcon ActionIcon(const QString &ThemeName);

// Names (application, organisation, desktop entry), the window icon, Qt's Japanese texts and a quiet
// offscreen platform. The settings and data folders do not depend on these names.
void SetUp(QApplication &App);

} // namespace QuillaneApp
