/*
 * Checks how TMailReceive holds mail-receive settings: the POP3 accounts, one filter rule for each
 * of the four receive order types, the UIDL memory, and a temp folder for each type. Each test
 * builds settings through helpers or INI text, then compares the results of Validate,
 * SaveToIni/LoadFromIni, GetReceiveTargets, copying, assignment and Reset. Two on-disk layouts are
 * covered. In the current one, VERSION=1 sits in the section, with one subsection per account and
 * one for UIDL. In the older one, a single account's keys, FILTER_RULE entries and a top-level
 * [UIDL] section are read but never written back.
 */
#include "quillane/receive/MailReceive.h"

#include "MailSamples.h"
#include "ReceiveTestSupport.h"
#include "quillane/receive/DataFolders.h"
#include "shared/Exceptions.h"
#include "shared/IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>

using Mall::Types::TOrderType;

namespace {

// Name of the settings section. Account and UIDL sections take it as a prefix, as in POP3_POP3_0
// and POP3_UIDL, shown by SavedLayout.
const QString kSection = QStringLiteral("POP3");

// Builds on TReceiveTestHome. NewSettings checks that the spool folder lies under that fixture's
// HomePath(), so the folders created here stay inside it.
class MailReceiveTest : public TReceiveTestHome
{
};

// The TPop3Config arguments run name, host, username, password, port, POP3S, enabled, DeleteMail,
// matching the key order written in SavedLayout. The account is valid unless host or port is
// changed.
TPop3Config Account(const QString &name, const QString &host, bool enabled = true)
{
    return TPop3Config(name, host, QStringLiteral("shop"), QStringLiteral("secret"), 110, false, enabled, false);
}

// Touches the awkward cases at once: non-ASCII names, a password with a comma and quotes, a
// disabled account with an empty password, a rule item with a nested item, and an empty rule for
// mtYahoo. It also holds UIDL values given out of order.
TMailReceive SampleSettings()
{
    TMailReceive settings;
    settings.Pop3Configs.emplace_back(QStringLiteral("本店"), QStringLiteral("pop.example.jp"), QStringLiteral("shop"),
                                      QStringLiteral("p@ss,\"word\""), 995, true, true, true);
    settings.Pop3Configs.emplace_back(QStringLiteral("Second"), QStringLiteral("mail.example.com"),
                                      QStringLiteral("order"), QString(), 110, false, false, false);
    TFilterRuleItem cancel(0, QString(), QStringLiteral("shop@example.jp"), 0, true, false, false);
    cancel.Items.emplace_back(2, QString(), QStringLiteral("キャンセル"), 0, false, false, false);
    // The cancel rule has one item, and that item holds one nested item of its own. This checks
    // that nesting survives a save and load.
    settings.FilterRules[TOrderType::mtRakutenCancel] = TFilterRule(QString(), {cancel});
    // A rule without conditions, which must not be replaced by the default when read back.
    settings.FilterRules[TOrderType::mtYahoo] = TFilterRule();
    settings.Uidl->SetUidl(QStringLiteral("shop@pop.example.jp"), QStringList{QStringLiteral("b"), QStringLiteral("a")});
    return settings;
}

// Builds an in-memory INI from raw lines, so each test can state the exact file text it loads.
Sys::TMemIniFile Ini(const QStringList &lines)
{
    Sys::TMemIniFile ini;
    ini.SetStrings(lines);
    return ini;
}

TEST_F(MailReceiveTest, NewSettings)
{
    const TMailReceive settings;
    EXPECT_TRUE(settings.Pop3Configs.empty());
    EXPECT_FALSE(settings.HasPop3Configs());
    // All four receive types start with a rule, even before anything is loaded.
    ASSERT_EQ(settings.FilterRules.size(), 4u);
    for (const TOrderType type : TMailReceive::ReceiveOrderTypes) {
        const TFilterRule &rule = settings.FilterRules.at(type);
        EXPECT_EQ(rule, TMailReceive::DefaultFilterRule(type));
        ASSERT_EQ(rule.Items.size(), 1u);
        // Every default rule is one item of the same shape; only its text differs from type to
        // type.
        EXPECT_EQ(rule.Items[0], TFilterRuleItem(2, QString(), rule.Items[0].Text, 0, false, true, false));
    }
    EXPECT_EQ(settings.FilterRules.at(TOrderType::mtYahoo).Items[0].Text, QStringLiteral("店舗「"));
    EXPECT_TRUE(settings.Uidl->GetUidl().empty());
    // With no accounts, Validate reports that no valid server is set up, rather than returning an
    // empty string.
    EXPECT_EQ(settings.Validate(), QStringLiteral("有効なメールサーバーの設定がありません。"));

    std::set<QString> paths;
    for (const TOrderType type : TMailReceive::ReceiveOrderTypes) {
        // Creating the object already makes the folders. Each one exists, is empty, and its path
        // ends with '/', so callers can append a file name directly.
        const QString path = settings.GetTempDirectoryPath(type);
        EXPECT_TRUE(path.endsWith(QLatin1Char('/')));
        EXPECT_TRUE(path.startsWith(MailReceiver::SpoolDir() + QLatin1Char('/'))) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_TRUE(QDir(path).isEmpty());
        paths.insert(path);
    }
    EXPECT_EQ(paths.size(), 4u);
    // mtRakutenMobile is not a receive type, so it has no folder and gets an empty string.
    EXPECT_EQ(settings.GetTempDirectoryPath(TOrderType::mtRakutenMobile), QString());
    EXPECT_TRUE(MailReceiver::SpoolDir().startsWith(HomePath()));

    const TMailReceive other;
    EXPECT_NE(other.GetTempDirectoryPath(TOrderType::mtRakuten), settings.GetTempDirectoryPath(TOrderType::mtRakuten))
        << "each new object gets folders of its own";
}

// One Validate scenario: the accounts to set and the exact message expected, where an empty string
// means valid.
struct ValidateCase
{
    const char *Name;
    std::vector<TPop3Config> Configs;
    QString Expected;
};

// Lets gtest print a case by its name in failure output instead of dumping the struct's bytes.
void PrintTo(const ValidateCase &c, std::ostream *os)
{
    *os << c.Name;
}

class MailReceiveValidateTest : public TReceiveTestHome, public ::testing::WithParamInterface<ValidateCase>
{
};

TEST_P(MailReceiveValidateTest, Message)
{
    TMailReceive settings;
    // Only the account list changes, so the rules and folders stay at their defaults.
    settings.Pop3Configs = GetParam().Configs;
    EXPECT_EQ(settings.Validate(), GetParam().Expected);
}

// The message for a list with no enabled account, shared by the cases below.
const QString kNoValid = QStringLiteral("有効なメールサーバーの設定がありません。");

// The cases show the following. Disabled accounts do not count as valid, but they are still
// checked for errors. The first faulty account in list order is named. Port 0, an empty host and a
// password with a line break each make an account faulty.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailReceiveValidateTest,
    ::testing::Values(
        ValidateCase{"NoAccount", {}, kNoValid},
        ValidateCase{"OnlyDisabled", {Account("A", "h", false)}, kNoValid},
        ValidateCase{"OneEnabled", {Account("A", "h", false), Account("B", "h")}, QString()},
        ValidateCase{"InvalidDisabledAfterValid",
                     {Account("A", "h"), Account("壊れた", "", false)},
                     QStringLiteral("メールサーバーの設定「壊れた」に間違いがあります。")},
        ValidateCase{"FirstInvalidNamed",
                     {Account("A", "h"), TPop3Config("B", "h", "u", "p", 0, false, true, false), Account("C", "")},
                     QStringLiteral("メールサーバーの設定「B」に間違いがあります。")},
        ValidateCase{"PasswordWithLineBreak",
                     {TPop3Config("P", "h", "u", "p\r\nDELE 1", 110, false, true, false)},
                     QStringLiteral("メールサーバーの設定「P」に間違いがあります。")}),
    [](const ::testing::TestParamInfo<ValidateCase> &info) { return std::string(info.param.Name); });

