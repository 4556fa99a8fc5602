#pragma once
// The older mail-receive settings layout: one account and one plain list of conditions kept in the
// settings section itself. Only read.

#include "quillane/receive/FilterRule.h"
#include "quillane/receive/FilterRuleItem.h"
#include "quillane/receive/Pop3Config.h"
#include "quillane/receive/Uidl.h"

#include <QString>

#include <vector>

namespace Sys {
class TMemIniFile;
}

class TMailReveiveConfig : public TIsMatchFilterRule
{
public:
    TPop3Config Pop3Config;
    std::vector<TFilterRuleItem> FilterRuleItems;
    QString SaveDir;
    QString BackupDir;
    MailReceiver::TUidl Uidl;

    // The account is named "POP3".
    TMailReveiveConfig(bool Enabled, const QString &Host, const QString &Username, const QString &Password, int Port,
                       bool POP3S, bool DeleteMail, const QString &SaveDir);

    void Reset();
    // False (and the account disabled) when the section does not exist.
    // Raises EConvertError for a condition whose flags cannot be read.
    bool LoadFromIni(const Sys::TMemIniFile &Ini, const QString &Section);

    bool IsMatch(const TBasicMail &Mail) const override;
};
