/*
 * Implements the shop model: it converts page text to and from bytes in one of three encodings,
 * builds shop and page records, reads and writes the SHOPS, SHOP_PAGES and SYSTEM tables, and
 * assembles marketplace addresses. Functions that take a query set its SQL and parameters
 * themselves and leave closing to a TQueryCloser, which closes the query on return or on an
 * exception, so the caller can pass the same query object to several calls. SaveShop and
 * SaveShopPage both end in ExecSaveStatement, which insert or update is decided by whether the
 * record's id is -1. Deletions run their statements through InTransaction, so they succeed or fail
 * together.
 */
#include "pelmora/ModelShop.h"

#include "pelmora/MarketplaceUrls.h"
#include "pelmora/ModelBanner.h"
#include "pelmora/ShopPlaza.h"
#include "shared/Codec.h"
#include "shared/CommaText.h"
#include "shared/Exceptions.h"
#include "shared/SysUtils.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace Model {

// ---------------------------------------------------------------------------------------------
// Page encodings

namespace {

constexpr quint16 kUtf8CodePage = 65001;

} // namespace

QString EncodingErrorMessage()
{
    return QStringLiteral("不正なエンコーディングです。");
}

QByteArray TTextEncoding::GetBytes(const QString &text) const
{
    // UTF-8 goes through Qt directly; the other code pages are handed to Codec.
    if (FCodePage == kUtf8CodePage)
        return text.toUtf8();
    return Codec::Encode(text, FCodePage);
}

QString TTextEncoding::GetString(const QByteArray &bytes) const
{
    if (FCodePage == kUtf8CodePage)
        return QString::fromUtf8(bytes);
    return Codec::Decode(bytes, FCodePage);
}

QByteArray TTextEncoding::GetPreamble() const
{
    // Only UTF-8 gets a byte-order mark. A Shift_JIS or EUC-JP page file starts straight with its
    // text.
    return FCodePage == kUtf8CodePage ? QByteArray("\xEF\xBB\xBF") : QByteArray();
}

// The index is the value stored in SHOP_PAGES.ENCODING. It must agree with GetEncodingName and
// ENCODING_COUNT, which give the same order for names and validation.
TTextEncoding GetEncoding(int Index)
{
    switch (Index) {
    case 0: return TTextEncoding(932);
    case 1: return TTextEncoding(20932);
    case 2: return TTextEncoding(kUtf8CodePage);
    default: throw EArgumentException(EncodingErrorMessage());
    }
}

QString GetEncodingName(int Index)
{
    switch (Index) {
    case 0: return QStringLiteral("Shift_JIS");
    case 1: return QStringLiteral("EUC-JP");
    case 2: return QStringLiteral("UTF-8");
    // An unknown index gives an empty name rather than an exception, unlike GetEncoding.
    default: return QString();
    }
}

QString GetEncodingNames()
{
    QString result;
    // Each name gets a trailing line break, including the last, so the result is
    // "Shift_JIS\nEUC-JP\nUTF-8\n".
    for (int i = 0; i < ENCODING_COUNT; ++i)
        result += GetEncodingName(i) + u'\n';
    return result;
}

// ---------------------------------------------------------------------------------------------
// Records

TShop TShop::New(const QString &AName, const QString &AHost, const QString &AUser, const QString &APassword, int APort,
                 int ATransferMode, int AId)
{
    TShop shop;
    // The id defaults to nothing here; callers pass -1 for a record not yet stored, which is what
    // makes the save functions insert.
    shop.Id = AId;
    shop.Name = AName;
    shop.Host = AHost;
    shop.User = AUser;
    shop.Password = APassword;
    shop.Port = APort;
    shop.TransferMode = ATransferMode;
    return shop;
}

TShopPage TShopPage::New(const QString &AName, const QString &ATemplate, int ABannerCount, int AEncoding,
                         const QString &ADir, const QString &AFileName, const QString &AImageDir, int AShopId, int AId)
{
    TShopPage page;
    page.Id = AId;
    page.ShopId = AShopId;
    page.Name = AName;
    page.Template = ATemplate;
    page.BannerCount = ABannerCount;
    page.Encoding = AEncoding;
    page.Dir = ADir;
    page.FileName = AFileName;
    page.ImageDir = AImageDir;
    return page;
}