// ---- stored form ----

TEST_F(MailReceiveTest, SavedLayout)
{
    // One account, one emptied rule and one UIDL entry, so every section and value kind shows up
    // in the expected text.
    TMailReceive settings;
    settings.Pop3Configs.push_back(Account(QStringLiteral("A"), QStringLiteral("h")));
    settings.FilterRules[TOrderType::mtGroupBuy] = TFilterRule();
    settings.Uidl->SetUidl(QStringLiteral("shop@h"), QStringList{QStringLiteral("u1")});
    Sys::TMemIniFile ini;
    settings.SaveToIni(ini, kSection);
    // Rules are written as RULE_0..RULE_3 in ReceiveOrderTypes order. The mtGroupBuy rule, emptied
    // above, is written as RULE_1="". The UIDL key is username@host.
    EXPECT_EQ(ini.GetStrings(),
              QStringList({"[POP3]", "VERSION=1", "POP3_COUNT=1", "RULE_COUNT=4",
                           "RULE_0=,\"vr=1,hi=2,te=【楽天市場】注文内容ご確認（自動配信メール）,ft=0,dc=0,lh=-1,re=0\"",
                           "RULE_1=\"\"", "RULE_2=,\"vr=1,hi=2,te=店舗「,ft=0,dc=0,lh=-1,re=0\"",
                           "RULE_3=,\"vr=1,hi=2,te=【楽天市場】ご注文のキャンセルについて,ft=0,dc=0,lh=-1,re=0\"", "",
                           "[POP3_POP3_0]", "Name=A", "Host=h", "Username=shop", "Password=secret", "Port=110",
                           "POP3S=0", "Enabled=1", "DeleteMail=0", "", "[POP3_UIDL]", "shop@h=u1", ""}));
}

