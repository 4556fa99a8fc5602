/*
 * Keeps saved keyword searches and their results, builds the marketplace's search addresses,
 * scrapes result pages and writes results to CSV. The repository methods each run one statement on
 * a caller's Db::TQuery under a TQueryCloser: conditions, their run times and the items found per
 * run, linked by KEYWORD_SEARCH_CONDITION_ID and KEYWORD_SEARCH_TIME_ID. A page is cut into blocks
 * between two fixed markers, and each block is matched field by field against exact markup
 * patterns, so a field whose markup differs keeps its default rather than failing the item. The
 * CSV export joins genre, condition, time and items for one run and guards text fields against
 * being read as spreadsheet formulas.
 */
#include "pelmora/KeywordSearch.h"

#include "pelmora/MarketplaceUrls.h"
#include "pelmora/ModelShop.h"
#include "shared/Codec.h"
#include "shared/Exceptions.h"
#include "shared/SafeFile.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>

namespace Model {

TKeywordSearchCondition::TKeywordSearchCondition(int AId, int AGenreId, const QString &AKeyword, int APageCount,
                                                 const QString &AGenreName, const QString &ALastSearchDateTime)
    : FId(AId), FGenreId(AGenreId), FKeyword(AKeyword), FPageCount(APageCount), FGenreName(AGenreName),
      FLastSearchDateTime(ALastSearchDateTime)
{
}

TKeywordSearchCondition TKeywordSearchCondition::GetDefault()
{
    // Id -1 marks a condition not yet stored, which Save turns into an insert; genre 0 means no
    // genre, which GetSearchUrl leaves out of the address; the page count starts at 5.
    return TKeywordSearchCondition(-1, 0, QString(), 5, QString(), QString());
}

TKeywordSearchResultItem::TKeywordSearchResultItem(int AKeywordSearchTimeId, int AItemPosition, int APageNumber,
                                                   const QString &AItemName, const QString &AItemUrl,
                                                   const QString &ACopyText, const QString &AShopName,
                                                   const QString &AShopUrl, int AReviewNum, int APrice,
                                                   const QString &AShippingCost)
    : FKeywordSearchTimeId(AKeywordSearchTimeId), FItemPosition(AItemPosition), FPageNumber(APageNumber),
      FItemName(AItemName), FItemUrl(AItemUrl), FCopyText(ACopyText), FShopName(AShopName), FShopUrl(AShopUrl),
      FReviewNum(AReviewNum), FPrice(APrice), FShippingCost(AShippingCost)
{
}

// ---------------------------------------------------------------------------------------------
// Repositories

TKeywordSearchGenreList TKeywordSearchGenreRepository::GetList(Db::TQuery &Query)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("select ID, NAME, FORM_VALUE from KEYWORD_SEARCH_GENRES order by ID"));
    Query.Open();
    TKeywordSearchGenreList result;
    for (; !Query.Eof(); Query.Next())
        result.append(TKeywordSearchGenre(Query.AsInteger(QStringLiteral("ID")), Query.AsString(QStringLiteral("NAME")),
                                          Query.AsInteger(QStringLiteral("FORM_VALUE"))));
    return result;
}

// The text is spliced into GetList's "order by" through arg, not bound as a parameter. For the
// last search, a condition never searched gets a fixed early date, so under "desc" it sorts after
// every searched one.
QString TKeywordSearchConditionRepository::GetSortText(TSortField SortField)
{
    switch (SortField) {
    case TSortField::sfGENRE:
        return QStringLiteral("KEYWORD_SEARCH_CONDITIONS.KEYWORD_SEARCH_GENRE_ID");
    case TSortField::sfKEYWORD:
        return QStringLiteral("KEYWORD_SEARCH_CONDITIONS.KEYWORD");
    case TSortField::sfLASTSEARCH:
        return QStringLiteral("case when LAST_SEARCH_DATETIMES.LAST_SEARCH_DATETIME is not null then "
                              "LAST_SEARCH_DATETIMES.LAST_SEARCH_DATETIME else '2000/01/01 00:00:00:00' end desc");
    }
    // Reached only for a value outside the three listed ones.
    throw EArgumentException(QStringLiteral("TSortField is not found."));
}

