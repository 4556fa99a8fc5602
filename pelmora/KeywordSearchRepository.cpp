/*
 * Stores and loads keyword search genres, conditions, runs and result items through the caller's
 * Db::TQuery, one SQL statement per call. Each method creates a TQueryCloser on the shared query
 * before setting its SQL and named parameters. New rows take their ID from a database generator
 * with returning ID, and the returned id is handled by ExecSaveStatement. InsertList differs: it
 * closes the shared query and runs a positional statement once per item, on a QSqlQuery opened on
 * the same connection's database. IsSearchDue decides, from the newest run of each condition,
 * whether a daily search should start.
 */
#include "pelmora/KeywordSearchRepository.h"

#include "pelmora/ModelShop.h"
#include "shared/Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Model {

TKeywordSearchGenreList TKeywordSearchGenreRepository::GetList(Db::TQuery &Query)
{
    TQueryCloser closer(Query);
    // Ordered by ID, so the genre list keeps a fixed order.
    Query.SetSQL(QStringLiteral("select ID, NAME, FORM_VALUE from KEYWORD_SEARCH_GENRES order by ID"));
    Query.Open();
    TKeywordSearchGenreList result;
    for (; !Query.Eof(); Query.Next())
        result.append(TKeywordSearchGenre(Query.AsInteger(QStringLiteral("ID")), Query.AsString(QStringLiteral("NAME")),
                                          Query.AsInteger(QStringLiteral("FORM_VALUE"))));
    return result;
}

QString TKeywordSearchConditionRepository::GetSortText(TSortField SortField)
{
    // Returns an ORDER BY term that GetList puts before ID, which breaks ties. The genre term
    // sorts by genre id, not by name. The last-search term sorts newest first and puts a fixed
    // fallback text in place of a null, for conditions never run.
    switch (SortField) {
    case TSortField::sfGENRE: return QStringLiteral("KEYWORD_SEARCH_CONDITIONS.KEYWORD_SEARCH_GENRE_ID");
    case TSortField::sfKEYWORD: return QStringLiteral("KEYWORD_SEARCH_CONDITIONS.KEYWORD");
    case TSortField::sfLASTSEARCH:
        return QStringLiteral("case when LAST_SEARCH_DATETIMES.LAST_SEARCH_DATETIME is not null then "
                              "LAST_SEARCH_DATETIMES.LAST_SEARCH_DATETIME else '2000/01/01 00:00:00:00' end desc");
    }
    // Reached only for a value outside the three enumerators, such as one cast from an int.
    throw EArgumentException(QStringLiteral("TSortField is not found."));
}

TKeywordSearchConditionList TKeywordSearchConditionRepository::GetList(Db::TQuery &Query, TSortField SortField)
{
    TQueryCloser closer(Query);
    // The genre is inner joined, so a condition whose genre row is missing is left out. The left
    // join keeps conditions without a LAST_SEARCH_DATETIMES row, which then have a null last
    // search time.
    Query.SetSQL(
        QStringLiteral(
            "select KEYWORD_SEARCH_CONDITIONS.ID, KEYWORD_SEARCH_CONDITIONS.KEYWORD_SEARCH_GENRE_ID, "
            "KEYWORD_SEARCH_CONDITIONS.KEYWORD, KEYWORD_SEARCH_CONDITIONS.PAGE_COUNT, KEYWORD_SEARCH_GENRES.NAME, "
            "LAST_SEARCH_DATETIMES.LAST_SEARCH_DATETIME from KEYWORD_SEARCH_CONDITIONS "
            "inner join KEYWORD_SEARCH_GENRES on "
            "KEYWORD_SEARCH_CONDITIONS.KEYWORD_SEARCH_GENRE_ID=KEYWORD_SEARCH_GENRES.ID "
            "left join LAST_SEARCH_DATETIMES on "
            "KEYWORD_SEARCH_CONDITIONS.ID=LAST_SEARCH_DATETIMES.KEYWORD_SEARCH_CONDITION_ID "
            "order by %1, KEYWORD_SEARCH_CONDITIONS.ID")
            .arg(GetSortText(SortField)));
    Query.Open();
    TKeywordSearchConditionList result;
    for (; !Query.Eof(); Query.Next())
        result.append(TKeywordSearchCondition(
            Query.AsInteger(QStringLiteral("ID")), Query.AsInteger(QStringLiteral("KEYWORD_SEARCH_GENRE_ID")),
            Query.AsString(QStringLiteral("KEYWORD")), Query.AsInteger(QStringLiteral("PAGE_COUNT")),
            Query.AsString(QStringLiteral("NAME")), Query.AsString(QStringLiteral("LAST_SEARCH_DATETIME"))));
    return result;
}

