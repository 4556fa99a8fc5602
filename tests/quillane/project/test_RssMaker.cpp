/*
 * Tests for TRssMaker, which turns orders and a product master into an RSS 2.0 feed through
 * CreateDocument, then AddItem(order index, product line index) for each item, then ToXml,
 * WriteXml or SaveToFile. FeedData holds two orders and three master entries, and its Feed helper
 * parses the resulting bytes with ParseFeed so the tests compare element names and decoded texts.
 * The tests cover the template tags in item texts, the escaping of order values, the dropping of
 * characters XML cannot hold, and byte-for-byte equality with QXmlStreamWriter output. They also
 * cover items that fail and leave nothing behind, the date format, and saves that fail while
 * keeping the old file.
 */
#include "quillane/project/RssMaker.h"

#include "shared/Exceptions.h"
#include "shared/SysUtils.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"
#include "tests/quillane/project/PublishTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <algorithm>

using namespace PublishTest;

namespace {

// The default templates use the lower-case "#p" tag with quoted types, while most tests below use
// "#P" with unquoted types, so both spellings go through the same parser.
const QString DEFAULT_TITLE = QStringLiteral("<#p type=\"PRODUCT_NAME\">");
const QString DEFAULT_LINK = QStringLiteral("<#p type=\"PRODUCT_URL\">");
const QString DEFAULT_DESCRIPTION = QStringLiteral(
    "<#p type=\"DATE\">に<#p type=\"ADDRESS\">から<#p type=\"PRODUCT_NAME\">の注文が入りました。<#p type=\"PRODUCT_IMAGE\">");
const QString DEFAULT_PUB_DATE = QStringLiteral("<#p type=\"PUB_DATE\">");

TProject::TRssConfig Config(const QString &fileName = QString(), const QString &title = DEFAULT_TITLE,
                            const QString &link = DEFAULT_LINK, const QString &description = DEFAULT_DESCRIPTION,
                            const QString &pubDate = DEFAULT_PUB_DATE)
{
    return TProject::TRssConfig(fileName, QStringLiteral("最新の注文"), QStringLiteral("http://shop.example/"),
                                QString(), QString(), title, link, description, pubDate);
}

struct FeedData
{
    TOrderList orders;
    TProductList products;

    // Order 0 has three lines: "ABC" at 12800 times 2, "画像つき", and "マスターなし", which no master entry
    // matches. Order 1 has the single line "ヤフー品". The entry "画像" matches "画像つき" by prefix and
    // brings item/img.html and img/a.jpg, while "ヤフー品" matches exactly but has an empty URL.
    FeedData()
    {
        std::vector<std::unique_ptr<OrderItem::TOrderItem>> list;
        list.push_back(RakutenOrder(At(2013, 4, 5, 6, 7, 8), "123456-20130405-0000012345", "東京都千代田区1-1", 5000,
                                    {{"ABC", 12800, 2}, {"画像つき", 300, 1}, {"マスターなし", 1, 1}}));
        list.push_back(YahooOrder(At(2012, 12, 31, 23, 0, 0), "shop-1", "大阪府大阪市", 100, {"ヤフー品"}));
        AddAll(orders, std::move(list));
        products.push_back(Product("ABC", "item/a.html"));
        products.push_back(Product("画像", "item/img.html", TProduct::MATCH_PREFIX, "img/a.jpg"));
        products.push_back(Product("ヤフー品", "", TProduct::MATCH_EXACT));
    }

