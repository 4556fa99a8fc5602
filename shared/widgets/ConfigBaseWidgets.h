#pragma once
// The window-placement side of ConfigBase::TConfigBase, and the warning box it shows.

class QWidget;

namespace ConfigBase {

class TConfigBase;

// Only when WindowPositionRestore is set: gives the form its stored left, top, width, height and
// window state (0 normal, 1 minimised, 2 maximised).
void RestoreWindowPosition(const TConfigBase &config, QWidget &form);

// Stores the form's window state and its normal (restored) rectangle, so a maximised or
// minimised window keeps the size it returns to.
void SaveWindowPosition(TConfigBase &config, const QWidget &form);

// Makes TConfigBase show its warnings in a message box with one OK button.
void InstallWarningBox();

} // namespace ConfigBase