TShopPage TShopPage::Default(int ShopId)
{
    // A new page has id -1, so saving it inserts. It uses encoding index 0 (Shift_JIS), two
    // banners, and folders under /banner.
    return New(QStringLiteral("バナー"), DEFAULT_PAGE_TEMPLATE(), 2, 0, QStringLiteral("/banner"),
               QStringLiteral("banner.html"), QStringLiteral("/banner/image"), ShopId, -1);
}

bool TShopPage::IsValid() const
{
    return GetShopPageErrorMessage(*this).isEmpty();
}

QString TShopPage::GetImageUrl(Db::TQuery &Query) const
{
    // This runs a query and raises EArgumentException when the shop row is gone.
    const TShop shop = GetShop(Query, ShopId);
    // The base is prepended after CombineUrlPath has run, so its "//" is not collapsed. For {"/",
    // "shop1", "/banner/image"} the parts join to "//shop1///banner/image/", which collapses to
    // "/shop1/banner/image/". The address therefore always ends with "/".
    return GetShopWebBaseUrl() + CombineUrlPath({QStringLiteral("/"), shop.RakutenUrl, ImageDir});
}

TShopName_ShopPageId_ShopPageName TShopName_ShopPageId_ShopPageName::Create(const QString &AShopName, int AShopPageId,
                                                                            const QString &AShopPageName)
{
    TShopName_ShopPageId_ShopPageName result;
    result.ShopName = AShopName;
    result.ShopPageId = AShopPageId;
    result.ShopPageName = AShopPageName;
    return result;
}

QString TShopName_ShopPageId_ShopPageName::ToString() const
{
    // The id is written as decimal text in the middle of the comma text; FromString reads the same
    // order back.
    return Sys::GetCommaText({ShopName, QString::number(ShopPageId), ShopPageName});
}

void TShopName_ShopPageId_ShopPageName::FromString(const QString &S)
{
    const QStringList items = Sys::SetCommaText(S);
    if (items.size() < 3)
        Sys::ThrowListIndexError(items.size());
    // The number is converted before any field is assigned, so a bad id raises EConvertError and
    // leaves the record unchanged.
    const int id = Sys::StrToInt(items[1]);
    ShopName = items[0];
    ShopPageId = id;
    ShopPageName = items[2];
}

bool TSystemSettings::IsValid() const
{
    // Only the keyword-search hour is checked here; the shop-plaza hour is checked by
    // WriteSystemSettings.
    return KeywordSearchHour >= 0 && KeywordSearchHour <= 23;
}

QString TSystemSettings::GetErrorMessage() const
{
    if (IsValid())
        return QString();
    return QStringLiteral("キーワード検索設定の実行時間は0\uFF5E23の数値を入力してください。");
}

// ---------------------------------------------------------------------------------------------
// Repository

