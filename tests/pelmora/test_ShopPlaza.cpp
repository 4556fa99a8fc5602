/*
 * Checks the feed side of the shop-plaza feature. ParseInternetDate is tested on ISO and RFC 822
 * style dates. TRdf::LoadFromBytes is tested on fixtures in several encodings and layouts, and
 * against a nesting limit. TRdfPage is tested as it turns a loaded feed and header, body and
 * footer templates into an encoded page file, passing the channel to MakeHeader and each item to
 * MakeBody. Encoding indexes 0, 1 and 2 give Shift_JIS, EUC-JP and UTF-8. The database tests cover
 * TShopPlaza settings rows and the daily upload schedule, and shops are saved first because plaza
 * rows are only listed when their shop exists.
 */
#include "PelmoraTestDb.h"

#include "pelmora/ModelShop.h"
#include "pelmora/ShopPlaza.h"
#include "shared/Codec.h"
#include "shared/Exceptions.h"
#include "tests/common/TestFiles.h"

#include <QFile>

using namespace Model;
using Sys::TDateTime;

namespace {

// Reads a fixture from the pelmora/http folder under RONDEL_FIXTURES_DIR.
QByteArray FixtureBytes(const QString &name) { return TestFiles::ReadFile(QStringLiteral(RONDEL_FIXTURES_DIR "/pelmora/http/") + name); }

struct DateCase
{
    const char *name;
    const char *text;
    int year, month, day, hour, minute, second, msec;
};

// Lets the test framework print a case by its name alone.
void PrintTo(const DateCase &c, std::ostream *os) { *os << c.name; }

// The zone in the text is not applied, so "+09:00" keeps 05:18:05, and ".25" becomes 250 ms.
// Unreadable, empty and impossible texts all give 1899-12-30 00:00.
const DateCase kDateCases[] = {
    {"IsoWithZoneNotApplied", "2014-12-27T05:18:05+09:00", 2014, 12, 27, 5, 18, 5, 0},
    {"IsoUtcLetter", "2014-12-27T23:59:00Z", 2014, 12, 27, 23, 59, 0, 0},
    {"IsoWithoutSeconds", "2014-01-02T03:04", 2014, 1, 2, 3, 4, 0, 0},
    {"IsoWithFraction", "2014-01-02T03:04:05.25+09:00", 2014, 1, 2, 3, 4, 5, 250},
    {"IsoDateOnly", "2014-12-27", 2014, 12, 27, 0, 0, 0, 0},
    {"Rfc822", "Sat, 27 Dec 2014 05:18:05 +0900", 2014, 12, 27, 5, 18, 5, 0},
    {"Rfc822WithoutWeekday", "1 Feb 2015 10:00 GMT", 2015, 2, 1, 10, 0, 0, 0},
    {"Unreadable", "yesterday", 1899, 12, 30, 0, 0, 0, 0},
    {"Empty", "", 1899, 12, 30, 0, 0, 0, 0},
    {"ImpossibleDate", "2014-02-30T00:00:00", 1899, 12, 30, 0, 0, 0, 0},
};

class InternetDateTest : public testing::TestWithParam<DateCase>
{
};

} // namespace

TEST_P(InternetDateTest, ReadsTheDateAsWritten)
{
    const DateCase &c = GetParam();
    EXPECT_EQ(ParseInternetDate(QString::fromUtf8(c.text)),
              TDateTime::EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.msec));
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(ShopPlaza, InternetDateTest, testing::ValuesIn(kDateCases),
                         [](const testing::TestParamInfo<DateCase> &info) { return std::string(info.param.name); });

