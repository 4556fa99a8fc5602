/*
 * Tests the banner model against a database built from the real schema: saving and listing
 * banners, the sort keys, page links, the current banners of a page, upload history, and the text
 * and HTML helpers that turn banners into page files. BannerTest saves one shop in SetUp, and
 * AddPage and AddBanner then add pages of that shop and banners linked to them. Every time is set
 * relative to the fixed kNow, so whether a banner is in use or ended depends on the now argument,
 * not on the clock. The tests after the separator need no database.
 */
#include "PelmoraTestDb.h"

#include "pelmora/ModelBanner.h"
#include "pelmora/ModelShop.h"
#include "shared/CommaText.h"
#include "shared/Exceptions.h"
#include "tests/common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <type_traits>

using namespace Model;
using Sys::TDateTime;
using TestFiles::ReadFile;

namespace {

// Every test passes this time as now, so the results never depend on the real clock.
const TDateTime kNow = TDateTime::EncodeDateTime(2024, 6, 15, 12, 0, 0, 0);

// TDateTime counts in days, so hours are divided by 24: Hours(-24) is exactly one day before kNow.
TDateTime Hours(double hours) { return TDateTime(kNow.Value + hours / 24.0); }

QList<int> IdsOf(const QList<TBanner> &banners) { return GetBannerIds(banners); }

class BannerTest : public PelmoraDbTest
{
protected:
    void SetUp() override
    {
        PelmoraDbTest::SetUp();
        // Every page added below belongs to this shop. Its id is also checked in the shop lookups
        // of PagesAndShopsWithNewBanners.
        FShopId = SaveShop(Query(), TShop::New(QStringLiteral("店"), QStringLiteral("h"), QStringLiteral("u"),
                                               QStringLiteral("p"), 21, 1, -1));
    }
    int AddPage(int bannerCount = 2)
    {
        TShopPage page = TShopPage::Default(FShopId);
        page.BannerCount = bannerCount;
        return SaveShopPage(Query(), page);
    }
    // The HTML is the name wrapped in <i> tags, which CurrentBannersOfAPage checks through FHtml.
    // Links are written only when pages are given, so a banner without pages has no link rows.
    int AddBanner(const QString &name, TDateTime begin, TDateTime end, int score = 1, const QList<int> &pages = {})
    {
        const int id = SaveBanner(Query(), TBanner::New(name, score, begin, end, QStringLiteral("<i>") + name + QStringLiteral("</i>"), -1));
        if (!pages.isEmpty())
            SaveShopPagesBanners(Connection(), id, pages);
        return id;
    }
    int FShopId = -1;
};

TEST_F(BannerTest, SaveInsertsThenUpdatesAndKeepsMilliseconds)
{
    // Milliseconds 678 and 999 check that stored times keep their fraction: the banner read back
    // must equal the saved one.
    const TDateTime begin = TDateTime::EncodeDateTime(2024, 1, 2, 3, 4, 5, 678);
    const TDateTime end = TDateTime::EncodeDateTime(2024, 12, 31, 23, 59, 59, 999);
    TBanner banner = TBanner::New(QStringLiteral("夏のセール"), 5, begin, end, QStringLiteral("<a href=\"x\">日本語</a>"), -1);
    banner.Id = SaveBanner(Query(), banner);
    EXPECT_NE(banner.Id, -1);
    // SaveBanner leaves the shared query closed, so the next call can reuse it.
    EXPECT_FALSE(Query().Active());

    QList<TBanner> all = GetBanners(Query(), 0, TBannerField::bfID, kNow);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0], banner);

    banner.Name = QStringLiteral("冬のセール");
    banner.Score = 9;
    banner.EndTime = TDateTime::EncodeDate(2025, 1, 1);
    // A banner that already has an id is updated in place, and the same id is returned instead of
    // a new row.
    EXPECT_EQ(SaveBanner(Query(), banner), banner.Id);
    all = GetBanners(Query(), 0, TBannerField::bfID, kNow);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0], banner);
}

