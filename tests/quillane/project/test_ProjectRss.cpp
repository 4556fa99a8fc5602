/*
 * Checks the RSS and item-CSV load settings that TProject nests: their default texts, the default
 * folder, the keys they write to an ini and the order of those keys. It also checks the round trip
 * through SaveToIni and LoadFromIni, what a missing section yields, and that equality compares
 * every member case-sensitively.
 */
#include "quillane/project/Project.h"

#include "shared/IniFile.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

TProject::TRssConfig Sample()
{
    // The texts include a comma with quotes, a query string, a tag with quotes and an equals sign,
    // so that saving and loading must keep each one as written.
    return TProject::TRssConfig(QStringLiteral("/tmp/feed.rss"), QStringLiteral("題名, \"引用\""),
                                QStringLiteral("http://example.invalid/a?b=c"), QStringLiteral("説明"),
                                QStringLiteral("(C) 店"), QStringLiteral("<#p type=\"PRODUCT_NAME\">"),
                                QStringLiteral("link"), QStringLiteral("desc = with equals"),
                                QStringLiteral("pub"));
}

TEST(ProjectRssConfig, DefaultTexts)
{
    const auto d = TProject::TRssConfig::GetDefault();
    EXPECT_EQ(d.FileName, TProject::GetDefaultFolder() + QStringLiteral("order.rss"));
    EXPECT_EQ(d.ChannelTitle, QStringLiteral("サイトの名称"));
    // The link ends with a placeholder shop path; the text before it is not fixed by this test.
    EXPECT_TRUE(d.ChannelLink.endsWith(QStringLiteral("/ショップURL/"))) << d.ChannelLink.toStdString();
    EXPECT_EQ(d.ChannelDescription, QStringLiteral("サイトの概要"));
    EXPECT_EQ(d.ChannelCopyright, QStringLiteral("Copyright(C) 株式会社○○"));
    EXPECT_EQ(d.ItemTitle, QStringLiteral("<#p type=\"PRODUCT_NAME\">"));
    EXPECT_EQ(d.ItemLink, QStringLiteral("<#p type=\"PRODUCT_URL\">"));
    // New projects name the date format: the maker's fallback prints the hour twice.
    EXPECT_EQ(d.ItemDescription,
              QStringLiteral("<#p type=\"DATE\" FORMAT=\"yyyy年mm月dd日 hh時nn分\">に<#p type=\"ADDRESS\">から<#p type=\"PRODUCT_NAME\">の注文が入りました。"
                             "<#p type=\"PRODUCT_IMAGE\">"));
    EXPECT_EQ(d.ItemPubDate, QStringLiteral("<#p type=\"PUB_DATE\">"));
}

TEST(ProjectRssConfig, DefaultFolderIsUnderLocalDataWithTrailingSlash)
{
    const QString folder = TProject::GetDefaultFolder();
    // The folder is the writable generic data location with the program folder and a trailing
    // slash. The default HTML file name sits directly inside it.
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/クイラーン/"));
    EXPECT_EQ(TProject::GetDefaultHtmlFileName(), folder + QStringLiteral("order.html"));
}

TEST(ProjectRssConfig, KeysAndRoundTrip)
{
    Sys::TMemIniFile ini;
    Sample().SaveToIni(ini);
    // The nine keys are written in this fixed order under the RSS section.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("RSS")),
              (QStringList{"FILENAME", "CHANNEL_TITLE", "CHANNEL_LINK", "CHANNEL_DESCRIPTION", "CHANNEL_COPYRIGHT",
                           "ITEM_TITLE", "ITEM_LINK", "ITEM_DESCRIPTION", "ITEM_PUBDATE"}));
    EXPECT_EQ(ini.ReadString("RSS", "ITEM_TITLE", ""), QStringLiteral("<#p type=\"PRODUCT_NAME\">"));
    EXPECT_TRUE(TProject::TRssConfig::LoadFromIni(ini) == Sample());
}

TEST(ProjectRssConfig, MissingSectionGivesNineEmptyTexts)
{
    Sys::TMemIniFile ini;
    // A missing section gives nine empty texts, which differ from GetDefault.
    EXPECT_TRUE(TProject::TRssConfig::LoadFromIni(ini) == TProject::TRssConfig());
    EXPECT_TRUE(TProject::TRssConfig().FileName.isEmpty());
}

TEST(ProjectRssConfig, EqualityLooksAtEveryMember)
{
    using R = TProject::TRssConfig;
    // Each entry points to one member. The loop changes one at a time, so a member left out of
    // operator== fails here.
    QString R::*members[] = {&R::FileName,   &R::ChannelTitle, &R::ChannelLink,       &R::ChannelDescription,
                             &R::ChannelCopyright, &R::ItemTitle, &R::ItemLink, &R::ItemDescription,
                             &R::ItemPubDate};
    for (auto member : members) {
        R other = Sample();
        other.*member += QStringLiteral("x");
        EXPECT_FALSE(other == Sample());
    }
    R caseOnly = Sample();
    // Changing only the letter case of one member must count as a difference.
    caseOnly.ItemLink = caseOnly.ItemLink.toUpper();
    EXPECT_FALSE(caseOnly == Sample());
}

TEST(ProjectRakutenItemCsvLoadConfig, DefaultsKeysAndRoundTrip)
{
    using C = TProject::TRakutenItemCsvLoadConfig;
    // The default has no shop URL and a 64 by 64 image size.
    EXPECT_TRUE(C::GetDefault() == C(QString(), 64, 64));

    Sys::TMemIniFile ini;
    C(QStringLiteral("http://shop.invalid/x/"), 120, 80).SaveToIni(ini);
    EXPECT_EQ(ini.ReadSection("RAKUTEN_ITEM_CSV_LOAD"), (QStringList{"SHOP_URL", "IMAGE_HEIGHT", "IMAGE_WIDTH"}));
    EXPECT_EQ(ini.ReadInteger("RAKUTEN_ITEM_CSV_LOAD", "IMAGE_HEIGHT", 0), 120);
    EXPECT_EQ(ini.ReadInteger("RAKUTEN_ITEM_CSV_LOAD", "IMAGE_WIDTH", 0), 80);
    const C loaded = C::LoadFromIni(ini);
    EXPECT_EQ(loaded.ShopUrl, QStringLiteral("http://shop.invalid/x/"));
    EXPECT_EQ(loaded.ImageHeight, 120);
    EXPECT_EQ(loaded.ImageWidth, 80);

    // An ini with no such section loads as the default, and each of the three members is compared
    // on its own.
    EXPECT_TRUE(C::LoadFromIni(Sys::TMemIniFile()) == C::GetDefault());
    EXPECT_FALSE(C("a", 64, 64) == C("b", 64, 64));
    EXPECT_FALSE(C("a", 64, 64) == C("a", 65, 64));
    EXPECT_FALSE(C("a", 64, 64) == C("a", 64, 65));
}

} // namespace