// The inner join leaves out any condition whose genre row is missing; the left join keeps
// conditions never searched, with an empty last search time. ID is the second sort key, so ties
// keep a stable order.
TKeywordSearchConditionList TKeywordSearchConditionRepository::GetList(Db::TQuery &Query, TSortField SortField)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral(
        "select KEYWORD_SEARCH_CONDITIONS.ID, KEYWORD_SEARCH_CONDITIONS.KEYWORD_SEARCH_GENRE_ID, "
        "KEYWORD_SEARCH_CONDITIONS.KEYWORD, KEYWORD_SEARCH_CONDITIONS.PAGE_COUNT, KEYWORD_SEARCH_GENRES.NAME, "
        "LAST_SEARCH_DATETIMES.LAST_SEARCH_DATETIME from KEYWORD_SEARCH_CONDITIONS "
        "inner join KEYWORD_SEARCH_GENRES on KEYWORD_SEARCH_CONDITIONS.KEYWORD_SEARCH_GENRE_ID=KEYWORD_SEARCH_GENRES.ID "
        "left join LAST_SEARCH_DATETIMES on "
        "KEYWORD_SEARCH_CONDITIONS.ID=LAST_SEARCH_DATETIMES.KEYWORD_SEARCH_CONDITION_ID "
        "order by %1, KEYWORD_SEARCH_CONDITIONS.ID")
                     .arg(GetSortText(SortField)));
    Query.Open();
    TKeywordSearchConditionList result;
    for (; !Query.Eof(); Query.Next())
        result.append(TKeywordSearchCondition(
            Query.AsInteger(QStringLiteral("ID")), Query.AsInteger(QStringLiteral("KEYWORD_SEARCH_GENRE_ID")),
            Query.AsString(QStringLiteral("KEYWORD")), Query.AsInteger(QStringLiteral("PAGE_COUNT")),
            Query.AsString(QStringLiteral("NAME")), Query.AsString(QStringLiteral("LAST_SEARCH_DATETIME"))));
    return result;
}

int TKeywordSearchConditionRepository::Save(Db::TQuery &Query, const TKeywordSearchCondition &Condition)
{
    TQueryCloser closer(Query);
    // A generator supplies the new ID and "returning ID" hands it back; an existing condition is
    // updated in place by its ID.
    if (Condition.Id() == -1) {
        Query.SetSQL(QStringLiteral(
            "insert into KEYWORD_SEARCH_CONDITIONS(ID, KEYWORD_SEARCH_GENRE_ID, KEYWORD, PAGE_COUNT) values "
            "(next value for GEN_KEYWORD_SEARCH_CONDITIONS, :KEYWORD_SEARCH_GENRE_ID, :KEYWORD, :PAGE_COUNT) "
            "returning ID"));
    } else {
        Query.SetSQL(QStringLiteral("update KEYWORD_SEARCH_CONDITIONS set KEYWORD_SEARCH_GENRE_ID=:KEYWORD_SEARCH_GENRE_ID, "
                                    "KEYWORD=:KEYWORD, PAGE_COUNT=:PAGE_COUNT where ID=:ID"));
        Query.SetParam(QStringLiteral("ID"), Condition.Id());
    }
    Query.SetParam(QStringLiteral("KEYWORD_SEARCH_GENRE_ID"), Condition.GenreId());
    Query.SetParam(QStringLiteral("KEYWORD"), Condition.Keyword());
    Query.SetParam(QStringLiteral("PAGE_COUNT"), Condition.PageCount());
    // The result is whatever ExecSaveStatement yields for this statement and the condition's Id.
    return ExecSaveStatement(Query, Condition.Id());
}

void TKeywordSearchConditionRepository::Delete(Db::TQuery &Query, int Id)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("delete from KEYWORD_SEARCH_CONDITIONS where ID=:ID"));
    Query.SetParam(QStringLiteral("ID"), Id);
    Query.ExecSQL();
}

