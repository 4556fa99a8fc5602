#pragma once
// Unit Model: keyword searches. Conditions (a keyword, a genre, how many result pages), their
// runs and the items each run found; the search address, the scraping of result pages, the
// daily due test and the CSV export of a run.

#include "pelmora/Db.h"
#include "shared/DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Model {

class TKeywordSearchGenre
{
public:
    TKeywordSearchGenre(int AId, const QString &AName, int AValue) : FId(AId), FName(AName), FValue(AValue) {}
    int Id() const { return FId; }
    const QString &Name() const { return FName; }
    int Value() const { return FValue; }

private:
    int FId;
    QString FName;
    int FValue;
};

class TKeywordSearchCondition
{
public:
    TKeywordSearchCondition(int AId, int AGenreId, const QString &AKeyword, int APageCount, const QString &AGenreName,
                            const QString &ALastSearchDateTime);
    // Id -1, genre 0, no keyword, 5 pages.
    static TKeywordSearchCondition GetDefault();
    void Assign(const TKeywordSearchCondition &Source) { *this = Source; }

    int Id() const { return FId; }
    int GenreId() const { return FGenreId; }
    void SetGenreId(int Value) { FGenreId = Value; }
    const QString &Keyword() const { return FKeyword; }
    void SetKeyword(const QString &Value) { FKeyword = Value; }
    int PageCount() const { return FPageCount; }
    void SetPageCount(int Value) { FPageCount = Value; }
    const QString &GenreName() const { return FGenreName; }
    const QString &LastSearchDateTime() const { return FLastSearchDateTime; }
    // A keyword and at least one page.
    bool IsValid() const { return !FKeyword.isEmpty() && FPageCount > 0; }

private:
    int FId;
    int FGenreId;
    QString FKeyword;
    int FPageCount;
    QString FGenreName;
    QString FLastSearchDateTime;
};

class TKeywordSearchTime
{
public:
    TKeywordSearchTime(int AId, int AKeywordSearchConditionId, Sys::TDateTime ADateTime)
        : FId(AId), FKeywordSearchConditionId(AKeywordSearchConditionId), FDateTime(ADateTime)
    {
    }
    int Id() const { return FId; }
    int KeywordSearchConditionId() const { return FKeywordSearchConditionId; }
    Sys::TDateTime DateTime() const { return FDateTime; }

private:
    int FId;
    int FKeywordSearchConditionId;
    Sys::TDateTime FDateTime;
};

class TKeywordSearchResultItem
{
public:
    TKeywordSearchResultItem(int AKeywordSearchTimeId, int AItemPosition, int APageNumber, const QString &AItemName,
                             const QString &AItemUrl, const QString &ACopyText, const QString &AShopName,
                             const QString &AShopUrl, int AReviewNum, int APrice, const QString &AShippingCost);

    int Id() const { return FId; }
    void SetId(int Value) { FId = Value; }
    int KeywordSearchTimeId() const { return FKeywordSearchTimeId; }
    int ItemPosition() const { return FItemPosition; }
    int PageNumber() const { return FPageNumber; }
    const QString &ItemName() const { return FItemName; }
    const QString &ItemUrl() const { return FItemUrl; }
    const QString &CopyText() const { return FCopyText; }
    const QString &ShopName() const { return FShopName; }
    const QString &ShopUrl() const { return FShopUrl; }
    int ReviewNum() const { return FReviewNum; }
    int Price() const { return FPrice; }
    const QString &ShippingCost() const { return FShippingCost; }

    bool operator==(const TKeywordSearchResultItem &) const = default;

private:
    int FId = -1;
    int FKeywordSearchTimeId;
    int FItemPosition;
    int FPageNumber;
    QString FItemName;
    QString FItemUrl;
    QString FCopyText;
    QString FShopName;
    QString FShopUrl;
    int FReviewNum;
    int FPrice;
    QString FShippingCost;
};

using TKeywordSearchGenreList = QList<TKeywordSearchGenre>;
using TKeywordSearchConditionList = QList<TKeywordSearchCondition>;
using TKeywordSearchTimeList = QList<TKeywordSearchTime>;
using TKeywordSearchResultItemList = QList<TKeywordSearchResultItem>;

struct TKeywordSearchGenreRepository
{
    static TKeywordSearchGenreList GetList(Db::TQuery &Query);
};

struct TKeywordSearchConditionRepository
{
    enum class TSortField { sfGENRE, sfKEYWORD, sfLASTSEARCH };
    static QString GetSortText(TSortField SortField);
    // Every condition with its genre's name and newest run time, by the sort field, then by ID.
    static TKeywordSearchConditionList GetList(Db::TQuery &Query, TSortField SortField);
    static int Save(Db::TQuery &Query, const TKeywordSearchCondition &Condition);
    static void Delete(Db::TQuery &Query, int Id);
};

struct TKeywordSearchTimeRepository
{
    // Newest first.
    static TKeywordSearchTimeList GetList(Db::TQuery &Query, int ConditionId);
    static int Insert(Db::TQuery &Query, const TKeywordSearchTime &Time);
    static void Delete(Db::TQuery &Query, int Id);
    // From Hour on (0..23), due when some condition's newest run is before today at Hour:00;
    // a condition never run counts as run on 2000-01-01. No condition: never due. An hour
    // outside 0..23 is never due.
    static bool IsSearchDue(Db::TQuery &Query, int Hour, Sys::TDateTime Now);
};

struct TKeywordSearchResultItemRepository
{
    // By position.
    static TKeywordSearchResultItemList GetList(Db::TQuery &Query, int TimeId);
    static int Insert(Db::TQuery &Query, const TKeywordSearchResultItem &Item);
    // Inserts the items in order with one statement prepared once (the ids are not read back).
    static void InsertList(Db::TQuery &Query, const TKeywordSearchResultItemList &Items);
};

// The address of one result page (pages count from 1). Genre 0 leaves the genre out. The
// keyword and the genre name are percent-encoded as UTF-8, "/", "?" and "#" included.
QString GetSearchUrl(const QString &Keyword, const QString &GenreName, int GenreId, int Page);
// The percent-encoding of one address segment.
QString EncodeUrlSegment(const QString &Text);
// The count of items per page from "<b>1件〜N件</b> (全"; 0 without it.
int GetItemsPerPage(const QString &PageText);
// The item blocks of a result page, in page order.
QStringList SplitSearchResultItems(const QString &PageText);
// ItemPosition is -1 when the block has none or its rank lies outside the range of int.
TKeywordSearchResultItem ParseSearchResultItem(const QString &Block, int TimeId, int ItemsPerPage);
TKeywordSearchResultItemList ParseSearchResultPage(const QString &PageText, int TimeId, int ItemsPerPage);
// A decimal integer; -1 for anything else.
int TextToInteger(const QString &Text);
// The same after every "," is removed.
int NumberTextToInteger(const QString &Text);

// "<genre>_<keyword>_<yyyymmddhhnn>" of a run; "" when the run does not exist.
QString GetSearchResultCsvFileName(Db::TQuery &Query, int TimeId);
// The run's items as CSV in code page 932, CR LF after every line. Raises when the file cannot
// be written.
void SaveSearchResultCsv(Db::TQuery &Query, const QString &FileName, int TimeId);
// One CSV field: quoted (quotes doubled) when holding a quote, a comma or a character <= blank.
QString CsvField(const QString &Text);
// A text field: one that begins with "=", "+", "-" or "@" gets a leading "'", so that a spreadsheet
// reads it as text and not as a formula; then as CsvField.
QString TextCsvField(const QString &Text);

} // namespace Model
