/*
 * Stores banners and their links to shop pages, lists them for the editor, picks the banners a
 * shop page shows now and writes those pages as HTML files. The list queries left-join the link
 * table, so one banner can span several rows, which ReadFoldedBanners folds back into one TBanner.
 * The upload history keeps, per page, the comma text of the banner ids last recorded. HasNewBanner
 * recomputes the current choice and compares it with that text, so GetShopsWithNewBanners returns
 * the shops with at least one changed page. ToString and FromString carry a banner through comma
 * text.
 */
#include "pelmora/ModelBanner.h"

#include "shared/CommaText.h"
#include "shared/Exceptions.h"
#include "shared/SafeFile.h"
#include "shared/ShellUtility.h"
#include "shared/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>

namespace Model {

QString DEFAULT_PAGE_TEMPLATE()
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"<#ENCODING>\"><style type=\"text/css\">a img { "
                          "border-style:none; }</style></head><body><#BANNER></body></html>");
}

// ---------------------------------------------------------------------------------------------
// TBanner

namespace {

// A value at exact midnight prints the date alone. TextToDateTime reads it back because the whole
// time group of its pattern is optional.
QString DateTimeToText(Sys::TDateTime value)
{
    int hour, minute, second, msec;
    value.DecodeTime(hour, minute, second, msec);
    if (hour == 0 && minute == 0 && second == 0 && msec == 0)
        return value.Format(QStringLiteral("yyyy/mm/dd"));
    return value.Format(QStringLiteral("yyyy/mm/dd hh:nn:ss:zzz"));
}

Sys::TDateTime TextToDateTime(const QString &text)
{
    // Accepts the ToString form with ":" before the milliseconds, and also "."; seconds and
    // milliseconds may be left out. Groups that did not match count as 0. Millisecond text is read
    // as a plain number, so "5" means 5 ms, not 500.
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{1,4})/(\\d{1,2})/(\\d{1,2})(?:[ \\t]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[:.](\\d{1,3}))?)?)?$"));
    const QRegularExpressionMatch match = pattern.match(Sys::Trim(text));
    Sys::TDateTime date, time;
    if (match.hasMatch()) {
        const auto number = [&](int group) {
            return match.captured(group).isEmpty() ? 0 : match.captured(group).toInt();
        };
        // If the pattern does not match, or either encode call fails, control falls through to
        // EConvertError, which quotes the untrimmed input.
        if (Sys::TDateTime::TryEncodeDate(number(1), number(2), number(3), date) &&
            Sys::TDateTime::TryEncodeTime(number(4), number(5), number(6), number(7), time))
            return Sys::TDateTime(date.Value + time.Value);
    }
    throw EConvertError(QStringLiteral("'%1' は有効な日付および時刻ではありません").arg(text));
}

qint64 ToMilliseconds(Sys::TDateTime value)
{
    // Value counts days, so multiplying by 86,400,000 gives milliseconds; 0.5 days gives
    // 43,200,000. Rounding makes times that differ by less than half a millisecond of
    // floating-point noise compare equal.
    return std::llround(value.Value * 86400000.0);
}

} // namespace

TBanner TBanner::New(const QString &AName, int AScore, Sys::TDateTime ABeginTime, Sys::TDateTime AEndTime,
                     const QString &AHtml, int AId)
{
    TBanner banner;
    banner.FHtml = AHtml;
    banner.Id = AId;
    banner.Name = AName;
    banner.Score = AScore;
    banner.BeginTime = ABeginTime;
    banner.EndTime = AEndTime;
    return banner;
}

QString TBanner::ToString() const
{
    QStringList ids;
    for (int id : ShopPageIds)
        ids.append(QString::number(id));
    return Sys::GetCommaText({QString::number(Id), Name, QString::number(Score), DateTimeToText(BeginTime),
                              DateTimeToText(EndTime), FHtml, Sys::GetCommaText(ids)});
}

