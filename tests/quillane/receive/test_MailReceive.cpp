#include "quillane/receive/MailReceive.h"

#include "ReceiveTestHome.h"
#include "shared/IniFile.h"

#include <gtest/gtest.h>

using Mall::Types::TOrderType;

namespace {

class MailReceiveTest : public TReceiveTestHome
{
};

TMailReceive SampleSettings()
{
    TMailReceive settings;
    settings.Pop3Configs.emplace_back(QStringLiteral("本店"), QStringLiteral("pop.example.jp"), QStringLiteral("shop"),
                                      QStringLiteral("p@ss,\"word\""), 995, true, true, true);
    settings.Pop3Configs.emplace_back(QStringLiteral("Second"), QStringLiteral("mail.example.com"),
                                      QStringLiteral("order"), QString(), 110, false, false, false);
    TFilterRuleItem cancel(0, QString(), QStringLiteral("shop@example.jp"), 0, true, false, false);
    cancel.Items.emplace_back(2, QString(), QStringLiteral("キャンセル"), 0, false, false, false);
    settings.FilterRules[TOrderType::mtRakutenCancel] = TFilterRule(QString(), {cancel});
    settings.Uidl->SetUidl(QStringLiteral("shop@pop.example.jp"), QStringList{QStringLiteral("b"), QStringLiteral("a")});
    return settings;
}

TEST_F(MailReceiveTest, SavedSettingsLoadBackEqual)
{
    const TMailReceive saved = SampleSettings();
    Sys::TMemIniFile ini;
    saved.SaveToIni(ini, QStringLiteral("POP3"));

    TMailReceive loaded;
    loaded.LoadFromIni(ini, QStringLiteral("POP3"));
    EXPECT_TRUE(loaded == saved);
    EXPECT_EQ(loaded.FilterRules.at(TOrderType::mtRakutenCancel), saved.FilterRules.at(TOrderType::mtRakutenCancel));
    EXPECT_EQ(ini.ReadString(QStringLiteral("POP3"), QStringLiteral("RULE_3"), QString()),
              saved.FilterRules.at(TOrderType::mtRakutenCancel).ToString());
}

} // namespace