TEST_F(MailReceiveTest, SavedSettingsLoadBackEqual)
{
    const TMailReceive saved = SampleSettings();
    Sys::TMemIniFile ini;
    saved.SaveToIni(ini, kSection);

    TMailReceive loaded;
    loaded.LoadFromIni(ini, kSection);
    // Whole-object equality, then each part on its own, so a failure shows which part did not
    // round-trip.
    EXPECT_TRUE(loaded == saved);
    EXPECT_EQ(loaded.Pop3Configs, saved.Pop3Configs);
    EXPECT_EQ(loaded.FilterRules, saved.FilterRules);
    EXPECT_TRUE(loaded.Uidl->Equals(*saved.Uidl));
    // The stored RULE_3 value is exactly the rule's ToString(), so the INI holds the rule's own
    // string form.
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("RULE_3"), QString()),
              saved.FilterRules.at(TOrderType::mtRakutenCancel).ToString());
    EXPECT_TRUE(loaded.FilterRules.at(TOrderType::mtYahoo).Items.empty())
        << "a rule stored without conditions stays one, not the default";
}

TEST_F(MailReceiveTest, SavingFewerAccountsErasesTheSectionsOfRemovedOnes)
{
    TMailReceive settings;
    // Saving three accounts first writes POP3_POP3_0..2. The later save with one account must then
    // remove sections 1 and 2.
    settings.Pop3Configs = {Account("A", "h1"), Account("B", "h2"), Account("C", "h3")};
    settings.Pop3Configs[2].Password = QStringLiteral("removed-secret");
    // pop3_pop3_7 is a stale lower-case section never written by this object. The other three only
    // look like account sections: a non-numeric index, a different prefix and a zero-padded index.
    Sys::TMemIniFile ini = Ini({"[pop3_pop3_7]", "Password=older-secret", "[POP3_POP3_X]", "k=v", "[POP3X_POP3_1]",
                                "k=v", "[POP3_POP3_01]", "k=v"});
    settings.SaveToIni(ini, kSection);
    settings.Pop3Configs.resize(1);
    settings.SaveToIni(ini, kSection);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("POP3_POP3_0")));
    // Removed: every account section at or beyond the new count, matched without regard to case,
    // even one never written here.
    for (const QString gone : {"POP3_POP3_1", "POP3_POP3_2", "pop3_pop3_7"})
        EXPECT_FALSE(ini.SectionExists(gone)) << gone.toStdString();
    // Kept: names that are not the section prefix followed by a plain decimal index.
    for (const QString kept : {"POP3_POP3_X", "POP3X_POP3_1", "POP3_POP3_01"})
        EXPECT_TRUE(ini.SectionExists(kept)) << kept.toStdString();
    // The passwords of dropped accounts must not stay anywhere in the file text.
    EXPECT_FALSE(ini.ToText().contains(QStringLiteral("removed-secret")));
    EXPECT_FALSE(ini.ToText().contains(QStringLiteral("older-secret")));

    TMailReceive loaded;
    loaded.LoadFromIni(ini, kSection);
    EXPECT_EQ(loaded.Pop3Configs, settings.Pop3Configs);
}