TEST_F(BannerTest, ListFoldsLinkedPagesIntoOneBannerPerListType)
{
    const int p1 = AddPage(), p2 = AddPage(), p3 = AddPage();
    const int linked = AddBanner(QStringLiteral("linked"), Hours(-24), Hours(24), 1, {p3, p1, p2});
    const int lonely = AddBanner(QStringLiteral("lonely"), Hours(-24), Hours(24));
    const int future = AddBanner(QStringLiteral("future"), Hours(24), Hours(48), 1, {p1});
    const int endsNow = AddBanner(QStringLiteral("endsNow"), Hours(-48), kNow, 1, {p2});
    const int ended = AddBanner(QStringLiteral("ended"), Hours(-48), Hours(-24), 1, {p1, p2});

    // List type 0 returns every banner once, with all its linked page ids folded in. The ids come
    // in no set order, which is why they are sorted below.
    const QList<TBanner> all = GetBanners(Query(), 0, TBannerField::bfID, kNow);
    EXPECT_EQ(IdsOf(all), (QList<int>{linked, lonely, future, endsNow, ended}));
    QList<int> linkedPages = all[0].ShopPageIds;
    std::sort(linkedPages.begin(), linkedPages.end());
    EXPECT_EQ(linkedPages, (QList<int>{p1, p2, p3}));
    EXPECT_TRUE(all[1].ShopPageIds.isEmpty());
    EXPECT_EQ(all[4].ShopPageIds.size(), 2);

    // In use: END_TIME >= now, also not yet begun and ending exactly now.
    const QList<TBanner> inUse = GetBanners(Query(), 1, TBannerField::bfID, kNow);
    EXPECT_EQ(IdsOf(inUse), (QList<int>{linked, lonely, future, endsNow}));
    EXPECT_EQ(inUse[0].ShopPageIds.size(), 3);
    // Type 2 keeps only banners whose end lies before now. Types outside 0 to 2 give an empty
    // list, not an error.
    EXPECT_EQ(IdsOf(GetBanners(Query(), 2, TBannerField::bfID, kNow)), (QList<int>{ended}));
    EXPECT_TRUE(GetBanners(Query(), 3, TBannerField::bfID, kNow).isEmpty());
    EXPECT_TRUE(GetBanners(Query(), -1, TBannerField::bfID, kNow).isEmpty());
    // GetBanners closes the shared query before returning.
    EXPECT_FALSE(Query().Active());
}

TEST_F(BannerTest, SortKeysOrderTheList)
{
    const int p = AddPage();
    // name, begin, end, score
    const int b = AddBanner(QStringLiteral("b"), Hours(-3), Hours(5), 2, {p});
    const int a2 = AddBanner(QStringLiteral("a"), Hours(-1), Hours(4), 1, {p});
    const int a1 = AddBanner(QStringLiteral("a"), Hours(-2), Hours(6), 2);
    const int c = AddBanner(QStringLiteral("c"), Hours(-2), Hours(4), 0, {p});

    // The tie-breakers matter here. For begin time, c and a1 both start at Hours(-2), yet c comes
    // first although it was added later, so the order clause decides the tie, not the id. For
    // score, a1 and b both have 2 and are split by name.
    const std::pair<TBannerField, QList<int>> cases[] = {
        {TBannerField::bfID, {b, a2, a1, c}},
        {TBannerField::bfNAME, {a1, a2, b, c}},
        {TBannerField::bfBEGINTIME, {b, c, a1, a2}},
        {TBannerField::bfENDTIME, {c, a2, b, a1}},
        {TBannerField::bfSCORE, {c, a2, a1, b}},
    };
    for (const auto &[field, expected] : cases)
        EXPECT_EQ(IdsOf(GetBanners(Query(), 0, field, kNow)), expected) << int(field);

    // A field value with no order clause makes GetBanners throw EArgumentException.
    EXPECT_THROW(GetBanners(Query(), 0, static_cast<TBannerField>(9), kNow), EArgumentException);
    try {
        GetBannerOrder(static_cast<TBannerField>(-1));
    } catch (const EArgumentException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TBannerField is not found."));
    }
    // GetBannerOrderBy puts the key's order clause in place of %s. The score clause ends with NAME
    // and ID as tie-breakers.
    EXPECT_EQ(GetBannerOrderBy(QStringLiteral("select * from BANNERS order by %s"), TBannerField::bfSCORE),
              QStringLiteral("select * from BANNERS order by SCORE, NAME, ID"));
}