void TBanner::FromString(const QString &S)
{
    const QStringList items = Sys::SetCommaText(S);
    // Fewer than seven items raise before any field is read; extra items are ignored.
    if (items.size() < 7)
        Sys::ThrowListIndexError(items.size());
    // The banner is built in a local and assigned only at the end, so a conversion failure partway
    // leaves *this unchanged.
    TBanner banner;
    banner.Id = Sys::StrToInt(items[0]);
    banner.Name = items[1];
    banner.Score = Sys::StrToInt(items[2]);
    banner.BeginTime = TextToDateTime(items[3]);
    banner.EndTime = TextToDateTime(items[4]);
    banner.FHtml = TrimLineBreaks(items[5]);
    for (const QString &id : Sys::SetCommaText(items[6]))
        banner.ShopPageIds.append(Sys::StrToInt(id));
    *this = banner;
}

bool TBanner::operator==(const TBanner &other) const
{
    return Id == other.Id && Name == other.Name && Score == other.Score && FHtml == other.FHtml &&
           ToMilliseconds(BeginTime) == ToMilliseconds(other.BeginTime) &&
           ToMilliseconds(EndTime) == ToMilliseconds(other.EndTime) && ShopPageIds == other.ShopPageIds;
}

// ---------------------------------------------------------------------------------------------
// Banner list

QString GetBannerOrder(TBannerField SortField)
{
    // All rows of one banner share every sort column, and each order ends with ID. So a banner's
    // joined rows are always adjacent, which is what ReadFoldedBanners relies on.
    switch (SortField) {
    case TBannerField::bfID: return QStringLiteral("ID");
    case TBannerField::bfNAME: return QStringLiteral("NAME, BEGIN_TIME, ID");
    case TBannerField::bfBEGINTIME: return QStringLiteral("BEGIN_TIME, END_TIME, ID");
    case TBannerField::bfENDTIME: return QStringLiteral("END_TIME, BEGIN_TIME, ID");
    case TBannerField::bfSCORE: return QStringLiteral("SCORE, NAME, ID");
    }
    throw EArgumentException(QStringLiteral("TBannerField is not found."));
}

QString GetBannerOrderBy(const QString &Sql, TBannerField SortField)
{
    QString result = Sql;
    // QString::replace changes every "%s" in the text, not only the first.
    return result.replace(QStringLiteral("%s"), GetBannerOrder(SortField));
}

namespace {

// The trailing space lets "where …" or "order by …" be appended directly.
const QString kBannerListSelect =
    QStringLiteral("select BANNERS.*, SHOP_PAGES_BANNERS.SHOP_PAGE_ID from BANNERS left join SHOP_PAGES_BANNERS on "
                   "BANNERS.ID=SHOP_PAGES_BANNERS.BANNER_ID ");

TBanner ReadBanner(const Db::TQuery &query)
{
    return TBanner::New(query.AsString(QStringLiteral("NAME")), query.AsInteger(QStringLiteral("SCORE")),
                        query.AsDateTime(QStringLiteral("BEGIN_TIME")), query.AsDateTime(QStringLiteral("END_TIME")),
                        query.AsString(QStringLiteral("HTML")), query.AsInteger(QStringLiteral("ID")));
}

// One banner per run of rows with the same ID, with the page ids of its rows.
QList<TBanner> ReadFoldedBanners(Db::TQuery &query)
{
    Db::TQueryCloser closer(query);
    query.Open();
    QList<TBanner> banners;
    while (!query.Eof()) {
        TBanner banner = ReadBanner(query);
        // The do-while always takes the current row first. A banner with no links has one row with
        // a null SHOP_PAGE_ID and ends up with an empty ShopPageIds. The loop stops at the end, or
        // at the first row of another ID, which then starts the next banner. Rows (1,10), (1,12),
        // (2,null) give banner 1 with [10,12] and banner 2 with [].
        do {
            if (!query.IsNull(QStringLiteral("SHOP_PAGE_ID")))
                banner.ShopPageIds.append(query.AsInteger(QStringLiteral("SHOP_PAGE_ID")));
            query.Next();
        } while (!query.Eof() && query.AsInteger(QStringLiteral("ID")) == banner.Id);
        banners.append(banner);
    }
    return banners;
}

} // namespace

QList<TBanner> GetAllBanners(Db::TQuery &Query, TBannerField SortField)
{
    Query.SetSQL(GetBannerOrderBy(kBannerListSelect + QStringLiteral("order by %s"), SortField));
    return ReadFoldedBanners(Query);
}