// The UIDL memory of an account that is no longer in the list goes when the settings are saved;
// accounts sharing a key (user and host) keep theirs, disabled ones too.
TEST_F(MailReceiveTest, SavingForgetsTheUidlMemoryOfRemovedAccounts)
{
    TMailReceive settings;
    // Account B is disabled but still listed, so its host h2 keeps its memory. Removing C, then
    // adding D on h1, leaves h3 with no owner.
    settings.Pop3Configs = {Account("A", "h1"), Account("B", "h2", false), Account("C", "h3")};
    for (const QString key : {"shop@h1", "shop@h2", "shop@h3"}) {
        settings.Uidl->SetUidl(key, QStringList{QStringLiteral("u1")});
        settings.Uidl->SetPendingDeletions(key, QStringList{QStringLiteral("u1")});
        settings.Uidl->SetRetrieveFailures(key, {{QStringLiteral("u2"), 1}});
    }
    // Removing C frees shop@h3, and D reuses A's key shop@h1, so exactly two keys remain.
    settings.Pop3Configs.erase(settings.Pop3Configs.begin() + 2);
    settings.Pop3Configs.push_back(Account("D", "h1"));
    Sys::TMemIniFile ini;
    settings.SaveToIni(ini, kSection);

    TMailReceive loaded;
    loaded.LoadFromIni(ini, kSection);
    // The trim applies both to the object that saved and to what a fresh load reads back. Stored
    // UIDs, pending deletions and retrieve failures all go together.
    for (const TMailReceive *memory : {&settings, &loaded}) {
        EXPECT_NE(memory->Uidl->GetUidl(QStringLiteral("shop@h1")), nullptr);
        EXPECT_NE(memory->Uidl->GetUidl(QStringLiteral("shop@h2")), nullptr);
        EXPECT_EQ(memory->Uidl->GetUidl(QStringLiteral("shop@h3")), nullptr);
        EXPECT_TRUE(memory->Uidl->GetPendingDeletions(QStringLiteral("shop@h3")).isEmpty());
        EXPECT_TRUE(memory->Uidl->GetRetrieveFailures(QStringLiteral("shop@h3")).empty());
        EXPECT_EQ(memory->Uidl->GetUidl().size(), 2u);
    }
    EXPECT_FALSE(ini.ToText().contains(QStringLiteral("h3")));
    // What is in memory is what the file holds.
    EXPECT_TRUE(loaded == settings);
}

// POP3_COUNT=3 limits the indexes read to 0..2. Section 1 is missing and section 3 is out of
// range, so A and C load and the list closes up to two entries.
TEST_F(MailReceiveTest, MissingAccountSectionsCloseUp)
{
    const Sys::TMemIniFile ini = Ini({"[POP3]", "VERSION=1", "POP3_COUNT=3", "[POP3_POP3_0]", "Name=A", "[POP3_POP3_2]",
                                      "Name=C", "[POP3_POP3_3]", "Name=D"});
    TMailReceive settings;
    settings.LoadFromIni(ini, kSection);
    ASSERT_EQ(settings.Pop3Configs.size(), 2u);
    EXPECT_EQ(settings.Pop3Configs[0].Name, QStringLiteral("A"));
    EXPECT_EQ(settings.Pop3Configs[1].Name, QStringLiteral("C"));

    // A huge count must not create empty accounts: only the sections present are loaded, so the
    // single B lands at position 0.
    const Sys::TMemIniFile more = Ini({"[POP3]", "VERSION=1", "POP3_COUNT=2000000000", "[POP3_POP3_1]", "Name=B"});
    settings.LoadFromIni(more, kSection);
    ASSERT_EQ(settings.Pop3Configs.size(), 1u) << "a count beyond the sections loads those present";
    EXPECT_EQ(settings.Pop3Configs[0].Name, QStringLiteral("B"));
}

// One rule-loading scenario: the keys to add and, per ReceiveOrderTypes index, whether that type
// should keep its default rule.
struct RuleCase
{
    const char *Name;
    QStringList Keys;             // keys of the settings section besides VERSION
    std::array<bool, 4> Default;  // whether each type keeps its default rule
};

void PrintTo(const RuleCase &c, std::ostream *os)
{
    *os << c.Name;
}

class MailReceiveRuleLoadTest : public TReceiveTestHome, public ::testing::WithParamInterface<RuleCase>
{
};

// A rule named "own" with one item, so any type that read its RULE_n value differs clearly from
// its default.
const QString kOwnRule = QStringLiteral("own,\"vr=1,hi=0,te=x,ft=0,dc=0,lh=0,re=0\"");

TEST_P(MailReceiveRuleLoadTest, ReadsRules)
{
    QStringList lines{"[POP3]", "VERSION=1"};
    // No POP3_COUNT key is given, so these cases load no accounts and isolate rule reading.
    lines << GetParam().Keys;
    TMailReceive settings;
    settings.LoadFromIni(Ini(lines), kSection);
    TFilterRule own;
    own.FromString(kOwnRule);
    for (std::size_t i = 0; i < 4; ++i) {
        const TOrderType type = TMailReceive::ReceiveOrderTypes[i];
        EXPECT_EQ(settings.FilterRules.at(type), GetParam().Default[i] ? TMailReceive::DefaultFilterRule(type) : own)
            << "type " << static_cast<int>(type);
    }
}

