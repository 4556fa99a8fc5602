/*
 * Keeps a program's startup settings (window placement and state, recent project files, whether to
 * reopen the last project, task-tray use) and stores them in the STARTUP section of an INI file.
 * SaveToFile writes every field, then the subclass's SaveToIni hook, then flushes the file once;
 * LoadFromFile reads each field with a default, then calls LoadFromIni. Warnings go through one
 * handler shared by the whole process, which falls back to the debug log.
 */
#include "shared/ConfigBase.h"

#include "shared/CommaText.h"
#include "shared/IniFile.h"
#include "shared/SysUtils.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace ConfigBase {

namespace {

const QString kSystem = QStringLiteral("SYSTEM");
const QString kStartup = QStringLiteral("STARTUP");

// Function-local static, so the one handler is built on first use and shared by every instance.
TConfigBase::TWarningHandler &WarningHandler()
{
    static TConfigBase::TWarningHandler handler;
    return handler;
}

} // namespace

TConfigBase::TConfigBase() = default;
TConfigBase::~TConfigBase() = default;

void TConfigBase::SaveToIni(Sys::TMemIniFile &) {}
void TConfigBase::LoadFromIni(Sys::TMemIniFile &) {}

void TConfigBase::SetWindowState(int value)
{
    // Out-of-range values collapse to normal, e.g. 3 or -1 become 0.
    FWindowState = (value >= 0 && value <= 2) ? value : 0;
}

void TConfigBase::SetWarningHandler(TWarningHandler handler)
{
    WarningHandler() = std::move(handler);
}

void TConfigBase::ShowWarning(const QString &message)
{
    // An empty std::function (nothing installed) falls back to qWarning.
    if (WarningHandler())
        WarningHandler()(message);
    else
        qWarning().noquote() << message;
}

bool TConfigBase::SaveToFile(const QString &fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    // mkpath also answers true when the folder already exists, so only a real failure warns.
    if (!QDir().mkpath(folder)) {
        ShowWarning(QStringLiteral("設定ファイルを保存するためのフォルダの作成に失敗しました。"));
        return false;
    }

    Sys::TMemIniFile ini(fileName);
    // Version is always written as 0.
    ini.WriteInteger(kSystem, QStringLiteral("Version"), 0);
    ini.WriteBool(kStartup, QStringLiteral("WindowPositionRestore"), FWindowPositionRestore);
    ini.WriteInteger(kStartup, QStringLiteral("WindowPositionLeft"), FWindowPosition.Left);
    ini.WriteInteger(kStartup, QStringLiteral("WindowPositionRight"), FWindowPosition.Right);
    ini.WriteInteger(kStartup, QStringLiteral("WindowPositionTop"), FWindowPosition.Top);
    ini.WriteInteger(kStartup, QStringLiteral("WindowPositionBottom"), FWindowPosition.Bottom);
    ini.WriteInteger(kStartup, QStringLiteral("WindowState"), FWindowState);
    ini.WriteString(kStartup, QStringLiteral("HISTORY"), Sys::GetCommaText(FProjectFileNameList));
    ini.WriteBool(kStartup, QStringLiteral("ProjectFileRestore"), FProjectFileRestore);
    ini.WriteString(kStartup, QStringLiteral("LastProjectFile"), FLastProjectFile);
    ini.WriteBool(kStartup, QStringLiteral("InTaskTray"), FInTaskTray);
    // The hook runs before UpdateFile so a subclass's keys reach the disk in the same write.
    SaveToIni(ini);
    ini.UpdateFile();
    return true;
}

void TConfigBase::LoadFromFile(const QString &fileName)
{
    Sys::TMemIniFile ini(fileName);
    // Booleans: a number other than 0 is true; text that is no number keeps the default.
    const auto readBool = [&ini](const QString &key, bool def) {
        return ini.ReadInteger(kStartup, key, def ? 1 : 0) != 0;
    };
    FWindowPositionRestore = readBool(QStringLiteral("WindowPositionRestore"), false);
    FWindowPosition.Left = ini.ReadInteger(kStartup, QStringLiteral("WindowPositionLeft"), 0);
    // The virtual getter supplies the default, so a subclass's default size applies when the key
    // is absent.
    FWindowPosition.Right = ini.ReadInteger(kStartup, QStringLiteral("WindowPositionRight"), GetWindowPositionRight());
    FWindowPosition.Top = ini.ReadInteger(kStartup, QStringLiteral("WindowPositionTop"), 0);
    FWindowPosition.Bottom =
        ini.ReadInteger(kStartup, QStringLiteral("WindowPositionBottom"), GetWindowPositionBottom());
    // Passed through SetWindowState so a stored value outside 0 to 2 is loaded as 0.
    SetWindowState(ini.ReadInteger(kStartup, QStringLiteral("WindowState"), 0));
    FProjectFileNameList = Sys::SetCommaText(ini.ReadString(kStartup, QStringLiteral("HISTORY"), QString()));
    FProjectFileRestore = readBool(QStringLiteral("ProjectFileRestore"), false);
    FLastProjectFile = ini.ReadString(kStartup, QStringLiteral("LastProjectFile"), QString());
    FInTaskTray = readBool(QStringLiteral("InTaskTray"), false);
    LoadFromIni(ini);
}

void TConfigBase::AddProjectFileName(const QString &fileName)
{
    // Removal before prepend keeps the list free of case-insensitive duplicates: ["b","A"] plus
    // "a" gives ["a","b"].
    FProjectFileNameList.removeIf([&fileName](const QString &entry) { return Sys::SameText(entry, fileName); });
    FProjectFileNameList.prepend(fileName);
}

QString TConfigBase::GetProjectFileName(int index)
{
    if (index < 0 || index >= FProjectFileNameList.size())
        return QString();
    const QString fileName = FProjectFileNameList.at(index);
    const QFileInfo info(fileName);
    // A path naming a directory counts as vanished.
    if (info.exists() && !info.isDir())
        return fileName;
    // Later entries shift up by one, so the same index then names the next entry.
    FProjectFileNameList.removeAt(index);
    return QString();
}

} // namespace ConfigBase
