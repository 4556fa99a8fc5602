/*
 * Checks the test database built by the schema and value scripts. It covers the schema version and
 * seed rows, the owner and permissions of the engine lock folder, and the SQL that the keyword
 * search and shop plaza code runs on its tables. That SQL includes sequence inserts with
 * "returning", the view of each condition's newest run, the due count, cascading deletes, and
 * defaults for rows inserted without values. SchemaTest is PelmoraDbTest unchanged and relies on
 * its Count, Scalar and Connection helpers.
 */
#include "PelmoraTestDb.h"

#include "pelmora/Model.h"
#include "shared/DateTime.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using Sys::TDateTime;

namespace {

using SchemaTest = PelmoraDbTest;

TEST_F(SchemaTest, ValueScriptLeavesSettingsGenresAndTemplate)
{
    // The version stored in the database must equal the version compiled into UnitDM.
    EXPECT_EQ(FDataModule->ReadSchemaVersion(), UnitDM::SCHEMA_VERSION);
    // SYSTEM must hold exactly one row; the later update without a where clause and "select first
    // 1" rely on this.
    EXPECT_EQ(Count(QStringLiteral("SYSTEM")), 1);
    // Genre 0 is the seeded all-genres entry, which conditions with genre 0 display.
    EXPECT_EQ(Scalar(QStringLiteral("select NAME from KEYWORD_SEARCH_GENRES where ID=0")).toString(),
              QStringLiteral("すべてのジャンル"));
    EXPECT_GT(Count(QStringLiteral("KEYWORD_SEARCH_GENRES")), 1);
    // Every seeded genre has a name, so no genre shows up blank.
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_GENRES"), QStringLiteral("NAME=''")), 0);
    EXPECT_EQ(Count(QStringLiteral("ITEM_TEMPLATES")), 1);
}

TEST_F(SchemaTest, EngineLockFolderIsPrivate)
{
    // The test environment must export this variable naming the engine's lock folder.
    const QByteArray folder = qgetenv("FIREBIRD_LOCK");
    ASSERT_FALSE(folder.isEmpty());
    struct stat st;
    ASSERT_EQ(::stat(folder.constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The folder must belong to the effective user running the tests.
    EXPECT_EQ(st.st_uid, ::geteuid());
    // No group or other permission bits may be set: mode 0700 & 0077 is 0 and passes, while 0750 &
    // 0077 is 050 and fails.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

// Statements of the keyword-search runs: sequences, returning ids, the view of the newest run
// and its sort text, the due count, and deletes that take runs and items along.
TEST_F(SchemaTest, KeywordSearchTablesServeTheirStatements)
{
    // One query serves every statement below, each closed before the next SetSQL.
    Db::TQuery q(Connection());
    // Binds each parameter by name, then opens the query, because an insert with "returning"
    // yields one row, and reads field 0 as the new id.
    const auto insertReturning = [&](const QString &sql, const Db::TParams &params) {
        q.SetSQL(sql);
        for (const auto &[name, value] : params)
            q.SetParam(name, value);
        q.Open();
        const int id = q.Field(0).toInt();
        q.Close();
        return id;
    };
    const QString insertCondition = QStringLiteral(
        "insert into KEYWORD_SEARCH_CONDITIONS (ID, KEYWORD_SEARCH_GENRE_ID, KEYWORD, PAGE_COUNT) values (next value "
        "for GEN_KEYWORD_SEARCH_CONDITIONS, :GENRE, :KEYWORD, :PAGE_COUNT) returning ID");
    // The test expects genre 100371 to read back through the join as レディースファッション.
    const int searched = insertReturning(insertCondition, {{QStringLiteral("GENRE"), 100371},
                                                           {QStringLiteral("KEYWORD"), QStringLiteral("帽子 夏")},
                                                           {QStringLiteral("PAGE_COUNT"), 5}});
    // This condition gets no run, so the view and the due count must treat it as never searched.
    const int never = insertReturning(insertCondition, {{QStringLiteral("GENRE"), 0},
                                                        {QStringLiteral("KEYWORD"), QStringLiteral("靴")},
                                                        {QStringLiteral("PAGE_COUNT"), 1}});
    // The time carries 890 ms; the view's text drops them, while the DATETIME column keeps them.
    const TDateTime runTime = TDateTime::EncodeDateTime(2024, 3, 4, 6, 5, 7, 890);
    // Run ids come from GEN_KEYWORD_SEARCH_DATETIMES, a generator not named after its table.
    const int run = insertReturning(
        QStringLiteral("insert into KEYWORD_SEARCH_TIMES (ID, KEYWORD_SEARCH_CONDITION_ID, DATETIME) values (next "
                       "value for GEN_KEYWORD_SEARCH_DATETIMES, :CONDITION, :DATETIME) returning ID"),
        {{QStringLiteral("CONDITION"), searched}, {QStringLiteral("DATETIME"), runTime.ToQDateTime()}});
    // The item name is repeated 200 times to fill a long text column, and it contains "&amp;",
    // which must come back verbatim; price -1 and a null shipping cost must also survive.
    insertReturning(
        QStringLiteral("insert into KEYWORD_SEARCH_ITEMS (ID, KEYWORD_SEARCH_TIME_ID, ITEM_POSITION, PAGE_NUMBER, "
                       "ITEM_NAME, ITEM_URL, COPY_TEXT, SHOP_NAME, SHOP_URL, REVIEW_NUM, PRICE, SHIPPING_COST) values "
                       "(next value for GEN_KEYWORD_SEARCH_ITEMS, :T, :POS, :PAGE, :NAME, :URL, :COPY, :SHOP, "
                       ":SHOP_URL, :REVIEWS, :PRICE, :SHIPPING) returning ID"),
        {{QStringLiteral("T"), run},
         {QStringLiteral("POS"), 48},
         {QStringLiteral("PAGE"), 2},
         {QStringLiteral("NAME"), QStringLiteral("麦わら帽子 &amp; リボン").repeated(200)},
         {QStringLiteral("URL"), QStringLiteral("http://example.jp/item")},
         {QStringLiteral("COPY"), QStringLiteral("送料無料")},
         {QStringLiteral("SHOP"), QStringLiteral("帽子屋")},
         {QStringLiteral("SHOP_URL"), QStringLiteral("http://example.jp/")},
         {QStringLiteral("REVIEWS"), 1234},
         {QStringLiteral("PRICE"), -1},
         {QStringLiteral("SHIPPING"), QString()}});

    // The condition list with genre name and newest run, newest first, never-searched last.
    q.SetSQL(QStringLiteral(
        "select KEYWORD_SEARCH_CONDITIONS.ID, KEYWORD_SEARCH_GENRES.NAME, LAST_SEARCH_DATETIMES.LAST_SEARCH_DATETIME "
        "from KEYWORD_SEARCH_CONDITIONS inner join KEYWORD_SEARCH_GENRES on "
        "KEYWORD_SEARCH_CONDITIONS.KEYWORD_SEARCH_GENRE_ID=KEYWORD_SEARCH_GENRES.ID left join LAST_SEARCH_DATETIMES "
        "on KEYWORD_SEARCH_CONDITIONS.ID=LAST_SEARCH_DATETIMES.KEYWORD_SEARCH_CONDITION_ID order by case when "
        "LAST_SEARCH_DATETIMES.LAST_SEARCH_DATETIME is not null then LAST_SEARCH_DATETIMES.LAST_SEARCH_DATETIME else "
        "'2000/01/01 00:00:00:00' end desc, KEYWORD_SEARCH_CONDITIONS.ID"));
    // Ordering puts rows that have a last time newest first, treats null as the old literal so
    // never-searched conditions sort last, and breaks ties by ID.
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.AsInteger(QStringLiteral("ID")), searched);
    EXPECT_EQ(q.AsString(QStringLiteral("NAME")), QStringLiteral("レディースファッション"));
    // The view gives the newest run as text down to seconds.
    EXPECT_EQ(q.AsString(QStringLiteral("LAST_SEARCH_DATETIME")), QStringLiteral("2024/03/04 06:05:07"));
    q.Next();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.AsInteger(QStringLiteral("ID")), never);
    // The left join leaves the never-searched condition with a null time rather than dropping its
    // row.
    EXPECT_TRUE(q.IsNull(QStringLiteral("LAST_SEARCH_DATETIME")));
    q.Close();

    // Conditions whose newest run is before a mark, a condition without runs counting as 2000-01-01.
    const auto dueCount = [&](TDateTime mark) {
        // Groups runs per condition, takes the newest or falls back to a fixed old timestamp, and
        // counts the conditions below the mark.
        q.SetSQL(QStringLiteral(
            "select count(*) from (select KEYWORD_SEARCH_CONDITIONS.ID, coalesce(max(KEYWORD_SEARCH_TIMES.DATETIME), "
            "cast('2000-01-01 00:00:00' as timestamp)) as LAST_TIME from KEYWORD_SEARCH_CONDITIONS left join "
            "KEYWORD_SEARCH_TIMES on KEYWORD_SEARCH_CONDITIONS.ID=KEYWORD_SEARCH_TIMES.KEYWORD_SEARCH_CONDITION_ID "
            "group by KEYWORD_SEARCH_CONDITIONS.ID) where LAST_TIME < :MARK"));
        q.SetParam(QStringLiteral("MARK"), mark);
        q.Open();
        const int count = q.Field(0).toInt();
        q.Close();
        return count;
    };
    // The mark falls five minutes before the stored run, so only the never-searched condition is
    // due: 1.
    EXPECT_EQ(dueCount(TDateTime::EncodeDateTime(2024, 3, 4, 6, 0, 0)), 1);
    // The mark falls a day later, so the searched condition is due as well: 2.
    EXPECT_EQ(dueCount(TDateTime::EncodeDateTime(2024, 3, 5, 6, 0, 0)), 2);

    q.SetSQL(QStringLiteral("select ITEM_NAME, REVIEW_NUM, PRICE, SHIPPING_COST, DATETIME from KEYWORD_SEARCH_ITEMS "
                            "inner join KEYWORD_SEARCH_TIMES on KEYWORD_SEARCH_ITEMS.KEYWORD_SEARCH_TIME_ID="
                            "KEYWORD_SEARCH_TIMES.ID order by ITEM_POSITION"));
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.AsString(QStringLiteral("ITEM_NAME")), QStringLiteral("麦わら帽子 &amp; リボン").repeated(200));
    EXPECT_EQ(q.AsInteger(QStringLiteral("REVIEW_NUM")), 1234);
    EXPECT_EQ(q.AsInteger(QStringLiteral("PRICE")), -1);
    // A null SHIPPING_COST reads back as an empty QString.
    EXPECT_EQ(q.AsString(QStringLiteral("SHIPPING_COST")), QString());
    // The stored time comes back whole, the 890 ms included.
    EXPECT_EQ(q.AsDateTime(QStringLiteral("DATETIME")), runTime);
    q.Close();

    // Deleting a condition takes its runs and their items along.
    Connection().ExecSQL(QStringLiteral("delete from KEYWORD_SEARCH_CONDITIONS where ID=:ID"),
                         {{QStringLiteral("ID"), searched}});
    // Deleting the condition alone removed its run and that run's item, so both tables are empty.
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_TIMES")), 0);
    EXPECT_EQ(Count(QStringLiteral("KEYWORD_SEARCH_ITEMS")), 0);
}

TEST_F(SchemaTest, ShopPlazaTableAndLastUploadColumn)
{
    // Shop ids come from SEQ_SHOPS, named differently from the keyword search generators.
    const int shop = Scalar(QStringLiteral("insert into SHOPS (ID, NAME) values (next value for SEQ_SHOPS, '店') "
                                           "returning ID"))
                         .toInt();
    const TDateTime uploaded = TDateTime::EncodeDateTime(2014, 12, 27, 5, 18, 5);
    // The template columns must keep CRLF pairs, quotes and tag-like text exactly as given.
    const int plaza = Scalar(QStringLiteral("insert into SHOP_PLAZAS (ID, SHOP_ID, TEMPLATE_HEADER, TEMPLATE_BODY, "
                                            "TEMPLATE_FOOTER, ENCODING, DIR, FILENAME, LASTUPLOAD) values (next value "
                                            "for SEQ_SHOP_PLAZAS, :SHOP_ID, :H, :B, :F, 2, '/plaza', 'index.html', "
                                            ":LASTUPLOAD) returning ID"),
                             {{QStringLiteral("SHOP_ID"), shop},
                              {QStringLiteral("H"), QStringLiteral("<title><#CHANNELTITLE></title>")},
                              {QStringLiteral("B"), QStringLiteral("<li>[<#ITEMDATE FORMAT=\"yyyy年mm月dd日\">]</li>")},
                              {QStringLiteral("F"), QStringLiteral("</ul>\r\n</body>")},
                              {QStringLiteral("LASTUPLOAD"), uploaded.ToQDateTime()}})
                          .toInt();
    Db::TQuery q(Connection());
    // Rows are joined to their shop, whose name is exposed as SHOP_NAME, and ordered by shop, then
    // plaza.
    q.SetSQL(QStringLiteral("select SHOP_PLAZAS.*, SHOPS.NAME as SHOP_NAME from SHOP_PLAZAS inner join SHOPS on "
                            "SHOP_PLAZAS.SHOP_ID=SHOPS.ID order by SHOPS.ID, SHOP_PLAZAS.ID"));
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.AsInteger(QStringLiteral("ID")), plaza);
    EXPECT_EQ(q.AsString(QStringLiteral("SHOP_NAME")), QStringLiteral("店"));
    EXPECT_EQ(q.AsString(QStringLiteral("TEMPLATE_BODY")), QStringLiteral("<li>[<#ITEMDATE FORMAT=\"yyyy年mm月dd日\">]</li>"));
    EXPECT_EQ(q.AsString(QStringLiteral("TEMPLATE_FOOTER")), QStringLiteral("</ul>\r\n</body>"));
    // LASTUPLOAD keeps the time given at insert.
    EXPECT_EQ(q.AsDateTime(QStringLiteral("LASTUPLOAD")), uploaded);
    q.Close();