int TKeywordSearchConditionRepository::Save(Db::TQuery &Query, const TKeywordSearchCondition &Condition)
{
    TQueryCloser closer(Query);
    // An Id of -1, as GetDefault gives, marks a new condition: the insert takes the next generator
    // value and asks for it back. Any other Id updates that row, and no row changes when that row
    // does not exist.
    if (Condition.Id() == -1) {
        Query.SetSQL(QStringLiteral(
            "insert into KEYWORD_SEARCH_CONDITIONS(ID, KEYWORD_SEARCH_GENRE_ID, KEYWORD, PAGE_COUNT) values "
            "(next value for GEN_KEYWORD_SEARCH_CONDITIONS, :KEYWORD_SEARCH_GENRE_ID, :KEYWORD, :PAGE_COUNT) "
            "returning ID"));
    } else {
        Query.SetSQL(
            QStringLiteral("update KEYWORD_SEARCH_CONDITIONS set KEYWORD_SEARCH_GENRE_ID=:KEYWORD_SEARCH_GENRE_ID, "
                           "KEYWORD=:KEYWORD, PAGE_COUNT=:PAGE_COUNT where ID=:ID"));
        Query.SetParam(QStringLiteral("ID"), Condition.Id());
    }
    // Both statements share these three parameters, so they are bound after either SQL is set.
    Query.SetParam(QStringLiteral("KEYWORD_SEARCH_GENRE_ID"), Condition.GenreId());
    Query.SetParam(QStringLiteral("KEYWORD"), Condition.Keyword());
    Query.SetParam(QStringLiteral("PAGE_COUNT"), Condition.PageCount());
    return ExecSaveStatement(Query, Condition.Id());
}

void TKeywordSearchConditionRepository::Delete(Db::TQuery &Query, int Id)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("delete from KEYWORD_SEARCH_CONDITIONS where ID=:ID"));
    Query.SetParam(QStringLiteral("ID"), Id);
    // This statement touches only KEYWORD_SEARCH_CONDITIONS.
    Query.ExecSQL();
}

TKeywordSearchTimeList TKeywordSearchTimeRepository::GetList(Db::TQuery &Query, int ConditionId)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("select ID, KEYWORD_SEARCH_CONDITION_ID, \"DATETIME\" from KEYWORD_SEARCH_TIMES "
                                "where KEYWORD_SEARCH_CONDITION_ID=:KEYWORD_SEARCH_CONDITION_ID "
                                "order by \"DATETIME\" desc"));
    Query.SetParam(QStringLiteral("KEYWORD_SEARCH_CONDITION_ID"), ConditionId);
    Query.Open();
    TKeywordSearchTimeList result;
    for (; !Query.Eof(); Query.Next())
        result.append(TKeywordSearchTime(Query.AsInteger(QStringLiteral("ID")),
                                         Query.AsInteger(QStringLiteral("KEYWORD_SEARCH_CONDITION_ID")),
                                         Query.AsDateTime(QStringLiteral("DATETIME"))));
    return result;
}

int TKeywordSearchTimeRepository::Insert(Db::TQuery &Query, const TKeywordSearchTime &Time)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral(
        "insert into KEYWORD_SEARCH_TIMES(ID, KEYWORD_SEARCH_CONDITION_ID, \"DATETIME\") values "
        "(next value for GEN_KEYWORD_SEARCH_DATETIMES, :KEYWORD_SEARCH_CONDITION_ID, :DATETIME) returning ID"));
    Query.SetParam(QStringLiteral("KEYWORD_SEARCH_CONDITION_ID"), Time.KeywordSearchConditionId());
    Query.SetParam(QStringLiteral("DATETIME"), Time.DateTime());
    return ExecSaveStatement(Query, -1);
}

