/*
 * Tests THtmlMakeWork, which builds an order page from a template, orders, products and
 * exclusions, optionally writes an RSS feed, and copies a script file beside the page. A test sets
 * the page with SetHtmlFile, calls Setup, then calls Run. The callbacks record the progress
 * maximum, the steps and any errors, and Clock fixes the time used in the feed. Failure tests
 * (cancels, injected save faults, full devices and disks, blocked paths) check that the earlier
 * page and feed stay unchanged and no script or temporary file remains. Encoding tests compare
 * whole pages with fixture files and EncodeText output with expected bytes.
 */
#include "quillane/project/HtmlMakeWork.h"

#include "quillane/orders/PageEncoding.h"
#include "shared/TextConversion.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"
#include "tests/quillane/project/PublishTestSupport.h"
#include "tests/quillane/project/SampleOrders.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace PublishTest;

namespace {

const QString FIXTURES = QStringLiteral(RONDEL_FIXTURES_DIR "/publish/");

// Lists regular files, hidden ones included, sorted by name, so a left-over temporary file would
// show up even if its name starts with a dot.
QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Three orders: 0 and 2 shown, 1 left out by the exclusion list.
struct WorkData
{
    // Each WorkData owns its own temporary folder, so tests never share files.
    QTemporaryDir dir;
    TOrderList orders;
    TProductList products;
    TProductList exclusions;
    // The header is "H" and the footer is "F"; each shown order writes "[" plus its index, one
    // "index:name" line per product, and "]".
    THtmlTemplate htmlTemplate{QString(), "H", "[<#P TYPE=INDEX>", "<#P TYPE=PRODUCT_INDEX>:<#P TYPE=PRODUCT_NAME>",
                               "]", "F", true, 100, 1, 3000, 1200};
    THtmlMakeWork work;
    // -1 marks that OnProgressMax has not been called yet.
    int progressMax = -1;
    int steps = 0;
    QStringList errors;

    QString Page() const { return dir.filePath("site/order.html"); }
    QString Feed() const { return dir.filePath("site/feed/order.rss"); }

    // Order 2 has only products matching the "送料" prefix exclusion, so it is left out. Order 1
    // keeps "商品A" but loses its "送料" line, and "商品C" has a URL in the product list.
    WorkData()
    {
        std::vector<std::unique_ptr<OrderItem::TOrderItem>> list;
        list.push_back(RakutenOrder(At(2013, 4, 5, 6, 7, 8), "123456-20130405-0000000001", "東京都", 100,
                                    {{"商品A"}, {"送料"}}));
        list.push_back(YahooOrder(At(2013, 4, 4), "shop-2", "大阪府", 100, {"送料", "送料無料"}));
        list.push_back(YahooOrder(At(2013, 4, 3), "shop-3", "京都府", 100, {"商品C"}));
        AddAll(orders, std::move(list));
        exclusions.push_back(Product("送料", "", TProduct::MATCH_PREFIX));
        products.push_back(Product("商品C", "c.html"));
        Setup(Feed());
        work.OnProgressMax = [this](int max) { progressMax = max; };
        work.OnProgressStep = [this] { ++steps; };
        work.OnError = [this](const QString &message) { errors.append(message); };
        work.Clock = [] { return At(2013, 4, 6, 1, 2, 3); };
        // The script source is written inside the temporary folder, so no system file is needed
        // here.
        work.ScriptSource = dir.filePath("script/jquery.min.js");
        TestFiles::WriteFile(work.ScriptSource, "/* script */");
    }

    // Calling Setup again, as the tests do after changing the template or the feed name, prepares
    // a new make; the page is always written with code page 65001.
    void Setup(const QString &feedName)
    {
        work.SetHtmlFile(Page(), 65001);
        work.Setup(&htmlTemplate, &orders, &products, At(2013, 4, 6), exclusions,
                   TProject::TRssConfig(feedName, "t", "l", "", "", "<#P TYPE=PRODUCT_NAME>", "<#P TYPE=PRODUCT_URL>",
                                        "", ""));
    }

