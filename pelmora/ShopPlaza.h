#pragma once
// Unit Model: shop-plaza pages. The shop blog's RDF feed, the page maker with its template
// tags, the page settings (table SHOP_PLAZAS) and the daily due test.

#include "pelmora/Db.h"
#include "shared/DateTime.h"
#include "shared/PageProducer.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QDomDocument;

namespace Model {

// The deepest element nesting a feed may have.
inline constexpr int MaxFeedDepth = 256;

struct TRdf
{
    struct TChannel
    {
        QString Title;
        QString Link;
        QString Description;
        QString Language;
        QString Creator;
        QString Rights;
        Sys::TDateTime Date;
    };
    struct TItem
    {
        QString Title;
        QString Link;
        QString Description;
        QString Creator;
        Sys::TDateTime Date; // the zero date when the item has none; the page then shows no date
    };
    using TItemDynArray = QList<TItem>;

    TChannel Channel;
    TItemDynArray Item;

    // The feed's bytes: UTF-8 (or UTF-16/32 by byte-order mark) unless the XML declaration names
    // another encoding, which is converted first. Not well-formed XML, and elements nested deeper
    // than MaxFeedDepth, raise EConvertError.
    static TRdf LoadFromBytes(const QByteArray &Bytes);
    static TRdf LoadFromFile(const QString &FileName);
    // The root's direct children named exactly "channel" (the last wins) and "item".
    static TRdf LoadXMLDocument(const QDomDocument &Document);
};

// An Internet date: ISO 8601 ("2014-12-27T05:18:05+09:00") or RFC 822
// ("Sat, 27 Dec 2014 05:18:05 +0900"), read as written (the zone is not applied); the zero
// date when it cannot be read.
Sys::TDateTime ParseInternetDate(const QString &Text);

// HTML escaping of feed text: & < > " '.
QString HtmlEscape(const QString &Text);
// The escaped address when it is an http or https address; "" otherwise.
QString SafeLink(const QString &Url);

// Builds shop-plaza pages. Text tags are HTML-escaped, link tags kept only for http and https.
class TRdfPage
{
public:
    explicit TRdfPage(int Encoding);
    TRdfPage(const TRdfPage &) = delete;
    TRdfPage &operator=(const TRdfPage &) = delete;

    // The template with the channel tags, trailing blanks and line breaks removed (header and
    // footer).
    QString MakeHeader(const QString &Template, const TRdf::TChannel &Channel);
    // The template with the item tags, trailing blanks and line breaks removed.
    QString MakeBody(const QString &Template, const TRdf::TItem &Item);

    // Header, one body per item, footer, each followed by CR LF, written in the encoding
    // (UTF-8 with byte-order mark, 932 and 20932 without). A bad encoding raises before anything
    // is written.
    static void SavePageToFile(const QString &FileName, const TRdf &Rdf, const QString &Header, const QString &Body,
                               const QString &Footer, int Encoding);

private:
    QString OnChannelTag(PageProducer::TTag Tag, const QString &TagString, const QStringList &TagParams) const;
    QString OnItemTag(PageProducer::TTag Tag, const QString &TagString, const QStringList &TagParams) const;

    int FEncoding;
    TRdf::TChannel FChannel;
    TRdf::TItem FItem;
};

struct TShopPlaza
{
    int FId = -1;
    QString FShopName;
    int ShopId = -1;
    QString TemplateHeader;
    QString TemplateBody;
    QString TemplateFooter;
    int Encoding = 0;
    QString Dir;
    QString FileName;
    Sys::TDateTime LastUpload;

    int Id() const { return FId; }
    const QString &ShopName() const { return FShopName; }

    // The zero date: never uploaded.
    static Sys::TDateTime LAST_UPLOAD() { return Sys::TDateTime(); }
    static TShopPlaza Default();
};
using TShopPlazaDynArray = QList<TShopPlaza>;

QString DEFAULT_SHOP_PLAZA_HEADER();
QString DEFAULT_SHOP_PLAZA_BODY();
QString DEFAULT_SHOP_PLAZA_FOOTER();

// Encoding in 0..2 and a file name.
bool IsValidShopPlaza(const TShopPlaza &ShopPlaza);
QString GetShopPlazaErrorMessage(const TShopPlaza &ShopPlaza);
// "" when never uploaded, else "yyyy/mm/dd hh:nn".
QString GetShopPlazaLastUploadText(const TShopPlaza &ShopPlaza);
// A remote file name: not empty, not "." or "..", without "/", "\", NUL, CR or LF.
bool IsSafeRemoteFileName(const QString &Name);

TShopPlazaDynArray GetShopPlazas(Db::TQuery &Query);
// Inserts (the new Id written back) or updates; returns the Id.
int SaveShopPlaza(Db::TQuery &Query, TShopPlaza &ShopPlaza);
void DeleteShopPlaza(Db::TQuery &Query, int Id);
void WriteShopPlazaLastUpload(Db::TQuery &Query, int Id, Sys::TDateTime Time);
// The zero date when the column is empty.
Sys::TDateTime ReadRakutenShopPlazaLastUpload(Db::TQuery &Query);
void WriteRakutenShopPlazaLastUpload(Db::TQuery &Query, Sys::TDateTime Time);
// From Hour on, due when the last daily run is before today at Hour:00. An hour outside 0..23
// is never due.
bool IsShopPlazaUploadDue(Db::TQuery &Query, int Hour, Sys::TDateTime Now);
// The message of an hour outside 0..23; "" for a valid hour.
QString GetShopPlazaHourErrorMessage(int Hour);

} // namespace Model