TEST(ShopPlazaFeed, ReadsDirectChannelAndItemsWithLowerCasedNames)
{
    const TRdf rdf = TRdf::LoadFromBytes(FixtureBytes(QStringLiteral("feed.rdf")));
    // The title keeps "<b>" as plain text. Escaping happens only when a page is written.
    EXPECT_EQ(rdf.Channel.Title, QStringLiteral("店長の部屋 <b>"));
    EXPECT_EQ(rdf.Channel.Link, QStringLiteral("http://blog.example/shop/"));
    EXPECT_EQ(rdf.Channel.Description, QStringLiteral("毎日の日記"));
    EXPECT_EQ(rdf.Channel.Language, QStringLiteral("ja"));
    EXPECT_EQ(rdf.Channel.Creator, QStringLiteral("店長"));
    EXPECT_EQ(rdf.Channel.Rights, QStringLiteral("(c) shop"));
    EXPECT_EQ(rdf.Channel.Date, TDateTime::EncodeDateTime(2014, 12, 27, 5, 18, 5));
    // ITEM and Channel are not read as root children; Title and DC:CREATOR are read inside.
    ASSERT_EQ(rdf.Item.size(), 2);
    EXPECT_EQ(rdf.Item[0].Title, QStringLiteral("最初の記事"));
    EXPECT_EQ(rdf.Item[0].Creator, QStringLiteral("店長A"));
    EXPECT_EQ(rdf.Item[0].Date, TDateTime::EncodeDateTime(2014, 12, 27, 5, 18, 5));
    // The last of two titles wins; nothing is carried over from the item before.
    EXPECT_EQ(rdf.Item[1].Title, QStringLiteral("二番目の記事（改）"));
    // The second item has no creator or date and gets empty values, not those of the first item.
    EXPECT_EQ(rdf.Item[1].Creator, QString());
    EXPECT_EQ(rdf.Item[1].Date, TDateTime());
}

TEST(ShopPlazaFeed, ConvertsOtherDeclaredEncodingsFirst)
{
    const QString text = QString::fromUtf8(FixtureBytes(QStringLiteral("feed_eucjp.rdf")));
    // The fixture text is re-encoded with Codec::Encode before loading. The second load swaps the
    // declared name in the text and uses a different Codec::Encode argument, and it must give the
    // same title.
    const TRdf rdf = TRdf::LoadFromBytes(Codec::Encode(text, 20932));
    EXPECT_EQ(rdf.Channel.Title, QStringLiteral("ＥＵＣの部屋"));
    ASSERT_EQ(rdf.Item.size(), 1);
    EXPECT_EQ(rdf.Item[0].Title, QStringLiteral("日本語の題"));
    EXPECT_EQ(rdf.Item[0].Date, TDateTime::EncodeDateTime(2014, 12, 27, 5, 18, 5));

    QString sjis = text;
    sjis.replace(QStringLiteral("EUC-JP"), QStringLiteral("Shift_JIS"));
    EXPECT_EQ(TRdf::LoadFromBytes(Codec::Encode(sjis, 932)).Channel.Title, QStringLiteral("ＥＵＣの部屋"));
}

TEST(ShopPlazaFeed, Rss2LayoutGivesTheChannelAndNoItem)
{
    const TRdf rdf = TRdf::LoadFromBytes(FixtureBytes(QStringLiteral("feed_rss2.xml")));
    EXPECT_EQ(rdf.Channel.Title, QStringLiteral("RSS 2.0 の部屋"));
    // The channel title is read, but no item is found in this layout.
    EXPECT_TRUE(rdf.Item.isEmpty());
}

TEST(ShopPlazaFeed, MalformedXmlRaises)
{
    // Both an unclosed element and empty input raise EConvertError.
    EXPECT_THROW(TRdf::LoadFromBytes("<rdf:RDF><channel></rdf:RDF>"), EConvertError);
    EXPECT_THROW(TRdf::LoadFromBytes(QByteArray()), EConvertError);
}