// RULE_0..RULE_3 all hold the same rule. Only RULE_COUNT and missing or empty keys decide which
// types read it.
const QString R0 = QStringLiteral("RULE_0=") + kOwnRule;
const QString R1 = QStringLiteral("RULE_1=") + kOwnRule;
const QString R2 = QStringLiteral("RULE_2=") + kOwnRule;
const QString R3 = QStringLiteral("RULE_3=") + kOwnRule;

// RULE_COUNT limits how many rules are read. Without it none are read. A count above four still
// reads only the four types. An empty or missing value keeps the default. RULE_3 maps to
// mtRakutenCancel.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailReceiveRuleLoadTest,
    ::testing::Values(RuleCase{"AllFour", {"RULE_COUNT=4", R0, R1, R2, R3}, {false, false, false, false}},
                      RuleCase{"NoCount", {R0, R1, R2, R3}, {true, true, true, true}},
                      RuleCase{"CountTwo", {"RULE_COUNT=2", R0, R1, R2, R3}, {false, false, true, true}},
                      RuleCase{"CountNineReadsFour",
                               {"RULE_COUNT=9", "RULE_0=" + kOwnRule, R1, R2, R3,
                                "RULE_4=,\"vr=1,hi=1,te=five,ft=0,dc=0,lh=0,re=0\""},
                               {false, false, false, false}},
                      RuleCase{"EmptyValueKeepsDefault", {"RULE_COUNT=4", R0, "RULE_1=", R2, R3}, {false, true, false, false}},
                      RuleCase{"MissingValueKeepsDefault", {"RULE_COUNT=4", R0, R1, R3}, {false, false, true, false}},
                      RuleCase{"CancellationIsCodeThree", {"RULE_COUNT=4", R3}, {true, true, true, false}}),
    [](const ::testing::TestParamInfo<RuleCase> &info) { return std::string(info.param.Name); });

// A value of "" loads an empty rule that matches any mail, while a plain name loads a named rule
// with no items. Both differ from RULE_1= with nothing after it, which keeps the default.
TEST_F(MailReceiveTest, RuleWithoutConditionsLoadsAsPassingEverything)
{
    TMailReceive settings;
    // RULE_COUNT=4 but only two values, so RULE_2 and RULE_3 keep their defaults.
    settings.LoadFromIni(Ini({"[POP3]", "VERSION=1", "RULE_COUNT=4", "RULE_0=\"\"", "RULE_1=named"}), kSection);
    EXPECT_EQ(settings.FilterRules.at(TOrderType::mtRakuten), TFilterRule());
    EXPECT_TRUE(settings.FilterRules.at(TOrderType::mtRakuten).IsMatch(*ReceiveTest::MailWithSubject("anything")));
    EXPECT_EQ(settings.FilterRules.at(TOrderType::mtGroupBuy), TFilterRule(QStringLiteral("named"), {}));
}

// A flag that is not a number (lh=x) raises EConvertError out of LoadFromIni. It does not fall
// back to the default rule.
TEST_F(MailReceiveTest, UnreadableRuleFlagsRaise)
{
    TMailReceive settings;
    EXPECT_THROW(settings.LoadFromIni(Ini({"[POP3]", "VERSION=1", "RULE_COUNT=1", "RULE_0=,\"vr=1,hi=2,dc=0,lh=x,re=0\""}),
                                      kSection),
                 EConvertError);
}

TEST_F(MailReceiveTest, LaterVersionsReadAsCurrentLayout)
{
    TMailReceive settings;
    // With VERSION=2, the Host key in the settings section is ignored. The account comes only from
    // POP3_POP3_0, as in the current layout.
    settings.LoadFromIni(Ini({"[POP3]", "VERSION=2", "POP3_COUNT=1", "Host=legacy", "[POP3_POP3_0]", "Host=current"}),
                         kSection);
    ASSERT_EQ(settings.Pop3Configs.size(), 1u);
    EXPECT_EQ(settings.Pop3Configs[0].Host, QStringLiteral("current"));
}

TEST_F(MailReceiveTest, LoadingResetsFirst)
{
    TMailReceive settings = SampleSettings();
    // The sample data is cleared even though the section holds nothing besides VERSION.
    settings.LoadFromIni(Ini({"[POP3]", "VERSION=1"}), kSection);
    EXPECT_TRUE(settings == TMailReceive());
}

