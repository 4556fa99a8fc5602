#pragma once
// TConfigBase: base of a program's own settings file: the main window's place, the recent
// project files, whether to reopen the last project and whether to live in the task tray.
// The window-placement operations that need a form are in shared/widgets/ConfigBaseWidgets.h.

#include <QString>
#include <QStringList>

#include <functional>

namespace Sys {
class TMemIniFile;
}

namespace ConfigBase {

// Left and Top are the position; Right holds the width and Bottom the height.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool operator==(const TRect &) const = default;
};

class TConfigBase
{
public:
    // Shows a warning to the user; the default writes it to the debug log. The window
    // library installs a message box (ConfigBase::InstallWarningBox).
    using TWarningHandler = std::function<void(const QString &message)>;

    TConfigBase();
    virtual ~TConfigBase();
    TConfigBase(const TConfigBase &) = default;
    TConfigBase &operator=(const TConfigBase &) = default;

    // Hooks for further settings of a subclass; empty here.
    virtual void SaveToIni(Sys::TMemIniFile &ini);
    virtual void LoadFromIni(Sys::TMemIniFile &ini);

    // Creates the file's folder when missing; false (after a warning) when that fails.
    // Other sections of an existing file are kept. A write failure raises EFCreateError.
    virtual bool SaveToFile(const QString &fileName);
    // A missing file loads the defaults; an unreadable one raises.
    virtual void LoadFromFile(const QString &fileName);

    // Moves FileName to the top, dropping entries equal to it ignoring letter case.
    virtual void AddProjectFileName(const QString &fileName);
    // The entry when its file exists; "" outside the list; a vanished file's entry is removed.
    virtual QString GetProjectFileName(int index);

    virtual int GetWindowPositionRight() const { return 800; }
    virtual int GetWindowPositionBottom() const { return 600; }

    bool WindowPositionRestore() const { return FWindowPositionRestore; }
    void SetWindowPositionRestore(bool value) { FWindowPositionRestore = value; }
    const TRect &WindowPosition() const { return FWindowPosition; }
    TRect &WindowPosition() { return FWindowPosition; }
    void SetWindowPosition(const TRect &value) { FWindowPosition = value; }
    int WindowState() const { return FWindowState; }
    // 0 normal, 1 minimised, 2 maximised; anything else is stored as 0.
    void SetWindowState(int value);
    const QStringList &ProjectFileNameList() const { return FProjectFileNameList; }
    QStringList &ProjectFileNameList() { return FProjectFileNameList; }
    bool ProjectFileRestore() const { return FProjectFileRestore; }
    void SetProjectFileRestore(bool value) { FProjectFileRestore = value; }
    const QString &LastProjectFile() const { return FLastProjectFile; }
    void SetLastProjectFile(const QString &value) { FLastProjectFile = value; }
    bool InTaskTray() const { return FInTaskTray; }
    void SetInTaskTray(bool value) { FInTaskTray = value; }

    static void SetWarningHandler(TWarningHandler handler);

protected:
    static void ShowWarning(const QString &message);

private:
    bool FWindowPositionRestore = false;
    TRect FWindowPosition{0, 0, 800, 600};
    int FWindowState = 0;
    QStringList FProjectFileNameList;
    bool FProjectFileRestore = false;
    QString FLastProjectFile;
    bool FInTaskTray = false;
};

} // namespace ConfigBase