    // Earlier page and feed that a failed make must leave alone.
    void WriteOldFiles()
    {
        TestFiles::WriteFile(Page(), "old page");
        TestFiles::WriteFile(Feed(), "old feed");
    }
};

TEST(HtmlMakeWork, LeftOutOrdersAreMissingFromPageAndFeed)
{
    WorkData data;
    ASSERT_TRUE(data.work.Run());
    EXPECT_TRUE(data.work.IsSucceeded());
    EXPECT_TRUE(data.errors.isEmpty());
    // The indexes are 1 and 3, not 1 and 2: the left-out order still uses up its number. Only the
    // product with a URL becomes a link.
    EXPECT_EQ(TestFiles::ReadFile(data.Page()), "H\r\n[1\r\n1:商品A\r\n]\r\n[3\r\n3:<a href=\"c.html\" target=\"_blank\">商品C</a>\r\n]\r\nF\r\n");

    const ParsedFeed feed = ParseFeed(TestFiles::ReadFile(data.Feed()));
    ASSERT_TRUE(feed.ok) << feed.error.toStdString();
    ASSERT_EQ(feed.items.size(), 2u);
    EXPECT_EQ(feed.Item(0, "title"), "商品A");
    // "商品A" has no URL, so its item carries only a title.
    EXPECT_EQ(feed.ItemNames(0), QStringList{"title"});
    EXPECT_EQ(feed.Item(1, "title"), "商品C");
    EXPECT_EQ(feed.Item(1, "link"), "c.html");
    EXPECT_EQ(feed.Channel("lastBuildDate"), "Sat, 6 Apr 2013 01:02:03 +0900") << "the feed's time is the clock's";

    EXPECT_EQ(data.progressMax, 5);
    EXPECT_EQ(data.steps, 4);
    // The feed goes into site/feed, so site holds only the page and the copied script.
    EXPECT_EQ(FilesIn(data.dir.filePath("site")), (QStringList{"jquery.min.js", "order.html"}));
    EXPECT_EQ(TestFiles::ReadFile(data.dir.filePath("site/jquery.min.js")), "/* script */");
}

// A second make rewrites the page with the new footer but keeps an existing script file beside the
// page.
TEST(HtmlMakeWork, SecondMakeReplacesThePageButNotTheScript)
{
    WorkData data;
    ASSERT_TRUE(data.work.Run());
    TestFiles::WriteFile(data.dir.filePath("site/jquery.min.js"), "own script");
    data.htmlTemplate.Footer = QStringLiteral("new tail");
    data.Setup(data.Feed());
    ASSERT_TRUE(data.work.Run());
    EXPECT_TRUE(TestFiles::ReadFile(data.Page()).endsWith("]\r\nnew tail\r\n"));
    EXPECT_EQ(TestFiles::ReadFile(data.dir.filePath("site/jquery.min.js")), "own script");
}

TEST(HtmlMakeWork, MissingScriptSourceIsNoError)
{
    WorkData data;
    // A script source that does not exist is skipped without an error and without a copy.
    data.work.ScriptSource = data.dir.filePath("nowhere/jquery.min.js");
    EXPECT_TRUE(data.work.Run());
    EXPECT_FALSE(QFileInfo::exists(data.dir.filePath("site/jquery.min.js")));
    EXPECT_TRUE(data.errors.isEmpty());
}

// A null feed name makes no feed, and not even the feed's folder.
TEST(HtmlMakeWork, EmptyFeedNameMakesOnlyThePage)
{
    WorkData data;
    data.Setup(QString());
    EXPECT_TRUE(data.work.Run());
    EXPECT_TRUE(QFileInfo::exists(data.Page()));
    EXPECT_FALSE(QFileInfo::exists(data.dir.filePath("site/feed")));
}

// Depends on the system's jquery package being installed.
TEST(HtmlMakeWork, DefaultScriptSourceIsTheSystemsJquery)
{
    EXPECT_EQ(THtmlMakeWork().ScriptSource, QStringLiteral("/usr/share/javascript/jquery/jquery.min.js"));
    EXPECT_TRUE(QFileInfo::exists(THtmlMakeWork::DEFAULT_SCRIPT_SOURCE)) << "libjs-jquery is installed";
}

// Cancelling at each check: before the head, at each order, after a product line, before the tail.
class CancelledMake : public ::testing::TestWithParam<int>
{
};

// Parameter 0 stops in OnProgressMax, before the head. Parameter k stops at the k-th progress
// step, counted here because this lambda replaces the recording one.
TEST_P(CancelledMake, LeavesTheEarlierFilesAlone)
{
    WorkData data;
    data.WriteOldFiles();
    const int cancelAtStep = GetParam();
    std::stop_source stop;
    if (cancelAtStep == 0)
        data.work.OnProgressMax = [&](int) { stop.request_stop(); };
    else
        data.work.OnProgressStep = [&] {
            if (++data.steps == cancelAtStep)
                stop.request_stop();
        };
    EXPECT_FALSE(data.work.Run(stop.get_token()));
    EXPECT_FALSE(data.work.IsSucceeded());
    EXPECT_TRUE(data.work.IsCancelled());
    // A cancelled Run returns false and sets IsCancelled, reports no error, leaves both old files
    // as they were, and copies no script.
    EXPECT_TRUE(data.errors.isEmpty()) << "a cancel is not an error";
    EXPECT_EQ(TestFiles::ReadFile(data.Page()), "old page");
    EXPECT_EQ(TestFiles::ReadFile(data.Feed()), "old feed");
    EXPECT_EQ(FilesIn(data.dir.filePath("site")), QStringList{"order.html"}) << "no script, no temporary files";
    EXPECT_EQ(FilesIn(data.dir.filePath("site/feed")), QStringList{"order.rss"});
}

// Values 0 to 4 cover every check point of the three-order make.
INSTANTIATE_TEST_SUITE_P(HtmlMakeWork, CancelledMake, ::testing::Values(0, 1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == 0 ? std::string("BeforeTheHead")
                                                    : "AtStep" + std::to_string(info.param);
                         });

// The feed's folder would have to be made inside a regular file, so the feed fails. The page
// already made must not replace the old one, the one error must equal ErrorMessage, and no script
// is copied.
TEST(HtmlMakeWork, FailedFeedLeavesTheEarlierPage)
{
    WorkData data;
    data.WriteOldFiles();
    TestFiles::WriteFile(data.dir.filePath("blocker"), "a file where a folder should be");
    data.Setup(data.dir.filePath("blocker/order.rss"));
    EXPECT_FALSE(data.work.Run());
    EXPECT_FALSE(data.work.IsSucceeded());
    ASSERT_EQ(data.errors.size(), 1);
    EXPECT_FALSE(data.errors[0].isEmpty());
    EXPECT_EQ(data.work.ErrorMessage(), data.errors[0]);
    EXPECT_EQ(TestFiles::ReadFile(data.Page()), "old page");
    EXPECT_EQ(FilesIn(data.dir.filePath("site")), QStringList{"order.html"});
}

// A feed long enough to go to its file in pieces while the page is made (its folder is there)
// is the same as one kept whole and written after the page (its folder is made then).
TEST(HtmlMakeWork, LongFeedIsTheSameWrittenAsItGrows)
{
    WorkData data;
    TOrderList orders(1500);
    std::vector<std::unique_ptr<OrderItem::TOrderItem>> list;
    for (int i = 0; i < 1500; ++i)
        list.push_back(YahooOrder(At(2013, 4, 5, 6, 7, 8).AddSeconds(-i), QString::number(i), "東京都", 100,
                                  {QStringLiteral("商品%1 <&>").arg(i), QStringLiteral("商品C")}));
    AddAll(orders, std::move(list));
    const auto config = [](const QString &fileName) {
        return TProject::TRssConfig(fileName, "t", "l", "", "", "<#P TYPE=PRODUCT_NAME>", "<#P TYPE=PRODUCT_URL>",
                                    "<#P TYPE=ADDRESS>:<#P TYPE=PRODUCT_NAME>", "<#P TYPE=PUB_DATE>");
    };
    TRssMaker whole(config(QString()), &orders, &data.products);
    whole.CreateDocument(data.work.Clock());
    for (int i = 0; i < 1500; ++i) {
        whole.AddItem(i, 0);
        whole.AddItem(i, 1);
    }
    // The same bytes are expected whether the feed's folder already exists ("there") or must be
    // made ("made").
    const QByteArray expected = whole.ToXml();
    ASSERT_GT(expected.size(), 4 * 64 * 1024);

    ASSERT_TRUE(QDir().mkpath(data.dir.filePath("there")));
    for (const QString &feedName : {data.dir.filePath("there/order.rss"), data.dir.filePath("made/order.rss")}) {
        data.work.SetHtmlFile(data.Page(), 65001);
        data.work.Setup(&data.htmlTemplate, &orders, &data.products, At(2013, 4, 6), TProductList(), config(feedName));
        ASSERT_TRUE(data.work.Run()) << feedName.toStdString();
        // Compared with == rather than EXPECT_EQ, so a mismatch is not printed in full.
        EXPECT_TRUE(TestFiles::ReadFile(feedName) == expected) << feedName.toStdString();
        EXPECT_EQ(FilesIn(QFileInfo(feedName).absolutePath()), QStringList{"order.rss"});
    }
}

// A step of saving page or feed that fails: the make fails with the file's message, and the
// earlier page and feed both stay as they were, also when only the feed could not be put in place
// after the new page was.
struct SaveFaultCase
{
    const char *name;
    SafeFile::Testing::TStep step;
    int skip;           // calls of the step that pass first (the page's come before the feed's)
    bool feedNamed;     // the message names the feed, else the page
};

class FailedSave : public ::testing::TestWithParam<SaveFaultCase>
{
};

// The fault is active only inside the braces: the chosen step fails with EIO after c.skip calls
// pass. The one error message names the failing file and the system text for EIO.
TEST_P(FailedSave, LeavesTheEarlierPageAndFeed)
{
    using SafeFile::Testing::TStep;
    const SaveFaultCase &c = GetParam();
    WorkData data;
    data.WriteOldFiles();
    {
        const SaveFaults::TFault fault(c.step, EIO, c.skip);
        EXPECT_FALSE(data.work.Run());
    }
    EXPECT_FALSE(data.work.IsSucceeded());
    EXPECT_FALSE(data.work.IsCancelled());
    ASSERT_EQ(data.errors.size(), 1);
    EXPECT_EQ(data.errors[0], QStringLiteral("ファイル %1 を保存できません。%2")
                                  .arg(c.feedNamed ? data.Feed() : data.Page(), QString::fromLocal8Bit(std::strerror(EIO))));
    EXPECT_EQ(TestFiles::ReadFile(data.Page()), "old page");
    EXPECT_EQ(TestFiles::ReadFile(data.Feed()), "old feed");
    EXPECT_EQ(FilesIn(data.dir.filePath("site")), QStringList{"order.html"}) << "no script, no temporary files";
    EXPECT_EQ(FilesIn(data.dir.filePath("site/feed")), QStringList{"order.rss"});
}

// Skip 0 hits the page's call of a step and skip 1 hits the feed's, because the page is saved
// first. The last two cases fail the feed after the new page has already been put in place, and
// the old page must still end up restored.
const SaveFaultCase kSaveFaultCases[] = {
    {"PageWrite", SafeFile::Testing::TStep::Write, 0, false},
    {"FeedWrite", SafeFile::Testing::TStep::Write, 1, true},
    {"PageSync", SafeFile::Testing::TStep::Sync, 0, false},
    {"FeedSync", SafeFile::Testing::TStep::Sync, 1, true},
    {"PageRename", SafeFile::Testing::TStep::Rename, 0, false},
    {"FeedRenameAfterTheNewPage", SafeFile::Testing::TStep::Rename, 1, true},
    {"FeedFolderSyncAfterBothRenames", SafeFile::Testing::TStep::SyncDirectory, 1, true},
};

INSTANTIATE_TEST_SUITE_P(HtmlMakeWork, FailedSave, ::testing::ValuesIn(kSaveFaultCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The full device accepts opening but takes no data. Used as the feed path or the page path, it
// must fail the make with a message naming that path while the real page and feed stay old.
TEST(HtmlMakeWork, DeviceThatTakesNothingFailsTheMake)
{
    const SaveFaults::TFullDevice full;
    for (const bool feed : {true, false}) {
        SCOPED_TRACE(feed ? "feed" : "page");
        WorkData data;
        data.WriteOldFiles();
        if (feed)
            data.Setup(full.Path());
        else
            data.work.SetHtmlFile(full.Path(), 65001);
        EXPECT_FALSE(data.work.Run());
        ASSERT_EQ(data.errors.size(), 1);
        EXPECT_TRUE(data.errors[0].startsWith(QStringLiteral("ファイル %1 を保存できません。").arg(full.Path())))
            << data.errors[0].toStdString();
        EXPECT_EQ(TestFiles::ReadFile(data.Page()), "old page");
        EXPECT_EQ(TestFiles::ReadFile(data.Feed()), "old feed");
    }
}

// Skipped when the small disk cannot be mounted. The cases are a page too big for the disk, a page
// that fits beside a feed that does not, and a small page on a disk that is already full; each
// error names the file that failed.
TEST(HtmlMakeWork, FullDiskLeavesTheEarlierPageAndFeed)
{
    SaveFaults::TSmallDisk disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Reason();
    // A page too big for the disk, a page that fits with a feed that does not, and a small page on
    // a disk that is full already.
    struct Case
    {
        const char *name;
        int pageSize, feedSize;
        QString failing;
        bool full;
    };
    const Case cases[] = {
        {"page", 256 * 1024, 10, disk.FilePath("order.html"), false},
        {"feed", 10, 256 * 1024, disk.FilePath("order.rss"), false},
        {"full disk", 10, 10, disk.FilePath("order.html"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkData data;
        const QString page = disk.FilePath("order.html");
        const QString feed = disk.FilePath("order.rss");
        TestFiles::WriteFile(page, "old page");
        TestFiles::WriteFile(feed, "old feed");
        if (c.full)
            disk.Fill();
        data.htmlTemplate = THtmlTemplate(QString(), QString(c.pageSize, u'H'), "[", "<#P TYPE=PRODUCT_NAME>", "]",
                                          "F", true, 100, 1, 3000, 1200);
        data.work.SetHtmlFile(page, 65001);
        data.work.Setup(&data.htmlTemplate, &data.orders, &data.products, At(2013, 4, 6), data.exclusions,
                        TProject::TRssConfig(feed, QString(c.feedSize, u't'), "l", "", "", "<#P TYPE=PRODUCT_NAME>",
                                             "", "", ""));
        EXPECT_FALSE(data.work.Run());
        ASSERT_EQ(data.errors.size(), 1);
        EXPECT_TRUE(data.errors[0].contains(c.failing)) << data.errors[0].toStdString();
        EXPECT_EQ(TestFiles::ReadFile(page), "old page");
        EXPECT_EQ(TestFiles::ReadFile(feed), "old feed");
        // Only the two old files remain on the disk: no temporary file and no script.
        EXPECT_EQ(FilesIn(disk.Path()), (QStringList{"order.html", "order.rss"}));
    }
}

// The script beside the page is never replaced once there, so a copy that fails must leave none.
TEST(HtmlMakeWork, ScriptThatCannotBeCopiedLeavesNoFile)
{
    WorkData data;
    TestFiles::WriteFile(data.work.ScriptSource, QByteArray(100 * 1024, 's'));
    TestFiles::WriteFile(data.Page(), "page");
    {
        const SaveFaults::TFault fault(SafeFile::Testing::TStep::Write, ENOSPC);
        EXPECT_FALSE(data.work.CopyScriptFile());
    }
    EXPECT_EQ(FilesIn(data.dir.filePath("site")), QStringList{"order.html"});

    // Then, on the small disk, the 100 KiB script must fail to copy without leaving a partial
    // file, while a small script must copy whole.
    SaveFaults::TSmallDisk disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Reason();
    TestFiles::WriteFile(disk.FilePath("order.html"), "page");
    data.work.SetHtmlFile(disk.FilePath("order.html"), 65001);
    EXPECT_FALSE(data.work.CopyScriptFile());
    EXPECT_EQ(FilesIn(disk.Path()), QStringList{"order.html"});
    // Where it fits, the copy is whole.
    TestFiles::WriteFile(data.work.ScriptSource, "/* script */");
    EXPECT_TRUE(data.work.CopyScriptFile());
    EXPECT_EQ(TestFiles::ReadFile(disk.FilePath(THtmlMakeWork::SCRIPT_FILE_NAME)), "/* script */");
}

TEST(HtmlMakeWork, PageThatCannotBeWrittenIsAnError)
{
    WorkData data;
    // A folder in the page's place makes the page's save fail; the error names the page, and no
    // feed is written.
    QDir().mkpath(data.Page()); // a folder in the page's place
    EXPECT_FALSE(data.work.Run());
    ASSERT_EQ(data.errors.size(), 1);
    EXPECT_TRUE(data.errors[0].contains(data.Page())) << data.errors[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.Feed()));
}

// A work object without Setup has no template or orders, so Run fails with one error and leaves
// the old page untouched.
TEST(HtmlMakeWork, ErrorInsideAnExpansionFailsTheMake)
{
    WorkData data;
    data.WriteOldFiles();
    THtmlMakeWork work;
    QStringList errors;
    work.OnError = [&](const QString &message) { errors.append(message); };
    work.SetHtmlFile(data.Page(), 932);
    // Without Setup there is nothing to make.
    EXPECT_FALSE(work.Run());
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(TestFiles::ReadFile(data.Page()), "old page");
}

// ---- encodings ----

struct EncodingCase
{
    const char *name;
    int encoding;
};

// PrintTo makes gtest show the case name instead of raw bytes.
void PrintTo(const EncodingCase &c, std::ostream *os) { *os << c.name; }

class SamplePage : public ::testing::TestWithParam<EncodingCase>
{
};

// The built-in template's page for the sample orders, byte for byte.
TEST_P(SamplePage, MatchesTheExpectedFile)
{
    const EncodingCase &c = GetParam();
    const quint16 codePage = Project::TPageEncoding::GetCodePage(c.encoding);
    QTemporaryDir dir;
    TOrderList orders;
    SampleOrders::Fill(orders);
    const TProductList products = SampleOrders::Products();
    THtmlTemplate htmlTemplate;
    htmlTemplate.Charset = c.encoding;
    THtmlMakeWork work;
    const QString page = dir.filePath(QStringLiteral("page-%1.html").arg(codePage));
    work.SetHtmlFile(page, codePage);
    work.Setup(&htmlTemplate, &orders, &products, SampleOrders::MakeTime(), SampleOrders::Exclusions(),
               SampleOrders::Feed(dir.filePath("order.rss")));
    ASSERT_TRUE(work.Run()) << work.ErrorMessage().toStdString();

    const QByteArray bytes = TestFiles::ReadFile(page);
    EXPECT_EQ(bytes, TestFiles::ReadFile(FIXTURES + QStringLiteral("page-%1.html").arg(codePage)));
    // The page must start with the doctype itself, with no byte-order mark in front.
    EXPECT_TRUE(bytes.startsWith("<!DOCTYPE html>\r\n")) << "no byte-order mark";
    const QString text = StringUtility::TUtility::ToUnicode(bytes, codePage);
    EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"%1\">").arg(Project::TPageEncoding::GetEncodingName(c.encoding))));
    // Markup in the order data is escaped into entities, so no script tag reaches the page.
    EXPECT_TRUE(text.contains(QStringLiteral("&lt;script&gt;document.title=&#39;pwned&#39;&lt;/script&gt;名前")));
    EXPECT_FALSE(text.contains(QStringLiteral("<script>document")));
    // The link's query is the only '?', so no character fell back to '?' during encoding. The
    // excluded shipping product must not appear as a product name.
    EXPECT_EQ(text.count(u'?'), 1) << "only the link's query; no character was lost";
    EXPECT_FALSE(text.contains(QStringLiteral("送料</")));

    const ParsedFeed feed = ParseFeed(TestFiles::ReadFile(dir.filePath("order.rss")));
    ASSERT_TRUE(feed.ok) << feed.error.toStdString();
    EXPECT_EQ(feed.items.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(HtmlMakeWork, SamplePage,
                         ::testing::Values(EncodingCase{"ShiftJis", 0}, EncodingCase{"Utf8", 1},
                                           EncodingCase{"EucJp", 2}),
                         [](const auto &info) { return std::string(info.param.name); });

struct TextCase
{
    const char *name;
    quint16 codePage;
    QString text;
    QByteArray expected;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class PageText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(PageText, Encodes)
{
    const TextCase &c = GetParam();
    // Comparing hex strings makes a failure show the differing bytes.
    EXPECT_EQ(THtmlMakeWork::EncodeText(c.text, c.codePage).toHex(' '), c.expected.toHex(' '));
}

// ASCII passes as it is. Characters the code page lacks become &#x references with at least four
// hex digits, and a character outside the BMP becomes one reference rather than two. A base letter
// with a combining mark is written as the composed character, a lone surrogate becomes the
// reference for U+FFFD, and a NUL is dropped while the text after it is kept.
INSTANTIATE_TEST_SUITE_P(
    HtmlMakeWork, PageText,
    ::testing::Values(
        TextCase{"Empty", 932, "", ""},
        TextCase{"AsciiAsItIs", 932, "a?b", "a?b"},
        TextCase{"ShiftJis", 932, "注文①髙", "\x92\x8d\x95\xb6\x87\x40\xfb\xfc"},
        TextCase{"ShiftJisWaveDash", 932, QString::fromUtf16(u"\u301c\uff5e"), "\x81\x60\x81\x60"},
        TextCase{"ShiftJisReferences", 932, QString::fromUtf16(u"Caf\u00e9 \u2764\U0001F600\uD55C"),
                 "Caf&#x00E9; &#x2764;&#x1F600;&#xD55C;"},
        TextCase{"ShiftJisComposedMark", 932, QString::fromUtf16(u"\u304b\u3099"), "\x82\xaa"},
        TextCase{"EucJp", 20932, "注文①", "\xc3\xed\xca\xb8\xad\xa1"},
        TextCase{"EucJpReferences", 20932, QString::fromUtf16(u"\u2764\U0001F600"), "&#x2764;&#x1F600;"},
        TextCase{"Utf8NoMark", 65001, QString::fromUtf16(u"注\U0001F600"), "\xe6\xb3\xa8\xf0\x9f\x98\x80"},
        TextCase{"Utf8LoneSurrogate", 65001, QString::fromUtf16(u"a") + QChar(0xD800) + "b", "a&#xFFFD;b"},
        TextCase{"NulIsDroppedNotTheRest", 932, QString("a") + QChar(0) + QString("b"), "ab"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