// ---- older layout ----

const QStringList kLegacy{"[POP3]",
                          "Name=旧設定",
                          "Host=pop.old.example",
                          "Username=olduser",
                          "Password=oldpass",
                          "Port=995",
                          "POP3S=1",
                          "Enabled=0",
                          "DeleteMail=1",
                          "FILTER_RULE_COUNT=2",
                          "FILTER_RULE0=2,,abc,0,0,-1",
                          "FILTER_RULE1=vr=1,hi=0,te=shop,ft=0,dc=0,lh=0,re=0",
                          "SAVE_DIR=C:\\mail\\save",
                          "MAIL_BACKUP_DIR=C:\\mail\\backup",
                          "[UIDL]",
                          "olduser@pop.old.example=u2,u1"};

// This section has no VERSION key; the account keys sit directly in it. The single account keeps
// every field, including POP3S=1, Enabled=0 and DeleteMail=1.
TEST_F(MailReceiveTest, OlderLayout)
{
    TMailReceive settings = SampleSettings();
    settings.LoadFromIni(Ini(kLegacy), kSection);
    ASSERT_EQ(settings.Pop3Configs.size(), 1u);
    EXPECT_EQ(settings.Pop3Configs[0],
              TPop3Config(QStringLiteral("旧設定"), QStringLiteral("pop.old.example"), QStringLiteral("olduser"),
                          QStringLiteral("oldpass"), 995, true, false, true));
    const TFilterRule &rakuten = settings.FilterRules.at(TOrderType::mtRakuten);
    // SAVE_DIR becomes the mtRakuten rule's name. FILTER_RULE0 and FILTER_RULE1 become its two
    // items, one per stored form.
    EXPECT_EQ(rakuten.Name, QStringLiteral("C:\\mail\\save"));
    ASSERT_EQ(rakuten.Items.size(), 2u);
    EXPECT_EQ(rakuten.Items[0], TFilterRuleItem(2, QString(), QStringLiteral("abc"), 0, false, true, false));
    EXPECT_EQ(rakuten.Items[1], TFilterRuleItem(0, QString(), QStringLiteral("shop"), 0, false, false, false));
    // The older layout has conditions for mtRakuten only. The other three types keep their
    // defaults, replacing the sample rules loaded before.
    for (const TOrderType type : {TOrderType::mtGroupBuy, TOrderType::mtYahoo, TOrderType::mtRakutenCancel})
        EXPECT_EQ(settings.FilterRules.at(type), TMailReceive::DefaultFilterRule(type));
    ASSERT_NE(settings.Uidl->GetUidl(QStringLiteral("olduser@pop.old.example")), nullptr);
    // UIDs read from the top-level [UIDL] section as u2,u1 come back as u1, u2.
    EXPECT_EQ(settings.Uidl->GetUidl(QStringLiteral("olduser@pop.old.example"))->Strings(), QStringList({"u1", "u2"}));

    // Saved again, the current layout reads back the same.
    Sys::TMemIniFile ini;
    // Writing the loaded data in the current layout and reading it back must reproduce it exactly.
    settings.SaveToIni(ini, kSection);
    TMailReceive again;
    again.LoadFromIni(ini, kSection);
    EXPECT_TRUE(again == settings);
}

TEST_F(MailReceiveTest, OlderLayoutWithoutHostOrConditions)
{
    QStringList lines = kLegacy;
    // An empty Host yields no account at all. The FILTER_RULE lines are removed, so the rule has
    // no items.
    lines.replaceInStrings(QStringLiteral("Host=pop.old.example"), QStringLiteral("Host="));
    lines.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("FILTER_RULE")); });
    TMailReceive settings;
    settings.LoadFromIni(Ini(lines), kSection);
    EXPECT_TRUE(settings.Pop3Configs.empty());
    EXPECT_EQ(settings.FilterRules.at(TOrderType::mtRakuten), TFilterRule(QStringLiteral("C:\\mail\\save"), {}));
    // The rule keeps SAVE_DIR as its name but has no items, so it matches any mail.
    EXPECT_TRUE(settings.FilterRules.at(TOrderType::mtRakuten).IsMatch(*ReceiveTest::MailWithSubject("x")));
    // The [UIDL] section is still read even though no account was loaded.
    EXPECT_NE(settings.Uidl->GetUidl(QStringLiteral("olduser@pop.old.example")), nullptr);
}

