#pragma once
// Unit Model: the database side of keyword searches. Genres, conditions, runs and their items,
// and the daily due test.

#include "pelmora/Db.h"
#include "pelmora/KeywordSearchModel.h"
#include "shared/DateTime.h"

#include <QString>

namespace Model {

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

} // namespace Model