TKeywordSearchTimeList TKeywordSearchTimeRepository::GetList(Db::TQuery &Query, int ConditionId)
{
    TQueryCloser closer(Query);
    // Newest run first, so the first entry is the latest search of the condition.
    Query.SetSQL(QStringLiteral("select ID, KEYWORD_SEARCH_CONDITION_ID, \"DATETIME\" from KEYWORD_SEARCH_TIMES "
                                "where KEYWORD_SEARCH_CONDITION_ID=:KEYWORD_SEARCH_CONDITION_ID "
                                "order by \"DATETIME\" desc"));
    Query.SetParam(QStringLiteral("KEYWORD_SEARCH_CONDITION_ID"), ConditionId);
    Query.Open();
    TKeywordSearchTimeList result;
    for (; !Query.Eof(); Query.Next())
        result.append(TKeywordSearchTime(Query.AsInteger(QStringLiteral("ID")),
                                         Query.AsInteger(QStringLiteral("KEYWORD_SEARCH_CONDITION_ID")),
                                         Query.AsDateTime(QStringLiteral("DATETIME"))));
    return result;
}

int TKeywordSearchTimeRepository::Insert(Db::TQuery &Query, const TKeywordSearchTime &Time)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral(
        "insert into KEYWORD_SEARCH_TIMES(ID, KEYWORD_SEARCH_CONDITION_ID, \"DATETIME\") values "
        "(next value for GEN_KEYWORD_SEARCH_DATETIMES, :KEYWORD_SEARCH_CONDITION_ID, :DATETIME) returning ID"));
    Query.SetParam(QStringLiteral("KEYWORD_SEARCH_CONDITION_ID"), Time.KeywordSearchConditionId());
    Query.SetParam(QStringLiteral("DATETIME"), Time.DateTime());
    return ExecSaveStatement(Query, -1);
}

void TKeywordSearchTimeRepository::Delete(Db::TQuery &Query, int Id)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("delete from KEYWORD_SEARCH_TIMES where ID=:ID"));
    Query.SetParam(QStringLiteral("ID"), Id);
    Query.ExecSQL();
}

// Due when the day's search hour has come and at least one condition has no run since it. Example:
// Hour 9 at 10:30 gives a mark of today 09:00, and a condition last run yesterday counts. At
// 08:59, or for an Hour outside 0..23, it is never due.
bool TKeywordSearchTimeRepository::IsSearchDue(Db::TQuery &Query, int Hour, Sys::TDateTime Now)
{
    if (Hour < 0 || Hour > 23 || Hour > Now.Hour())
        return false;
    // The mark is today's date with the hour's time added to it, with minutes and seconds at zero.
    const Sys::TDateTime mark(Now.DatePart().Value + Sys::TDateTime::EncodeTime(Hour, 0, 0, 0).Value);
    TQueryCloser closer(Query);
    // A condition with no runs gets a fixed early time from coalesce, so it is always older than
    // the mark and is counted as due.
    Query.SetSQL(QStringLiteral(
        "select count(*) as CNT from (select KEYWORD_SEARCH_CONDITIONS.ID, "
        "coalesce(max(KEYWORD_SEARCH_TIMES.\"DATETIME\"), cast('2000-01-01 00:00:00' as timestamp)) as LAST_TIME "
        "from KEYWORD_SEARCH_CONDITIONS left join KEYWORD_SEARCH_TIMES on "
        "KEYWORD_SEARCH_CONDITIONS.ID=KEYWORD_SEARCH_TIMES.KEYWORD_SEARCH_CONDITION_ID "
        "group by KEYWORD_SEARCH_CONDITIONS.ID) L where L.LAST_TIME < :MARK"));
    Query.SetParam(QStringLiteral("MARK"), mark);
    Query.Open();
    // The count row normally comes back; Eof is checked so that an empty result still reads as not
    // due.
    return !Query.Eof() && Query.AsInteger(QStringLiteral("CNT")) > 0;
}

