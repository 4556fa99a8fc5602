#pragma once
// Unit Model: banners, their links to shop pages, the current banners of a page, the upload
// history and the building of banner page files.

#include "pelmora/Db.h"
#include "pelmora/ModelShop.h"
#include "shared/DateTime.h"
#include "shared/PageProducer.h"

#include <QList>
#include <QString>

namespace Model {

// The page template a new shop page starts with (one line, no line break).
QString DEFAULT_PAGE_TEMPLATE();

// Sort keys of the banner list.
enum class TBannerField { bfID, bfNAME, bfBEGINTIME, bfENDTIME, bfSCORE };

struct TBanner
{
    QString FHtml;
    int Id = -1;
    QString Name;
    int Score = 0;
    Sys::TDateTime BeginTime;
    Sys::TDateTime EndTime;
    QList<int> ShopPageIds; // filled only by the banner list

    static TBanner New(const QString &AName, int AScore, Sys::TDateTime ABeginTime, Sys::TDateTime AEndTime,
                       const QString &AHtml, int AId);

    // Comma text of Id, Name, Score, BeginTime, EndTime ("yyyy/mm/dd hh:nn:ss:zzz", the time
    // left out at midnight), FHtml and the comma text of ShopPageIds.
    QString ToString() const;
    // Reads that form back; a missing item raises the list index error, a bad number or date
    // EConvertError. Trailing line breaks of the HTML are removed.
    void FromString(const QString &S);

    // Times compared to the millisecond.
    bool operator==(const TBanner &other) const;
};

// The ORDER BY list of a sort key; a value outside the enumeration raises EArgumentException
// "TBannerField is not found.".
QString GetBannerOrder(TBannerField SortField);
// `Sql` with "%s" filled with the order of the sort key.
QString GetBannerOrderBy(const QString &Sql, TBannerField SortField);

QList<TBanner> GetAllBanners(Db::TQuery &Query, TBannerField SortField);
QList<TBanner> GetBannersInUse(Db::TQuery &Query, TBannerField SortField, Sys::TDateTime Now);
QList<TBanner> GetEndedBanners(Db::TQuery &Query, TBannerField SortField, Sys::TDateTime Now);
// List type 0 all, 1 END_TIME >= Now, 2 END_TIME < Now; each banner once with its page ids.
// Any other list type gives an empty list.
QList<TBanner> GetBanners(Db::TQuery &Query, int ListType, TBannerField SortField, Sys::TDateTime Now);

// Inserts a banner with Id -1 (returning the new id) or updates the row; returns the id.
int SaveBanner(Db::TQuery &Query, const TBanner &Banner);
// Replaces the banner's page links with the given pages, in order.
void SaveShopPagesBanners(Db::TConnection &Connection, int BannerId, const QList<int> &ShopPageIds);
// Removes the banner and then its page links in one transaction (the caller's when active).
void DeleteBanner(Db::TConnection &Connection, int Id);
// The text without its trailing CR and LF characters.
QString TrimLineBreaks(const QString &S);

// The banners of a page whose period holds Now (both ends inclusive), soonest-ending first,
// then higher score first (then lower id), at most BannerCount of them.
QList<TBanner> GetShopPageBanners(Db::TQuery &Query, int ShopPageId, int BannerCount, Sys::TDateTime Now);
QList<int> GetBannerIds(const QList<TBanner> &Banners);
// "3,7,12"; "" for no id.
QString IntegerArrayToCommaText(const QList<int> &Ids);
// True when the page has no history row or its stored text differs from the ids' comma text.
bool UploadHistoryDiffers(Db::TQuery &Query, int ShopPageId, const QList<int> &Ids);
void SaveUploadHistory(Db::TConnection &Connection, int ShopPageId, const QList<int> &Ids);
TShopDynArray GetShopsWithNewBanners(Db::TQuery &Query, Sys::TDateTime Now);
QString ConcatBannerHtml(const QList<TBanner> &Banners);

// Builds a banner page from its template: <#BANNER> gets the banners' HTML and <#ENCODING> the
// encoding's name (tag names in any case); every other tag is removed.
class TBannerHtmlFactory
{
public:
    TBannerHtmlFactory();
    // The producer's handler refers to this object: not copyable.
    TBannerHtmlFactory(const TBannerHtmlFactory &) = delete;
    TBannerHtmlFactory &operator=(const TBannerHtmlFactory &) = delete;

    QString Convert(const QString &Template, const QString &ReplaceText, int Encoding);

    static QString Make(const QString &Template, const QString &ReplaceText, int Encoding);
    // Writes the page in the encoding (UTF-8 with byte-order mark, code pages 932 and 20932
    // without), replacing the file. A bad encoding index raises before anything is written.
    static void MakeAndSave(const QString &FileName, const QString &Template, const QString &ReplaceText, int Encoding);
    // A new empty ".html" file in the temporary folder, for previews; the caller deletes it.
    static QString CreateTempFile();

private:
    QString OnHTMLTag(PageProducer::TTag Tag, const QString &TagString, const QStringList &TagParams) const;

    PageProducer::TPageProducer FPageProducer;
    QString FReplaceText;
    int FEncoding = 0;
};

} // namespace Model
