#pragma once
// TProject: the one document of the order-mail program and its file.

#include <QString>

namespace Sys {
class TMemIniFile;
}

class TProject
{
public:
    // The RSS feed's channel texts and the tag templates of its items; section "RSS".
    class TRssConfig
    {
    public:
        TRssConfig() = default;
        TRssConfig(const QString &fileName, const QString &channelTitle, const QString &channelLink,
                   const QString &channelDescription, const QString &channelCopyright,
                   const QString &itemTitle, const QString &itemLink, const QString &itemDescription,
                   const QString &itemPubDate);

        static TRssConfig GetDefault();

        bool operator==(const TRssConfig &other) const = default;

        void SaveToIni(Sys::TMemIniFile &ini) const;
        // Each missing key reads as the empty text.
        static TRssConfig LoadFromIni(const Sys::TMemIniFile &ini);

        QString FileName;
        QString ChannelTitle;
        QString ChannelLink;
        QString ChannelDescription;
        QString ChannelCopyright;
        QString ItemTitle;
        QString ItemLink;
        QString ItemDescription;
        QString ItemPubDate;
    };

    // Settings of the marketplace item-CSV import; section "RAKUTEN_ITEM_CSV_LOAD".
    class TRakutenItemCsvLoadConfig
    {
    public:
        TRakutenItemCsvLoadConfig() = default;
        TRakutenItemCsvLoadConfig(const QString &shopUrl, int imageHeight, int imageWidth);

        // Empty shop URL, 64 x 64.
        static TRakutenItemCsvLoadConfig GetDefault();

        bool operator==(const TRakutenItemCsvLoadConfig &other) const = default;

        void SaveToIni(Sys::TMemIniFile &ini) const;
        static TRakutenItemCsvLoadConfig LoadFromIni(const Sys::TMemIniFile &ini);

        QString ShopUrl;
        int ImageHeight = 64;
        int ImageWidth = 64;
    };

    // The user's local data folder joined with "クイラーン", with a trailing slash; not created.
    static QString GetDefaultFolder();
    static QString GetDefaultHtmlFileName();
};