TKeywordSearchResultItemList TKeywordSearchResultItemRepository::GetList(Db::TQuery &Query, int TimeId)
{
    TQueryCloser closer(Query);
    // Columns are read by name below, so "select *" does not depend on their order; ITEM_POSITION
    // then ID gives the rank order with a stable tie-break.
    Query.SetSQL(QStringLiteral("select * from KEYWORD_SEARCH_ITEMS where KEYWORD_SEARCH_TIME_ID=:KEYWORD_SEARCH_TIME_ID "
                                "order by ITEM_POSITION, ID"));
    Query.SetParam(QStringLiteral("KEYWORD_SEARCH_TIME_ID"), TimeId);
    Query.Open();
    TKeywordSearchResultItemList result;
    for (; !Query.Eof(); Query.Next()) {
        TKeywordSearchResultItem item(
            Query.AsInteger(QStringLiteral("KEYWORD_SEARCH_TIME_ID")), Query.AsInteger(QStringLiteral("ITEM_POSITION")),
            Query.AsInteger(QStringLiteral("PAGE_NUMBER")), Query.AsString(QStringLiteral("ITEM_NAME")),
            Query.AsString(QStringLiteral("ITEM_URL")), Query.AsString(QStringLiteral("COPY_TEXT")),
            Query.AsString(QStringLiteral("SHOP_NAME")), Query.AsString(QStringLiteral("SHOP_URL")),
            Query.AsInteger(QStringLiteral("REVIEW_NUM")), Query.AsInteger(QStringLiteral("PRICE")),
            Query.AsString(QStringLiteral("SHIPPING_COST")));
        // The constructor takes no Id, so the stored ID is set after the item is built.
        item.SetId(Query.AsInteger(QStringLiteral("ID")));
        result.append(item);
    }
    return result;
}

int TKeywordSearchResultItemRepository::Insert(Db::TQuery &Query, const TKeywordSearchResultItem &Item)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral(
        "insert into KEYWORD_SEARCH_ITEMS(ID, KEYWORD_SEARCH_TIME_ID, ITEM_POSITION, PAGE_NUMBER, ITEM_NAME, ITEM_URL, "
        "COPY_TEXT, SHOP_NAME, SHOP_URL, REVIEW_NUM, PRICE, SHIPPING_COST) values (next value for "
        "GEN_KEYWORD_SEARCH_ITEMS, :KEYWORD_SEARCH_TIME_ID, :ITEM_POSITION, :PAGE_NUMBER, :ITEM_NAME, :ITEM_URL, "
        ":COPY_TEXT, :SHOP_NAME, :SHOP_URL, :REVIEW_NUM, :PRICE, :SHIPPING_COST) returning ID"));
    Query.SetParam(QStringLiteral("KEYWORD_SEARCH_TIME_ID"), Item.KeywordSearchTimeId());
    Query.SetParam(QStringLiteral("ITEM_POSITION"), Item.ItemPosition());
    Query.SetParam(QStringLiteral("PAGE_NUMBER"), Item.PageNumber());
    Query.SetParam(QStringLiteral("ITEM_NAME"), Item.ItemName());
    Query.SetParam(QStringLiteral("ITEM_URL"), Item.ItemUrl());
    Query.SetParam(QStringLiteral("COPY_TEXT"), Item.CopyText());
    Query.SetParam(QStringLiteral("SHOP_NAME"), Item.ShopName());
    Query.SetParam(QStringLiteral("SHOP_URL"), Item.ShopUrl());
    Query.SetParam(QStringLiteral("REVIEW_NUM"), Item.ReviewNum());
    Query.SetParam(QStringLiteral("PRICE"), Item.Price());
    Query.SetParam(QStringLiteral("SHIPPING_COST"), Item.ShippingCost());
    return ExecSaveStatement(Query, -1);
}