TEST_F(BannerTest, LinksAreReplacedAndGoWithTheirBanner)
{
    const int p1 = AddPage(), p2 = AddPage();
    const int banner = AddBanner(QStringLiteral("x"), Hours(-1), Hours(1), 1, {p1, p2});
    // SaveShopPagesBanners replaces the banner's whole link set: saving {p2} drops p1, and an
    // empty list drops every link.
    SaveShopPagesBanners(Connection(), banner, {p2});
    EXPECT_EQ(GetBanners(Query(), 0, TBannerField::bfID, kNow)[0].ShopPageIds, (QList<int>{p2}));
    SaveShopPagesBanners(Connection(), banner, {});
    EXPECT_TRUE(GetBanners(Query(), 0, TBannerField::bfID, kNow)[0].ShopPageIds.isEmpty());

    SaveShopPagesBanners(Connection(), banner, {p1});
    // Deleting a banner removes its link rows too, and no transaction is left open when the call
    // returns.
    DeleteBanner(Connection(), banner);
    EXPECT_FALSE(Connection().InTransaction());
    EXPECT_EQ(Count(QStringLiteral("BANNERS")), 0);
    EXPECT_EQ(Count(QStringLiteral("SHOP_PAGES_BANNERS")), 0);
}

TEST_F(BannerTest, CurrentBannersOfAPage)
{
    const int page = AddPage(2);
    const int other = AddPage(2);
    const int s5 = AddBanner(QStringLiteral("s5"), Hours(-1), Hours(2), 5, {page});
    const int s9 = AddBanner(QStringLiteral("s9"), Hours(-1), Hours(2), 9, {page});
    AddBanner(QStringLiteral("s1"), Hours(-1), Hours(2), 1, {page});
    // The three banners with score 99 must never appear: one is linked to another page, one has
    // not begun and one has ended.
    AddBanner(QStringLiteral("elsewhere"), Hours(-1), Hours(1), 99, {other});
    AddBanner(QStringLiteral("later"), Hours(1), Hours(3), 99, {page});
    AddBanner(QStringLiteral("over"), Hours(-3), Hours(-1), 99, {page});

    // Equal end times: higher score first, at most the page's banner count.
    EXPECT_EQ(IdsOf(GetShopPageBanners(Query(), page, 2, kNow)), (QList<int>{s9, s5}));
    EXPECT_FALSE(Query().Active());

    // A banner ending sooner comes first whatever its score; both period ends count.
    const int soon = AddBanner(QStringLiteral("soon"), kNow, kNow, 0, {page});
    // soon has score 0 but ends at kNow, before the others' Hours(2), so it comes first and s5
    // drops out at the limit of 2.
    EXPECT_EQ(IdsOf(GetShopPageBanners(Query(), page, 2, kNow)), (QList<int>{soon, s9}));
    // A limit of 10 gives all four current banners of the page (soon, s9, s5, s1), although the
    // page's own banner count is 2.
    EXPECT_EQ(IdsOf(GetShopPageBanners(Query(), page, 10, kNow)).size(), 4);
    const QList<TBanner> banners = GetShopPageBanners(Query(), page, 1, kNow);
    ASSERT_EQ(banners.size(), 1);
    EXPECT_EQ(banners[0].Name, QStringLiteral("soon"));
    EXPECT_EQ(banners[0].FHtml, QStringLiteral("<i>soon</i>"));
    // Banners from this list carry no page ids.
    EXPECT_TRUE(banners[0].ShopPageIds.isEmpty());
    // A now of two days plus 5 ms after kNow lies past every end time here, so no banner is
    // current.
    EXPECT_TRUE(GetShopPageBanners(Query(), page, 2, TDateTime(kNow.Value + 1.0 / 86400000.0 * 5 + 2.0)).isEmpty());
}

TEST_F(BannerTest, EqualEndAndScoreComeInIdOrderEveryTime)
{
    const int page = AddPage(3);
    QList<int> ids;
    for (int i = 0; i < 3; ++i)
        ids.append(AddBanner(QStringLiteral("same"), Hours(-1), Hours(1), 3, {page}));
    // Three banners with equal end and score must come back in the order they were added, which is
    // id order.
    EXPECT_EQ(IdsOf(GetShopPageBanners(Query(), page, 3, kNow)), ids);
}