QList<TBanner> GetBannersInUse(Db::TQuery &Query, TBannerField SortField, Sys::TDateTime Now)
{
    Query.SetSQL(
        GetBannerOrderBy(kBannerListSelect + QStringLiteral("where END_TIME >= :END_TIME order by %s"), SortField));
    // List 1 keeps END_TIME equal to Now and list 2 drops it, so the two lists never overlap and
    // together cover every banner with a non-null END_TIME.
    Query.SetParam(QStringLiteral("END_TIME"), Now);
    return ReadFoldedBanners(Query);
}

QList<TBanner> GetEndedBanners(Db::TQuery &Query, TBannerField SortField, Sys::TDateTime Now)
{
    Query.SetSQL(
        GetBannerOrderBy(kBannerListSelect + QStringLiteral("where END_TIME < :END_TIME order by %s"), SortField));
    Query.SetParam(QStringLiteral("END_TIME"), Now);
    return ReadFoldedBanners(Query);
}

QList<TBanner> GetBanners(Db::TQuery &Query, int ListType, TBannerField SortField, Sys::TDateTime Now)
{
    switch (ListType) {
    case 0: return GetAllBanners(Query, SortField);
    case 1: return GetBannersInUse(Query, SortField, Now);
    case 2: return GetEndedBanners(Query, SortField, Now);
    // For an unknown list type the query is not touched at all.
    default: return {};
    }
}

int SaveBanner(Db::TQuery &Query, const TBanner &Banner)
{
    Db::TQueryCloser closer(Query);
    // Id -1 marks an unsaved banner: the insert takes its ID from the SEQ_BANNERS sequence and
    // hands it back with "returning ID". The update binds ID only in its own branch.
    if (Banner.Id == -1) {
        Query.SetSQL(
            QStringLiteral("insert into BANNERS(ID, NAME, HTML, SCORE, BEGIN_TIME, END_TIME) values(next "
                           "value for SEQ_BANNERS, :NAME, :HTML, :SCORE, :BEGIN_TIME, :END_TIME) returning ID"));
    } else {
        Query.SetSQL(QStringLiteral("update BANNERS set NAME=:NAME, HTML=:HTML, SCORE=:SCORE, BEGIN_TIME=:BEGIN_TIME, "
                                    "END_TIME=:END_TIME where ID=:ID"));
        Query.SetParam(QStringLiteral("ID"), Banner.Id);
    }
    Query.SetParam(QStringLiteral("NAME"), Banner.Name);
    Query.SetParam(QStringLiteral("HTML"), Banner.FHtml);
    Query.SetParam(QStringLiteral("SCORE"), Banner.Score);
    Query.SetParam(QStringLiteral("BEGIN_TIME"), Banner.BeginTime);
    Query.SetParam(QStringLiteral("END_TIME"), Banner.EndTime);
    return ExecSaveStatement(Query, Banner.Id);
}

void SaveShopPagesBanners(Db::TConnection &Connection, int BannerId, const QList<int> &ShopPageIds)
{
    // Removes every old link and then inserts the given ones. It opens no transaction of its own,
    // so the delete and inserts are atomic only inside a transaction the caller holds. An id
    // listed twice is inserted twice.
    Connection.ExecSQL(QStringLiteral("delete from SHOP_PAGES_BANNERS where BANNER_ID=:BANNER_ID"),
                       {{QStringLiteral("BANNER_ID"), BannerId}});
    for (int pageId : ShopPageIds) {
        Connection.ExecSQL(
            QStringLiteral("insert into SHOP_PAGES_BANNERS(SHOP_PAGE_ID,BANNER_ID) values (:SHOP_PAGE_ID,:BANNER_ID)"),
            {{QStringLiteral("SHOP_PAGE_ID"), pageId}, {QStringLiteral("BANNER_ID"), BannerId}});
    }
}

void DeleteBanner(Db::TConnection &Connection, int Id)
{
    const Db::TParams params{{QStringLiteral("ID"), Id}};
    Db::InTransaction(Connection, [&] {
        Connection.ExecSQL(QStringLiteral("delete from BANNERS where ID=:ID"), params);
        Connection.ExecSQL(QStringLiteral("delete from SHOP_PAGES_BANNERS where BANNER_ID=:ID"), params);
    });
}

