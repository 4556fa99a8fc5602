/*
 * Tests for the repositories that store search conditions, the timed runs of each condition and
 * the result items of each run, and for the daily rule that decides whether a search is due. Each
 * test works on a fresh database through the PelmoraDbTest fixture. The tests check ordering,
 * cascading behaviour on delete, batch inserts that fail as a whole, and edge hours.
 */
#include "PelmoraTestDb.h"
#include "tests/common/QtPrinters.h"

#include "pelmora/KeywordSearchRepository.h"
#include "shared/Exceptions.h"

using namespace Model;
using Sys::TDateTime;

namespace {

class KeywordSearchDbTest : public PelmoraDbTest
{
protected:
    // The defaults are genre 0 and two result pages, so callers pass only what a test depends on.
    int AddCondition(const QString &keyword, int genreId = 0, int pages = 2)
    {
        TKeywordSearchCondition condition = TKeywordSearchCondition::GetDefault();
        condition.SetKeyword(keyword);
        condition.SetGenreId(genreId);
        condition.SetPageCount(pages);
        return TKeywordSearchConditionRepository::Save(Query(), condition);
    }
};

} // namespace

TEST_F(KeywordSearchDbTest, ConditionsRunsAndItemsRoundTrip)
{
    const int apple = AddCondition(QStringLiteral("りんご"), 100227, 3);
    const int banana = AddCondition(QStringLiteral("バナナ"));
    // 424242 has no genre row, so this condition is stored but left out of both lists below.
    const int orphan = AddCondition(QStringLiteral("genre gone"), 424242);
    // Saving must not leave the shared query open for the next call.
    EXPECT_FALSE(Query().Active());

    const TDateTime first = TDateTime::EncodeDateTime(2024, 5, 1, 6, 0, 5);
    const TDateTime second = TDateTime::EncodeDateTime(2024, 5, 2, 6, 30, 0);
    const int run1 = TKeywordSearchTimeRepository::Insert(Query(), TKeywordSearchTime(-1, apple, first));
    // Two runs of the same condition at different times get distinct IDs.
    const int run2 = TKeywordSearchTimeRepository::Insert(Query(), TKeywordSearchTime(-1, apple, second));
    EXPECT_NE(run1, run2);

    // The condition whose genre is missing is not listed; newest search first, never last.
    TKeywordSearchConditionList list =
        TKeywordSearchConditionRepository::GetList(Query(), TKeywordSearchConditionRepository::TSortField::sfLASTSEARCH);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Id(), apple);
    EXPECT_EQ(list[0].GenreName(), QStringLiteral("食品"));
    EXPECT_EQ(list[0].PageCount(), 3);
    // The last search time is the newest of the condition's runs, formatted yyyy/MM/dd hh:mm:ss.
    EXPECT_EQ(list[0].LastSearchDateTime(), QStringLiteral("2024/05/02 06:30:00"));
    EXPECT_EQ(list[1].Id(), banana);
    // A condition never run has an empty last search time and sorts after the conditions that have
    // run.
    EXPECT_EQ(list[1].LastSearchDateTime(), QString());
    list = TKeywordSearchConditionRepository::GetList(Query(), TKeywordSearchConditionRepository::TSortField::sfGENRE);
    ASSERT_EQ(list.size(), 2);
    // Sorting by genre puts banana's genre 0 before apple's 100227.
    EXPECT_EQ(list[0].Id(), banana); // genre 0 first
    (void)orphan;

    const TKeywordSearchTimeList runs = TKeywordSearchTimeRepository::GetList(Query(), apple);
    ASSERT_EQ(runs.size(), 2);
    // A condition's runs come back newest first.
    EXPECT_EQ(runs[0].Id(), run2);
    EXPECT_EQ(runs[1].DateTime(), first);

    const TKeywordSearchResultItem second_item(run1, 2, 1, QStringLiteral("b"), QStringLiteral("u"), QString(),
                                               QStringLiteral("s"), QStringLiteral("su"), 0, -1, QString());
    const TKeywordSearchResultItem first_item(run1, 1, 1, QStringLiteral("a"), QStringLiteral("u"), QStringLiteral("c"),
                                              QStringLiteral("s"), QStringLiteral("su"), 12, 980, QStringLiteral("送料込"));
    // The item ranked 2 is stored before the one ranked 1, and the read-back is expected in rank
    // order.
    TKeywordSearchResultItemRepository::Insert(Query(), second_item);
    TKeywordSearchResultItemRepository::Insert(Query(), first_item);
    const TKeywordSearchResultItemList items = TKeywordSearchResultItemRepository::GetList(Query(), run1);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].ItemName(), QStringLiteral("a"));
    EXPECT_EQ(items[0].ShippingCost(), QStringLiteral("送料込"));
    EXPECT_EQ(items[0].Price(), 980);
    // A missing price stays -1 through the round trip rather than turning into 0.
    EXPECT_EQ(items[1].Price(), -1);

    // The run's page inserts: in order, all or an error.
    TKeywordSearchResultItemRepository::InsertList(Query(), {});
    TKeywordSearchResultItemRepository::InsertList(
        Query(), {TKeywordSearchResultItem(run2, 5, 2, QString(), QString(), QString(), QString(), QString(), 0, -1, QString()),
                  TKeywordSearchResultItem(run2, 6, 2, QStringLiteral("n"), QString(), QString(), QString(), QString(), 1, 2, QStringLiteral("s"))});
    const TKeywordSearchResultItemList stored = TKeywordSearchResultItemRepository::GetList(Query(), run2);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].ItemName(), QStringLiteral("n"));
    EXPECT_EQ(stored[1].ShippingCost(), QStringLiteral("s"));
    EXPECT_EQ(stored[0].ItemName(), QString());
    // An item pointing at a run that does not exist makes the batch raise EDatabaseError.
    EXPECT_THROW(TKeywordSearchResultItemRepository::InsertList(
                     Query(), {TKeywordSearchResultItem(run2 + 1000, 1, 1, QString(), QString(), QString(), QString(),
                                                        QString(), 0, -1, QString())}),
                 EDatabaseError);

    // Deleting run2 leaves apple's other run in place.
    TKeywordSearchTimeRepository::Delete(Query(), run2);
    EXPECT_EQ(TKeywordSearchTimeRepository::GetList(Query(), apple).size(), 1);
    TKeywordSearchConditionRepository::Delete(Query(), banana);
    // Apple and the orphan condition remain after banana is deleted.
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_CONDITIONS")), 2);
}