TEST_F(BannerTest, UploadHistoryDecidesWhetherBannersAreNew)
{
    const int page = AddPage(2);
    // No history row: always new, also with no banner.
    EXPECT_TRUE(UploadHistoryDiffers(Query(), page, {}));
    EXPECT_FALSE(Query().Active());

    SaveUploadHistory(Connection(), page, {3, 7});
    // History is stored as one text of ids joined by commas, in the order given.
    EXPECT_EQ(Scalar(QStringLiteral("select BANNER_ID from UPLOAD_HISTORY where SHOP_PAGE_ID=%1").arg(page)).toString(),
              QStringLiteral("3,7"));
    EXPECT_FALSE(UploadHistoryDiffers(Query(), page, {3, 7}));
    EXPECT_TRUE(UploadHistoryDiffers(Query(), page, {7, 3})); // order counts
    EXPECT_TRUE(UploadHistoryDiffers(Query(), page, {3}));

    // Saving again replaces the page's row rather than adding one. An empty list is then a real
    // history that matches no banners.
    SaveUploadHistory(Connection(), page, {});
    EXPECT_EQ(Count(QStringLiteral("UPLOAD_HISTORY"), QStringLiteral("SHOP_PAGE_ID=%1").arg(page)), 1);
    EXPECT_FALSE(UploadHistoryDiffers(Query(), page, {}));
    EXPECT_TRUE(UploadHistoryDiffers(Query(), page, {1}));
}

TEST_F(BannerTest, PagesAndShopsWithNewBanners)
{
    const int quiet = AddPage(2);
    const int busy = AddPage(2);
    const int banner = AddBanner(QStringLiteral("b"), Hours(-1), Hours(1), 1, {busy});
    const TShopPage quietPage = GetShopPage(Query(), quiet);
    const TShopPage busyPage = GetShopPage(Query(), busy);
    EXPECT_TRUE(quietPage.HasNewBanner(Query(), kNow)); // never uploaded
    SaveUploadHistory(Connection(), quiet, {});
    // An empty history matches the quiet page, which has no current banner.
    EXPECT_FALSE(quietPage.HasNewBanner(Query(), kNow));
    EXPECT_TRUE(busyPage.HasNewBanner(Query(), kNow));
    SaveUploadHistory(Connection(), busy, {banner});
    EXPECT_FALSE(busyPage.HasNewBanner(Query(), kNow));
    // The banner ends: the page changes again.
    EXPECT_TRUE(busyPage.HasNewBanner(Query(), Hours(2)));

    const int emptyShop = SaveShop(Query(), TShop::New(QStringLiteral("空"), {}, {}, {}, 21, 0, -1));
    // At kNow every page matches its history. At Hours(2) only the busy page differs, so only
    // FShopId is returned. A shop with no pages never reports new banners.
    EXPECT_TRUE(GetShopsWithNewBanners(Query(), kNow).isEmpty());
    const TShopDynArray changed = GetShopsWithNewBanners(Query(), Hours(2));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].Id, FShopId);
    EXPECT_FALSE(GetShop(Query(), emptyShop).HasNewBanner(Query(), Hours(2)));
}

