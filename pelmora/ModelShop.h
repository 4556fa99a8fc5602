#pragma once
// Unit Model: shops, shop pages, the system settings row, the page encodings and small helpers
// the upload runs share.

#include "pelmora/Db.h"
#include "pelmora/Model.h"
#include "shared/DateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Model {

struct TBanner;

// ---------------------------------------------------------------------------------------------
// Page encodings

inline constexpr int ENCODING_COUNT = 3;

// A text encoding of a page file.
class TTextEncoding
{
public:
    explicit TTextEncoding(quint16 codePage) : FCodePage(codePage) {}
    quint16 CodePage() const { return FCodePage; }
    QByteArray GetBytes(const QString &text) const;
    QString GetString(const QByteArray &bytes) const;
    // The byte-order mark written before the text: EF BB BF for UTF-8, nothing otherwise.
    QByteArray GetPreamble() const;

private:
    quint16 FCodePage;
};

// 0: code page 932; 1: 20932; 2: UTF-8. Other indexes raise EArgumentException
// "不正なエンコーディングです。".
TTextEncoding GetEncoding(int Index);
// "Shift_JIS", "EUC-JP", "UTF-8"; "" for any other index.
QString GetEncodingName(int Index);
// The three names in index order, each followed by a line break.
QString GetEncodingNames();
QString EncodingErrorMessage();

// ---------------------------------------------------------------------------------------------
// Records

struct TShop
{
    int Id = -1;
    QString Name;
    QString Host;
    QString User;
    QString Password;
    int Port = 21;
    int TransferMode = 0; // 1 = passive
    QString RakutenUrl;
    QString RakutenNumber;

    static TShop New(const QString &AName, const QString &AHost, const QString &AUser, const QString &APassword,
                     int APort, int ATransferMode, int AId);
    // True as soon as one of the shop's pages has new banners (ModelBanner.cpp).
    bool HasNewBanner(Db::TQuery &Query, Sys::TDateTime DateTime) const;
};
using TShopDynArray = QList<TShop>;

struct TShopPage
{
    int Id = -1;
    int ShopId = -1;
    QString Name;
    QString Template;
    int BannerCount = 2;
    int Encoding = 0;
    QString Dir;
    QString FileName;
    QString ImageDir;

    static TShopPage New(const QString &AName, const QString &ATemplate, int ABannerCount, int AEncoding,
                         const QString &ADir, const QString &AFileName, const QString &AImageDir, int AShopId, int AId);
    static TShopPage Default(int ShopId);

    bool IsValid() const;
    TTextEncoding GetEncoding() const { return Model::GetEncoding(Encoding); }
    // The address of the page's image folder, ending with "/".
    QString GetImageUrl(Db::TQuery &Query) const;

    // ModelBanner.cpp
    bool HasNewBanner(Db::TQuery &Query, Sys::TDateTime DateTime) const;
    void SavePageToFile(const QString &FileName, const QList<TBanner> &Banners) const;
};
using TShopPageDynArray = QList<TShopPage>;

// One page as the banner editor lists it.
struct TShopName_ShopPageId_ShopPageName
{
    QString ShopName;
    int ShopPageId = -1;
    QString ShopPageName;

    static TShopName_ShopPageId_ShopPageName Create(const QString &AShopName, int AShopPageId,
                                                    const QString &AShopPageName);
    QString ToString() const;
    // Fewer than three items raise the list index error, a bad number EConvertError.
    void FromString(const QString &S);
    bool operator==(const TShopName_ShopPageId_ShopPageName &other) const = default;
};

// The one row of SYSTEM.
struct TSystemSettings
{
    int Version = 0;
    int TimerInterval = 10;
    bool PutInTasktray = false;
    int KeywordSearchHour = 0;
    int RakutenShopPlazaHour = 0;
    bool StartTimer = false;
    Sys::TDateTime RakutenShopPlazaLastUpload;

    // KeywordSearchHour in 0..23.
    bool IsValid() const;
    QString GetErrorMessage() const;
};

// ---------------------------------------------------------------------------------------------
// Repository

int GetShopCount(Db::TQuery &Query);
TShopDynArray GetShops(Db::TQuery &Query);
// No row: EArgumentException "FTP設定が見つかりませんでした。".
TShop GetShop(Db::TQuery &Query, int Id);
// Inserts a shop with Id -1 (returning the new id) or updates the row; returns the id.
int SaveShop(Db::TQuery &Query, const TShop &Shop);
// Removes the shop's page links, its pages and the shop in one transaction (the caller's when
// one is active). Upload history and shop-plaza rows stay.
void DeleteShop(Db::TConnection &Connection, int Id);

TShopPageDynArray GetShopPages(Db::TQuery &Query, int ShopId);
// No row: EArgumentException "ページ設定が見つかりませんでした。".
TShopPage GetShopPage(Db::TQuery &Query, int Id);
// Pages whose shop has FTP host, user, password and marketplace address, and which have an
// image folder.
TShopPageDynArray GetUploadableShopPages(Db::TQuery &Query);
QList<TShopName_ShopPageId_ShopPageName> GetShopPageNames(Db::TQuery &Query);
int SaveShopPage(Db::TQuery &Query, const TShopPage &Page);
// Removes the page and then its banner links in one transaction; its upload history stays.
void DeleteShopPage(Db::TConnection &Connection, int Id);
QString GetShopPageEncodingName(const TShopPage &Page);
// One line per failed rule; "" when the page is valid.
QString GetShopPageErrorMessage(const TShopPage &Page);

// No row: EArgumentException "システム情報が見つかりませんでした。".
TSystemSettings ReadSystemSettings(Db::TQuery &Query);
// Writes everything but VERSION and RAKUTEN_SHOPPLAZA_LASTUPLOAD.
void WriteSystemSettings(Db::TQuery &Query, const TSystemSettings &Settings);

// ---------------------------------------------------------------------------------------------
// Addresses and folders

// The first part, then "/" + part + "/" for each further one; runs of "/" become one.
QString CombineUrlPath(const QStringList &Parts);
// The shop web-space base that image folders are appended to.
QString GetShopWebBaseUrl();
// The shop blog's feed address.
QString GetShopRssUrl(const TShop &Shop);
// A new empty folder under the temporary folder; the caller removes it. Raises EInOutError.
QString CreateTempDirectory();

// The transaction and query helpers live beside the connection; named here too for the model units.
using Db::InTransaction;
using Db::TQueryCloser;

// Runs a save statement set up for a record: an insert (Id -1) returns the ID its
// "returning ID" gives, an update returns the record's own Id.
int ExecSaveStatement(Db::TQuery &Query, int Id);

} // namespace Model