    // Each pair is (order index, product line index). The build time is fixed so lastBuildDate can
    // be compared, and the feed is still returned after a failed parse so the caller's assertions
    // report what they see.
    ParsedFeed Feed(const TProject::TRssConfig &config, const std::vector<std::pair<int, int>> &lines)
    {
        TRssMaker maker(config, &orders, &products);
        maker.CreateDocument(At(2013, 4, 6, 12, 0, 0));
        for (const auto &[order, product] : lines)
            maker.AddItem(order, product);
        const ParsedFeed feed = ParseFeed(maker.ToXml());
        EXPECT_TRUE(feed.ok) << feed.error.toStdString();
        return feed;
    }
};

TEST(RssMaker, DefaultTemplatesGiveTheItem)
{
    FeedData data;
    const ParsedFeed feed = data.Feed(Config(), {{0, 0}});
    EXPECT_EQ(feed.rootName, "rss");
    EXPECT_EQ(feed.version, "2.0");
    ASSERT_EQ(feed.items.size(), 1u);
    EXPECT_EQ(feed.ItemNames(0), (QStringList{"title", "link", "description", "pubDate"}));
    EXPECT_EQ(feed.Item(0, "title"), "ABC");
    EXPECT_EQ(feed.Item(0, "link"), "item/a.html");
    // ADDRESS gives only the prefecture part of the address, so "東京都千代田区1-1" becomes "東京都". The
    // trailing PRODUCT_IMAGE adds nothing because the "ABC" entry has no image.
    EXPECT_EQ(feed.Item(0, "description"), "2013年04月05日 06日07時06分に東京都からABCの注文が入りました。");
    // pubDate is the order's time in the +0900 offset with the day written without a leading zero.
    EXPECT_EQ(feed.Item(0, "pubDate"), "Fri, 5 Apr 2013 06:07:08 +0900");
}

TEST(RssMaker, EmptyItemTextsLeaveTheirElementsOut)
{
    FeedData data;
    // No master entry: no link. Empty templates: no description and no date; the title stays.
    const ParsedFeed feed = data.Feed(Config(QString(), QString(), DEFAULT_LINK, QStringLiteral("  \r\n"), QString()),
                                      {{0, 2}, {1, 0}});
    ASSERT_EQ(feed.items.size(), 2u);
    EXPECT_EQ(feed.ItemNames(0), QStringList{"title"});
    EXPECT_EQ(feed.Item(0, "title"), "");
    // A master entry with an empty Url gives no link either.
    EXPECT_EQ(feed.ItemNames(1), QStringList{"title"});
}

TEST(RssMaker, ChannelElementsInOrder)
{
    FeedData data;
    ParsedFeed feed = data.Feed(TProject::TRssConfig("", "", "", "", "", DEFAULT_TITLE, "", "", ""), {});
    EXPECT_EQ(feed.ChannelNames(), (QStringList{"title", "link", "language", "lastBuildDate"}));
    EXPECT_EQ(feed.Channel("title"), "");
    EXPECT_EQ(feed.Channel("language"), "ja");
    EXPECT_EQ(feed.Channel("lastBuildDate"), "Sat, 6 Apr 2013 12:00:00 +0900");
    EXPECT_TRUE(feed.items.empty());

    feed = data.Feed(TProject::TRssConfig("", "店 & <注文>", "http://x/?a=1&b=2", "説明", "(c) 店", DEFAULT_TITLE, "",
                                          "", ""),
                     {{0, 0}});
    EXPECT_EQ(feed.ChannelNames(),
              (QStringList{"title", "link", "description", "copyright", "language", "lastBuildDate"}));
    // The channel texts are escaped only as XML needs, so the parsed text equals the input, "&"
    // and "<" included.
    EXPECT_EQ(feed.Channel("title"), "店 & <注文>") << "channel texts are used as they are";
    EXPECT_EQ(feed.Channel("link"), "http://x/?a=1&b=2");
    EXPECT_EQ(feed.Channel("description"), "説明");
    EXPECT_EQ(feed.Channel("copyright"), "(c) 店");
    EXPECT_EQ(feed.items.size(), 1u);
}

struct ItemTagCase
{
    const char *name;
    const char *text;
    const char *expected;
    int order = 0;
    int product = 0;
};

// gtest prints only the case name for a failing parameter, not the raw strings.
void PrintTo(const ItemTagCase &c, std::ostream *os) { *os << c.name; }

class FeedItemTag : public ::testing::TestWithParam<ItemTagCase>
{
};

// The item title is plain text: what it holds is what the reader sees.
TEST_P(FeedItemTag, InTheTitle)
{
    const ItemTagCase &c = GetParam();
    FeedData data;
    // Only the item title template changes per case; the other item templates keep their defaults.
    const ParsedFeed feed = data.Feed(Config(QString(), QString::fromUtf8(c.text)), {{c.order, c.product}});
    ASSERT_EQ(feed.items.size(), 1u);
    EXPECT_EQ(feed.Item(0, "title"), QString::fromUtf8(c.expected));
}

const ItemTagCase kItemTagCases[] = {
    {"Name", "<#P TYPE=PRODUCT_NAME prefix=[ suffix=]>", "ABC"},
    {"Url", "<#P TYPE=PRODUCT_URL>", "item/img.html", 0, 1},
    {"UrlWithoutMaster", "[<#P TYPE=PRODUCT_URL>]", "[]", 0, 2},
    {"Image", "<#P TYPE=PRODUCT_IMAGE attr=\"width='64' \">", "<img src=\"img/a.jpg\" width='64' />", 0, 1},
    {"ImageWithoutImage", "[<#P TYPE=PRODUCT_IMAGE>]", "[]", 0, 0},
    {"DateFormat", "<#P TYPE=DATE FORMAT=\"yyyy/mm/dd hh:nn\">", "2012/12/31 23:00", 1, 0},
    {"DateDefault", "<#P TYPE=DATE>", "2012年12月31日 23日00時23分", 1, 0},
    {"PubDate", "<#P TYPE=PUB_DATE>", "Mon, 31 Dec 2012 23:00:00 +0900", 1, 0},
    {"Address", "<#P TYPE=ADDRESS>", "大阪府", 1, 0},
    {"Price", "<#P TYPE=PRUDUCT_PRICE>/<#P TYPE=PRUDUCT_AMOUNT>/<#P TYPE=PRUDUCT_TOTAL>", "12,800/2/25,600"},
    {"PriceOfPlainLine", "[<#P TYPE=PRUDUCT_PRICE>]", "[]", 1, 0},
    {"PageAndOrderTagsGiveNothing",
     "[<#P TYPE=INDEX><#P TYPE=NUMBER><#P TYPE=AMOUNT><#P TYPE=MALL><#P TYPE=COUNT><#P TYPE=PRODUCT_INDEX>]", "[]"},
    {"OtherTagName", "[<#Q TYPE=PRODUCT_NAME>]", "[]"},
    {"LowerCaseTagAndType", "<#p type=product_name>", "ABC"},
    {"Trimmed", "  \t<#P TYPE=PRODUCT_NAME>\r\n\r\n", "ABC"},
    {"LineBreaksInsideStay", " a\r\nb ", "a\nb"},
    {"LineOutOfRange", "[<#P TYPE=PRODUCT_NAME><#P TYPE=DATE>]", "[]", 1, 1},
};
// The last argument names each instantiated test after its case name.
INSTANTIATE_TEST_SUITE_P(RssMaker, FeedItemTag, ::testing::ValuesIn(kItemTagCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- order values from mails ----

TEST(RssMaker, HostileNameIsTextInTitleAndEscapedInDescription)
{
    TOrderList orders;
    std::vector<std::unique_ptr<OrderItem::TOrderItem>> list;
    list.push_back(YahooOrder(At(2013, 4, 5), "1", "<b>県", 100, {"<script>alert('x')</script>&"}));
    AddAll(orders, std::move(list));
    TProductList products;
    // The entry matches the name by the prefix "<script>", and its URL and image path hold quotes,
    // "&" and angle brackets, so the escaping of master values is checked as well as that of order
    // values.
    products.push_back(Product("<script>", "a.html?x=\"1\"&y=<2>", TProduct::MATCH_PREFIX, "i\".jpg"));

    TRssMaker maker(Config(QString(), DEFAULT_TITLE, DEFAULT_LINK,
                           "<p><#P TYPE=ADDRESS>:<#P TYPE=PRODUCT_NAME></p><#P TYPE=PRODUCT_IMAGE attr=\"alt='<x>' \">"
                           "<a href=\"<#P TYPE=PRODUCT_URL>\">"),
                    &orders, &products);
    maker.CreateDocument(At(2013, 4, 5));
    maker.AddItem(0, 0);
    const ParsedFeed feed = ParseFeed(maker.ToXml());
    ASSERT_TRUE(feed.ok) << feed.error.toStdString();
    // The title and link are plain text, so they come back exactly as the order and master hold
    // them.
    EXPECT_EQ(feed.Item(0, "title"), "<script>alert('x')</script>&");
    EXPECT_EQ(feed.Item(0, "link"), "a.html?x=\"1\"&y=<2>");
    // The description is HTML: the reader sees the values as text.
    EXPECT_EQ(feed.Item(0, "description"),
              "<p>&lt;b&gt;県:&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;</p>"
              "<img src=\"i&quot;.jpg\" alt='<x>' /><a href=\"a.html?x=&quot;1&quot;&amp;y=&lt;2&gt;\">");
}

TEST(RssMaker, CharactersXmlCannotHoldAreLeftOut)
{
    TOrderList orders;
    std::vector<std::unique_ptr<OrderItem::TOrderItem>> list;
    // The name holds U+0001, the noncharacter U+FFFE, a lone high surrogate and U+001F, which are
    // all dropped. The tab and the surrogate pair of the emoji are kept.
    const QString name = QStringLiteral("a\x01") + QChar(0xFFFE) + QChar(0xD800) + QStringLiteral("b\tc😀\x1F");
    list.push_back(YahooOrder(At(2013, 4, 5), "1", "東京都", 100, {name}));
    AddAll(orders, std::move(list));
    const TProductList products;
    TRssMaker maker(TProject::TRssConfig("", QStringLiteral("t\x02"), "l", "", "", DEFAULT_TITLE,
                                         "", DEFAULT_TITLE, ""),
                    &orders, &products);
    maker.CreateDocument(At(2013, 4, 5));
    maker.AddItem(0, 0);
    const ParsedFeed feed = ParseFeed(maker.ToXml());
    ASSERT_TRUE(feed.ok) << feed.error.toStdString();
    // The channel title loses its U+0002 as well, so the filtering applies to channel texts too,
    // not only to item texts.
    EXPECT_EQ(feed.Channel("title"), "t");
    EXPECT_EQ(feed.Item(0, "title"), "ab\tc😀");
    EXPECT_EQ(feed.Item(0, "description"), "ab\tc😀");
    // XmlText returns text unchanged when it holds nothing that has to be dropped.
    EXPECT_EQ(TRssMaker::XmlText(QStringLiteral("plain テキスト")), QStringLiteral("plain テキスト"));
}

// ---- the feed's bytes ----

// The feed as the XML writer of Qt makes it of the same texts: item texts are the templates filled
// and trimmed, every text without what XML cannot hold, indented by four blanks per level.
QByteArray WriterXml(const TProject::TRssConfig &config, Sys::TDateTime lastBuild, int itemCount)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    // Every text goes through XmlText before the writer sees it, just as the maker filters its own
    // texts.
    const auto element = [&xml](const QString &name, const QString &text) {
        xml.writeTextElement(name, TRssMaker::XmlText(text));
    };
    // Each template is parsed and filled with no order behind it, which is enough here because the
    // case texts hold no tags, and the result is trimmed the way the maker trims item texts.
    const auto filled = [](const QString &itemTemplate) {
        return Sys::Trim(PageProducer::TParsedTemplate(itemTemplate).Content(nullptr));
    };
    xml.writeStartDocument();
    xml.writeStartElement("rss");
    xml.writeAttribute("version", "2.0");
    xml.writeStartElement("channel");
    element("title", config.ChannelTitle);
    element("link", config.ChannelLink);
    if (!config.ChannelDescription.isEmpty())
        element("description", config.ChannelDescription);
    if (!config.ChannelCopyright.isEmpty())
        element("copyright", config.ChannelCopyright);
    element("language", "ja");
    element("lastBuildDate", TRssMaker::InternetDate(lastBuild));
    // The item title is always written, even when empty, while link, description and pubDate are
    // written only when their filled text is not empty, matching the maker's rules for items.
    for (int i = 0; i < itemCount; ++i) {
        xml.writeStartElement("item");
        element("title", filled(config.ItemTitle));
        for (const auto &[name, text] :
             {std::pair{"link", config.ItemLink}, std::pair{"description", config.ItemDescription},
              std::pair{"pubDate", config.ItemPubDate}}) {
            const QString value = filled(text);
            if (!value.isEmpty())
                element(name, value);
        }
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    EXPECT_FALSE(xml.hasError());
    return bytes;
}

struct FeedBytesCase
{
    const char *name;
    QString text;
};

void PrintTo(const FeedBytesCase &c, std::ostream *os)
{
    *os << c.name;
}

class FeedBytes : public ::testing::TestWithParam<FeedBytesCase>
{};

// Every channel and item text holds the case's text; the feed must be the XML writer's, byte for byte.
TEST_P(FeedBytes, AreTheXmlWritersBytes)
{
    const QString &text = GetParam().text;
    // The file name is empty and all eight channel and item texts are the case text.
    const TProject::TRssConfig config("", text, text, text, text, text, text, text, text);
    FeedData data;
    TRssMaker maker(config, &data.orders, &data.products);
    const Sys::TDateTime lastBuild = At(2013, 4, 6, 12, 0, 0);
    maker.CreateDocument(lastBuild);
    // Enough items for the feed to be kept in more than one piece.
    const int itemCount = text.size() > 1000 ? 300 : 2;
    for (int i = 0; i < itemCount; ++i)
        maker.AddItem(0, 0);
    const QByteArray expected = WriterXml(config, lastBuild, itemCount);
    const QByteArray bytes = maker.ToXml();
    EXPECT_EQ(bytes.size(), expected.size());
    // On a mismatch, the message gives the offset of the first differing byte, which is more
    // useful than dumping two long byte arrays.
    EXPECT_TRUE(bytes == expected)
        << "first difference at byte "
        << std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end()).first - bytes.begin();
    // WriteXml to a device must give the same bytes as ToXml.
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    EXPECT_TRUE(maker.WriteXml(device));
    EXPECT_TRUE(device.data() == expected);
}

// Plain ASCII runs of every length up to two blocks of eight, each ended by a unit that is not
// copied as it is: the runs are copied eight units at a time.
QString RunsEndedByEachKind()
{
    const QString odd[] = {QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("&"), QStringLiteral("\""),
                           QStringLiteral("\t"), QStringLiteral("\x01"), QString(QChar(0x7F)), QStringLiteral("é"),
                           QStringLiteral("注"), QStringLiteral("😀"), QString(QChar(0xDC00)), QString(QChar(0xFFFE))};
    const QString plain = QStringLiteral("abcdefghijklmnopq'/ ]~");
    QString text;
    for (qsizetype length = 0; length <= plain.size(); ++length)
        for (const QString &unit : odd)
            text += plain.left(length) + unit;
    return text;
}

// The cases sit on the UTF-8 length edges (0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD), on
// the highest surrogate pair, and on surrogate halves that are alone or in the wrong order, which
// must be dropped just as the XML writer's input is filtered.
const FeedBytesCase kFeedBytesCases[] = {
    {"Empty", QString()},
    {"Blanks", QStringLiteral(" \t\r\n ")},
    {"Ascii", QStringLiteral("order 12")},
    {"Markup", QStringLiteral("a<b>c&d\"e'f]]>g&amp;")},
    {"LineBreaksInside", QStringLiteral(" a\tb\nc\rd\r\ne ")},
    {"Controls", QStringLiteral("a\x01b\x08c\x0B\x0C\x1F") + QChar(0x7F)},
    {"TwoByteUtf8", QStringLiteral("é") + QChar(0x80) + QChar(0x7FF)},
    {"ThreeByteUtf8", QStringLiteral("注文") + QChar(0x800) + QChar(0xD7FF) + QChar(0xE000) + QChar(0xFFFD)},
    {"NonCharacters", QStringLiteral("a") + QChar(0xFFFE) + QStringLiteral("b") + QChar(0xFFFF)},
    {"Pairs", QStringLiteral("😀𠮷") + QChar(0xDBFF) + QChar(0xDFFF)},
    {"LoneHalves", QChar(0xDC00) + QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xD83D)},
    {"LowBeforeHigh", QString(QChar(0xDE00)) + QChar(0xD83D)},
    {"Long", QStringLiteral("いくら&<醤油>").repeated(400)},
    {"PlainRunsOfEachLength", RunsEndedByEachKind()},
};
INSTANTIATE_TEST_SUITE_P(RssMaker, FeedBytes, ::testing::ValuesIn(kFeedBytesCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An item whose tag fails leaves nothing of itself in the feed.
TEST(RssMaker, FailedItemLeavesNoPart)
{
    FeedData data;
    // The item title is a plain "x" and the link needs the product URL. FeedData has only orders 0
    // and 1, so AddItem(5, 0) throws, and the bytes taken before must still be the whole feed.
    const TProject::TRssConfig config("", "t", "l", "", "", "x", "<#P TYPE=PRODUCT_URL>", "", "");
    TRssMaker maker(config, &data.orders, &data.products);
    maker.CreateDocument(At(2013, 4, 6, 12, 0, 0));
    maker.AddItem(0, 0);
    const QByteArray before = maker.ToXml();
    EXPECT_THROW(maker.AddItem(5, 0), Exception);
    EXPECT_EQ(maker.ToXml(), before);
}

TEST(RssMaker, InternetDates)
{
    struct Case
    {
        Sys::TDateTime time;
        const char *expected;
    };
    // The cases include a leap day, year ends on either side of 2000, a one-digit day and each
    // weekday name used. Day numbers carry no leading zero while the time fields do.
    const Case cases[] = {
        {At(2013, 4, 5, 6, 7, 8), "Fri, 5 Apr 2013 06:07:08 +0900"},
        {At(2000, 1, 1, 0, 0, 0), "Sat, 1 Jan 2000 00:00:00 +0900"},
        {At(2024, 2, 29, 23, 59, 59), "Thu, 29 Feb 2024 23:59:59 +0900"},
        {At(1999, 12, 26, 12, 30, 1), "Sun, 26 Dec 1999 12:30:01 +0900"},
        {At(2013, 6, 10, 1, 2, 3), "Mon, 10 Jun 2013 01:02:03 +0900"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRssMaker::InternetDate(c.time), QString::fromUtf8(c.expected));
}

TEST(RssMaker, AddItemNeedsADocument)
{
    FeedData data;
    TRssMaker maker(Config(), &data.orders, &data.products);
    // Without CreateDocument, both adding an item and asking for the XML throw instead of writing
    // into a missing document.
    EXPECT_THROW(maker.AddItem(0, 0), Exception);
    EXPECT_THROW(maker.ToXml(), Exception);
}

TEST(RssMaker, SaveToFileMakesTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FeedData data;
    const QString fileName = dir.filePath("a/b/order.rss");
    TRssMaker maker(Config(fileName), &data.orders, &data.products);
    maker.CreateDocument(At(2013, 4, 6));
    maker.AddItem(0, 0);
    // The folders a and b do not exist yet, so SaveToFile must create them before writing.
    maker.SaveToFile();
    const QByteArray bytes = TestFiles::ReadFile(fileName);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << bytes.left(60).constData();
    const ParsedFeed feed = ParseFeed(bytes);
    ASSERT_TRUE(feed.ok);
    EXPECT_EQ(feed.items.size(), 1u);
    // The top level of the temporary folder must hold no file at all, only the folder a that was
    // made.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST(RssMaker, EmptyFileNameWritesNothing)
{
    QTemporaryDir dir;
    FeedData data;
    TRssMaker maker(Config(QString()), &data.orders, &data.products);
    maker.CreateDocument(At(2013, 4, 6));
    // An empty file name makes SaveToFile return without throwing.
    EXPECT_NO_THROW(maker.SaveToFile());
}

TEST(RssMaker, FolderThatCannotBeMadeRaisesAndKeepsNothingHalfWritten)
{
    QTemporaryDir dir;
    // The plain file named "file" stands where a folder is needed, so creating "file/sub" fails,
    // the save raises EFCreateError, and the file's content is left as it was.
    TestFiles::WriteFile(dir.filePath("file"), "not a folder");
    FeedData data;
    TRssMaker maker(Config(dir.filePath("file/sub/order.rss")), &data.orders, &data.products);
    maker.CreateDocument(At(2013, 4, 6));
    EXPECT_THROW(maker.SaveToFile(), EFCreateError);
    EXPECT_EQ(TestFiles::ReadFile(dir.filePath("file")), "not a folder");
}

TEST(RssMaker, FeedThatCannotBeSavedRaisesAndKeepsTheOldFeed)
{
    using SafeFile::Testing::TStep;
    QTemporaryDir dir;
    FeedData data;
    const QString fileName = dir.filePath("order.rss");
    TRssMaker maker(Config(fileName), &data.orders, &data.products);
    maker.CreateDocument(At(2013, 4, 6));
    maker.AddItem(0, 0);
    // For each of the write, sync and rename steps, a TFault makes that step fail with EIO while
    // it is in scope. The message must join the file name and the system text for EIO, the old
    // content must remain, and no leftover file may sit beside order.rss.
    for (const TStep step : {TStep::Write, TStep::Sync, TStep::Rename}) {
        SCOPED_TRACE(int(step));
        TestFiles::WriteFile(fileName, "old feed");
        {
            const SaveFaults::TFault fault(step, EIO);
            try {
                maker.SaveToFile();
                ADD_FAILURE() << "no exception";
            } catch (const EFCreateError &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("ファイル %1 を保存できません。%2")
                                           .arg(fileName, QString::fromLocal8Bit(std::strerror(EIO))));
            }
        }
        EXPECT_EQ(TestFiles::ReadFile(fileName), "old feed");
        EXPECT_EQ(SaveFaults::Entries(dir.path()), QStringList{"order.rss"});
    }
}

} // namespace
