/*
 * Keeps the receive settings in memory and moves them to and from a settings file. The constructor
 * makes one spool folder per receive order type, and Reset puts in the default rule for each type.
 * Loading starts from that state and overwrites only what the file holds. Saving writes the
 * versioned layout, erases the sections of removed accounts and trims the UIDL memory to the
 * remaining accounts before writing it. GetReceiveTargets pairs each type's rule with its spool
 * folder and looks the rules up with map::at.
 */
#include "quillane/receive/MailReceive.h"

#include "quillane/receive/MailReveiveConfig.h"
#include "quillane/receive/MailSpool.h"
#include "shared/IniFile.h"

#include <algorithm>
#include <utility>

using Mall::Types::TOrderType;

namespace {

const QString kVersion = QStringLiteral("VERSION");
const QString kPop3Count = QStringLiteral("POP3_COUNT");
const QString kRuleCount = QStringLiteral("RULE_COUNT");
// Rule codes run from 0 to 3; a larger RULE_COUNT in the file is cut to this value.
constexpr int kMaxRules = 4;

QString AccountSection(const QString &section, int index)
{
    // Example: section "Receive" and index 2 give "Receive_POP3_2".
    return QStringLiteral("%1_POP3_%2").arg(section).arg(index);
}

QString RuleKey(int code)
{
    return QStringLiteral("RULE_%1").arg(code);
}

QString UidlSection(const QString &section)
{
    return section + QStringLiteral("_UIDL");
}

// The account sections S_POP3_i (matched ignoring case) with their index i; -1 when the digits are
// not how an index is written (leading zeros, out of range).
std::vector<std::pair<QString, int>> AccountSections(const Sys::TMemIniFile &ini, const QString &section)
{
    const QString prefix = section + QStringLiteral("_POP3_");
    std::vector<std::pair<QString, int>> sections;
    for (const QString &name : ini.ReadSections()) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString digits = name.mid(prefix.size());
        // Only ASCII digits count, so names such as S_POP3_ or S_POP3_x are skipped entirely.
        if (digits.isEmpty() ||
            !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
            continue;
        bool ok = false;
        const int index = digits.toInt(&ok);
        // "07", or a number too large for int, gets index -1. That is below any count, so
        // LastAccountSection ignores it and StaleAccountSections never lists it.
        sections.emplace_back(name, ok && QString::number(index) == digits ? index : -1);
    }
    return sections;
}

int LastAccountSection(const Sys::TMemIniFile &ini, const QString &section)
{
    int last = -1;
    for (const auto &[name, index] : AccountSections(ini, section))
        last = std::max(last, index);
    return last;
}

// Account sections beyond the first count accounts.
QStringList StaleAccountSections(const Sys::TMemIniFile &ini, const QString &section, int count)
{
    QStringList stale;
    for (const auto &[name, index] : AccountSections(ini, section)) {
        // Example: count 2 with sections S_POP3_0 to S_POP3_3 marks _2 and _3.
        if (index >= count)
            stale << name;
    }
    return stale;
}

} // namespace

TMailReceive::TMailReceive()
    : TempDirectories(MailReceiver::CreateSpoolDirectories()), Uidl(std::make_unique<MailReceiver::TUidl>())
{
    Reset();
}

// The UIDL object is copied into a new one rather than shared, so the memories of the two copies
// change independently.
TMailReceive::TMailReceive(const TMailReceive &Other)
    : TIsUniquePop3ConfigNameAble(), Pop3Configs(Other.Pop3Configs), FilterRules(Other.FilterRules),
      TempDirectories(Other.TempDirectories), Uidl(std::make_unique<MailReceiver::TUidl>(*Other.Uidl))
{}

TMailReceive &TMailReceive::operator=(const TMailReceive &Other)
{
    if (&Other == this)
        return *this;
    Pop3Configs = Other.Pop3Configs;
    FilterRules = Other.FilterRules;
    // Assigning into the existing UIDL object keeps this object's own pointer in place.
    Uidl->Assign(*Other.Uidl);
    TempDirectories = Other.TempDirectories;
    return *this;
}

TMailReceive::~TMailReceive() = default;

bool TMailReceive::operator==(const TMailReceive &Other) const
{
    return Pop3Configs == Other.Pop3Configs && FilterRules == Other.FilterRules && Uidl->Equals(*Other.Uidl) &&
           TempDirectories.size() == Other.TempDirectories.size();
}

int TMailReceive::StoredOrderTypeCode(TOrderType OrderType)
{
    switch (OrderType) {
    case TOrderType::mtRakuten: return 0;
    case TOrderType::mtGroupBuy: return 1;
    case TOrderType::mtYahoo: return 2;
    case TOrderType::mtRakutenCancel: return 3;
    // Any type outside the four falls back to code 0, the same code as the first type.
    default: return 0;
    }
}

TFilterRule TMailReceive::DefaultFilterRule(TOrderType OrderType)
{
    QString subject;
    switch (OrderType) {
    case TOrderType::mtRakuten: subject = QStringLiteral("【楽天市場】注文内容ご確認（自動配信メール）"); break;
    case TOrderType::mtGroupBuy: subject = QStringLiteral("【楽天市場】共同購入内容ご確認（自動配信メール）"); break;
    case TOrderType::mtYahoo: subject = QStringLiteral("店舗「"); break;
    case TOrderType::mtRakutenCancel: subject = QStringLiteral("【楽天市場】ご注文のキャンセルについて"); break;
    default: return TFilterRule();
    }
    // Each default is a single condition on kind 2 (Subject): the text must be found (FindType 0)
    // at the very start (LineHead), compared exactly, with no pattern. The rule name is empty.
    return TFilterRule(QString(), {TFilterRuleItem(2, QString(), subject, 0, false, true, false)});
}

