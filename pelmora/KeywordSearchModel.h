/*
 * Plain value types for keyword searches: a genre, a condition naming a keyword, a genre and a
 * page count, a run of a condition at a time, and an item found in a run. A run points to its
 * condition by id, and an item points to its run by id. The repositories fill and store these
 * types, and the scraper builds items from result pages. Each type holds its fields by value, with
 * getters and only a few setters.
 */
#pragma once
// Unit Model: keyword searches. Conditions (a keyword, a genre, how many result pages), their
// runs and the items each run found.

#include "shared/DateTime.h"

#include <QList>
#include <QString>

namespace Model {

class TKeywordSearchGenre
{
public:
    TKeywordSearchGenre(int AId, const QString &AName, int AValue) : FId(AId), FName(AName), FValue(AValue) {}
    int Id() const { return FId; }
    const QString &Name() const { return FName; }
    // Value is filled from the FORM_VALUE column by the genre repository.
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
    // Copies every field, Id included, so the target then refers to the same row as Source.
    void Assign(const TKeywordSearchCondition &Source) { *this = Source; }

    int Id() const { return FId; }
    int GenreId() const { return FGenreId; }
    void SetGenreId(int Value) { FGenreId = Value; }
    const QString &Keyword() const { return FKeyword; }
    void SetKeyword(const QString &Value) { FKeyword = Value; }
    int PageCount() const { return FPageCount; }
    void SetPageCount(int Value) { FPageCount = Value; }
    // GenreName and LastSearchDateTime come from joins in the repository's GetList and have no
    // setters. Save never writes them.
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
    {}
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

    // Compares every field, FId included, so an item read back with its id differs from the same
    // item built by the parser.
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
    // ParseBlock leaves ReviewNum 0 and Price -1 when the page lacks them, and ItemPosition -1
    // when the rank is out of int range.
    int FReviewNum;
    int FPrice;
    QString FShippingCost;
};

using TKeywordSearchGenreList = QList<TKeywordSearchGenre>;
using TKeywordSearchConditionList = QList<TKeywordSearchCondition>;
using TKeywordSearchTimeList = QList<TKeywordSearchTime>;
using TKeywordSearchResultItemList = QList<TKeywordSearchResultItem>;

} // namespace Model