TEST(ShopPlazaPage, DefaultTemplatesGiveTheListPage)
{
    QTemporaryDir dir;
    const TRdf rdf = TRdf::LoadFromBytes(FixtureBytes(QStringLiteral("feed.rdf")));
    const TShopPlaza plaza = TShopPlaza::Default();
    const QString file = dir.filePath(QStringLiteral("p.html"));
    // Encoding 2 writes a UTF-8 byte-order mark and CRLF line ends. The title is escaped, and the
    // item without a date shows "[]".
    TRdfPage::SavePageToFile(file, rdf, plaza.TemplateHeader, plaza.TemplateBody, plaza.TemplateFooter, 2);
    const QByteArray bytes = TestFiles::ReadFile(file);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"ja\" xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n"
                             "<meta charset=\"UTF-8\" />\r\n<title>店長の部屋 &lt;b&gt;</title>\r\n</head>\r\n<body>\r\n<ul>\r\n"
                             "<li><a href=\"http://blog.example/shop/1\" target=\"_blank\">[2014年12月27日]最初の記事</a></li>\r\n"
                             "<li><a href=\"http://blog.example/shop/2\" target=\"_blank\">[]二番目の記事（改）</a></li>\r\n"
                             "</ul>\r\n</body>\r\n</html>\r\n"));

    // Shift_JIS and EUC-JP pages carry no byte-order mark.
    TRdfPage::SavePageToFile(file, rdf, QStringLiteral("<#ENCODING>"), QString(), QString(), 0);
    // The header, each of the two item bodies and the footer each end in CRLF, giving four line
    // breaks after the encoding name.
    EXPECT_EQ(TestFiles::ReadFile(file), QByteArray("Shift_JIS\r\n\r\n\r\n\r\n"));
    // Tag names match regardless of case.
    TRdfPage::SavePageToFile(file, rdf, QStringLiteral("<#encoding> <#CHANNELTITLE>"), QString(), QString(), 1);
    EXPECT_EQ(TestFiles::ReadFile(file), Codec::Encode(QStringLiteral("EUC-JP 店長の部屋 &lt;b&gt;\r\n\r\n\r\n\r\n"), 20932));
    // A bad encoding raises before anything is written.
    QFile::remove(file);
    EXPECT_THROW(TRdfPage::SavePageToFile(file, rdf, QString(), QString(), QString(), 3), EArgumentException);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(ShopPlazaPage, TagsDatesAndTrailingBreaks)
{
    TRdf::TChannel channel;
    channel.Title = QStringLiteral("T");
    channel.Date = TDateTime::EncodeDateTime(2014, 12, 27, 5, 18, 5);
    TRdf::TItem item;
    item.Title = QStringLiteral("I");
    item.Creator = QStringLiteral("C");
    item.Description = QStringLiteral("D");
    item.Date = channel.Date;
    TRdfPage page(2);
    // The default channel-date format is "2014/12/27 05:18:05", and the FORMAT attribute gives
    // another layout. Item tags in a header and unknown tags give empty text, and the trailing
    // spaces and line breaks of the template are dropped.
    EXPECT_EQ(page.MakeHeader(QStringLiteral("<#ChannelDate>|<#CHANNELDATE FORMAT=\"yyyy年mm月dd日\">|<#ITEMTITLE>|<#x> \r\n \r\n"), channel),
              QStringLiteral("2014/12/27 05:18:05|2014年12月27日||"));
    // An empty FORMAT falls back to the default layout, and the channel title is empty inside a
    // body.
    EXPECT_EQ(page.MakeBody(QStringLiteral("<#itemtitle>/<#ITEMCREATOR>/<#ITEMDESCRIPTION>/<#ITEMDATE format=\"\">/<#CHANNELTITLE>/<#ENCODING>\r\n"), item),
              QStringLiteral("I/C/D/2014/12/27 05:18:05//UTF-8"));
    // A later item never shows what an earlier one had.
    EXPECT_EQ(page.MakeBody(QStringLiteral("[<#ITEMCREATOR>]"), TRdf::TItem()), QStringLiteral("[]"));
}

TEST(ShopPlazaPage, FeedWithoutDatesShowsNoDate)
{
    TRdfPage page(2);
    const QString body = QStringLiteral("[<#ITEMDATE>][<#ITEMDATE FORMAT=\"yyyy年mm月dd日\">]<#ITEMTITLE>");
    TRdf::TItem item;
    item.Title = QStringLiteral("日付なし");
    // A missing date gives empty text with or without FORMAT.
    EXPECT_EQ(page.MakeBody(body, item), QStringLiteral("[][]日付なし"));
    // A date the feed wrote but nobody can read counts as none.
    const TRdf rdf = TRdf::LoadFromBytes("<rdf:RDF><channel><title>t</title><dc:date>yesterday</dc:date></channel>"
                                         "<item><title>x</title><dc:date>soon</dc:date></item></rdf:RDF>");
    ASSERT_EQ(rdf.Item.size(), 1);
    EXPECT_EQ(page.MakeBody(body, rdf.Item[0]), QStringLiteral("[][]x"));
    EXPECT_EQ(page.MakeHeader(QStringLiteral("<#CHANNELTITLE>[<#CHANNELDATE>]"), rdf.Channel), QStringLiteral("t[]"));
}

namespace {

struct NestingCase
{
    const char *name;
    // depth counts the <d> elements nested inside the root.
    int depth; // elements nested inside the root
    bool refused;
    const char *encoding; // the declared encoding ("" for none)
};

void PrintTo(const NestingCase &c, std::ostream *os) { *os << c.name; }

class FeedNestingTest : public testing::TestWithParam<NestingCase>
{
};

} // namespace