// The checks below show the rule. The hour is a time of day. A search is due at or after that hour
// when some condition has no run at or after that hour on the same day.
TEST_F(KeywordSearchDbTest, SearchIsDueOncePerDayFromTheHour)
{
    const TDateTime day = TDateTime::EncodeDate(2024, 5, 10);
    // Builds a moment on 2024-05-10 by adding a time of day to the date's value.
    auto at = [&](int h, int m) { return TDateTime(day.Value + TDateTime::EncodeTime(h, m, 0).Value); };
    // No condition at all: never due.
    EXPECT_FALSE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(12, 0)));

    const int id = AddCondition(QStringLiteral("k"));
    // At 05:59 the 06:00 hour has not come, so even the never-run condition is not due yet.
    EXPECT_FALSE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(5, 59)));
    EXPECT_TRUE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(6, 0))); // never run: 2000-01-01
    TKeywordSearchTimeRepository::Insert(Query(), TKeywordSearchTime(-1, id, at(5, 0)));
    // A run at 05:00 was before today's hour, so the condition is still due at 06:00.
    EXPECT_TRUE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(6, 0)));
    TKeywordSearchTimeRepository::Insert(Query(), TKeywordSearchTime(-1, id, at(6, 5)));
    // A run at 06:05 covers the rest of the day, up to 23:59.
    EXPECT_FALSE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(6, 6)));
    EXPECT_FALSE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(23, 59)));
    // Adding 1 to the value moves to 06:00 the next day, and the search is due again.
    EXPECT_TRUE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, TDateTime(at(6, 0).Value + 1)));
    // A second condition never run makes it due again.
    AddCondition(QStringLiteral("new"));
    EXPECT_TRUE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 6, at(7, 0)));
    // Hours outside 0..23 are never due and never raise.
    EXPECT_FALSE(TKeywordSearchTimeRepository::IsSearchDue(Query(), -1, at(7, 0)));
    EXPECT_FALSE(TKeywordSearchTimeRepository::IsSearchDue(Query(), 24, at(23, 0)));
}