QString TrimLineBreaks(const QString &S)
{
    qsizetype end = S.size();
    // Only trailing CR and LF characters are dropped; "a\r\n\r\n" becomes "a", while leading and
    // inner line breaks stay.
    while (end > 0 && (S[end - 1] == u'\r' || S[end - 1] == u'\n'))
        --end;
    return S.left(end);
}

// ---------------------------------------------------------------------------------------------
// Current banners and upload history

QList<TBanner> GetShopPageBanners(Db::TQuery &Query, int ShopPageId, int BannerCount, Sys::TDateTime Now)
{
    Db::TQueryCloser closer(Query);
    // Banners of equal end time and score come in id order, so the same banners give the same
    // page (and the same history text) on every run.
    Query.SetSQL(QStringLiteral(
        "select * from BANNERS inner join SHOP_PAGES_BANNERS on BANNERS.ID=SHOP_PAGES_BANNERS.BANNER_ID and "
        "SHOP_PAGES_BANNERS.SHOP_PAGE_ID=:SHOP_PAGE_ID where (BANNERS.BEGIN_TIME <= :BEGIN_TIME) and "
        "(BANNERS.END_TIME >= :END_TIME) order by BANNERS.END_TIME, BANNERS.SCORE desc, BANNERS.ID rows :COUNT"));
    Query.SetParam(QStringLiteral("SHOP_PAGE_ID"), ShopPageId);
    // Now is bound to both ends, so a banner qualifies when BEGIN_TIME <= Now <= END_TIME. "rows
    // :COUNT" caps the rows at BannerCount.
    Query.SetParam(QStringLiteral("BEGIN_TIME"), Now);
    Query.SetParam(QStringLiteral("END_TIME"), Now);
    Query.SetParam(QStringLiteral("COUNT"), BannerCount);
    Query.Open();
    QList<TBanner> banners;
    while (!Query.Eof()) {
        banners.append(ReadBanner(Query));
        Query.Next();
    }
    return banners;
}

QList<int> GetBannerIds(const QList<TBanner> &Banners)
{
    QList<int> ids;
    ids.reserve(Banners.size());
    for (const TBanner &banner : Banners)
        ids.append(banner.Id);
    return ids;
}

QString IntegerArrayToCommaText(const QList<int> &Ids)
{
    QStringList texts;
    for (int id : Ids)
        texts.append(QString::number(id));
    return texts.join(u',');
}

bool UploadHistoryDiffers(Db::TQuery &Query, int ShopPageId, const QList<int> &Ids)
{
    Db::TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("select BANNER_ID from UPLOAD_HISTORY where SHOP_PAGE_ID=:SHOP_PAGE_ID"));
    Query.SetParam(QStringLiteral("SHOP_PAGE_ID"), ShopPageId);
    Query.Open();
    // A page with no history row counts as changed. It keeps being reported until
    // SaveUploadHistory writes a row for it.
    if (Query.Eof())
        return true;
    // Only the first history row is read, and the text is compared exactly. Stored "3,7" against
    // ids [7,3], which give "7,3", counts as a change.
    return Query.AsString(QStringLiteral("BANNER_ID")) != IntegerArrayToCommaText(Ids);
}

void SaveUploadHistory(Db::TConnection &Connection, int ShopPageId, const QList<int> &Ids)
{
    // Deleting first leaves the inserted text as the page's only row, which is what the single-row
    // read above expects. An empty id list stores "".
    Connection.ExecSQL(QStringLiteral("delete from UPLOAD_HISTORY where SHOP_PAGE_ID=:SHOP_PAGE_ID"),
                       {{QStringLiteral("SHOP_PAGE_ID"), ShopPageId}});
    Connection.ExecSQL(
        QStringLiteral("insert into UPLOAD_HISTORY(SHOP_PAGE_ID, BANNER_ID) values (:SHOP_PAGE_ID, :BANNER_ID)"),
        {{QStringLiteral("SHOP_PAGE_ID"), ShopPageId}, {QStringLiteral("BANNER_ID"), IntegerArrayToCommaText(Ids)}});
}

bool TShopPage::HasNewBanner(Db::TQuery &Query, Sys::TDateTime DateTime) const
{
    // The banner list is fully read into memory before UploadHistoryDiffers reuses the same query
    // object for its own statement.
    return UploadHistoryDiffers(Query, Id, GetBannerIds(GetShopPageBanners(Query, Id, BannerCount, DateTime)));
}

