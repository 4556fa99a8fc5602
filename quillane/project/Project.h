#pragma once
// TProject: the one document of the order-mail program and its file.

#include "quillane/orders/OrderList.h"
#include "quillane/orders/Product.h"
#include "quillane/orders/RakutenExportCsvList.h"
#include "quillane/project/BatchProcessConfig.h"
#include "quillane/project/HtmlTemplate.h"
#include "quillane/project/TestDataConfig.h"
#include "quillane/project/TimerConfig.h"
#include "quillane/receive/MailReceive.h"
#include "shared/FtpConfig.h"
#include "shared/IniFile.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace OrderItem {
class TRakutenOrderItem;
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
                   const QString &channelDescription, const QString &channelCopyright, const QString &itemTitle,
                   const QString &itemLink, const QString &itemDescription, const QString &itemPubDate);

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

    // Every member at its starting value; the export map holds an empty list for order mails and
    // one for cancellation mails.
    TProject();
    ~TProject();
    TProject(const TProject &) = delete;
    TProject &operator=(const TProject &) = delete;

    // File New: every member back to its value after construction.
    void Reset();

    // Writes the whole document (UTF-8 with byte-order mark, owner-only, atomically); nothing of
    // an older file survives.
    void SaveToFile(const QString &fileName) const;
    // Reset, then read the whole document. A missing file reads as empty. An order line that
    // cannot be read is skipped with a warning (see LoadWarnings) and loading goes on. A part of
    // the file that cannot be read (the mail-receive settings, say) is left at its defaults with
    // a warning and the other parts still load; every save then writes that part's text back as
    // the file held it, until the member is given other values.
    void LoadFromFile(const QString &fileName);

    // The partial saves: each rewrites only its own sections of the file and keeps the rest.
    void SaveMailReceiveToFile(const QString &fileName) const;
    void SaveTestDataToFile(const QString &fileName) const;
    void SaveOrderListToFile(const QString &fileName) const;

    // True when the document differs from what a load of the file gives.
    bool IsModified(const QString &fileName) const;
    // Member by member, in member order.
    bool Equals(const TProject &other) const;

    // A value outside 0 to 2 becomes 0; the template's charset follows.
    void SetEncoding(int value);
    int GetCodePage() const;

    Project::TRakutenExportCsvList *GetOrderExportCsvList() const;
    Project::TRakutenExportCsvList *GetCancelExportCsvList() const;
    Project::TOrderTypeRakutenExportCsvListMap *GetExportCsvListMap() const { return ExportCsvListMap.get(); }
    // A new empty list for order mails and one for cancellation mails.
    void InitExportCsvListMap();

    // Section writers into an open ini.
    void SaveOrderList(Sys::TMemIniFile &ini) const;
    void SaveProductList(Sys::TMemIniFile &ini) const;
    void SaveExcludeProductList(Sys::TMemIniFile &ini) const;
    void SaveMailReceive(Sys::TMemIniFile &ini) const;
    void SaveTestData(Sys::TMemIniFile &ini) const;

    // The order-list reader: stops at the first empty or missing line; "ITEM_SIZE" is kept to 1..999.
    void LoadOrderList(const Sys::TMemIniFile &ini, const QString &section);
    // The typed line of older files ("0", year, month, day, hour, minute, second, number, address,
    // amount, product names...). Removes the first field; null for a line that gives no order.
    static std::unique_ptr<OrderItem::TRakutenOrderItem> ParseLegacyOrderLine(QStringList &fields);

    // Warnings of the last load, one per order line that was skipped and one per part of the file
    // that could not be read.
    const QStringList &LoadWarnings() const { return FLoadWarnings; }

    // The user's local data folder joined with "クイラーン", with a trailing slash; not created.
    static QString GetDefaultFolder();
    static QString GetDefaultHtmlFileName();
    static FTP::TFtpConfig GetDefaultFtpConfig();

    // The full path of the page file.
    QString HtmlFileName;
    int Encoding = 0;
    TOrderList OrderList;
    THtmlTemplate HtmlTemplate;
    FTP::TFtpConfig FtpConfig;
    TProductList ProductList;
    TProductList ExcludeProductList;
    TMailReceive MailReceive;
    TTestDataConfig TestDataConfig;
    TBatchProcessConfig BatchProcessConfig;
    TTimerConfig TimerConfig;
    TRakutenItemCsvLoadConfig RakutenItemCsvLoadConfig;
    TRssConfig RssConfig;
    std::unique_ptr<Project::TOrderTypeRakutenExportCsvListMap> ExportCsvListMap;

private:
    // A part of the file that could not be read: its sections as the file held them, and what its
    // writer gave right after the part was reset, to tell whether the user has changed it since.
    struct THeldPart
    {
        std::size_t Part;
        Sys::TMemIniFile Text;
        QStringList ResetText;
    };
    // Writes one part: the held text while the member is unchanged, else the member.
    void SavePart(std::size_t part, Sys::TMemIniFile &ini) const;

    QStringList FLoadWarnings;
    // Changed by a save once it finds the user has given a held part new values.
    mutable std::vector<THeldPart> FHeldParts;
};