void TKeywordSearchTimeRepository::Delete(Db::TQuery &Query, int Id)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("delete from KEYWORD_SEARCH_TIMES where ID=:ID"));
    Query.SetParam(QStringLiteral("ID"), Id);
    Query.ExecSQL();
}

bool TKeywordSearchTimeRepository::IsSearchDue(Db::TQuery &Query, int Hour, Sys::TDateTime Now)
{
    // Not due before Hour on the current day, nor for an hour outside 0..23. E.g. Hour 9 at 08:40
    // gives false without a query; at 10:30 the mark is today at 09:00.
    if (Hour < 0 || Hour > 23 || Hour > Now.Hour())
        return false;
    // The mark is Now's date part plus the encoded time of Hour:00.
    const Sys::TDateTime mark(Now.DatePart().Value + Sys::TDateTime::EncodeTime(Hour, 0, 0, 0).Value);
    TQueryCloser closer(Query);
    // Counts the conditions whose newest run, or a fixed early time when there is none, lies
    // before the mark. With a 09:00 mark, a condition last run yesterday at 23:00 counts, and one
    // run today at 09:05 does not.
    Query.SetSQL(QStringLiteral(
        "select count(*) as CNT from (select KEYWORD_SEARCH_CONDITIONS.ID, "
        "coalesce(max(KEYWORD_SEARCH_TIMES.\"DATETIME\"), cast('2000-01-01 00:00:00' as timestamp)) as LAST_TIME "
        "from KEYWORD_SEARCH_CONDITIONS left join KEYWORD_SEARCH_TIMES on "
        "KEYWORD_SEARCH_CONDITIONS.ID=KEYWORD_SEARCH_TIMES.KEYWORD_SEARCH_CONDITION_ID "
        "group by KEYWORD_SEARCH_CONDITIONS.ID) L where L.LAST_TIME < :MARK"));
    Query.SetParam(QStringLiteral("MARK"), mark);
    Query.Open();
    // An empty result or a count of 0 means nothing is due, which also covers a table with no
    // conditions.
    return !Query.Eof() && Query.AsInteger(QStringLiteral("CNT")) > 0;
}

TKeywordSearchResultItemList TKeywordSearchResultItemRepository::GetList(Db::TQuery &Query, int TimeId)
{
    TQueryCloser closer(Query);
    Query.SetSQL(
        QStringLiteral("select * from KEYWORD_SEARCH_ITEMS where KEYWORD_SEARCH_TIME_ID=:KEYWORD_SEARCH_TIME_ID "
                       "order by ITEM_POSITION, ID"));
    Query.SetParam(QStringLiteral("KEYWORD_SEARCH_TIME_ID"), TimeId);
    Query.Open();
    TKeywordSearchResultItemList result;
    for (; !Query.Eof(); Query.Next()) {
        // The constructor has no id argument, so the row's ID is set afterwards; without that step
        // the item would keep -1.
        TKeywordSearchResultItem item(
            Query.AsInteger(QStringLiteral("KEYWORD_SEARCH_TIME_ID")), Query.AsInteger(QStringLiteral("ITEM_POSITION")),
            Query.AsInteger(QStringLiteral("PAGE_NUMBER")), Query.AsString(QStringLiteral("ITEM_NAME")),
            Query.AsString(QStringLiteral("ITEM_URL")), Query.AsString(QStringLiteral("COPY_TEXT")),
            Query.AsString(QStringLiteral("SHOP_NAME")), Query.AsString(QStringLiteral("SHOP_URL")),
            Query.AsInteger(QStringLiteral("REVIEW_NUM")), Query.AsInteger(QStringLiteral("PRICE")),
            Query.AsString(QStringLiteral("SHIPPING_COST")));
        item.SetId(Query.AsInteger(QStringLiteral("ID")));
        result.append(item);
    }
    return result;
}

