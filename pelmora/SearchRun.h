#pragma once
// The keyword-search run: for each condition, one run row and the items of its result pages,
// fetched over HTTP, all inside one transaction that a stop rolls back and an error commits.
// No widgets: progress, log lines and errors go out through callbacks on the calling thread.

#include "pelmora/Db.h"
#include "pelmora/HttpClient.h"
#include "pelmora/KeywordSearch.h"
#include "pelmora/RunReport.h"
#include "shared/DateTime.h"

#include <QString>

#include <functional>
#include <stop_token>

namespace Model {

class TKeywordSearchRun : public TRunReport
{
public:
    static constexpr int MaxAttempts = 5;
    static constexpr int EmptyBodyWaitMs = 500;

    // The connection and query of the thread that runs the search; not owned.
    TKeywordSearchRun(Db::TConnection &Connection, Db::TQuery &Query);
    TKeywordSearchRun(const TKeywordSearchRun &) = delete;
    TKeywordSearchRun &operator=(const TKeywordSearchRun &) = delete;

    // A run starts with this many targets (before the first progress report).
    std::function<void(int TargetCount)> OnBegin;
    // Progress: conditions done (Position of Max); this one: pages done of the current condition.
    std::function<void(int Position, int Max)> OnPageProgress;
    // Waits between empty answers; QThread::msleep unless set.
    std::function<void(int Milliseconds)> Sleeper;

    Http::THttpClient &HttpClient() { return FHttp; }

    // Sets the keyword progress to 0 of TargetCount and the page
    // progress to 0, and makes sure the connection has a transaction.
    void Begin(int TargetCount);
    // Each target in order through ExecuteSearch. An error ends the loop: a manual run hands
    // its message to OnError, a timer run logs "[genre][keyword][キーワード検索エラー]message".
    void Execute(const TKeywordSearchConditionList &Targets, bool TimerRun);
    // Rolls the transaction back after a stop (false), else commits it (true).
    bool Finish();
    // Begin, Execute and Finish.
    bool Run(const TKeywordSearchConditionList &Targets, bool TimerRun = false);

    // One run of one condition: the run row, then page by page up to PageCount, five attempts
    // per page with a wait after each empty body; five empty bodies or a stop end it quietly.
    // When every page was read, logs "[genre][keyword]キーワード検索を実行しました。".
    void ExecuteSearch(Db::TQuery &Query, const TKeywordSearchCondition &Condition);

    // When the search is due at Hour, runs every condition in the order of SortField as a timer
    // run. Returns whether it ran.
    bool TimerSearch(int Hour, TKeywordSearchConditionRepository::TSortField SortField =
                                   TKeywordSearchConditionRepository::TSortField::sfKEYWORD);

    // The condition and run edits in a transaction of their own (or the caller's): a failure is
    // rolled back and raised again, for the caller to show.
    static int SaveCondition(Db::TConnection &Connection, Db::TQuery &Query, const TKeywordSearchCondition &Condition);
    static void DeleteCondition(Db::TConnection &Connection, Db::TQuery &Query, int Id);
    static void DeleteSearchTime(Db::TConnection &Connection, Db::TQuery &Query, int Id);

private:
    void Log(const QString &Message);
    // The page's text, or "" after MaxAttempts empty bodies.
    QString FetchPage(const QString &Url);

    Db::TConnection &FConnection;
    Db::TQuery &FQuery;
    Http::THttpClient FHttp;
};

} // namespace Model