bool TShop::HasNewBanner(Db::TQuery &Query, Sys::TDateTime DateTime) const
{
    // Stops at the first page whose selection changed; later pages are not queried.
    for (const TShopPage &page : GetShopPages(Query, Id)) {
        if (page.HasNewBanner(Query, DateTime))
            return true;
    }
    return false;
}

TShopDynArray GetShopsWithNewBanners(Db::TQuery &Query, Sys::TDateTime Now)
{
    TShopDynArray result;
    for (const TShop &shop : GetShops(Query)) {
        if (shop.HasNewBanner(Query, Now))
            result.append(shop);
    }
    return result;
}

QString ConcatBannerHtml(const QList<TBanner> &Banners)
{
    QString result;
    // The HTML fragments are joined with no separator, in the order of the list.
    for (const TBanner &banner : Banners)
        result += banner.FHtml;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Page files

TBannerHtmlFactory::TBannerHtmlFactory()
{
    // The handler is bound once, here. Convert only swaps in the document and the two fields the
    // handler reads.
    FPageProducer.SetOnHTMLTag([this](PageProducer::TTag tag, const QString &tagString, const QStringList &params) {
        return OnHTMLTag(tag, tagString, params);
    });
}

QString TBannerHtmlFactory::OnHTMLTag(PageProducer::TTag Tag, const QString &TagString, const QStringList &) const
{
    if (Tag != PageProducer::TTag::tgCustom)
        return QString();
    if (Sys::SameText(TagString, QStringLiteral("BANNER")))
        return FReplaceText;
    if (Sys::SameText(TagString, QStringLiteral("ENCODING")))
        return GetEncodingName(FEncoding);
    return QString();
}

QString TBannerHtmlFactory::Convert(const QString &Template, const QString &ReplaceText, int Encoding)
{
    // The fields must be set before Content(), because the handler reads FReplaceText and
    // FEncoding while the page is produced.
    FPageProducer.SetHTMLDoc(Template);
    FReplaceText = ReplaceText;
    FEncoding = Encoding;
    return FPageProducer.Content();
}

QString TBannerHtmlFactory::Make(const QString &Template, const QString &ReplaceText, int Encoding)
{
    // Each call uses a fresh factory, so no state carries over between calls.
    TBannerHtmlFactory factory;
    return factory.Convert(Template, ReplaceText, Encoding);
}

void TBannerHtmlFactory::MakeAndSave(const QString &FileName, const QString &Template, const QString &ReplaceText,
                                     int Encoding)
{
    const TTextEncoding encoding = GetEncoding(Encoding);

    const QString text = Make(Template, ReplaceText, Encoding);
    // The encoding's preamble goes in front of the encoded text, and SafeFile::Save receives the
    // whole file content in one call.
    SafeFile::Save(FileName, encoding.GetPreamble() + encoding.GetBytes(text));
}

QString TBannerHtmlFactory::CreateTempFile()
{
    // QTemporaryFile fills the XXXXXX with unique characters and keeps the ".html" suffix. With
    // auto-remove off, the file stays after the object is destroyed, and only its path is
    // returned.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/pelmora-XXXXXX.html"));
    file.setAutoRemove(false);
    if (!file.open())
        throw EInOutError(QStringLiteral("一時ファイルの作成に失敗しました。"));
    return file.fileName();
}

void TShopPage::SavePageToFile(const QString &FileName, const QList<TBanner> &Banners) const
{
    const QString folder = QFileInfo(FileName).path();
    if (!QFileInfo::exists(folder) && !SafeFile::MakePath(folder)) {
        // errno is read right after the failed MakePath, before other calls can overwrite it, so
        // the message carries the system's reason.
        const int error = errno;
        throw EInOutError(StringUtility::TUtility::WithSystemReason(
            QStringLiteral("フォルダー %1 を作成できません。").arg(QDir::toNativeSeparators(folder)), error));
    }
    // The page's own Template and Encoding fields are used. The folder step above lets a page be
    // saved into a new subfolder.
    TBannerHtmlFactory::MakeAndSave(FileName, Template, ConcatBannerHtml(Banners), Encoding);
}

} // namespace Model
