#include "quillane/project/Project.h"

#include "shared/FileUtils.h"
#include "shared/IniFile.h"

namespace {

const QString SectionRss = QStringLiteral("RSS");
const QString SectionRakutenItemCsvLoad = QStringLiteral("RAKUTEN_ITEM_CSV_LOAD");

} // namespace

// ---- TProject::TRssConfig ------------------------------------------------------------------

TProject::TRssConfig::TRssConfig(const QString &fileName, const QString &channelTitle,
                                 const QString &channelLink, const QString &channelDescription,
                                 const QString &channelCopyright, const QString &itemTitle,
                                 const QString &itemLink, const QString &itemDescription,
                                 const QString &itemPubDate)
    : FileName(fileName), ChannelTitle(channelTitle), ChannelLink(channelLink),
      ChannelDescription(channelDescription), ChannelCopyright(channelCopyright), ItemTitle(itemTitle),
      ItemLink(itemLink), ItemDescription(itemDescription), ItemPubDate(itemPubDate)
{
}

TProject::TRssConfig TProject::TRssConfig::GetDefault()
{
    return TRssConfig(GetDefaultFolder() + QStringLiteral("order.rss"), QStringLiteral("サイトの名称"),
                      QStringLiteral("http://www.rakuten.co.jp/ショップURL/"), QStringLiteral("サイトの概要"),
                      QStringLiteral("Copyright(C) 株式会社○○"),
                      QStringLiteral("<#p type=\"PRODUCT_NAME\">"), QStringLiteral("<#p type=\"PRODUCT_URL\">"),
                      QStringLiteral("<#p type=\"DATE\">に<#p type=\"ADDRESS\">から<#p type=\"PRODUCT_NAME\">"
                                     "の注文が入りました。<#p type=\"PRODUCT_IMAGE\">"),
                      QStringLiteral("<#p type=\"PUB_DATE\">"));
}

void TProject::TRssConfig::SaveToIni(Sys::TMemIniFile &ini) const
{
    ini.WriteString(SectionRss, QStringLiteral("FILENAME"), FileName);
    ini.WriteString(SectionRss, QStringLiteral("CHANNEL_TITLE"), ChannelTitle);
    ini.WriteString(SectionRss, QStringLiteral("CHANNEL_LINK"), ChannelLink);
    ini.WriteString(SectionRss, QStringLiteral("CHANNEL_DESCRIPTION"), ChannelDescription);
    ini.WriteString(SectionRss, QStringLiteral("CHANNEL_COPYRIGHT"), ChannelCopyright);
    ini.WriteString(SectionRss, QStringLiteral("ITEM_TITLE"), ItemTitle);
    ini.WriteString(SectionRss, QStringLiteral("ITEM_LINK"), ItemLink);
    ini.WriteString(SectionRss, QStringLiteral("ITEM_DESCRIPTION"), ItemDescription);
    ini.WriteString(SectionRss, QStringLiteral("ITEM_PUBDATE"), ItemPubDate);
}

TProject::TRssConfig TProject::TRssConfig::LoadFromIni(const Sys::TMemIniFile &ini)
{
    const auto read = [&ini](const char *key) {
        return ini.ReadString(SectionRss, QString::fromLatin1(key), QString());
    };
    return TRssConfig(read("FILENAME"), read("CHANNEL_TITLE"), read("CHANNEL_LINK"),
                      read("CHANNEL_DESCRIPTION"), read("CHANNEL_COPYRIGHT"), read("ITEM_TITLE"),
                      read("ITEM_LINK"), read("ITEM_DESCRIPTION"), read("ITEM_PUBDATE"));
}

// ---- TProject::TRakutenItemCsvLoadConfig -----------------------------------------------------

TProject::TRakutenItemCsvLoadConfig::TRakutenItemCsvLoadConfig(const QString &shopUrl, int imageHeight,
                                                               int imageWidth)
    : ShopUrl(shopUrl), ImageHeight(imageHeight), ImageWidth(imageWidth)
{
}

TProject::TRakutenItemCsvLoadConfig TProject::TRakutenItemCsvLoadConfig::GetDefault()
{
    return TRakutenItemCsvLoadConfig(QString(), 64, 64);
}

void TProject::TRakutenItemCsvLoadConfig::SaveToIni(Sys::TMemIniFile &ini) const
{
    ini.WriteString(SectionRakutenItemCsvLoad, QStringLiteral("SHOP_URL"), ShopUrl);
    ini.WriteInteger(SectionRakutenItemCsvLoad, QStringLiteral("IMAGE_HEIGHT"), ImageHeight);
    ini.WriteInteger(SectionRakutenItemCsvLoad, QStringLiteral("IMAGE_WIDTH"), ImageWidth);
}

TProject::TRakutenItemCsvLoadConfig TProject::TRakutenItemCsvLoadConfig::LoadFromIni(const Sys::TMemIniFile &ini)
{
    const int width = ini.ReadInteger(SectionRakutenItemCsvLoad, QStringLiteral("IMAGE_WIDTH"), 64);
    const int height = ini.ReadInteger(SectionRakutenItemCsvLoad, QStringLiteral("IMAGE_HEIGHT"), 64);
    const QString shopUrl = ini.ReadString(SectionRakutenItemCsvLoad, QStringLiteral("SHOP_URL"), QString());
    return TRakutenItemCsvLoadConfig(shopUrl, height, width);
}

// ---- TProject ------------------------------------------------------------------------------

QString TProject::GetDefaultFolder()
{
    using namespace StringUtility;
    return TFileUtils::GetSpecialFolderLocation(CSIDL_LOCAL_APPDATA) + QStringLiteral("/クイラーン/");
}

QString TProject::GetDefaultHtmlFileName()
{
    return GetDefaultFolder() + QStringLiteral("order.html");
}