TEST_P(FeedNestingTest, DeepFeedsAreRefusedWithAClearMessage)
{
    const NestingCase &c = GetParam();
    // The feed has one item, then depth nested <d> elements closed in reverse, with an optional
    // encoding declaration in front.
    QByteArray feed;
    if (*c.encoding)
        feed = QByteArray("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>";
    feed += "<rdf:RDF><item><title>x</title></item>";
    feed += QByteArray("<d>").repeated(c.depth) + QByteArray("</d>").repeated(c.depth);
    feed += "</rdf:RDF>";
    if (!c.refused) {
        EXPECT_EQ(TRdf::LoadFromBytes(feed).Item.size(), 1);
        return;
    }
    try {
        TRdf::LoadFromBytes(feed);
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        // Depth 255 loads and 256 is refused. The 200000-deep case must raise this message like
        // any other deep feed. The Shift_JIS cases show the same limit applies to feeds with a
        // declared encoding.
        EXPECT_EQ(e.Message(), QStringLiteral("フィードの要素の入れ子が深すぎます。(上限 256 段)"));
    }
}

INSTANTIATE_TEST_SUITE_P(ShopPlazaFeed, FeedNestingTest,
                         testing::Values(NestingCase{"TwoHundredThousandDeep", 200000, true, ""},
                                         NestingCase{"OnePastTheLimit", 256, true, ""},
                                         NestingCase{"AtTheLimit", 255, false, ""},
                                         NestingCase{"DeclaredShiftJisTooDeep", 5000, true, "Shift_JIS"},
                                         NestingCase{"DeclaredShiftJisAtTheLimit", 255, false, "Shift_JIS"}),
                         [](const testing::TestParamInfo<NestingCase> &info) { return std::string(info.param.name); });

TEST(ShopPlazaPage, FeedTextIsEscapedAndOnlyWebLinksAreKept)
{
    // Channel and item titles have their markup characters escaped. The channel link and the first
    // item's link come out empty, while the second item's https link is kept with its & and "
    // escaped.
    const TRdf rdf = TRdf::LoadFromBytes(FixtureBytes(QStringLiteral("feed_hostile.rdf")));
    TRdfPage page(2);
    EXPECT_EQ(page.MakeHeader(QStringLiteral("<title><#CHANNELTITLE></title><a href=\"<#CHANNELLINK>\">"), rdf.Channel),
              QStringLiteral("<title>&lt;script&gt;alert(1)&lt;/script&gt;</title><a href=\"\">"));
    ASSERT_EQ(rdf.Item.size(), 2);
    const QString body = QStringLiteral("<a href=\"<#ITEMLINK>\"><#ITEMTITLE></a>");
    EXPECT_EQ(page.MakeBody(body, rdf.Item[0]), QStringLiteral("<a href=\"\">&quot;&gt;&lt;img src=x onerror=alert(1)&gt;</a>"));
    EXPECT_EQ(page.MakeBody(body, rdf.Item[1]),
              QStringLiteral("<a href=\"https://blog.example/a?x=1&amp;y=&quot;2&quot;\">A &amp; B</a>"));
}

TEST(ShopPlazaSettings, DefaultValidationAndLastUploadText)
{
    const TShopPlaza plaza = TShopPlaza::Default();
    EXPECT_EQ(plaza.Id(), -1);
    EXPECT_EQ(plaza.ShopId, -1);
    EXPECT_EQ(plaza.Dir, QStringLiteral("/plaza"));
    EXPECT_EQ(plaza.FileName, QStringLiteral("index.html"));
    EXPECT_EQ(plaza.LastUpload, TShopPlaza::LAST_UPLOAD());
    EXPECT_TRUE(IsValidShopPlaza(plaza));
    EXPECT_EQ(GetShopPlazaErrorMessage(plaza), QString());
    EXPECT_EQ(GetShopPlazaLastUploadText(plaza), QString());

    TShopPlaza bad = plaza;
    bad.Encoding = 3;
    bad.FileName.clear();
    EXPECT_FALSE(IsValidShopPlaza(bad));
    // Failures are joined by "\r\n" here, unlike the "\n" used for shop pages. A file name of one
    // space passes.
    EXPECT_EQ(GetShopPlazaErrorMessage(bad), QStringLiteral("エンコーディングが不正な値です。\r\nファイル名が入力されていません。"));
    bad.Encoding = -1;
    bad.FileName = QStringLiteral(" ");
    EXPECT_EQ(GetShopPlazaErrorMessage(bad), QStringLiteral("エンコーディングが不正な値です。"));

    TShopPlaza uploaded = plaza;
    uploaded.LastUpload = TDateTime::EncodeDateTime(2024, 3, 4, 5, 6, 7);
    // The last-upload text shows minutes, not seconds. A LastUpload on 1899-12-30 gives empty text
    // even with a time of day.
    EXPECT_EQ(GetShopPlazaLastUploadText(uploaded), QStringLiteral("2024/03/04 05:06"));
    uploaded.LastUpload = TDateTime::EncodeDateTime(1899, 12, 30, 13, 0, 0);
    EXPECT_EQ(GetShopPlazaLastUploadText(uploaded), QString());

    // Empty names, "." and "..", either slash, a line break and a NUL are all refused.
    EXPECT_TRUE(IsSafeRemoteFileName(QStringLiteral("index.html")));
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b.html"),
                                QStringLiteral("a\\b.html"), QStringLiteral("a\nb"), QStringLiteral("a") + QChar(0)})
        EXPECT_FALSE(IsSafeRemoteFileName(name)) << name.toStdString();
    // Only hours outside 0..23 get a message.
    EXPECT_EQ(GetShopPlazaHourErrorMessage(0), QString());
    EXPECT_EQ(GetShopPlazaHourErrorMessage(23), QString());
    EXPECT_EQ(GetShopPlazaHourErrorMessage(24), QStringLiteral("店長の部屋ページ設定の実行時間は0\uFF5E23の数値を入力してください。"));
}