int TKeywordSearchResultItemRepository::Insert(Db::TQuery &Query, const TKeywordSearchResultItem &Item)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral(
        "insert into KEYWORD_SEARCH_ITEMS(ID, KEYWORD_SEARCH_TIME_ID, ITEM_POSITION, PAGE_NUMBER, ITEM_NAME, ITEM_URL, "
        "COPY_TEXT, SHOP_NAME, SHOP_URL, REVIEW_NUM, PRICE, SHIPPING_COST) values (next value for "
        "GEN_KEYWORD_SEARCH_ITEMS, :KEYWORD_SEARCH_TIME_ID, :ITEM_POSITION, :PAGE_NUMBER, :ITEM_NAME, :ITEM_URL, "
        ":COPY_TEXT, :SHOP_NAME, :SHOP_URL, :REVIEW_NUM, :PRICE, :SHIPPING_COST) returning ID"));
    Query.SetParam(QStringLiteral("KEYWORD_SEARCH_TIME_ID"), Item.KeywordSearchTimeId());
    Query.SetParam(QStringLiteral("ITEM_POSITION"), Item.ItemPosition());
    Query.SetParam(QStringLiteral("PAGE_NUMBER"), Item.PageNumber());
    Query.SetParam(QStringLiteral("ITEM_NAME"), Item.ItemName());
    Query.SetParam(QStringLiteral("ITEM_URL"), Item.ItemUrl());
    Query.SetParam(QStringLiteral("COPY_TEXT"), Item.CopyText());
    Query.SetParam(QStringLiteral("SHOP_NAME"), Item.ShopName());
    Query.SetParam(QStringLiteral("SHOP_URL"), Item.ShopUrl());
    Query.SetParam(QStringLiteral("REVIEW_NUM"), Item.ReviewNum());
    Query.SetParam(QStringLiteral("PRICE"), Item.Price());
    Query.SetParam(QStringLiteral("SHIPPING_COST"), Item.ShippingCost());
    return ExecSaveStatement(Query, -1);
}

void TKeywordSearchResultItemRepository::InsertList(Db::TQuery &Query, const TKeywordSearchResultItemList &Items)
{
    // The shared query is closed before a second statement runs on its connection, even when there
    // is nothing to insert.
    Query.Close();
    if (Items.isEmpty())
        return;
    // Prefers the driver's own message and falls back to Qt's text when that is blank.
    auto errorText = [](const QSqlError &error) {
        const QString text = error.databaseText().trimmed();
        return text.isEmpty() ? error.text().trimmed() : text;
    };
    QSqlQuery insert(Query.Connection().Database());
    if (!insert.prepare(QStringLiteral(
            "insert into KEYWORD_SEARCH_ITEMS(ID, KEYWORD_SEARCH_TIME_ID, ITEM_POSITION, PAGE_NUMBER, ITEM_NAME, "
            "ITEM_URL, COPY_TEXT, SHOP_NAME, SHOP_URL, REVIEW_NUM, PRICE, SHIPPING_COST) values (next value for "
            "GEN_KEYWORD_SEARCH_ITEMS, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        throw EDatabaseError(errorText(insert.lastError()));
    // A null QString is replaced by an empty one before binding, so the bound text is never a null
    // string.
    auto text = [](const QString &value) { return QVariant(value.isNull() ? QStringLiteral("") : value); };
    // Each item reuses the one prepared statement with its 11 positional values. An error throws
    // at the failing item, and the items executed before it are not undone here.
    for (const TKeywordSearchResultItem &item : Items) {
        insert.bindValue(0, item.KeywordSearchTimeId());
        insert.bindValue(1, item.ItemPosition());
        insert.bindValue(2, item.PageNumber());
        insert.bindValue(3, text(item.ItemName()));
        insert.bindValue(4, text(item.ItemUrl()));
        insert.bindValue(5, text(item.CopyText()));
        insert.bindValue(6, text(item.ShopName()));
        insert.bindValue(7, text(item.ShopUrl()));
        insert.bindValue(8, item.ReviewNum());
        insert.bindValue(9, item.Price());
        insert.bindValue(10, text(item.ShippingCost()));
        if (!insert.exec())
            throw EDatabaseError(errorText(insert.lastError()));
    }
}

} // namespace Model