    // A row inserted without a time counts as never uploaded.
    const int unsent = Scalar(QStringLiteral("insert into SHOP_PLAZAS (ID, SHOP_ID) values (next value for "
                                             "SEQ_SHOP_PLAZAS, :SHOP_ID) returning ID"),
                              {{QStringLiteral("SHOP_ID"), shop}})
                           .toInt();
    q.SetSQL(QStringLiteral("select LASTUPLOAD from SHOP_PLAZAS where ID=:ID"));
    q.SetParam(QStringLiteral("ID"), unsent);
    q.Open();
    // The minimal insert leaves LASTUPLOAD reading as a default TDateTime.
    EXPECT_EQ(q.AsDateTime(QStringLiteral("LASTUPLOAD")), TDateTime());
    q.Close();

    // The update has no where clause, which is sound only because SYSTEM holds a single row.
    Connection().ExecSQL(QStringLiteral("update SYSTEM set RAKUTEN_SHOPPLAZA_LASTUPLOAD=:T"),
                         {{QStringLiteral("T"), uploaded.ToQDateTime()}});
    EXPECT_EQ(TDateTime::FromQDateTime(Scalar(QStringLiteral("select first 1 RAKUTEN_SHOPPLAZA_LASTUPLOAD from SYSTEM")).toDateTime()),
              uploaded);
}

} // namespace