namespace {

class ShopPlazaDbTest : public PelmoraDbTest
{
protected:
    int AddShop(const QString &name)
    {
        // A minimal shop with no RakutenUrl is enough for plaza rows to be listed.
        TShop shop = TShop::New(name, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), 21, 1, -1);
        return SaveShop(Query(), shop);
    }
};

} // namespace

TEST_F(ShopPlazaDbTest, SettingsRoundTripInShopOrder)
{
    // Shop B is added first and gets the smaller id. B's plaza is listed first although A's plaza
    // has the smaller plaza id and A's name sorts first, so the order follows the shop id.
    const int shopB = AddShop(QStringLiteral("B店"));
    const int shopA = AddShop(QStringLiteral("A店"));
    TShopPlaza first = TShopPlaza::Default();
    first.ShopId = shopA;
    first.FileName = QStringLiteral("a.html");
    TShopPlaza second = TShopPlaza::Default();
    second.ShopId = shopB;
    second.Encoding = 2;
    second.TemplateBody = QStringLiteral("<#ITEMTITLE>");
    const int firstId = SaveShopPlaza(Query(), first);
    // SaveShopPlaza writes the new id into the record it was given.
    EXPECT_EQ(first.Id(), firstId);
    SaveShopPlaza(Query(), second);
    TShopPlaza orphan = TShopPlaza::Default();
    orphan.ShopId = 999;
    // A plaza pointing at the missing shop 999 is saved without error but never listed.
    SaveShopPlaza(Query(), orphan);
    EXPECT_FALSE(Query().Active());

    TShopPlazaDynArray all = GetShopPlazas(Query());
    ASSERT_EQ(all.size(), 2); // the one without a shop is not listed
    EXPECT_EQ(all[0].ShopId, shopB);
    EXPECT_EQ(all[0].ShopName(), QStringLiteral("B店"));
    EXPECT_EQ(all[0].TemplateBody, QStringLiteral("<#ITEMTITLE>"));
    EXPECT_EQ(all[0].Encoding, 2);
    EXPECT_EQ(all[1].Id(), firstId);
    EXPECT_EQ(all[1].TemplateHeader, DEFAULT_SHOP_PLAZA_HEADER());
    EXPECT_EQ(all[1].LastUpload, TShopPlaza::LAST_UPLOAD());

    const TDateTime when = TDateTime::EncodeDateTime(2024, 6, 1, 7, 8, 9, 123);
    // The record saved next still holds its old LastUpload, so the save undoes the time just
    // written. A second write is needed to store it again.
    WriteShopPlazaLastUpload(Query(), firstId, when);
    first.Dir = QStringLiteral("/other");
    SaveShopPlaza(Query(), first);
    all = GetShopPlazas(Query());
    EXPECT_EQ(all[1].Dir, QStringLiteral("/other"));
    // The update writes the record's own LastUpload back.
    EXPECT_EQ(all[1].LastUpload, TShopPlaza::LAST_UPLOAD());
    WriteShopPlazaLastUpload(Query(), firstId, when);
    EXPECT_EQ(GetShopPlazas(Query())[1].LastUpload, when);

    // DeleteShopPlaza removes only the row with that id.
    DeleteShopPlaza(Query(), firstId);
    EXPECT_EQ(GetShopPlazas(Query()).size(), 1);
}

