/*
 * Begin hands the stop token to the owned HTTP client and makes sure a transaction is open.
 * Execute passes each condition to ExecuteSearch, and Finish commits or, after a stop, rolls back.
 * Run ties the three together and still closes the transaction when Execute throws. ExecuteSearch
 * stores one time row plus each page's items, fetched by FetchPage with retries on empty bodies.
 * TimerSearch runs every condition when the search is due.
 */
#include "pelmora/SearchRun.h"

#include "pelmora/Model.h"
#include "pelmora/ModelShop.h"
#include "shared/Exceptions.h"

#include <QThread>

namespace Model {

TKeywordSearchRun::TKeywordSearchRun(Db::TConnection &Connection, Db::TQuery &Query)
    : FConnection(Connection), FQuery(Query)
{}

void TKeywordSearchRun::Log(const QString &Message)
{
    if (OnLog)
        OnLog(Message);
}

void TKeywordSearchRun::Begin(int TargetCount)
{
    // The stop token reaches the client only here, so Begin must come before Execute for a stop to
    // abort a transfer.
    FHttp.SetStopToken(StopToken);
    if (OnBegin)
        OnBegin(TargetCount);
    if (OnProgress)
        OnProgress(0, TargetCount);
    if (OnPageProgress)
        OnPageProgress(0, 0);
    EnsureTransaction(FConnection);
}

void TKeywordSearchRun::Execute(const TKeywordSearchConditionList &Targets, bool TimerRun)
{
    for (qsizetype i = 0; i < Targets.size(); ++i) {
        if (StopRequested())
            return;
        const TKeywordSearchCondition &condition = Targets[i];
        try {
            ExecuteSearch(FQuery, condition);
        } catch (const Http::EHttpAborted &) {
            return; // a stop during a transfer
        } catch (const std::exception &e) {
            const QString message = Sys::ExceptionText(e);
            // An error stops the whole loop, not just this condition. Rows already inserted stay
            // in the transaction, and Finish commits them unless a stop was requested.
            if (TimerRun || !OnError)
                Log(QStringLiteral("[%1][%2][キーワード検索エラー]%3")
                        .arg(condition.GenreName(), condition.Keyword(), message.trimmed()));
            else
                OnError(message);
            return;
        }
        // A condition that ended quietly on empty pages still counts; after the third of ten
        // conditions, progress reads 3 of 10.
        if (OnProgress)
            OnProgress(static_cast<int>(i + 1), static_cast<int>(Targets.size()));
    }
}

bool TKeywordSearchRun::Finish()
{
    // With no transaction open there is nothing to close; the result still reflects the stop.
    if (!FConnection.InTransaction())
        return !StopRequested();
    if (StopRequested()) {
        FConnection.Rollback();
        return false;
    }
    FConnection.Commit();
    return true;
}

bool TKeywordSearchRun::Run(const TKeywordSearchConditionList &Targets, bool TimerRun)
{
    Begin(static_cast<int>(Targets.size()));
    try {
        Execute(Targets, TimerRun);
    } catch (...) {
        // Execute reports its errors itself; this keeps the transaction from staying open.
        Finish();
        throw;
    }
    return Finish();
}

QString TKeywordSearchRun::FetchPage(const QString &Url)
{
    // A page that stays empty costs five fetches and 2.5 s of waiting, since the 500 ms wait
    // follows the last attempt too.
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        // Only an empty body is retried; exceptions from GetText, aborts included, pass straight
        // up.
        const QString body = FHttp.GetText(Url);
        if (!body.isEmpty())
            return body;
        if (Sleeper)
            Sleeper(EmptyBodyWaitMs);
        else
            QThread::msleep(EmptyBodyWaitMs);
    }
    return QString();
}

void TKeywordSearchRun::ExecuteSearch(Db::TQuery &Query, const TKeywordSearchCondition &Condition)
{
    const int pageCount = Condition.PageCount();
    if (OnPageProgress)
        OnPageProgress(0, pageCount);
    // The item count per page is read from the first page only and reused for the rest; -1 means
    // not read yet.
    int itemsPerPage = -1;
    const Sys::TDateTime now = Clock ? Clock() : Sys::TDateTime::Now();
    // The time row comes before any fetch, so a condition whose first page stays empty keeps a row
    // with no items.
    const int timeId = TKeywordSearchTimeRepository::Insert(Query, TKeywordSearchTime(-1, Condition.Id(), now));
    for (int page = 1; page <= pageCount; ++page) {
        if (StopRequested())
            return;
        const QString url = GetSearchUrl(Condition.Keyword(), Condition.GenreName(), Condition.GenreId(), page);
        const QString body = FetchPage(url);
        if (body.isEmpty())
            return;
        if (itemsPerPage == -1)
            itemsPerPage = GetItemsPerPage(body);
        TKeywordSearchResultItemRepository::InsertList(Query, ParseSearchResultPage(body, timeId, itemsPerPage));
        if (OnPageProgress)
            OnPageProgress(page, pageCount);
    }
    // Reached only when every page was stored; an empty page or a stop returns above without
    // logging.
    Log(QStringLiteral("[%1][%2]キーワード検索を実行しました。").arg(Condition.GenreName(), Condition.Keyword()));
}

bool TKeywordSearchRun::TimerSearch(int Hour, TKeywordSearchConditionRepository::TSortField SortField)
{
    const Sys::TDateTime now = Clock ? Clock() : Sys::TDateTime::Now();
    if (!TKeywordSearchTimeRepository::IsSearchDue(FQuery, Hour, now))
        return false;
    // Run's stop result is dropped; true only says the search was due.
    Run(TKeywordSearchConditionRepository::GetList(FQuery, SortField), true);
    return true;
}

int TKeywordSearchRun::SaveCondition(Db::TConnection &Connection, Db::TQuery &Query,
                                     const TKeywordSearchCondition &Condition)
{
    int id = -1;
    // The lambda keeps the new id; after a failure the call raises again, so the -1 is never
    // returned.
    InTransaction(Connection, [&] { id = TKeywordSearchConditionRepository::Save(Query, Condition); });
    return id;
}

void TKeywordSearchRun::DeleteCondition(Db::TConnection &Connection, Db::TQuery &Query, int Id)
{
    InTransaction(Connection, [&] { TKeywordSearchConditionRepository::Delete(Query, Id); });
}

void TKeywordSearchRun::DeleteSearchTime(Db::TConnection &Connection, Db::TQuery &Query, int Id)
{
    InTransaction(Connection, [&] { TKeywordSearchTimeRepository::Delete(Query, Id); });
}

} // namespace Model
