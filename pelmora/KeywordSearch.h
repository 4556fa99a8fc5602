#pragma once
// Keyword searches: the model types, their repositories, the scraping of result pages and the
// CSV export of a run.

#include "pelmora/KeywordSearchCsv.h"
#include "pelmora/KeywordSearchModel.h"
#include "pelmora/KeywordSearchRepository.h"
#include "pelmora/KeywordSearchScraping.h"
