/*
 * Constructors of the condition and result item models, which copy each argument into its field,
 * and the default condition used for a new entry.
 */
#include "pelmora/KeywordSearchModel.h"

namespace Model {

TKeywordSearchCondition::TKeywordSearchCondition(int AId, int AGenreId, const QString &AKeyword, int APageCount,
                                                 const QString &AGenreName, const QString &ALastSearchDateTime)
    : FId(AId), FGenreId(AGenreId), FKeyword(AKeyword), FPageCount(APageCount), FGenreName(AGenreName),
      FLastSearchDateTime(ALastSearchDateTime)
{}

TKeywordSearchCondition TKeywordSearchCondition::GetDefault()
{
    // Id -1 is what TKeywordSearchConditionRepository::Save tests to insert a row instead of
    // updating one.
    return TKeywordSearchCondition(-1, 0, QString(), 5, QString(), QString());
}

// The id is not a parameter. FId keeps -1 until a caller sets it, as
// TKeywordSearchResultItemRepository::GetList does with SetId.
TKeywordSearchResultItem::TKeywordSearchResultItem(int AKeywordSearchTimeId, int AItemPosition, int APageNumber,
                                                   const QString &AItemName, const QString &AItemUrl,
                                                   const QString &ACopyText, const QString &AShopName,
                                                   const QString &AShopUrl, int AReviewNum, int APrice,
                                                   const QString &AShippingCost)
    : FKeywordSearchTimeId(AKeywordSearchTimeId), FItemPosition(AItemPosition), FPageNumber(APageNumber),
      FItemName(AItemName), FItemUrl(AItemUrl), FCopyText(ACopyText), FShopName(AShopName), FShopUrl(AShopUrl),
      FReviewNum(AReviewNum), FPrice(APrice), FShippingCost(AShippingCost)
{}

} // namespace Model
