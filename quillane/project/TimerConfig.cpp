/*
 * Writes the timer's interval and startup flag under two keys of an ini section and reads them
 * back, with 0 and false for absent keys.
 */
#include "quillane/project/TimerConfig.h"

#include "shared/IniFile.h"

namespace {

const QString KeyMinute = QStringLiteral("MINUTE");
const QString KeyEnableOnStartup = QStringLiteral("ENABLE_ON_STARTUP");

} // namespace

void TTimerConfig::SaveToIni(Sys::TMemIniFile &ini, const QString &section) const
{
    ini.WriteInteger(section, KeyMinute, Minute);
    ini.WriteBool(section, KeyEnableOnStartup, EnableOnStartup);
}

void TTimerConfig::LoadFromIni(const Sys::TMemIniFile &ini, const QString &section)
{
    Minute = ini.ReadInteger(section, KeyMinute, 0);
    EnableOnStartup = ini.ReadBool(section, KeyEnableOnStartup, false);
}
