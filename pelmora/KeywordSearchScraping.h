#pragma once
// Unit Model: the search address and the scraping of result pages into items.

#include "pelmora/KeywordSearchModel.h"

#include <QString>
#include <QStringList>

namespace Model {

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

} // namespace Model