TEST_F(MailReceiveTest, OlderLayoutMissingSectionGivesDefaults)
{
    TMailReceive settings = SampleSettings();
    // Without the settings section, the older-layout [UIDL] section is not read either, and
    // everything returns to defaults.
    settings.LoadFromIni(Ini({"[Other]", "Host=h", "[UIDL]", "a@h=1"}), kSection);
    EXPECT_TRUE(settings == TMailReceive());
}

// Reading the older layout and saving leaves none of its keys or sections in the new file.
TEST_F(MailReceiveTest, OlderLayoutIsNeverWritten)
{
    TMailReceive settings;
    settings.LoadFromIni(Ini(kLegacy), kSection);
    Sys::TMemIniFile ini;
    settings.SaveToIni(ini, kSection);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("UIDL")));
    EXPECT_FALSE(ini.ValueExists(kSection, QStringLiteral("FILTER_RULE_COUNT")));
    EXPECT_FALSE(ini.ValueExists(kSection, QStringLiteral("Host")));
}

TEST_F(MailReceiveTest, OlderSettingsFileThroughRealMails)
{
    // A settings file of the older layout as it was written, in code page 932.
    const Sys::TMemIniFile ini(QStringLiteral(RONDEL_FIXTURES_DIR "/receive/legacy_settings.ini"));
    // Values with commas, quotes and spaces, and non-ASCII text, must come through the file's
    // encoding unchanged.
    TMailReceive settings;
    settings.LoadFromIni(ini, kSection);
    ASSERT_EQ(settings.Pop3Configs.size(), 1u);
    EXPECT_EQ(settings.Pop3Configs[0],
              TPop3Config(QStringLiteral("受注メール"), QStringLiteral("pop.shop.example"), QStringLiteral("order"),
                          QStringLiteral("p,w \"1\""), 110, false, true, false));
    const TFilterRule &rule = settings.FilterRules.at(TOrderType::mtRakuten);
    EXPECT_EQ(rule.Name, QStringLiteral("C:\\Documents and Settings\\shop\\受信"));
    // Of the stored conditions, the one with four elements is not kept, so two items remain.
    ASSERT_EQ(rule.Items.size(), 2u) << "the condition with four elements is dropped";
    ASSERT_EQ(rule.Items[1].Items.size(), 1u);
    EXPECT_EQ(rule.Items[1].Items[0], TFilterRuleItem(2, QString(), QStringLiteral("キャンセル"), 1, false, false, false));
    // UIDs with spaces and different cases are kept as separate entries.
    EXPECT_EQ(settings.Uidl->GetUidl(QStringLiteral("order@pop.shop.example"))->Strings(),
              QStringList({"UID 3", "uid-1", "UID-2"}));

    // Subject beginning with the order confirmation, or from the marketplace without キャンセル in the subject.
    const std::vector<std::pair<const char *, bool>> mails{
        {"rakuten_order_jis.eml", true},          {"rakuten_alternative_html.eml", true},
        {"rakuten_recipients_base64_utf8.eml", true}, {"groupbuy_jis_nec.eml", true},
        {"groupbuy_base64_sjis.eml", true},       {"rakuten_cancel_attachment.eml", false},
        {"yahoo_qp_utf8.eml", false},             {"yahoo_sjis_8bit_thousands.eml", false}};
    // Each sample mail is parsed from fixtures and checked against the loaded rule, so the older
    // conditions filter real mails as expected.
    for (const auto &[file, passes] : mails) {
        const std::unique_ptr<TMail> mail = ReceiveTest::FixtureMail(QStringLiteral("orders-mail/") + file);
        ASSERT_NE(mail, nullptr) << file;
        EXPECT_EQ(rule.IsMatch(*mail), passes) << file;
    }
}

// ---- targets, copies, equality ----

TEST_F(MailReceiveTest, ReceiveTargetsInOrder)
{
    // A default object is enough: every type has a rule and a folder from construction.
    const TMailReceive settings;
    const std::vector<TReceiveTarget> targets = settings.GetReceiveTargets();
    ASSERT_EQ(targets.size(), 4u);
    std::set<QString> paths;
    for (std::size_t i = 0; i < 4; ++i) {
        const TOrderType type = TMailReceive::ReceiveOrderTypes[i];
        // Each target points at the rule inside this object's FilterRules, so targets are tied to
        // this object.
        EXPECT_EQ(targets[i].FilterRule, &settings.FilterRules.at(type));
        EXPECT_EQ(targets[i].SaveDir, settings.GetTempDirectoryPath(type));
        // BackupDir is empty for every type.
        EXPECT_EQ(targets[i].BackupDir, QString());
        paths.insert(targets[i].SaveDir);
    }
    EXPECT_EQ(paths.size(), 4u);
    // The cancellation type comes last in the receive order.
    EXPECT_EQ(TMailReceive::ReceiveOrderTypes[3], TOrderType::mtRakutenCancel);
}