namespace {

TShop ReadShop(const Db::TQuery &query)
{
    TShop shop = TShop::New(query.AsString(QStringLiteral("NAME")), query.AsString(QStringLiteral("HOST")),
                            query.AsString(QStringLiteral("USER")), query.AsString(QStringLiteral("PASSWORD")),
                            query.AsInteger(QStringLiteral("PORT")), query.AsInteger(QStringLiteral("TRANSFER_MODE")),
                            query.AsInteger(QStringLiteral("ID")));
    // RakutenUrl and RakutenNumber are not parameters of TShop::New, so they are filled in
    // afterwards.
    shop.RakutenUrl = query.AsString(QStringLiteral("RAKUTEN_URL"));
    shop.RakutenNumber = query.AsString(QStringLiteral("RAKUTEN_NUMBER"));
    return shop;
}

TShopPage ReadShopPage(const Db::TQuery &query)
{
    return TShopPage::New(query.AsString(QStringLiteral("NAME")), query.AsString(QStringLiteral("TEMPLATE")),
                          query.AsInteger(QStringLiteral("BANNER_COUNT")), query.AsInteger(QStringLiteral("ENCODING")),
                          query.AsString(QStringLiteral("DIR")), query.AsString(QStringLiteral("FILENAME")),
                          query.AsString(QStringLiteral("IMAGE_DIR")), query.AsInteger(QStringLiteral("SHOP_ID")),
                          query.AsInteger(QStringLiteral("ID")));
}

TShopPageDynArray ReadShopPages(Db::TQuery &query)
{
    // The closer lives here because GetShopPages and GetUploadableShopPages only set the SQL and
    // rely on this function to open and close the query.
    Db::TQueryCloser closer(query);
    query.Open();
    TShopPageDynArray pages;
    while (!query.Eof()) {
        pages.append(ReadShopPage(query));
        query.Next();
    }
    return pages;
}

} // namespace

int GetShopCount(Db::TQuery &Query)
{
    Db::TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("select COUNT(*) as CNT from SHOPS"));
    Query.Open();
    // COUNT(*) always yields one row, so no Eof check is needed before reading CNT.
    return Query.AsInteger(QStringLiteral("CNT"));
}

TShopDynArray GetShops(Db::TQuery &Query)
{
    Db::TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("select * from SHOPS order by ID"));
    Query.Open();
    TShopDynArray shops;
    while (!Query.Eof()) {
        shops.append(ReadShop(Query));
        Query.Next();
    }
    return shops;
}

TShop GetShop(Db::TQuery &Query, int Id)
{
    Db::TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("select * from SHOPS where ID=:ID"));
    Query.SetParam(QStringLiteral("ID"), Id);
    Query.Open();
    // Eof right after Open means no row has that id.
    if (Query.Eof())
        throw EArgumentException(QStringLiteral("FTP設定が見つかりませんでした。"));
    return ReadShop(Query);
}

int ExecSaveStatement(Db::TQuery &Query, int Id)
{
    // An update yields no row, so it is executed; an insert ends in "returning ID" and must be
    // opened to read the new id from its first field.
    if (Id != -1) {
        Query.ExecSQL();
        return Id;
    }
    Query.Open();
    return Query.Field(0).toInt();
}

int SaveShop(Db::TQuery &Query, const TShop &Shop)
{
    Db::TQueryCloser closer(Query);
    // Only an update binds ID; an insert takes its id from the SEQ_SHOPS sequence. USER and
    // PASSWORD are quoted in the SQL so they are read as column names.
    if (Shop.Id == -1) {
        Query.SetSQL(QStringLiteral(
            "insert into SHOPS(ID, NAME, RAKUTEN_URL, RAKUTEN_NUMBER, HOST, \"USER\", \"PASSWORD\", PORT, "
            "TRANSFER_MODE) values(next value for SEQ_SHOPS, :NAME, :RAKUTEN_URL, :RAKUTEN_NUMBER, :HOST, :USER, "
            ":PASSWORD, :PORT, :TRANSFER_MODE) returning ID"));
    } else {
        Query.SetSQL(QStringLiteral(
            "update SHOPS set NAME=:NAME, RAKUTEN_URL=:RAKUTEN_URL, RAKUTEN_NUMBER=:RAKUTEN_NUMBER, HOST=:HOST, "
            "\"USER\"=:USER, \"PASSWORD\"=:PASSWORD, PORT=:PORT, TRANSFER_MODE=:TRANSFER_MODE where ID=:ID"));
        Query.SetParam(QStringLiteral("ID"), Shop.Id);
    }
    Query.SetParam(QStringLiteral("NAME"), Shop.Name);
    Query.SetParam(QStringLiteral("RAKUTEN_URL"), Shop.RakutenUrl);
    Query.SetParam(QStringLiteral("RAKUTEN_NUMBER"), Shop.RakutenNumber);
    Query.SetParam(QStringLiteral("HOST"), Shop.Host);
    Query.SetParam(QStringLiteral("USER"), Shop.User);
    Query.SetParam(QStringLiteral("PASSWORD"), Shop.Password);
    Query.SetParam(QStringLiteral("PORT"), Shop.Port);
    Query.SetParam(QStringLiteral("TRANSFER_MODE"), Shop.TransferMode);
    return ExecSaveStatement(Query, Shop.Id);
}