// Items from one run can be many, so one statement is prepared on the query's own database
// connection and executed once per item. The ID is not read back. Query is closed first, even when
// Items is empty.
void TKeywordSearchResultItemRepository::InsertList(Db::TQuery &Query, const TKeywordSearchResultItemList &Items)
{
    Query.Close();
    if (Items.isEmpty())
        return;
    // The driver's database text is preferred, and Qt's general error text is used only when that
    // text is empty.
    auto errorText = [](const QSqlError &error) {
        const QString text = error.databaseText().trimmed();
        return text.isEmpty() ? error.text().trimmed() : text;
    };
    QSqlQuery insert(Query.Connection().Database());
    // A failed prepare throws before any item is written; a failed exec throws at that item, after
    // earlier items have already been executed.
    if (!insert.prepare(QStringLiteral(
            "insert into KEYWORD_SEARCH_ITEMS(ID, KEYWORD_SEARCH_TIME_ID, ITEM_POSITION, PAGE_NUMBER, ITEM_NAME, "
            "ITEM_URL, COPY_TEXT, SHOP_NAME, SHOP_URL, REVIEW_NUM, PRICE, SHIPPING_COST) values (next value for "
            "GEN_KEYWORD_SEARCH_ITEMS, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        throw EDatabaseError(errorText(insert.lastError()));
    // A null QString becomes an empty one before binding, so text columns get empty text rather
    // than relying on how a null string is bound.
    auto text = [](const QString &value) { return QVariant(value.isNull() ? QStringLiteral("") : value); };
    for (const TKeywordSearchResultItem &item : Items) {
        insert.bindValue(0, item.KeywordSearchTimeId());
        insert.bindValue(1, item.ItemPosition());
        insert.bindValue(2, item.PageNumber());
        insert.bindValue(3, text(item.ItemName()));
        insert.bindValue(4, text(item.ItemUrl()));
        insert.bindValue(5, text(item.CopyText()));
        insert.bindValue(6, text(item.ShopName()));
        insert.bindValue(7, text(item.ShopUrl()));
        insert.bindValue(8, item.ReviewNum());
        insert.bindValue(9, item.Price());
        insert.bindValue(10, text(item.ShippingCost()));
        if (!insert.exec())
            throw EDatabaseError(errorText(insert.lastError()));
    }
}

// ---------------------------------------------------------------------------------------------
// Addresses

QString EncodeUrlSegment(const QString &Text)
{
    // Works on UTF-8 bytes: letters, digits and "-._~!$&'(),;=:@" stay as they are, and every
    // other byte becomes %XX in upper-case hex. Example: "é" is C3 A9 and gives "%C3%A9". "/" is
    // encoded, so a keyword cannot add path segments.
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = Text.toUtf8();
    QString result;
    // Three characters per byte is the worst case, so the string never grows during the loop.
    result.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                           QByteArrayView("-._~!$&'(),;=:@").contains(c);
        if (plain) {
            result += QChar(b);
        } else {
            result += u'%';
            result += QChar(hex[b >> 4]);
            result += QChar(hex[b & 15]);
        }
    }
    return result;
}

// Example: keyword "a b", genre 0, page 2 gives "/search/mall/a%20b/-/p.2-s.1-sf.0-st.A-v.2". With
// a genre, the segment becomes the encoded genre name, a dash and the genre's id.
QString GetSearchUrl(const QString &Keyword, const QString &GenreName, int GenreId, int Page)
{
    const QString keyword = EncodeUrlSegment(Keyword);
    QString path;
    if (GenreId != 0)
        path = QStringLiteral("/search/mall/%1/%2-%3/p.%4-s.1-sf.0-st.A-v.2")
                   .arg(keyword, EncodeUrlSegment(GenreName), QString::number(GenreId), QString::number(Page));
    else
        path = QStringLiteral("/search/mall/%1/-/p.%2-s.1-sf.0-st.A-v.2").arg(keyword, QString::number(Page));
    return GetSearchBaseUrl() + path;
}

// ---------------------------------------------------------------------------------------------
// Scraping

int TextToInteger(const QString &Text)
{
    // Accepts only an optional sign followed by ASCII digits. Empty text, a sign alone, any other
    // character (spaces, dots, full-width digits) or a value beyond int's range all give -1.
    // Example: "+12" gives 12, "1.5" gives -1.
    if (Text.isEmpty())
        return -1;
    qsizetype i = 0;
    if (Text[0] == u'+' || Text[0] == u'-')
        i = 1;
    if (i == Text.size())
        return -1;
    for (qsizetype j = i; j < Text.size(); ++j) {
        if (Text[j] < u'0' || Text[j] > u'9')
            return -1;
    }
    bool ok = false;
    const int value = Text.toInt(&ok, 10);
    return ok ? value : -1;
}

int NumberTextToInteger(const QString &Text)
{
    QString text = Text;
    // Commas are removed wherever they stand, so "1,234" gives 1234 and ",5" gives 5.
    text.remove(u',');
    return TextToInteger(text);
}

int GetItemsPerPage(const QString &PageText)
{
    // Reads N from the "1件〜N件" range at the head of a result page, which is the number of items on
    // a full page. It gives 0 when that text is not found.
    static const QRegularExpression count(QStringLiteral("<b>1件\u301C([0-9,]+)件</b> \\(全"));
    const QRegularExpressionMatch match = count.match(PageText);
    return match.hasMatch() ? NumberTextToInteger(match.captured(1)) : 0;
}

namespace {

const QString &StartMarker()
{
    static const QString marker = QStringLiteral("<div class=\"searchAccuracyMeasurement\"");
    return marker;
}

const QString &EndMarker()
{
    static const QString marker = QStringLiteral("<!-- あす楽締切時間を表示 -->");
    return marker;
}

// Calls `block` for each block of the page, as a view into it.
template <typename Block>
void ForEachBlock(const QString &PageText, Block &&block)
{
    // Each block runs from a start marker up to, not including, the next end marker. A start
    // marker inside a block is part of that block and not a block of its own. A start with no end
    // after it stops the scan.
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = PageText.indexOf(StartMarker(), from);
        if (start < 0)
            return;
        const qsizetype end = PageText.indexOf(EndMarker(), start);
        if (end < 0)
            return;
        // The view points into PageText, so callers either copy it or parse it before PageText
        // goes away.
        block(QStringView(PageText).mid(start, end - start));
        from = end + 1;
    }
}

// The first match when it holds every group.
bool MatchAll(const QRegularExpression &pattern, QStringView text, QRegularExpressionMatch &match)
{
    match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    // Group 0 is included. A group that took no part in the match has a start of -1, and then the
    // pattern counts as not matched.
    for (int i = 0; i <= pattern.captureCount(); ++i) {
        if (match.capturedStart(i) < 0)
            return false;
    }
    return true;
}

TKeywordSearchResultItem ParseBlock(QStringView Block, int TimeId, int ItemsPerPage)
{
    static const QRegularExpression position(QStringLiteral(
        "<div class=\"searchAccuracyMeasurement\" itemPosition=\"(\\d+)\"  pageNumber=\"(\\d+)\""));
    static const QRegularExpression photo(QStringLiteral(
        "<div class=\"rsrSResultPhoto\">\\s*<a href=\"([^\"]+)\">\\s*<img alt=\"([^\"]+)\" border=\"0\""));
    static const QRegularExpression copy(QStringLiteral("<p class=\"copyTxt\">([^<]+)</p>"));
    static const QRegularExpression shop(
        QStringLiteral("<span class=\"txtIconShopName\"><a href=\"([^\"]+)\">([^<]+)</a></span>"));
    static const QRegularExpression review(
        QStringLiteral("<span class=\"txtIconReviewNum\">\\(<a href=\"[^\"]+\">([0-9,]+)件</a>\\)</span>"));
    static const QRegularExpression price(QStringLiteral(
        "<p class=\"price\"><a href=\"[^\"]+\">([0-9,]+)<span>&nbsp;円</span></a><span "
        "class='priceAssistText'>([^<]+)</span>&nbsp;</p>"));

    // The defaults are what an item keeps when its markup is not found: position and page -1,
    // texts empty, 0 reviews, price -1.
    QRegularExpressionMatch match;
    int itemPosition = -1;
    int pageNumber = -1;
    // The position pattern needs two spaces before pageNumber, and any difference in that markup
    // leaves both values at -1.
    if (MatchAll(position, Block, match)) {
        pageNumber = TextToInteger(match.captured(2));
        // A page may claim any count: the rank is computed wide and kept only when the column can
        // hold it.
        const qint64 rank = qint64(TextToInteger(match.captured(1))) + qint64(ItemsPerPage) * (qint64(pageNumber) - 1);
        itemPosition = rank >= std::numeric_limits<int>::min() && rank <= std::numeric_limits<int>::max()
                           ? int(rank)
                           : -1;
    }
    QString itemUrl, itemName;
    if (MatchAll(photo, Block, match)) {
        itemUrl = match.captured(1);
        itemName = match.captured(2);
    }
    QString copyText;
    if (MatchAll(copy, Block, match))
        copyText = match.captured(1);
    QString shopUrl, shopName;
    if (MatchAll(shop, Block, match)) {
        shopUrl = match.captured(1);
        shopName = match.captured(2);
    }
    int reviewNum = 0;
    if (MatchAll(review, Block, match))
        reviewNum = NumberTextToInteger(match.captured(1));
    int itemPrice = -1;
    QString shippingCost;
    if (MatchAll(price, Block, match)) {
        // The price's text after the amount is kept as the shipping text, as it stands on the
        // page.
        itemPrice = NumberTextToInteger(match.captured(1));
        shippingCost = match.captured(2);
    }
    return TKeywordSearchResultItem(TimeId, itemPosition, pageNumber, itemName, itemUrl, copyText, shopName, shopUrl,
                                    reviewNum, itemPrice, shippingCost);
}

} // namespace

QStringList SplitSearchResultItems(const QString &PageText)
{
    QStringList blocks;
    // Each block is copied into its own string, so the list outlives PageText.
    ForEachBlock(PageText, [&](QStringView block) { blocks.append(block.toString()); });
    return blocks;
}

TKeywordSearchResultItem ParseSearchResultItem(const QString &Block, int TimeId, int ItemsPerPage)
{
    // The QString is passed to ParseBlock as a view, valid only for this call.
    return ParseBlock(Block, TimeId, ItemsPerPage);
}

TKeywordSearchResultItemList ParseSearchResultPage(const QString &PageText, int TimeId, int ItemsPerPage)
{
    TKeywordSearchResultItemList items;
    // One item for each block, in page order; a block whose markup matches nothing still yields an
    // item holding the defaults.
    ForEachBlock(PageText, [&](QStringView block) { items.append(ParseBlock(block, TimeId, ItemsPerPage)); });
    return items;
}

// ---------------------------------------------------------------------------------------------
// CSV

QString GetSearchResultCsvFileName(Db::TQuery &Query, int TimeId)
{
    TQueryCloser closer(Query);
    // The inner joins give no row when the run, its condition or its genre is missing, and the
    // name is then empty.
    Query.SetSQL(QStringLiteral(
        "select KEYWORD_SEARCH_GENRES.NAME, KEYWORD_SEARCH_CONDITIONS.KEYWORD, KEYWORD_SEARCH_TIMES.\"DATETIME\" "
        "from KEYWORD_SEARCH_TIMES inner join KEYWORD_SEARCH_CONDITIONS on "
        "KEYWORD_SEARCH_TIMES.KEYWORD_SEARCH_CONDITION_ID=KEYWORD_SEARCH_CONDITIONS.ID "
        "inner join KEYWORD_SEARCH_GENRES on KEYWORD_SEARCH_CONDITIONS.KEYWORD_SEARCH_GENRE_ID=KEYWORD_SEARCH_GENRES.ID "
        "where KEYWORD_SEARCH_TIMES.ID=:ID"));
    Query.SetParam(QStringLiteral("ID"), TimeId);
    Query.Open();
    if (Query.Eof())
        return QString();
    // The genre, keyword and run time are joined by underscores, with the time written through
    // TDateTime::Format using the pattern shown.
    return QStringLiteral("%1_%2_%3")
        .arg(Query.AsString(QStringLiteral("NAME")), Query.AsString(QStringLiteral("KEYWORD")),
             Query.AsDateTime(QStringLiteral("DATETIME")).Format(QStringLiteral("yyyymmddhhnn")));
}

QString TextCsvField(const QString &Text)
{
    // Text starting with "=", "+", "-" or "@" is prefixed with an apostrophe so a spreadsheet
    // reads it as text. Example: "=SUM(A1)" becomes "'=SUM(A1)", which needs no quotes.
    if (!Text.isEmpty() && (Text[0] == u'=' || Text[0] == u'+' || Text[0] == u'-' || Text[0] == u'@'))
        return CsvField(u'\'' + Text);
    return CsvField(Text);
}

QString CsvField(const QString &Text)
{
    bool quote = false;
    for (const QChar c : Text) {
        // Quoting is needed for a double quote, a comma, or any character at or below space, which
        // covers tabs and line breaks. Empty text stays an empty, unquoted field.
        if (c == u'"' || c == u',' || c.unicode() <= 32) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return Text;
    QString result = Text;
    // Inner quotes are doubled: He said "hi" becomes "He said ""hi""".
    result.replace(u'"', QStringLiteral("\"\""));
    return u'"' + result + u'"';
}

void SaveSearchResultCsv(Db::TQuery &Query, const QString &FileName, int TimeId)
{
    static const QStringList headings = {
        QStringLiteral("検索実施日時"), QStringLiteral("ジャンル名"), QStringLiteral("検索キーワード"),
        QStringLiteral("検索順位"),     QStringLiteral("検索結果ページ番号"), QStringLiteral("商品名"),
        QStringLiteral("商品URL"),      QStringLiteral("説明文"),     QStringLiteral("店舗名"),
        QStringLiteral("店舗URL"),      QStringLiteral("感想件数"),   QStringLiteral("単価"),
        QStringLiteral("送料")};
    const QString crlf = QStringLiteral("\r\n");
    // Numbers and the run time are written as they are; texts from the page and the user are
    // guarded against being read as formulas.
    static const QList<bool> isText = {false, true, true, false, false, true, true, true, true, true, false, false, true};
    auto line = [&](const QStringList &fields) {
        QStringList quoted;
        quoted.reserve(fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i)
            quoted.append(isText.value(i) ? TextCsvField(fields[i]) : CsvField(fields[i]));
        return quoted.join(u',') + crlf;
    };

    // The headings pass through the same quoting as the rows; none starts with a formula
    // character.
    QString text = line(headings);
    {
        // The inner scope ends the closer's life before the file is written.
        TQueryCloser closer(Query);
        Query.SetSQL(QStringLiteral(
            "select KEYWORD_SEARCH_GENRES.NAME as GENRE_NAME, KEYWORD_SEARCH_CONDITIONS.KEYWORD, "
            "KEYWORD_SEARCH_TIMES.\"DATETIME\", KEYWORD_SEARCH_ITEMS.* from KEYWORD_SEARCH_GENRES "
            "inner join KEYWORD_SEARCH_CONDITIONS on KEYWORD_SEARCH_CONDITIONS.KEYWORD_SEARCH_GENRE_ID=KEYWORD_SEARCH_GENRES.ID "
            "inner join KEYWORD_SEARCH_TIMES on KEYWORD_SEARCH_TIMES.KEYWORD_SEARCH_CONDITION_ID=KEYWORD_SEARCH_CONDITIONS.ID "
            "inner join KEYWORD_SEARCH_ITEMS on KEYWORD_SEARCH_ITEMS.KEYWORD_SEARCH_TIME_ID=KEYWORD_SEARCH_TIMES.ID "
            "where KEYWORD_SEARCH_TIMES.ID=:ID order by KEYWORD_SEARCH_ITEMS.ITEM_POSITION, KEYWORD_SEARCH_ITEMS.ID"));
        Query.SetParam(QStringLiteral("ID"), TimeId);
        Query.Open();
        // Rows are in rank order with ID as the tie-break; a run with no items leaves only the
        // heading line.
        for (; !Query.Eof(); Query.Next()) {
            text += line({Query.AsDateTime(QStringLiteral("DATETIME")).Format(QStringLiteral("yyyy/mm/dd hh:nn:ss")),
                          Query.AsString(QStringLiteral("GENRE_NAME")), Query.AsString(QStringLiteral("KEYWORD")),
                          QString::number(Query.AsInteger(QStringLiteral("ITEM_POSITION"))),
                          QString::number(Query.AsInteger(QStringLiteral("PAGE_NUMBER"))),
                          Query.AsString(QStringLiteral("ITEM_NAME")), Query.AsString(QStringLiteral("ITEM_URL")),
                          Query.AsString(QStringLiteral("COPY_TEXT")), Query.AsString(QStringLiteral("SHOP_NAME")),
                          Query.AsString(QStringLiteral("SHOP_URL")),
                          QString::number(Query.AsInteger(QStringLiteral("REVIEW_NUM"))),
                          QString::number(Query.AsInteger(QStringLiteral("PRICE"))),
                          Query.AsString(QStringLiteral("SHIPPING_COST"))});
        }
    }
    // The whole file is built in memory with CRLF line ends, encoded in the ANSI code page and
    // written in one SafeFile::Save call.
    SafeFile::Save(FileName, Codec::Encode(text, Codec::AnsiCodePage));
}

} // namespace Model
