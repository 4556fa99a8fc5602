// Keyword-search result pages: the page of any text split into items and each item read.

#include "FuzzInput.h"
#include "pelmora/KeywordSearch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString page = FuzzInput::Text(data, size);
    const int perPage = Model::GetItemsPerPage(page);
    const Model::TKeywordSearchResultItemList items = Model::ParseSearchResultPage(page, 7, perPage);
    FuzzInput::Require(items.size() <= Model::SplitSearchResultItems(page).size(), "one item per block at most");
    Model::NumberTextToInteger(page.left(32));
    return 0;
}