TEST(BannerText, TrimLineBreaksAndIdTexts)
{
    // Only CR and LF at the very end are removed, in any mix. A trailing space stops the trim, and
    // breaks inside the text stay.
    const std::pair<const char *, const char *> cases[] = {
        {"abc\r\n\r\n", "abc"}, {"abc\n\r\r", "abc"}, {"abc\r\n ", "abc\r\n "},
        {"a\r\nb", "a\r\nb"},   {"\r\n", ""},         {"", ""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(TrimLineBreaks(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;

    // Ids are joined with plain commas and no spaces. An empty list gives an empty string.
    EXPECT_EQ(IntegerArrayToCommaText({}), QString());
    EXPECT_EQ(IntegerArrayToCommaText({3, 7, 12}), QStringLiteral("3,7,12"));
    EXPECT_EQ(IntegerArrayToCommaText({-1}), QStringLiteral("-1"));

    TBanner a = TBanner::New(QStringLiteral("a"), 1, kNow, kNow, QStringLiteral("<a>"), 4);
    TBanner b = TBanner::New(QStringLiteral("b"), 1, kNow, kNow, QStringLiteral("<b>"), 9);
    // The last argument of TBanner::New is the id, as GetBannerIds shows.
    EXPECT_EQ(GetBannerIds({a, b}), (QList<int>{4, 9}));
    // The HTML parts are joined with no separator.
    EXPECT_EQ(ConcatBannerHtml({a, b}), QStringLiteral("<a><b>"));
    EXPECT_EQ(ConcatBannerHtml({}), QString());
}

TEST(BannerText, TextFormRoundTripsAndComparesToTheMillisecond)
{
    // A name with a comma and quotes, a negative score and HTML with a line break check that the
    // comma text quotes its fields. It must still split back into exactly seven items.
    TBanner banner = TBanner::New(QStringLiteral("名前, \"引用\""), -3, TDateTime::EncodeDateTime(2024, 1, 2, 3, 4, 5, 67),
                                  TDateTime::EncodeDate(2024, 2, 1), QStringLiteral("<a href=\"x\">\r\n行</a>"), 12);
    banner.ShopPageIds = {5, 8};
    const QString text = banner.ToString();
    const QStringList items = Sys::SetCommaText(text);
    ASSERT_EQ(items.size(), 7);
    // A time with a fraction is written with milliseconds after a colon.
    EXPECT_EQ(items[3], QStringLiteral("2024/01/02 03:04:05:067"));
    EXPECT_EQ(items[4], QStringLiteral("2024/02/01")); // midnight: the date alone
    EXPECT_EQ(items[6], QStringLiteral("5,8"));

    TBanner read;
    read.FromString(text);
    EXPECT_EQ(read, banner);
    EXPECT_FALSE(read != banner);

    TBanner trailing = banner;
    trailing.FHtml += QStringLiteral("\r\n\r\n");
    read.FromString(trailing.ToString());
    // FromString drops trailing line breaks from the HTML, so the HTML read back equals the
    // original without them.
    EXPECT_EQ(read.FHtml, banner.FHtml);

    TBanner other = banner;
    // An end time one millisecond later makes the banners differ: times are compared to the
    // millisecond.
    other.EndTime = TDateTime(banner.EndTime.Value + 1.0 / 86400000.0);
    EXPECT_NE(other, banner);
    other = banner;
    // The same page ids in another order also differ, because the list is compared in order.
    other.ShopPageIds = {8, 5};
    EXPECT_NE(other, banner);

    TBanner bad = banner;
    // Six items (no page list) give EListError. A non-numeric id, month 13, or a page list holding
    // a non-number give EConvertError.
    EXPECT_THROW(bad.FromString(QStringLiteral("1,a,2,2024/01/01,2024/01/01,x")), EListError);
    EXPECT_THROW(bad.FromString(QStringLiteral("x,a,2,2024/01/01,2024/01/01,x,")), EConvertError);
    EXPECT_THROW(bad.FromString(QStringLiteral("1,a,2,2024/13/01,2024/01/01,x,")), EConvertError);
    EXPECT_THROW(bad.FromString(QStringLiteral("1,a,2,2024/01/01,2024/01/01,x,\"1,y\"")), EConvertError);
    // After every failed read, bad still equals banner: FromString leaves the object unchanged
    // when it throws.
    EXPECT_EQ(bad, banner);
}

// ---------------------------------------------------------------------------------------------
// Page building and files

// A copy would keep a tag handler bound to the original object.
static_assert(!std::is_copy_constructible_v<TBannerHtmlFactory> && !std::is_copy_assignable_v<TBannerHtmlFactory>);

TEST(BannerHtmlFactory, FillsBannerAndEncodingTagsOnly)
{
    struct Case
    {
        const char *templ;
        int encoding;
        const char *expected;
    };
    // Only BANNER and ENCODING tags are filled, in any letter case, and every other tag vanishes
    // with its attributes. Encodings 0, 1 and 2 give the three charset names, and any other value
    // gives nothing. Each line ends in CR LF, the last one too, unless the template is empty.
    const Case cases[] = {
        {"<p><#BANNER></p>", 0, "<p>[B]</p>\r\n"},
        {"<p><#banner></p>\n<#Encoding>", 1, "<p>[B]</p>\r\nEUC-JP\r\n"},
        {"<#ENCODING>", 2, "UTF-8\r\n"},
        {"<#ENCODING>", 7, "\r\n"},
        {"a<#OTHER x=1>b<#LINK>c<#IMAGE src=x>d", 0, "abcd\r\n"},
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TBannerHtmlFactory::Make(QString::fromUtf8(c.templ), QStringLiteral("[B]"), c.encoding),
                  QString::fromUtf8(c.expected))
            << c.templ;
    }
    // With the default template the banner HTML lands in the body, and the charset comes from the
    // template itself.
    const QString page = TBannerHtmlFactory::Make(DEFAULT_PAGE_TEMPLATE(), QStringLiteral("<img>"), 0);
    EXPECT_EQ(page, QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"Shift_JIS\"><style type=\"text/css\">a img { "
                                   "border-style:none; }</style></head><body><img></body></html>\r\n"));

    // One factory object can convert more than once; the second call keeps nothing of the first
    // banner text.
    TBannerHtmlFactory factory;
    EXPECT_EQ(factory.Convert(QStringLiteral("<#BANNER>"), QStringLiteral("1"), 0), QStringLiteral("1\r\n"));
    EXPECT_EQ(factory.Convert(QStringLiteral("<#BANNER>"), QStringLiteral("2"), 0), QStringLiteral("2\r\n"));
}

class BannerFileTest : public testing::Test
{
protected:
    QString Path(const QString &name) const { return FDir.filePath(name); }
    QTemporaryDir FDir;
};

TEST_F(BannerFileTest, PageFileInEachEncoding)
{
    const QString templ = QStringLiteral("<meta charset=\"<#ENCODING>\">\n<#BANNER>");
    const QString banners = QStringLiteral("日本");
    // Each case expects its charset name in the meta tag and the banner text written in that
    // encoding, with LF turned into CR LF.
    const std::pair<int, QByteArray> cases[] = {
        {0, QByteArray("<meta charset=\"Shift_JIS\">\r\n\x93\xFA\x96\x7B\r\n")},
        {1, QByteArray("<meta charset=\"EUC-JP\">\r\n\xC6\xFC\xCB\xDC\r\n")},
        {2, QByteArray("\xEF\xBB\xBF<meta charset=\"UTF-8\">\r\n\xE6\x97\xA5\xE6\x9C\xAC\r\n")},
    };
    for (const auto &[encoding, bytes] : cases) {
        const QString file = Path(QStringLiteral("page%1.html").arg(encoding));
        TBannerHtmlFactory::MakeAndSave(file, templ, banners, encoding);
        EXPECT_EQ(ReadFile(file), bytes) << encoding;
    }
}

TEST_F(BannerFileTest, BadEncodingFailsBeforeAnythingIsWritten)
{
    const QString file = Path(QStringLiteral("page.html"));
    // -1 and 3 lie outside 0 to 2. The error is raised before the file is opened, so no file
    // appears.
    for (int encoding : {-1, 3}) {
        try {
            TBannerHtmlFactory::MakeAndSave(file, QStringLiteral("x"), QString(), encoding);
            ADD_FAILURE() << encoding;
        } catch (const EArgumentException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("不正なエンコーディングです。"));
        }
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    QFile existing(file);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    // Encoding 4 fails the same way and leaves an existing file as it was, while a valid encoding
    // overwrites it.
    EXPECT_THROW(TBannerHtmlFactory::MakeAndSave(file, QStringLiteral("x"), QString(), 4), EArgumentException);
    EXPECT_EQ(ReadFile(file), QByteArray("old"));
    TBannerHtmlFactory::MakeAndSave(file, QStringLiteral("new"), QString(), 0);
    EXPECT_EQ(ReadFile(file), QByteArray("new\r\n"));
}

TEST_F(BannerFileTest, SavePageToFileMakesFoldersAndJoinsBanners)
{
    TShopPage page = TShopPage::Default(1);
    page.Template = QStringLiteral("<#BANNER>");
    page.Encoding = 2;
    // The relative part uses backslashes. SavePageToFile creates the missing sub and deeper
    // folders, and the file is then found through forward slashes.
    const QString file = CombinePath({FDir.path(), QStringLiteral("sub\\deeper\\page.html")});
    const QList<TBanner> banners{TBanner::New(QStringLiteral("a"), 1, kNow, kNow, QStringLiteral("<a>"), 1),
                                 TBanner::New(QStringLiteral("b"), 1, kNow, kNow, QStringLiteral("<b>\r\n"), 2)};
    page.SavePageToFile(file, banners);
    // The banners' HTML is joined as it is, keeping b's own CR LF, before the final CR LF.
    EXPECT_EQ(ReadFile(Path(QStringLiteral("sub/deeper/page.html"))), QByteArray("\xEF\xBB\xBF<a><b>\r\n\r\n"));
}

TEST(BannerHtmlFactory, PreviewFileIsANewEmptyHtmlFile)
{
    // Each call gives a new name ending in .html and creates the file empty. The test removes both
    // files.
    const QString first = TBannerHtmlFactory::CreateTempFile();
    const QString second = TBannerHtmlFactory::CreateTempFile();
    EXPECT_NE(first, second);
    for (const QString &path : {first, second}) {
        SCOPED_TRACE(testing::PrintToString(path));
        EXPECT_TRUE(path.endsWith(QStringLiteral(".html")));
        EXPECT_EQ(QFileInfo(path).size(), 0);
        EXPECT_TRUE(QFile::remove(path));
    }
}

} // namespace