void DeleteShop(Db::TConnection &Connection, int Id)
{
    const Db::TParams params{{QStringLiteral("ID"), Id}};
    // The order matters: the link rows are found through a subquery on SHOP_PAGES, so they must go
    // before the pages, and the pages before the shop.
    Db::InTransaction(Connection, [&] {
        Connection.ExecSQL(QStringLiteral("delete from SHOP_PAGES_BANNERS where SHOP_PAGE_ID in (select ID from "
                                          "SHOP_PAGES where SHOP_ID=:ID)"),
                           params);
        Connection.ExecSQL(QStringLiteral("delete from SHOP_PAGES where SHOP_ID=:ID"), params);
        Connection.ExecSQL(QStringLiteral("delete from SHOPS where ID=:ID"), params);
    });
}

TShopPageDynArray GetShopPages(Db::TQuery &Query, int ShopId)
{
    // This function has no closer of its own; ReadShopPages opens the query and closes it.
    Query.SetSQL(QStringLiteral("select * from SHOP_PAGES where SHOP_ID=:SHOP_ID"));
    Query.SetParam(QStringLiteral("SHOP_ID"), ShopId);
    return ReadShopPages(Query);
}

TShopPage GetShopPage(Db::TQuery &Query, int Id)
{
    Db::TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("select * from SHOP_PAGES where ID=:ID"));
    Query.SetParam(QStringLiteral("ID"), Id);
    Query.Open();
    if (Query.Eof())
        throw EArgumentException(QStringLiteral("ページ設定が見つかりませんでした。"));
    return ReadShopPage(Query);
}

TShopPageDynArray GetUploadableShopPages(Db::TQuery &Query)
{
    // Empty text in any of the required columns excludes the page. The order by shop and then page
    // keeps one shop's pages together.
    Query.SetSQL(QStringLiteral(
        "select SHOP_PAGES.* from SHOP_PAGES inner join SHOPS on SHOP_PAGES.SHOP_ID=SHOPS.ID where SHOPS.HOST<>'' "
        "and SHOPS.\"USER\"<>'' and SHOPS.\"PASSWORD\"<>'' and SHOPS.RAKUTEN_URL<>'' and SHOP_PAGES.IMAGE_DIR<>'' "
        "order by SHOP_PAGES.SHOP_ID,SHOP_PAGES.ID"));
    return ReadShopPages(Query);
}

QList<TShopName_ShopPageId_ShopPageName> GetShopPageNames(Db::TQuery &Query)
{
    Db::TQueryCloser closer(Query);
    // SHOPS_ID is selected only to order by it; the record takes the shop name, page id and page
    // name.
    Query.SetSQL(QStringLiteral(
        "select SHOPS.ID as SHOPS_ID, SHOPS.NAME as SHOPS_NAME, SHOP_PAGES.ID as SHOP_PAGES_ID, SHOP_PAGES.NAME as "
        "SHOP_PAGES_NAME from SHOPS inner join SHOP_PAGES on SHOPS.ID=SHOP_PAGES.SHOP_ID order by SHOPS_ID, "
        "SHOP_PAGES_ID"));
    Query.Open();
    QList<TShopName_ShopPageId_ShopPageName> result;
    while (!Query.Eof()) {
        result.append(TShopName_ShopPageId_ShopPageName::Create(Query.AsString(QStringLiteral("SHOPS_NAME")),
                                                                Query.AsInteger(QStringLiteral("SHOP_PAGES_ID")),
                                                                Query.AsString(QStringLiteral("SHOP_PAGES_NAME"))));
        Query.Next();
    }
    return result;
}

