/*
 * Holds the older receive settings: one POP3 account named "POP3", a list of filter conditions,
 * save and backup folders, and the UIDL record. It reads them from one INI section. Matching a
 * mail is delegated to the filter conditions.
 */
#include "quillane/receive/MailReveiveConfig.h"

#include "shared/IniFile.h"

namespace {

const QString kAccountName = QStringLiteral("POP3");

} // namespace

TMailReveiveConfig::TMailReveiveConfig(bool Enabled, const QString &Host, const QString &Username,
                                       const QString &Password, int Port, bool POP3S, bool DeleteMail,
                                       const QString &SaveDir)
    : Pop3Config(kAccountName, Host, Username, Password, Port, POP3S, Enabled, DeleteMail), SaveDir(SaveDir)
{}

void TMailReveiveConfig::Reset()
{
    Pop3Config.Reset();
    Pop3Config.Name = kAccountName;
    FilterRuleItems.clear();
    SaveDir.clear();
    BackupDir.clear();
    // Reset clears every field except the account name, which is put back after the config's own
    // Reset.
    Uidl.Init();
}

bool TMailReveiveConfig::LoadFromIni(const Sys::TMemIniFile &Ini, const QString &Section)
{
    // Reset runs first so that values from an earlier load do not survive a missing section.
    Reset();
    if (!Ini.SectionExists(Section)) {
        Pop3Config.Enabled = false;
        return false;
    }
    Pop3Config.Assign(TPop3Config::LoadFromIni(Ini, Section));
    FilterRuleItems = LoadFilterRuleItems(Ini, Section);
    SaveDir = Ini.ReadString(Section, QStringLiteral("SAVE_DIR"), QString());
    // The UIDL record is read from the fixed "UIDL" section, not from Section.
    Uidl.LoadFromIni(Ini, QStringLiteral("UIDL"));
    BackupDir = Ini.ReadString(Section, QStringLiteral("MAIL_BACKUP_DIR"), QString());
    return true;
}

bool TMailReveiveConfig::IsMatch(const TBasicMail &Mail) const
{
    return IsMatchFilterRuleItems(FilterRuleItems, Mail);
}
