#pragma once
// The project's mail-receive settings: the POP3 accounts, one filter rule and one spool folder per
// receive order type, and the UIDL memory.

#include "quillane/orders/MallTypes.h"
#include "quillane/receive/FilterRule.h"
#include "quillane/receive/Pop3Config.h"
#include "quillane/receive/Uidl.h"
#include "shared/FileUtils.h"

#include <QString>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace Sys {
class TMemIniFile;
}

// One receive target handed to the receive run.
struct TReceiveTarget
{
    // A rule inside TMailReceive::FilterRules; not owned.
    const TIsMatchFilterRule *FilterRule = nullptr;
    // Folder that receives the matching mails.
    QString SaveDir;
    // Folder for backup copies; empty for none.
    QString BackupDir;

    TReceiveTarget() = default;
    TReceiveTarget(const TIsMatchFilterRule *FilterRule, const QString &SaveDir, const QString &BackupDir)
        : FilterRule(FilterRule), SaveDir(SaveDir), BackupDir(BackupDir)
    {}
};

class TMailReceive : public TIsUniquePop3ConfigNameAble
{
public:
    // The receive order types, always in this order.
    static constexpr std::array<Mall::Types::TOrderType, 4> ReceiveOrderTypes{
        Mall::Types::TOrderType::mtRakuten, Mall::Types::TOrderType::mtGroupBuy, Mall::Types::TOrderType::mtYahoo,
        Mall::Types::TOrderType::mtRakutenCancel};

    std::vector<TPop3Config> Pop3Configs;
    std::map<Mall::Types::TOrderType, TFilterRule> FilterRules;
    // Shared by copies; the last holder moves leftover mails to the unimported folders.
    std::map<Mall::Types::TOrderType, StringUtility::ITempDirectoryPtr> TempDirectories;
    std::unique_ptr<MailReceiver::TUidl> Uidl;

    // No accounts, the default rules, an empty UIDL memory and four new spool folders.
    // Raises EInOutError when a folder cannot be made.
    TMailReceive();
    TMailReceive(const TMailReceive &Other);
    TMailReceive &operator=(const TMailReceive &Other);
    ~TMailReceive() override;

    // Accounts, rules and UIDL memories equal, and as many folders; the folders themselves do not count.
    bool operator==(const TMailReceive &Other) const;
    bool operator!=(const TMailReceive &Other) const { return !(*this == Other); }

    // No accounts, the default rules, the UIDL memory emptied; the folders stay.
    void Reset();
    // Reads the current layout, or the older one when VERSION is missing or 0.
    // Raises EConvertError for a rule whose flags cannot be read.
    void LoadFromIni(const Sys::TMemIniFile &Ini, const QString &Section);
    // Writes the current layout (and erases account sections left from a longer list). The UIDL
    // memory first forgets the accounts that are no longer in the list.
    void SaveToIni(Sys::TMemIniFile &Ini, const QString &Section) const;
    void LoadLegacyFromIni(const Sys::TMemIniFile &Ini, const QString &Section);

    bool HasPop3Configs() const { return !Pop3Configs.empty(); }
    bool IsUniquePop3ConfigName(const QString &Name, int Position) const override;
    // An error text, or "" when the settings can be used for receiving.
    QString Validate() const;
    // Rakuten, group buy, Yahoo, cancellation: rule, spool folder, no backup folder.
    std::vector<TReceiveTarget> GetReceiveTargets() const;
    // The spool folder of a receive order type, ending with "/"; "" for any other type.
    QString GetTempDirectoryPath(Mall::Types::TOrderType OrderType) const;

    // The rule TMailReceive::Reset gives the order type (a rule without conditions for other types).
    static TFilterRule DefaultFilterRule(Mall::Types::TOrderType OrderType);
    // 0 Rakuten, 1 group buy, 2 Yahoo, 3 cancellation.
    static int StoredOrderTypeCode(Mall::Types::TOrderType OrderType);
};