int SaveShopPage(Db::TQuery &Query, const TShopPage &Page)
{
    Db::TQueryCloser closer(Query);
    // SHOP_ID is bound only on insert, so an update never moves a page to another shop.
    if (Page.Id == -1) {
        Query.SetSQL(QStringLiteral(
            "insert into SHOP_PAGES(ID, SHOP_ID, NAME, TEMPLATE, BANNER_COUNT, ENCODING, DIR, FILENAME, IMAGE_DIR) "
            "values(next value for SEQ_SHOP_PAGES, :SHOP_ID, :NAME, :TEMPLATE, :BANNER_COUNT, :ENCODING, :DIR, "
            ":FILENAME, :IMAGE_DIR) returning ID"));
        Query.SetParam(QStringLiteral("SHOP_ID"), Page.ShopId);
    } else {
        Query.SetSQL(QStringLiteral(
            "update SHOP_PAGES set NAME=:NAME, TEMPLATE=:TEMPLATE, BANNER_COUNT=:BANNER_COUNT, ENCODING=:ENCODING, "
            "DIR=:DIR, FILENAME=:FILENAME, IMAGE_DIR=:IMAGE_DIR where ID=:ID"));
        Query.SetParam(QStringLiteral("ID"), Page.Id);
    }
    Query.SetParam(QStringLiteral("NAME"), Page.Name);
    Query.SetParam(QStringLiteral("TEMPLATE"), Page.Template);
    Query.SetParam(QStringLiteral("BANNER_COUNT"), Page.BannerCount);
    Query.SetParam(QStringLiteral("ENCODING"), Page.Encoding);
    Query.SetParam(QStringLiteral("DIR"), Page.Dir);
    Query.SetParam(QStringLiteral("FILENAME"), Page.FileName);
    Query.SetParam(QStringLiteral("IMAGE_DIR"), Page.ImageDir);
    return ExecSaveStatement(Query, Page.Id);
}

void DeleteShopPage(Db::TConnection &Connection, int Id)
{
    const Db::TParams params{{QStringLiteral("ID"), Id}};
    Db::InTransaction(Connection, [&] {
        // Both statements key on the page id directly, so their order does not matter to the link
        // delete.
        Connection.ExecSQL(QStringLiteral("delete from SHOP_PAGES where ID=:ID"), params);
        Connection.ExecSQL(QStringLiteral("delete from SHOP_PAGES_BANNERS where SHOP_PAGE_ID=:ID"), params);
    });
}

QString GetShopPageEncodingName(const TShopPage &Page)
{
    return GetEncodingName(Page.Encoding);
}

QString GetShopPageErrorMessage(const TShopPage &Page)
{
    QStringList lines;
    if (Page.Name.isEmpty())
        lines.append(QStringLiteral("設定名が入力されていません。"));
    if (Page.Template.isEmpty())
        lines.append(QStringLiteral("テンプレートが入力されていません。"));
    if (Page.BannerCount < 1)
        lines.append(QStringLiteral("バナー数が不正な値です。"));
    // The same range that GetEncoding accepts, so a page that passes here can always build its
    // encoding.
    if (Page.Encoding < 0 || Page.Encoding >= ENCODING_COUNT)
        lines.append(QStringLiteral("エンコーディングが不正な値です。"));
    if (Page.FileName.isEmpty())
        lines.append(QStringLiteral("ファイル名が入力されていません。"));
    // With no failed rule the join is empty and the result is "". Otherwise each message is on its
    // own line; for example, an empty name and BannerCount 0 give two lines.
    return Sys::Trim(lines.join(u'\n'));
}