TEST_F(ShopPlazaDbTest, DailyMarkAndDueTest)
{
    const TDateTime day = TDateTime::EncodeDate(2024, 6, 1);
    // Builds a time on the given day by adding the fraction of a day to the date value.
    auto at = [&](int h, int m) { return TDateTime(day.Value + TDateTime::EncodeTime(h, m, 0).Value); };
    // Until an upload is written, the stored last upload reads as the zero date.
    EXPECT_EQ(ReadRakutenShopPlazaLastUpload(Query()), TDateTime()); // a new database
    // With no upload recorded, the check is due from the hour onward: 05:59 is not due and 06:00
    // is.
    EXPECT_FALSE(IsShopPlazaUploadDue(Query(), 6, at(5, 59)));
    EXPECT_TRUE(IsShopPlazaUploadDue(Query(), 6, at(6, 0)));
    EXPECT_TRUE(IsShopPlazaUploadDue(Query(), 0, at(0, 0)));
    EXPECT_FALSE(IsShopPlazaUploadDue(Query(), 23, at(22, 59)));
    EXPECT_TRUE(IsShopPlazaUploadDue(Query(), 23, at(23, 0)));

    WriteRakutenShopPlazaLastUpload(Query(), at(6, 0));
    EXPECT_EQ(ReadRakutenShopPlazaLastUpload(Query()), at(6, 0));
    // An upload at 06:00 that day makes 12:00 not due. One recorded a millisecond earlier
    // (1/86400000 of a day) falls before the hour, so 12:00 is due again.
    EXPECT_FALSE(IsShopPlazaUploadDue(Query(), 6, at(12, 0)));
    WriteRakutenShopPlazaLastUpload(Query(), TDateTime(at(6, 0).Value - 1.0 / 86400000.0));
    EXPECT_TRUE(IsShopPlazaUploadDue(Query(), 6, at(12, 0)));
    // The next day, from the hour again.
    WriteRakutenShopPlazaLastUpload(Query(), at(6, 30));
    // After an upload at 06:30 on day one, 05:00 on day two is not due and 06:00 on day two is.
    EXPECT_FALSE(IsShopPlazaUploadDue(Query(), 6, TDateTime(at(5, 0).Value + 1)));
    EXPECT_TRUE(IsShopPlazaUploadDue(Query(), 6, TDateTime(at(6, 0).Value + 1)));
    // Hours outside 0..23 are never due and never raise.
    EXPECT_FALSE(IsShopPlazaUploadDue(Query(), -1, at(12, 0)));
    EXPECT_FALSE(IsShopPlazaUploadDue(Query(), 24, at(23, 59)));
}

TEST_F(ShopPlazaDbTest, SettingsRefuseAShopPlazaHourOutsideTheDay)
{
    TSystemSettings settings = ReadSystemSettings(Query());
    for (int hour : {-1, 24}) {
        settings.RakutenShopPlazaHour = hour;
        try {
            // Hours -1 and 24 raise EArgumentException with the same text
            // GetShopPlazaHourErrorMessage gives, and nothing is stored, so the value stays 6.
            WriteSystemSettings(Query(), settings);
            ADD_FAILURE() << "hour " << hour << " was stored";
        } catch (const EArgumentException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("店長の部屋ページ設定の実行時間は0\uFF5E23の数値を入力してください。"));
        }
    }
    EXPECT_EQ(ReadSystemSettings(Query()).RakutenShopPlazaHour, 6);
    settings.RakutenShopPlazaHour = 23;
    WriteSystemSettings(Query(), settings);
    EXPECT_EQ(ReadSystemSettings(Query()).RakutenShopPlazaHour, 23);
}