void TMailReceive::Reset()
{
    Pop3Configs.clear();
    FilterRules.clear();
    // emplace would not replace an existing entry; it fills all four types only because
    // FilterRules was just cleared.
    for (const TOrderType type : ReceiveOrderTypes)
        FilterRules.emplace(type, DefaultFilterRule(type));
    Uidl->Init();
}

void TMailReceive::LoadFromIni(const Sys::TMemIniFile &Ini, const QString &Section)
{
    Reset();
    if (Ini.ReadInteger(Section, kVersion, 0) == 0) {
        LoadLegacyFromIni(Ini, Section);
        return;
    }
    // Only sections that exist can give accounts.
    const int count = std::min(Ini.ReadInteger(Section, kPop3Count, 0), LastAccountSection(Ini, Section) + 1);
    for (int i = 0; i < count; ++i) {
        const QString accountSection = AccountSection(Section, i);
        // Example: POP3_COUNT=3 with only sections _0 and _2 gives min(3, 2 + 1) = 3; the missing
        // _1 is skipped, so two accounts are loaded.
        if (Ini.SectionExists(accountSection))
            Pop3Configs.push_back(TPop3Config::LoadFromIni(Ini, accountSection));
    }
    const int rules = std::min(Ini.ReadInteger(Section, kRuleCount, 0), kMaxRules);
    for (int code = 0; code < rules; ++code) {
        const QString text = Ini.ReadString(Section, RuleKey(code), QString());
        // An empty or missing rule key leaves the default rule of that type in place.
        if (text.isEmpty())
            continue;
        TFilterRule rule;
        if (rule.FromString(text))
            FilterRules[Mall::Types::StoredCodeToOrderType(code)] = rule;
    }
    Uidl->LoadFromIni(Ini, UidlSection(Section));
}

void TMailReceive::SaveToIni(Sys::TMemIniFile &Ini, const QString &Section) const
{
    const int count = static_cast<int>(Pop3Configs.size());
    // Writing VERSION 1 makes the next load take the current layout.
    Ini.WriteInteger(Section, kVersion, 1);
    Ini.WriteInteger(Section, kPop3Count, count);
    // Sections of removed accounts would keep their passwords in the file.
    for (const QString &stale : StaleAccountSections(Ini, Section, count))
        Ini.EraseSection(stale);
    for (int i = 0; i < count; ++i)
        Pop3Configs[static_cast<std::size_t>(i)].SaveToIni(Ini, AccountSection(Section, i));
    // RULE_COUNT is the map size, while the loop writes one key for each of the four types, with
    // an empty rule for any type that is missing.
    Ini.WriteInteger(Section, kRuleCount, static_cast<int>(FilterRules.size()));
    for (const TOrderType type : ReceiveOrderTypes) {
        const auto it = FilterRules.find(type);
        Ini.WriteString(Section, RuleKey(StoredOrderTypeCode(type)),
                        it == FilterRules.end() ? TFilterRule().ToString() : it->second.ToString());
    }
    // The memory of accounts no longer in the list goes with them.
    QStringList keys;
    for (const TPop3Config &config : Pop3Configs)
        keys << config.GetKey();
    // Uidl is reached through a pointer, so this const method still compacts the in-memory UIDL
    // memory, not only what it writes.
    Uidl->Compact(keys);
    Uidl->SaveToIni(Ini, UidlSection(Section));
}

void TMailReceive::LoadLegacyFromIni(const Sys::TMemIniFile &Ini, const QString &Section)
{
    TMailReveiveConfig config(true, QString(), QString(), QString(), 110, false, false, QString());
    // When the older layout cannot be read, the state from Reset stays.
    if (!config.LoadFromIni(Ini, Section))
        return;
    // The older layout holds a single account, which is taken only if it has a host.
    if (!config.Pop3Config.Host.isEmpty())
        Pop3Configs.push_back(config.Pop3Config);
    // Only the first type's rule comes from the older layout, with the saved folder stored as the
    // rule name; the other types keep their defaults.
    TFilterRule &rakuten = FilterRules[TOrderType::mtRakuten];
    rakuten.Items = config.FilterRuleItems;
    rakuten.Name = config.SaveDir;
    Uidl->Assign(config.Uidl);
}

bool TMailReceive::IsUniquePop3ConfigName(const QString &Name, int Position) const
{
    return ::IsUniquePop3ConfigName(Pop3Configs, Name, Position);
}

QString TMailReceive::Validate() const
{
    // Every account is checked for errors before any is checked for being enabled, so an invalid
    // disabled account still blocks receiving. An empty list gives the no-enabled-account message.
    for (const TPop3Config &config : Pop3Configs) {
        if (!config.IsValid())
            return QStringLiteral("メールサーバーの設定「%1」に間違いがあります。").arg(config.Name);
    }
    for (const TPop3Config &config : Pop3Configs) {
        if (config.Enabled)
            return QString();
    }
    return QStringLiteral("有効なメールサーバーの設定がありません。");
}

std::vector<TReceiveTarget> TMailReceive::GetReceiveTargets() const
{
    std::vector<TReceiveTarget> targets;
    for (const TOrderType type : ReceiveOrderTypes)
        targets.emplace_back(&FilterRules.at(type), GetTempDirectoryPath(type), QString());
    return targets;
}

QString TMailReceive::GetTempDirectoryPath(TOrderType OrderType) const
{
    const auto it = TempDirectories.find(OrderType);
    return it == TempDirectories.end() || !it->second ? QString() : it->second->GetPath();
}