TSystemSettings ReadSystemSettings(Db::TQuery &Query)
{
    Db::TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("select * from SYSTEM"));
    Query.Open();
    if (Query.Eof())
        throw EArgumentException(QStringLiteral("システム情報が見つかりませんでした。"));
    TSystemSettings settings;
    settings.Version = Query.AsInteger(QStringLiteral("VERSION"));
    settings.TimerInterval = Query.AsInteger(QStringLiteral("TIMER_INTERVAL"));
    // Flags are stored as integers, and any nonzero value reads as true; WriteSystemSettings
    // writes them back as 1 or 0.
    settings.PutInTasktray = Query.AsInteger(QStringLiteral("PUT_IN_TASKTRAY")) != 0;
    settings.KeywordSearchHour = Query.AsInteger(QStringLiteral("KEYWORD_SEARCH_HOUR"));
    settings.RakutenShopPlazaHour = Query.AsInteger(QStringLiteral("RAKUTEN_SHOPPLAZA_HOUR"));
    settings.StartTimer = Query.AsInteger(QStringLiteral("START_TIMER")) != 0;
    settings.RakutenShopPlazaLastUpload = Query.AsDateTime(QStringLiteral("RAKUTEN_SHOPPLAZA_LASTUPLOAD"));
    return settings;
}

void WriteSystemSettings(Db::TQuery &Query, const TSystemSettings &Settings)
{
    // An hour outside 0..23 would make the daily shop-plaza run raise or never come.
    if (const QString hourError = GetShopPlazaHourErrorMessage(Settings.RakutenShopPlazaHour); !hourError.isEmpty())
        throw EArgumentException(hourError);
    // The check runs before the query is touched, so a bad hour raises without running any SQL.
    Db::TQueryCloser closer(Query);
    // There is no where clause: the update applies to every row of SYSTEM, which holds the one
    // settings row.
    Query.SetSQL(QStringLiteral("update SYSTEM set TIMER_INTERVAL=:TIMER_INTERVAL, PUT_IN_TASKTRAY=:PUT_IN_TASKTRAY, "
                                "KEYWORD_SEARCH_HOUR=:KEYWORD_SEARCH_HOUR, START_TIMER=:START_TIMER, "
                                "RAKUTEN_SHOPPLAZA_HOUR=:RAKUTEN_SHOPPLAZA_HOUR"));
    Query.SetParam(QStringLiteral("TIMER_INTERVAL"), Settings.TimerInterval);
    Query.SetParam(QStringLiteral("PUT_IN_TASKTRAY"), Settings.PutInTasktray ? 1 : 0);
    Query.SetParam(QStringLiteral("KEYWORD_SEARCH_HOUR"), Settings.KeywordSearchHour);
    Query.SetParam(QStringLiteral("START_TIMER"), Settings.StartTimer ? 1 : 0);
    Query.SetParam(QStringLiteral("RAKUTEN_SHOPPLAZA_HOUR"), Settings.RakutenShopPlazaHour);
    Query.ExecSQL();
}

// ---------------------------------------------------------------------------------------------
// Addresses and folders

QString CombineUrlPath(const QStringList &Parts)
{
    static const QRegularExpression slashes(QStringLiteral("/+"));
    // An empty list yields "". The first part gets no slashes added, so its own leading "/" (or
    // lack of one) is kept.
    QString result = Parts.isEmpty() ? QString() : Parts.first();
    for (qsizetype i = 1; i < Parts.size(); ++i)
        result += u'/' + Parts[i] + u'/';
    return result.replace(slashes, QStringLiteral("/"));
}

QString GetShopWebBaseUrl()
{
    return QStringLiteral("http://www.rakuten.ne.jp/gold");
}

QString GetShopRssUrl(const TShop &Shop)
{
    // The shop's marketplace path and "/rss" are appended to the blog base.
    return GetShopBlogBaseUrl() + QStringLiteral("/%1/rss").arg(Shop.RakutenUrl);
}

QString CreateTempDirectory()
{
    // QTemporaryDir replaces the trailing XXXXXX with random characters, so each call gets a fresh
    // folder.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pelmora-XXXXXX"));
    if (!dir.isValid())
        throw EInOutError(QStringLiteral("一時フォルダーを作成できません。"));
    // Without this, QTemporaryDir would delete the folder when it goes out of scope at return, and
    // the caller would get a path that no longer exists.
    dir.setAutoRemove(false);
    return dir.path();
}

} // namespace Model
