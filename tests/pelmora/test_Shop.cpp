/*
 * Exercises the shop model functions against the test database from PelmoraDbTest. It covers
 * saving and reading shops and shop pages, listing them, deleting shops and pages with their
 * links, and reading and writing system settings. It then checks, without a database, page
 * validation, encodings, the text form of list records, URL and file-path joining, and temporary
 * folders. MakeShop and ShopTest::AddShop/AddPage build rows that pass every rule, so each test
 * changes only the field it is about. MessageOf turns a thrown Exception into its message so exact
 * texts can be compared. Many checks assert that Query() is inactive afterwards, so the shared
 * query must be closed both after success and after a raised error.
 */
#include "PelmoraTestDb.h"

#include "pelmora/ModelBanner.h"
#include "pelmora/ModelShop.h"
#include "shared/Exceptions.h"

#include <QDir>
#include <QFileInfo>

using namespace Model;

namespace {

// Fills every field the uploadable-page rule looks at (host, user, password, RakutenUrl), so a
// test can clear exactly one of them. The password holds both quote characters so the read-back
// check shows quotes survive storage. The trailing -1 is the id of a record not yet stored, so
// SaveShop inserts it.
TShop MakeShop(const QString &name, const QString &url = QStringLiteral("myshop"))
{
    TShop shop = TShop::New(name, QStringLiteral("ftp.example.jp"), QStringLiteral("user"),
                            QStringLiteral("pa'ss\"word"), 16910, 1, -1);
    shop.RakutenUrl = url;
    shop.RakutenNumber = QStringLiteral("123456");
    return shop;
}

// Returns the message of an Exception thrown by fn, or "(no exception)" when nothing is thrown, so
// a missing throw shows up as a readable string mismatch. Exceptions of other types are not caught
// and fail the test.
template <typename Fn>
QString MessageOf(Fn &&fn)
{
    try {
        fn();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(no exception)");
}

class ShopTest : public PelmoraDbTest
{
protected:
    // Inserts a shop built by MakeShop and returns the id that SaveShop gives back.
    int AddShop(const QString &name, const QString &url = QStringLiteral("myshop"))
    {
        return SaveShop(Query(), MakeShop(name, url));
    }
    // Starts from TShopPage::Default so the page passes validation. imageDir lets the
    // uploadable-pages test store a null image folder.
    int AddPage(int shopId, const QString &name, const QString &imageDir = QStringLiteral("/banner/image"))
    {
        TShopPage page = TShopPage::Default(shopId);
        page.Name = name;
        page.ImageDir = imageDir;
        return SaveShopPage(Query(), page);
    }
};

TEST_F(ShopTest, SaveInsertsThenUpdatesAndReadsBack)
{
    EXPECT_EQ(GetShopCount(Query()), 0);
    const TShop shop = MakeShop(QStringLiteral("日本の店"));
    // SaveShop returns the id it inserted. Saving again with that id, as done further down,
    // returns the same id and updates the row.
    const int id = SaveShop(Query(), shop);
    EXPECT_NE(id, -1);
    EXPECT_EQ(shop.Id, -1); // the record passed in is not changed
    // SaveShop must leave the shared query closed.
    EXPECT_FALSE(Query().Active());

    TShop read = GetShop(Query(), id);
    EXPECT_EQ(read.Id, id);
    EXPECT_EQ(read.Name, QStringLiteral("日本の店"));
    EXPECT_EQ(read.Host, QStringLiteral("ftp.example.jp"));
    EXPECT_EQ(read.User, QStringLiteral("user"));
    EXPECT_EQ(read.Password, QStringLiteral("pa'ss\"word"));
    EXPECT_EQ(read.Port, 16910);
    EXPECT_EQ(read.TransferMode, 1);
    EXPECT_EQ(read.RakutenUrl, QStringLiteral("myshop"));
    EXPECT_EQ(read.RakutenNumber, QStringLiteral("123456"));

    read.Name = QStringLiteral("改名");
    read.Password = QString(); // a null text is stored as empty text
    read.Port = 21;
    EXPECT_EQ(SaveShop(Query(), read), id);
    const TShop updated = GetShop(Query(), id);
    EXPECT_EQ(updated.Name, QStringLiteral("改名"));
    EXPECT_EQ(updated.Password, QString());
    EXPECT_EQ(updated.Port, 21);
    EXPECT_EQ(GetShopCount(Query()), 1);

    // A second shop shows that GetShops returns rows in the order they were added, with the
    // smaller id first.
    const int second = AddShop(QStringLiteral("二号店"));
    const TShopDynArray shops = GetShops(Query());
    ASSERT_EQ(shops.size(), 2);
    EXPECT_EQ(shops[0].Id, id);
    EXPECT_EQ(shops[1].Id, second);
}

TEST_F(ShopTest, MissingRowsRaiseTheirMessagesAndCloseTheQuery)
{
    // Each getter has its own not-found message: one for the shop's FTP settings, one for the page
    // settings, and one for the system information. All three leave the query closed after
    // raising.
    EXPECT_EQ(MessageOf([&] { GetShop(Query(), 99); }), QStringLiteral("FTP設定が見つかりませんでした。"));
    EXPECT_FALSE(Query().Active());
    EXPECT_EQ(MessageOf([&] { GetShopPage(Query(), 99); }), QStringLiteral("ページ設定が見つかりませんでした。"));
    EXPECT_FALSE(Query().Active());
    // Emptying SYSTEM gives ReadSystemSettings no row to read.
    Connection().ExecSQL(QStringLiteral("delete from SYSTEM"));
    EXPECT_EQ(MessageOf([&] { ReadSystemSettings(Query()); }), QStringLiteral("システム情報が見つかりませんでした。"));
    EXPECT_FALSE(Query().Active());
    // The image address needs the page's shop.
    const TShopPage orphan = TShopPage::Default(99);
    // GetImageUrl looks up the shop by the page's ShopId, so a page pointing at the missing shop
    // 99 raises the shop's not-found message.
    EXPECT_EQ(MessageOf([&] { orphan.GetImageUrl(Query()); }), QStringLiteral("FTP設定が見つかりませんでした。"));
}

TEST_F(ShopTest, PagesAreStoredPerShopAndNeverMoveOnUpdate)
{
    const int shopA = AddShop(QStringLiteral("A"));
    const int shopB = AddShop(QStringLiteral("B"));
    // The template holds a tag and a CRLF line break, so the read-back check shows multi-line text
    // survives storage unchanged.
    TShopPage page = TShopPage::New(QStringLiteral("トップ"), QStringLiteral("<p><#BANNER></p>\r\n行2"), 3, 2,
                                    QStringLiteral("/dir"), QStringLiteral("top.html"), QStringLiteral("/img"), shopA, -1);
    const int id = SaveShopPage(Query(), page);
    AddPage(shopB, QStringLiteral("other"));

    TShopPage read = GetShopPage(Query(), id);
    EXPECT_EQ(read.Id, id);
    EXPECT_EQ(read.ShopId, shopA);
    EXPECT_EQ(read.Name, QStringLiteral("トップ"));
    EXPECT_EQ(read.Template, QStringLiteral("<p><#BANNER></p>\r\n行2"));
    EXPECT_EQ(read.BannerCount, 3);
    EXPECT_EQ(read.Encoding, 2);
    EXPECT_EQ(read.Dir, QStringLiteral("/dir"));
    EXPECT_EQ(read.FileName, QStringLiteral("top.html"));
    EXPECT_EQ(read.ImageDir, QStringLiteral("/img"));

    // The ShopId change is ignored on update: the page stays under shopA while Name is written, so
    // an update never moves a page to another shop.
    read.ShopId = shopB;
    read.Name = QStringLiteral("renamed");
    EXPECT_EQ(SaveShopPage(Query(), read), id);
    const TShopPage updated = GetShopPage(Query(), id);
    EXPECT_EQ(updated.ShopId, shopA);
    EXPECT_EQ(updated.Name, QStringLiteral("renamed"));

    const TShopPageDynArray pagesA = GetShopPages(Query(), shopA);
    ASSERT_EQ(pagesA.size(), 1);
    EXPECT_EQ(pagesA[0].Id, id);
    // A shop id with no pages gives an empty list, not an error.
    EXPECT_EQ(GetShopPages(Query(), 12345).size(), 0);
}

TEST_F(ShopTest, PageNamesListShopsAndPagesInIdOrder)
{
    const int shopA = AddShop(QStringLiteral("店A"));
    const int shopB = AddShop(QStringLiteral("店B"));
    AddShop(QStringLiteral("ページのない店"));
    // Pages are added out of order, with shop B's page first. The expected list is therefore
    // sorted by shop and then by page id, not by insertion. The shop with no pages does not appear
    // at all.
    const int b1 = AddPage(shopB, QStringLiteral("b1"));
    const int a1 = AddPage(shopA, QStringLiteral("a1"));
    const int a2 = AddPage(shopA, QStringLiteral("a2"));
    const QList<TShopName_ShopPageId_ShopPageName> expected{
        TShopName_ShopPageId_ShopPageName::Create(QStringLiteral("店A"), a1, QStringLiteral("a1")),
        TShopName_ShopPageId_ShopPageName::Create(QStringLiteral("店A"), a2, QStringLiteral("a2")),
        TShopName_ShopPageId_ShopPageName::Create(QStringLiteral("店B"), b1, QStringLiteral("b1")),
    };
    EXPECT_EQ(GetShopPageNames(Query()), expected);
}

// Each case stores one shop with one page and breaks at most one requirement. Only the first case
// keeps them all, so its page alone should be listed. That case also uses an empty shop name,
// which shows the name is not a requirement.
TEST_F(ShopTest, UploadablePagesNeedFtpAccountShopAddressAndImageFolder)
{
    struct Case
    {
        const char *field;
        bool uploadable;
    };
    const Case cases[] = {{"", true},      {"HOST", false},     {"USER", false},     {"PASSWORD", false},
                          {"RAKUTEN_URL", false}, {"IMAGE_DIR", false}};
    QList<int> expected;
    for (const Case &c : cases) {
        TShop shop = MakeShop(QString::fromLatin1(c.field));
        const QString field = QString::fromLatin1(c.field);
        if (field == u"HOST")
            shop.Host.clear();
        if (field == u"USER")
            shop.User.clear();
        if (field == u"PASSWORD")
            shop.Password.clear();
        if (field == u"RAKUTEN_URL")
            shop.RakutenUrl.clear();
        const int shopId = SaveShop(Query(), shop);
        // The IMAGE_DIR case stores a null image folder; every other case uses "/img".
        const int pageId = AddPage(shopId, field, field == u"IMAGE_DIR" ? QString() : QStringLiteral("/img"));
        if (c.uploadable)
            expected.append(pageId);
    }
    QList<int> ids;
    // Compares in order, so GetUploadableShopPages must return pages in the order they were added
    // here.
    for (const TShopPage &page : GetUploadableShopPages(Query()))
        ids.append(page.Id);
    EXPECT_EQ(ids, expected);
}

// Pages, links, history and shop-plaza rows of one shop with one page and one linked banner.
struct ShopWithBanner
{
    int ShopId, PageId, BannerId;
};

// Fill builds a shop with one page, one banner linked to that page, an upload history row and a
// SHOP_PLAZAS row. Every table the delete functions touch therefore has a row to keep or remove.
class ShopDeleteTest : public ShopTest
{
protected:
    ShopWithBanner Fill(const QString &name)
    {
        ShopWithBanner result{};
        result.ShopId = AddShop(name);
        result.PageId = AddPage(result.ShopId, name);
        result.BannerId = SaveBanner(Query(), TBanner::New(name, 1, Sys::TDateTime::EncodeDate(2020, 1, 1),
                                                           Sys::TDateTime::EncodeDate(2030, 1, 1), QStringLiteral("<b/>"), -1));
        // Links the banner to the listed pages. Calling it again with two pages, as a later test
        // does, leaves both linked.
        SaveShopPagesBanners(Connection(), result.BannerId, {result.PageId});
        SaveUploadHistory(Connection(), result.PageId, {result.BannerId});
        // SHOP_PLAZAS is filled with direct SQL, taking its id from the sequence and binding the
        // shop id.
        Connection().ExecSQL(QStringLiteral("insert into SHOP_PLAZAS (ID, SHOP_ID) values (next value for "
                                            "SEQ_SHOP_PLAZAS, :SHOP_ID)"),
                             {{QStringLiteral("SHOP_ID"), result.ShopId}});
        return result;
    }
    // Counts the banner link rows of one page.
    int Links(int pageId) { return Count(QStringLiteral("SHOP_PAGES_BANNERS"), QStringLiteral("SHOP_PAGE_ID=%1").arg(pageId)); }
};

TEST_F(ShopDeleteTest, DeleteShopKeepsHistoryAndShopPlazaRows)
{
    const ShopWithBanner gone = Fill(QStringLiteral("gone"));
    const ShopWithBanner kept = Fill(QStringLiteral("kept"));
    // DeleteShop commits its own work when the caller has no transaction, so none is left open.
    DeleteShop(Connection(), gone.ShopId);
    EXPECT_FALSE(Connection().InTransaction());

    // The shop, its pages and their links are gone. The banner, upload history and shop-plaza rows
    // remain.
    EXPECT_EQ(Count(QStringLiteral("SHOPS"), QStringLiteral("ID=%1").arg(gone.ShopId)), 0);
    EXPECT_EQ(Count(QStringLiteral("SHOP_PAGES"), QStringLiteral("SHOP_ID=%1").arg(gone.ShopId)), 0);
    EXPECT_EQ(Links(gone.PageId), 0);
    EXPECT_EQ(Count(QStringLiteral("BANNERS"), QStringLiteral("ID=%1").arg(gone.BannerId)), 1);
    EXPECT_EQ(Count(QStringLiteral("UPLOAD_HISTORY"), QStringLiteral("SHOP_PAGE_ID=%1").arg(gone.PageId)), 1);
    EXPECT_EQ(Count(QStringLiteral("SHOP_PLAZAS"), QStringLiteral("SHOP_ID=%1").arg(gone.ShopId)), 1);

    // The other shop's page and link are untouched.
    EXPECT_EQ(Count(QStringLiteral("SHOP_PAGES"), QStringLiteral("SHOP_ID=%1").arg(kept.ShopId)), 1);
    EXPECT_EQ(Links(kept.PageId), 1);
}

TEST_F(ShopDeleteTest, FailingDeleteShopLeavesNothingHalfDone)
{
    const ShopWithBanner shop = Fill(QStringLiteral("blocked"));
    // A row that refuses the shop's removal makes the last of the three statements fail.
    Connection().ExecSQL(QStringLiteral("create table BLOCKER (SHOP_ID integer references SHOPS (ID))"));
    Connection().ExecSQL(QStringLiteral("insert into BLOCKER values (%1)").arg(shop.ShopId));

    // The database error reaches the caller. Afterwards no transaction is open and the shop, page
    // and link rows all remain, so the deletes that ran before the failing one were undone.
    EXPECT_THROW(DeleteShop(Connection(), shop.ShopId), EDatabaseError);
    EXPECT_FALSE(Connection().InTransaction());
    EXPECT_EQ(Count(QStringLiteral("SHOPS"), QStringLiteral("ID=%1").arg(shop.ShopId)), 1);
    EXPECT_EQ(Count(QStringLiteral("SHOP_PAGES"), QStringLiteral("ID=%1").arg(shop.PageId)), 1);
    EXPECT_EQ(Links(shop.PageId), 1);
}

TEST_F(ShopDeleteTest, DeletesJoinTheCallersTransaction)
{
    const ShopWithBanner shop = Fill(QStringLiteral("undo"));
    // With a caller's transaction open, the three deletes neither commit nor end it. The rollback
    // therefore restores every row they removed.
    Connection().StartTransaction();
    DeleteShopPage(Connection(), shop.PageId);
    DeleteBanner(Connection(), shop.BannerId);
    DeleteShop(Connection(), shop.ShopId);
    EXPECT_TRUE(Connection().InTransaction());
    Connection().Rollback();
    EXPECT_EQ(Count(QStringLiteral("SHOPS"), QStringLiteral("ID=%1").arg(shop.ShopId)), 1);
    EXPECT_EQ(Count(QStringLiteral("SHOP_PAGES"), QStringLiteral("ID=%1").arg(shop.PageId)), 1);
    EXPECT_EQ(Count(QStringLiteral("BANNERS"), QStringLiteral("ID=%1").arg(shop.BannerId)), 1);
    EXPECT_EQ(Links(shop.PageId), 1);
}

TEST_F(ShopDeleteTest, DeleteShopPageRemovesPageAndLinksButKeepsHistory)
{
    const ShopWithBanner shop = Fill(QStringLiteral("page"));
    // A second page linked to the same banner shows that only the deleted page's links go.
    const int otherPage = AddPage(shop.ShopId, QStringLiteral("other"));
    SaveShopPagesBanners(Connection(), shop.BannerId, {shop.PageId, otherPage});
    DeleteShopPage(Connection(), shop.PageId);
    EXPECT_EQ(Count(QStringLiteral("SHOP_PAGES"), QStringLiteral("ID=%1").arg(shop.PageId)), 0);
    EXPECT_EQ(Links(shop.PageId), 0);
    EXPECT_EQ(Links(otherPage), 1);
    // Upload history of the deleted page is kept.
    EXPECT_EQ(Count(QStringLiteral("UPLOAD_HISTORY"), QStringLiteral("SHOP_PAGE_ID=%1").arg(shop.PageId)), 1);
}

TEST_F(ShopTest, SystemSettingsWriteLeavesVersionAndLastUploadAlone)
{
    // These are the values the test database starts with.
    const TSystemSettings initial = ReadSystemSettings(Query());
    EXPECT_EQ(initial.Version, 5);
    EXPECT_EQ(initial.TimerInterval, 10);
    EXPECT_FALSE(initial.PutInTasktray);
    EXPECT_FALSE(initial.StartTimer);
    EXPECT_EQ(initial.RakutenShopPlazaLastUpload, Sys::TDateTime()); // null reads as the zero date

    const Sys::TDateTime lastUpload = Sys::TDateTime::EncodeDateTime(2024, 5, 6, 7, 8, 9, 123);
    // The last-upload column is set directly. WriteSystemSettings is then given a different
    // Version and last-upload. The read-back shows both columns keep their table values, so the
    // write never touches them.
    Connection().ExecSQL(QStringLiteral("update SYSTEM set RAKUTEN_SHOPPLAZA_LASTUPLOAD=:T"),
                         {{QStringLiteral("T"), lastUpload.ToQDateTime()}});

    TSystemSettings changed = initial;
    changed.Version = 99;
    changed.RakutenShopPlazaLastUpload = Sys::TDateTime::EncodeDate(2000, 1, 1);
    changed.TimerInterval = 30;
    changed.PutInTasktray = true;
    changed.KeywordSearchHour = 23;
    changed.RakutenShopPlazaHour = 4;
    changed.StartTimer = true;
    WriteSystemSettings(Query(), changed);

    const TSystemSettings read = ReadSystemSettings(Query());
    EXPECT_EQ(read.Version, 5);
    EXPECT_EQ(read.RakutenShopPlazaLastUpload, lastUpload);
    EXPECT_EQ(read.TimerInterval, 30);
    EXPECT_TRUE(read.PutInTasktray);
    EXPECT_EQ(read.KeywordSearchHour, 23);
    EXPECT_EQ(read.RakutenShopPlazaHour, 4);
    EXPECT_TRUE(read.StartTimer);
    // PutInTasktray is stored as the integer 1.
    EXPECT_EQ(Scalar(QStringLiteral("select PUT_IN_TASKTRAY from SYSTEM")).toInt(), 1);
}

TEST(SystemSettings, KeywordSearchHourMustBeAnHourOfTheDay)
{
    // -1 and 24 lie just outside 0..23, and 0 and 23 are its edges. A valid hour gives an empty
    // message.
    for (const auto &[hour, valid] : {std::pair{-1, false}, {0, true}, {23, true}, {24, false}}) {
        TSystemSettings settings;
        settings.KeywordSearchHour = hour;
        EXPECT_EQ(settings.IsValid(), valid) << hour;
        EXPECT_EQ(settings.GetErrorMessage(),
                  valid ? QString() : QStringLiteral("キーワード検索設定の実行時間は0～23の数値を入力してください。"))
            << hour;
    }
}

// ---------------------------------------------------------------------------------------------
// Records without database

TEST(ShopPage, DefaultPageOfAShop)
{
    const TShopPage page = TShopPage::Default(7);
    EXPECT_EQ(page.Id, -1);
    EXPECT_EQ(page.ShopId, 7);
    EXPECT_EQ(page.Name, QStringLiteral("バナー"));
    EXPECT_EQ(page.Template, DEFAULT_PAGE_TEMPLATE());
    EXPECT_EQ(page.BannerCount, 2);
    EXPECT_EQ(page.Encoding, 0);
    EXPECT_EQ(page.Dir, QStringLiteral("/banner"));
    EXPECT_EQ(page.FileName, QStringLiteral("banner.html"));
    EXPECT_EQ(page.ImageDir, QStringLiteral("/banner/image"));
    EXPECT_TRUE(page.IsValid());
    // Encoding 0 gives the name Shift_JIS.
    EXPECT_EQ(GetShopPageEncodingName(page), QStringLiteral("Shift_JIS"));
}

TEST(ShopPage, ValidationListsEveryFailedRuleInOrder)
{
    TShopPage page = TShopPage::Default(1);
    page.Name.clear();
    page.Template.clear();
    page.BannerCount = 0;
    page.Encoding = 3;
    page.FileName.clear();
    // With five rules broken at once, the message lists each failure joined by "\n" with no
    // trailing break, in the order name, template, banner count, encoding, file name.
    EXPECT_FALSE(page.IsValid());
    EXPECT_EQ(GetShopPageErrorMessage(page),
              QStringLiteral("設定名が入力されていません。\nテンプレートが入力されていません。\nバナー数が不正な値です。\n"
                             "エンコーディングが不正な値です。\nファイル名が入力されていません。"));

    struct Case
    {
        void (*change)(TShopPage &);
        const char *message;
    };
    // Each case breaks at most one rule, and an empty expected message means the page is still
    // valid.
    const Case cases[] = {
        {[](TShopPage &p) { p.Name = QStringLiteral(" "); }, ""}, // a blank is not empty
        {[](TShopPage &p) { p.Encoding = -1; }, "エンコーディングが不正な値です。"},
        {[](TShopPage &p) { p.BannerCount = -3; }, "バナー数が不正な値です。"},
        {[](TShopPage &p) { p.Dir.clear(), p.ImageDir.clear(); }, ""}, // folders are not tested
        {[](TShopPage &p) { p.FileName.clear(); }, "ファイル名が入力されていません。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.message));
        TShopPage changed = TShopPage::Default(1);
        c.change(changed);
        EXPECT_EQ(GetShopPageErrorMessage(changed), QString::fromUtf8(c.message));
        // IsValid must agree with the message being empty.
        EXPECT_EQ(changed.IsValid(), QString::fromUtf8(c.message).isEmpty());
    }
}

TEST(ShopPage, EncodingsByIndex)
{
    // Only indexes 0 to 2 are known. An unknown index gives an empty name here but an exception
    // from GetEncoding.
    EXPECT_EQ(GetEncodingName(0), QStringLiteral("Shift_JIS"));
    EXPECT_EQ(GetEncodingName(1), QStringLiteral("EUC-JP"));
    EXPECT_EQ(GetEncodingName(2), QStringLiteral("UTF-8"));
    EXPECT_EQ(GetEncodingName(5), QString());
    EXPECT_EQ(GetEncodingName(-1), QString());
    // Each name is followed by "\n", including the last.
    EXPECT_EQ(GetEncodingNames(), QStringLiteral("Shift_JIS\nEUC-JP\nUTF-8\n"));

    const QString text = QStringLiteral("日本");
    const std::pair<int, QByteArray> expected[] = {{0, QByteArray("\x93\xFA\x96\x7B")},
                                                   {1, QByteArray("\xC6\xFC\xCB\xDC")},
                                                   {2, QByteArray("\xE6\x97\xA5\xE6\x9C\xAC")}};
    // Each encoding must turn the text into the listed bytes and read them back to the same text.
    // Only index 2 has a preamble.
    for (const auto &[index, bytes] : expected) {
        const TTextEncoding encoding = GetEncoding(index);
        EXPECT_EQ(encoding.GetBytes(text), bytes) << index;
        EXPECT_EQ(encoding.GetString(bytes), text) << index;
        EXPECT_EQ(encoding.GetPreamble(), index == 2 ? QByteArray("\xEF\xBB\xBF") : QByteArray()) << index;
    }
    EXPECT_EQ(MessageOf([] { GetEncoding(5); }), QStringLiteral("不正なエンコーディングです。"));
    EXPECT_EQ(MessageOf([] { GetEncoding(-1); }), QStringLiteral("不正なエンコーディングです。"));
}

TEST(ShopPage, ListRecordTextFormRoundTrips)
{
    const auto record = TShopName_ShopPageId_ShopPageName::Create(QStringLiteral("店, \"A\""), 42, QStringLiteral("ページ 1"));
    // Text fields are quoted with inner quotes doubled, and the number is left bare. A comma or
    // quote in a shop name therefore survives FromString.
    EXPECT_EQ(record.ToString(), QStringLiteral("\"店, \"\"A\"\"\",42,\"ページ 1\""));
    TShopName_ShopPageId_ShopPageName read;
    read.FromString(record.ToString());
    EXPECT_EQ(read, record);
    EXPECT_TRUE(read != TShopName_ShopPageId_ShopPageName::Create(QStringLiteral("店, \"A\""), 42, QStringLiteral("ページ 2")));

    TShopName_ShopPageId_ShopPageName bad = record;
    // Two fields raise EListError, and a non-numeric id raises EConvertError.
    EXPECT_THROW(bad.FromString(QStringLiteral("a,1")), EListError);
    EXPECT_THROW(bad.FromString(QStringLiteral("a,x,b")), EConvertError);
    EXPECT_EQ(bad, record); // a failed read changes nothing
}

struct UrlCase
{
    QStringList parts;
    const char *expected;
};

// CombineUrlPath skips null parts and collapses repeated slashes. The two multi-part cases also
// end with a slash, while a single part keeps its own ending, for example "a//b" gives "a/b".
TEST(Addresses, CombineUrlPathJoinsWithSingleSlashes)
{
    const UrlCase cases[] = {
        {{QStringLiteral("/"), QString(), QStringLiteral("/a//b/")}, "/a/b/"},
        {{QStringLiteral("/"), QStringLiteral("myshop"), QStringLiteral("/banner/image")}, "/myshop/banner/image/"},
        {{QStringLiteral("a")}, "a"},
        {{QStringLiteral("a//b")}, "a/b"},
        {{}, ""},
    };
    for (const UrlCase &c : cases)
        EXPECT_EQ(CombineUrlPath(c.parts), QString::fromUtf8(c.expected)) << c.parts.join(u'|').toStdString();
}

TEST_F(ShopTest, ImageAddressAndFeedAddressOfAShop)
{
    const int shopId = AddShop(QStringLiteral("A"), QStringLiteral("myshop"));
    TShopPage page = TShopPage::Default(shopId);
    // The result equals the base address plus what CombineUrlPath gives for "/", the shop's
    // RakutenUrl and the page's ImageDir: "myshop" and "/banner/image" give
    // "/myshop/banner/image/".
    EXPECT_EQ(page.GetImageUrl(Query()), GetShopWebBaseUrl() + QStringLiteral("/myshop/banner/image/"));
    page.ImageDir = QStringLiteral("img//x");
    EXPECT_EQ(page.GetImageUrl(Query()), GetShopWebBaseUrl() + QStringLiteral("/myshop/img/x/"));

    // With no RakutenUrl the address holds only the cleaned image folder.
    const int noUrl = AddShop(QStringLiteral("B"), QString());
    page.ShopId = noUrl;
    page.ImageDir = QStringLiteral("/a//b/");
    EXPECT_EQ(page.GetImageUrl(Query()), GetShopWebBaseUrl() + QStringLiteral("/a/b/"));

    // Only the two ends of the base and feed addresses are checked.
    EXPECT_TRUE(GetShopWebBaseUrl().startsWith(QStringLiteral("http://")));
    EXPECT_TRUE(GetShopWebBaseUrl().endsWith(QStringLiteral("/gold")));
    const QString rss = GetShopRssUrl(GetShop(Query(), shopId));
    EXPECT_TRUE(rss.startsWith(QStringLiteral("http://")));
    EXPECT_TRUE(rss.endsWith(QStringLiteral("/myshop/rss"))) << rss.toStdString();
}

struct PathCase
{
    QStringList parts;
    const char *expected; // nullptr: refused
};

// CombinePath joins with "/" and turns backslashes into slashes. It refuses, with one message, a
// part that starts with either slash, a ".." that climbs out of the base, or a NUL in any part,
// including the base. "a..b.html" shows that only a whole ".." segment counts.
TEST(Paths, CombinePathJoinsRelativeNamesAndRefusesEscapes)
{
    const PathCase cases[] = {
        {{QStringLiteral("/tmp/w"), QStringLiteral("banner.html")}, "/tmp/w/banner.html"},
        {{QStringLiteral("/tmp/w/"), QStringLiteral("banner.html")}, "/tmp/w/banner.html"},
        {{QStringLiteral("/base"), QStringLiteral("Rondel.co.ltd"), QStringLiteral("Pelmora"), QStringLiteral("PELMORA.DB")},
         "/base/Rondel.co.ltd/Pelmora/PELMORA.DB"},
        {{QStringLiteral("/tmp/w"), QStringLiteral("sub\\page.html")}, "/tmp/w/sub/page.html"},
        {{QStringLiteral("/tmp/w"), QStringLiteral("a..b.html")}, "/tmp/w/a..b.html"},
        {{QStringLiteral("/tmp/w"), QString()}, "/tmp/w"},
        {{QStringLiteral("/tmp/w"), QStringLiteral("店_ページ.html")}, "/tmp/w/店_ページ.html"},
        {{QStringLiteral("/tmp/w"), QStringLiteral("/etc/passwd")}, nullptr},
        {{QStringLiteral("/tmp/w"), QStringLiteral("\\etc\\passwd")}, nullptr},
        {{QStringLiteral("/tmp/w"), QStringLiteral("..")}, nullptr},
        {{QStringLiteral("/tmp/w"), QStringLiteral("../x.html")}, nullptr},
        {{QStringLiteral("/tmp/w"), QStringLiteral("sub\\..\\..\\x.html")}, nullptr},
        {{QStringLiteral("/tmp/w"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")}, nullptr},
        {{QStringLiteral("/tmp") + QChar(0)}, nullptr},
    };
    for (const PathCase &c : cases) {
        const std::string label = c.parts.join(u'|').toStdString();
        if (c.expected) {
            EXPECT_EQ(CombinePath(c.parts), QString::fromUtf8(c.expected)) << label;
        } else {
            EXPECT_EQ(MessageOf([&] { CombinePath(c.parts); }), QStringLiteral("パスに無効な文字が含まれています"))
                << label;
        }
    }
}

TEST(Paths, TemporaryWorkingFolderIsNewAndEmpty)
{
    // Two calls must give distinct folders that exist and are empty. The test removes them
    // afterwards.
    const QString first = CreateTempDirectory();
    const QString second = CreateTempDirectory();
    EXPECT_NE(first, second);
    for (const QString &path : {first, second}) {
        SCOPED_TRACE(testing::PrintToString(path));
        QDir dir(path);
        EXPECT_TRUE(dir.exists());
        EXPECT_TRUE(dir.isEmpty());
        EXPECT_TRUE(dir.removeRecursively());
    }
}

} // namespace