TEST_F(MailReceiveTest, CopiesShareFoldersAndOwnTheirData)
{
    auto original = std::make_unique<TMailReceive>(SampleSettings());
    const QString rakuten = original->GetTempDirectoryPath(TOrderType::mtRakuten);
    // A copy compares equal and uses the same folders, but gets its own UIDL object.
    TMailReceive copy(*original);
    EXPECT_TRUE(copy == *original);
    EXPECT_EQ(copy.GetTempDirectoryPath(TOrderType::mtRakuten), rakuten);
    EXPECT_NE(copy.Uidl.get(), original->Uidl.get());

    // Clearing the copy's UIDL makes the two unequal, which shows the copy does not share the
    // original's UIDL data.
    copy.Uidl->Init();
    EXPECT_FALSE(copy == *original) << "the UIDL memory is a copy of its own";
    // Destroying the original must not delete the folders the copy still uses.
    original.reset();
    EXPECT_TRUE(QFileInfo(rakuten).isDir()) << "the copy still holds the folders";

    TMailReceive assigned;
    const QString replaced = assigned.GetTempDirectoryPath(TOrderType::mtYahoo);
    // Assignment takes over the copy's folders and deletes the folders this object held until now.
    assigned = copy;
    EXPECT_EQ(assigned.GetTempDirectoryPath(TOrderType::mtRakuten), rakuten);
    EXPECT_FALSE(QFileInfo::exists(replaced)) << "the folders held before are released";
    EXPECT_TRUE(assigned == copy);
    // Assigning an object to itself must keep its folders and not delete them.
    assigned = assigned;
    EXPECT_EQ(assigned.GetTempDirectoryPath(TOrderType::mtRakuten), rakuten);
}

TEST_F(MailReceiveTest, EqualityIgnoresTheFoldersThemselves)
{
    // Two new objects have different folders but compare equal: paths are not compared.
    const TMailReceive a;
    TMailReceive b;
    EXPECT_TRUE(a == b);
    b.Pop3Configs.push_back(Account("A", "h"));
    EXPECT_TRUE(a != b);
    b.Pop3Configs.clear();
    b.FilterRules[TOrderType::mtYahoo].Name = QStringLiteral("x");
    EXPECT_TRUE(a != b);
    // Reset clears the accounts, rules and UIDL, so each difference below can be checked on its
    // own.
    b.Reset();
    b.Uidl->Add(QStringLiteral("k"), QStringLiteral("u"));
    EXPECT_TRUE(a != b);
    b.Reset();
    EXPECT_TRUE(a == b);
    // Dropping one folder entry makes the objects unequal, because the number of folders is
    // compared even though the paths are not.
    b.TempDirectories.erase(TOrderType::mtYahoo);
    EXPECT_TRUE(a != b) << "the number of folders counts";
}

TEST_F(MailReceiveTest, ResetKeepsTheFolders)
{
    TMailReceive settings = SampleSettings();
    const QString path = settings.GetTempDirectoryPath(TOrderType::mtGroupBuy);
    // Reset restores default settings but keeps the folders made at construction.
    settings.Reset();
    EXPECT_TRUE(settings == TMailReceive());
    EXPECT_EQ(settings.GetTempDirectoryPath(TOrderType::mtGroupBuy), path);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(MailReceiveTest, UniqueAccountNames)
{
    TMailReceive settings;
    settings.Pop3Configs = {Account("Shop", "h"), Account("Other", "h")};
    // Called through the base-class reference, so the check is the one callers reach through
    // TIsUniquePop3ConfigNameAble.
    const TIsUniquePop3ConfigNameAble &able = settings;
    // The second argument is the index to skip. With -1, nothing is skipped, so Shop clashes with
    // account 0. With 0, that account itself is skipped. Names are compared case-sensitively, so
    // "shop" is unique.
    EXPECT_FALSE(able.IsUniquePop3ConfigName(QStringLiteral("Shop"), -1));
    EXPECT_TRUE(able.IsUniquePop3ConfigName(QStringLiteral("Shop"), 0));
    EXPECT_TRUE(able.IsUniquePop3ConfigName(QStringLiteral("shop"), -1));
}

} // namespace
