/*
 * Exercises how a TProject document is reset, saved to and loaded from its ini-style project file,
 * and how IsModified compares the document with a file. Each test gets a fresh temporary folder
 * and file path from the ProjectFile fixture. Fill moves every member away from its starting
 * value, so a member that is dropped on save or load shows up as a difference. The tests cover
 * whole saves, which rewrite the file, and partial saves, which touch only their own sections.
 * They also cover loading around unreadable parts, saves that fail, and the readers for several
 * generations of order lines.
 */
#include "quillane/project/Project.h"

#include "PublishTestSupport.h"
#include "quillane/orders/OrderItem.h"
#include "quillane/orders/ProductItem.h"
#include "shared/CommaText.h"
#include "shared/IniFile.h"
#include "tests/common/TestFiles.h"
#include "tests/quillane/receive/ReceiveTestSupport.h"
#include "tests/shared/test_IniFileFullDisk.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

using Mall::Types::TOrderType;
using OrderItem::TRakutenOrderItem;
using Sys::TDateTime;

// Builds an order with one product line whose name holds a comma and double quotes, so saving and
// loading must escape them. The amount is used as the unit price, the line total and the order
// amount, with quantity 1.
std::unique_ptr<TRakutenOrderItem> Order(const QString &number, TDateTime date, int amount = 1500)
{
    std::vector<std::unique_ptr<OrderItem::TRakutenProductItem>> lines;
    lines.push_back(std::make_unique<OrderItem::TRakutenProductItem>(
        QStringLiteral("商品, \"A\""), amount, 1, amount, OrderItem::TItemChoices{{"色", "赤"}}, QString(), "受取人",
        QString(), QString(), QString(), QString(), QString(), OrderItem::TRakutenWrappingItemList()));
    return std::make_unique<TRakutenOrderItem>(date, number, QStringLiteral("東京都千代田区1-1"), amount,
                                               OrderItem::TRakutenProductItemList(std::move(lines)));
}

// Every member away from its starting value.
void Fill(TProject &p)
{
    p.HtmlFileName = QStringLiteral("/srv/www/注文.html");
    p.SetEncoding(1);
    p.OrderList.ItemSize = 50;
    // The two orders are added oldest first. After a round trip the later one, 100-2, comes first,
    // because the loaded list is held newest first.
    p.OrderList.Add(Order("100-1", TDateTime::EncodeDateTime(2026, 12, 1, 10, 0, 0)));
    p.OrderList.Add(Order("100-2", TDateTime::EncodeDateTime(2026, 12, 2, 11, 30, 5)));
    p.HtmlTemplate.Header = QStringLiteral("<html>\r\n<body>\r\n");
    p.HtmlTemplate.ItemVisibleSize = 20;
    p.FtpConfig = FTP::TFtpConfig::New(true, "ftp.example.invalid", "user", "pass,word\"", "/html", 2121, false, true);
    p.ProductList.push_back(TProduct("りんご", "http://example.invalid/a", 1, "http://example.invalid/a.jpg"));
    p.ExcludeProductList.push_back(TProduct("送料", "", 2, ""));
    p.MailReceive.Pop3Configs.push_back(TPop3Config("店", "pop.example.invalid", "shop", "p@ss,\"w", 995, true, true, false));
    p.MailReceive.Pop3Configs.push_back(TPop3Config("予備", "pop2.example.invalid", "shop2", "x", 110, false, false, true));
    // The fetched-mail entry is keyed by the first account's key, so the round trip can find it
    // again through that same account.
    p.MailReceive.Uidl->Add(p.MailReceive.Pop3Configs[0].GetKey(), "UID-1");
    p.TestDataConfig.IsUsed = true;
    p.TestDataConfig.Products = {TTestDataProduct("桃", 500)};
    // The milliseconds are set on purpose: a later test shows that a saved time with milliseconds
    // still compares as unmodified.
    p.TestDataConfig.SetLastMakeTime(TDateTime::EncodeDateTime(2026, 12, 13, 9, 8, 7, 654));
    p.BatchProcessConfig.SetFtpUpload(false);
    p.TimerConfig = TTimerConfig(15, true);
    p.RakutenItemCsvLoadConfig = TProject::TRakutenItemCsvLoadConfig("http://shop.invalid/", 100, 120);
    p.RssConfig.ChannelTitle = QStringLiteral("店");
    p.GetOrderExportCsvList()->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(
        "/tmp/orders.csv", Mall::Rakuten::TRakutenExportField::GetDefault().ToSaveString()));
    p.GetCancelExportCsvList()->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(
        "/tmp/cancel.csv", Mall::Rakuten::TRakutenExportField::GetDefault().ToSaveString()));
}

// Each test has its own home, so the mail-receive folders of its documents are its own.
class ProjectFile : public TReceiveTestHome
{
protected:
    // The base SetUp runs first so the test has its own home. The temporary folder is then checked
    // before Path is built inside it, so no test writes outside its folder.
    void SetUp() override
    {
        TReceiveTestHome::SetUp();
        ASSERT_TRUE(FDir.isValid());
        Path = FDir.filePath(QStringLiteral("shop.QLM"));
    }
    QTemporaryDir FDir;
    QString Path;
};

// Returns the section names in file order, which lets the tests compare the order as well as the
// set.
QStringList SectionsOf(const QString &path)
{
    return Sys::TMemIniFile(path).ReadSections();
}

TEST_F(ProjectFile, StartingValues)
{
    TProject p;
    EXPECT_EQ(p.HtmlFileName, TProject::GetDefaultHtmlFileName());
    EXPECT_EQ(p.Encoding, 0);
    EXPECT_TRUE(p.OrderList.Items.empty());
    EXPECT_EQ(p.OrderList.ItemSize, 100);
    EXPECT_TRUE(p.HtmlTemplate == THtmlTemplate());
    const FTP::TFtpConfig ftp = p.FtpConfig;
    EXPECT_FALSE(ftp.IsUse());
    EXPECT_FALSE(ftp.Host().isEmpty());
    EXPECT_TRUE(ftp.User().isEmpty() && ftp.Password().isEmpty() && ftp.DirHtml().isEmpty());
    EXPECT_EQ(ftp.Port(), 16910);
    EXPECT_TRUE(ftp.IsOverride());
    EXPECT_TRUE(ftp.Passive());
    EXPECT_TRUE(p.ProductList.empty());
    EXPECT_TRUE(p.ExcludeProductList.empty());
    EXPECT_TRUE(p.TestDataConfig == TTestDataConfig());
    EXPECT_TRUE(p.BatchProcessConfig == TBatchProcessConfig());
    EXPECT_TRUE(p.TimerConfig == TTimerConfig());
    EXPECT_TRUE(p.RakutenItemCsvLoadConfig == TProject::TRakutenItemCsvLoadConfig::GetDefault());
    EXPECT_TRUE(p.RssConfig == TProject::TRssConfig::GetDefault());
    // A new document always holds two export lists, one for orders and one for cancels, both empty
    // and distinct objects.
    EXPECT_EQ(p.GetExportCsvListMap()->Count(), 2);
    EXPECT_EQ(p.GetOrderExportCsvList()->Count(), 0);
    EXPECT_EQ(p.GetCancelExportCsvList()->Count(), 0);
    EXPECT_NE(p.GetOrderExportCsvList(), p.GetCancelExportCsvList());
    EXPECT_EQ(p.GetCodePage(), 932);
}

TEST_F(ProjectFile, ResetGivesTheStartingValuesAgain)
{
    TProject p;
    Fill(p);
    TProject fresh;
    EXPECT_FALSE(p.Equals(fresh));
    p.Reset();
    EXPECT_TRUE(p.Equals(fresh));
    // Resetting the encoding also brings the template charset back to 0, because the charset
    // follows the encoding.
    EXPECT_EQ(p.HtmlTemplate.Charset, 0);
}

TEST_F(ProjectFile, EncodingIsClampedAndFollowedByTheTemplate)
{
    TProject p;
    // Only 0, 1 and 2 are kept; 3, -1 and 7 fall back to 0. Each pair is input and expected value,
    // and the template charset must match the encoding every time.
    for (auto [in, out] : std::vector<std::pair<int, int>>{{2, 2}, {1, 1}, {3, 0}, {-1, 0}, {7, 0}}) {
        p.SetEncoding(in);
        EXPECT_EQ(p.Encoding, out) << in;
        EXPECT_EQ(p.HtmlTemplate.Charset, out) << in;
    }
    p.SetEncoding(1);
    EXPECT_EQ(p.GetCodePage(), 65001);
    p.SetEncoding(2);
    EXPECT_EQ(p.GetCodePage(), 20932);
}

TEST_F(ProjectFile, WholeSaveSectionsBomAndOwnerOnly)
{
    TProject p;
    Fill(p);
    p.SaveToFile(Path);
    const QByteArray bytes = TestFiles::ReadFile(Path);
    // A whole save starts with the UTF-8 byte-order mark.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Under Qt's permission bits, the mask 0x7077 keeps the owner, group and other bits and drops
    // the user bits. The file must therefore be read-write for its owner only.
    EXPECT_EQ(QFileInfo(Path).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Each mail account gets a section named POP3_POP3_ followed by its index. The fetched-mail
    // list follows the account sections, and the two export lists come last.
    EXPECT_EQ(SectionsOf(Path), (QStringList{"HTML", "ORDER", "HTML_TEMPLATE", "FTP", "PRODUCT", "EXCLUDE_PRODUCT",
                                     "POP3", "POP3_POP3_0", "POP3_POP3_1", "POP3_UIDL", "TEST_DATA", "BATCH_PROCESS", "TIMER", "RAKUTEN_ITEM_CSV_LOAD", "RSS",
                                     "RAKUTEN_EXPORT_CSV", "RAKUTEN_CANCEL_EXPORT_CSV"}));
    const Sys::TMemIniFile ini(Path);
    EXPECT_EQ(ini.ReadSectionValues("HTML"), (QStringList{"DIR=/srv/www/注文.html", "ENCODING=1"}));
    // Passwords containing commas and quotes are stored as plain values and read back unchanged.
    EXPECT_EQ(ini.ReadString("FTP", "Password", ""), QStringLiteral("pass,word\""));
    EXPECT_EQ(ini.ReadString("PRODUCT", "VERSION", ""), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadSection("RAKUTEN_ITEM_CSV_LOAD"), (QStringList{"SHOP_URL", "IMAGE_HEIGHT", "IMAGE_WIDTH"}));
    EXPECT_EQ(ini.ReadString("ORDER", "COUNT", ""), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString("POP3_POP3_0", "Password", ""), QStringLiteral("p@ss,\"w"));
}

TEST_F(ProjectFile, RoundTripOfAFullProject)
{
    TProject p;
    Fill(p);
    p.SaveToFile(Path);
    TProject loaded;
    loaded.LoadFromFile(Path);
    // The loaded document equals the saved one, and the source document also compares as
    // unmodified against the file it just wrote.
    EXPECT_TRUE(loaded.Equals(p));
    EXPECT_TRUE(loaded.LoadWarnings().isEmpty());
    EXPECT_FALSE(p.IsModified(Path));
    ASSERT_EQ(loaded.OrderList.Items.size(), 2u);
    EXPECT_EQ(loaded.OrderList.Items[0]->FNumber, QStringLiteral("100-2"));
    EXPECT_EQ(loaded.OrderList.ItemSize, 50);
    EXPECT_EQ(loaded.FtpConfig.Password(), QStringLiteral("pass,word\""));
    ASSERT_EQ(loaded.MailReceive.Pop3Configs.size(), 2u);
    EXPECT_EQ(loaded.MailReceive.Pop3Configs[0].Password, QStringLiteral("p@ss,\"w"));
    EXPECT_TRUE(loaded.MailReceive.Uidl->GetUidl(p.MailReceive.Pop3Configs[0].GetKey()));
    EXPECT_EQ(loaded.HtmlTemplate.Charset, 1);
    EXPECT_EQ(loaded.GetOrderExportCsvList()->Count(), 1);
    EXPECT_EQ(loaded.GetOrderExportCsvList()->GetItem(0).Name(), QStringLiteral("/tmp/orders.csv"));
    EXPECT_EQ(loaded.GetCancelExportCsvList()->GetItem(0).Name(), QStringLiteral("/tmp/cancel.csv"));

    // A fresh document saved and asked at once is not modified either.
    TProject fresh;
    fresh.SaveToFile(Path);
    EXPECT_FALSE(fresh.IsModified(Path));
}

// The old file holds an unknown section, an account index no longer present and a stale order key.
// A whole save builds the file from the document alone, so none of these survive.
TEST_F(ProjectFile, WholeSaveDropsEverythingOfTheOldFile)
{
    TestFiles::WriteFile(Path, "[OLD]\r\nKEY=1\r\n[ORDER]\r\nCOUNT=3\r\nITEM_5=stale\r\n[POP3_ACCOUNT_9]\r\nHost=x\r\n");
    TProject p;
    p.SaveToFile(Path);
    const Sys::TMemIniFile ini(Path);
    EXPECT_FALSE(ini.SectionExists("OLD"));
    EXPECT_FALSE(ini.SectionExists("POP3_ACCOUNT_9"));
    EXPECT_FALSE(ini.ValueExists("ORDER", "ITEM_5"));
    EXPECT_EQ(ini.ReadString("ORDER", "COUNT", ""), QStringLiteral("0"));
}

TEST_F(ProjectFile, WholeSaveKeepsOnlyTheAccountsStillThere)
{
    TProject p;
    for (int i = 0; i < 3; ++i)
        p.MailReceive.Pop3Configs.push_back(TPop3Config(QString::number(i), "h", "u", "secret" + QString::number(i), 110, false, true, false));
    p.SaveToFile(Path);
    EXPECT_TRUE(SectionsOf(Path).contains("POP3_POP3_2"));
    // After shrinking to one account, the second save must delete sections 1 and 2. It must also
    // leave no trace of their passwords in the file.
    p.MailReceive.Pop3Configs.resize(1);
    p.SaveToFile(Path);
    const QStringList sections = SectionsOf(Path);
    EXPECT_TRUE(sections.contains("POP3_POP3_0"));
    EXPECT_FALSE(sections.contains("POP3_POP3_1"));
    EXPECT_FALSE(sections.contains("POP3_POP3_2"));
    EXPECT_FALSE(TestFiles::ReadFile(Path).contains("secret2"));
}

TEST_F(ProjectFile, MissingKeysGiveTheReadersDefaults)
{
    // The file holds only an out-of-range encoding. Filling the document first shows that loading
    // overwrites every member rather than keeping the old values.
    TestFiles::WriteFile(Path, "[HTML]\r\nENCODING=7\r\n");
    TProject p;
    Fill(p);
    p.LoadFromFile(Path);
    EXPECT_EQ(p.HtmlFileName, QString());
    EXPECT_EQ(p.Encoding, 0);
    EXPECT_EQ(p.HtmlTemplate.Charset, 0);
    // A missing RSS section gives empty texts, not the defaults, while the item-CSV load settings
    // fall back to GetDefault. That is why a new document counts as modified against this file.
    EXPECT_TRUE(p.RssConfig == TProject::TRssConfig());
    EXPECT_TRUE(p.BatchProcessConfig.Steps.empty());
    EXPECT_TRUE(p.OrderList.Items.empty());
    EXPECT_TRUE(p.ProductList.empty());
    EXPECT_TRUE(p.TimerConfig == TTimerConfig());
    EXPECT_TRUE(p.RakutenItemCsvLoadConfig == TProject::TRakutenItemCsvLoadConfig::GetDefault());
    EXPECT_EQ(p.GetOrderExportCsvList()->Count(), 0);
    EXPECT_EQ(p.GetCancelExportCsvList()->Count(), 0);
    // A file without those keys differs from a new document.
    EXPECT_TRUE(TProject().IsModified(Path));
}

TEST_F(ProjectFile, AMissingFileReadsAsEmpty)
{
    TProject p;
    Fill(p);
    // A file that does not exist loads like an empty file. The resulting document then compares as
    // unmodified against that same missing path.
    p.LoadFromFile(FDir.filePath("none.QLM"));
    EXPECT_EQ(p.HtmlFileName, QString());
    EXPECT_TRUE(p.OrderList.Items.empty());
    EXPECT_TRUE(p.IsModified(FDir.filePath("none.QLM")) == false);
}

TEST_F(ProjectFile, IsModifiedSeesEachMember)
{
    TProject base;
    Fill(base);
    base.SaveToFile(Path);
    // Each change touches a single member of a freshly loaded copy, so a member that IsModified
    // ignores fails on its own name.
    std::vector<std::pair<const char *, std::function<void(TProject &)>>> changes = {
        {"HtmlFileName", [](TProject &p) { p.HtmlFileName = p.HtmlFileName.toUpper(); }},
        {"Encoding", [](TProject &p) { p.SetEncoding(2); }},
        {"OrderList", [](TProject &p) { p.OrderList.Add(Order("100-3", TDateTime::EncodeDate(2026, 12, 3))); }},
        {"ItemSize", [](TProject &p) { p.OrderList.ItemSize = 49; }},
        {"HtmlTemplate", [](TProject &p) { p.HtmlTemplate.Footer = "x"; }},
        {"Ftp", [](TProject &p) { p.FtpConfig.SetPassword("other"); }},
        {"Products", [](TProject &p) { p.ProductList[0].Url = "u"; }},
        {"Exclude", [](TProject &p) { p.ExcludeProductList.clear(); }},
        {"Accounts", [](TProject &p) { p.MailReceive.Pop3Configs[1].Enabled = true; }},
        {"Uidl", [](TProject &p) { p.MailReceive.Uidl->Add("k", "UID-9"); }},
        {"TestData", [](TProject &p) { p.TestDataConfig.Minute = 5; }},
        {"Batch", [](TProject &p) { p.BatchProcessConfig.SetStep(2, true); }},
        {"Timer", [](TProject &p) { p.TimerConfig.EnableOnStartup = false; }},
        {"ShopUrl", [](TProject &p) { p.RakutenItemCsvLoadConfig.ShopUrl = "http://other.invalid/"; }},
        {"Rss", [](TProject &p) { p.RssConfig.ItemPubDate = "x"; }},
        {"ExportCsv", [](TProject &p) { p.GetCancelExportCsvList()->Delete(0); }},
    };
    for (auto &[name, change] : changes) {
        TProject p;
        p.LoadFromFile(Path);
        // Guards the baseline: a copy that already differs from the file would make the following
        // check meaningless.
        ASSERT_FALSE(p.IsModified(Path)) << name;
        change(p);
        EXPECT_TRUE(p.IsModified(Path)) << name;
    }
}

TEST_F(ProjectFile, DemonstrationRunStartWithMillisecondsDoesNotMarkModified)
{
    TProject p;
    p.TestDataConfig.SetLastMakeTime(TDateTime::EncodeDateTime(2026, 12, 13, 18, 1, 2, 345));
    p.SaveToFile(Path);
    EXPECT_FALSE(p.IsModified(Path));
}

TEST_F(ProjectFile, PartialSavesKeepEverythingElse)
{
    TProject p;
    Fill(p);
    p.SaveToFile(Path);
    {
        // Adds an unknown section and keys that the program never writes. ITEM_7 lies beyond COUNT
        // and ITEM_9 is an extra test-data line. These show that partial saves leave keys they do
        // not own in place.
        Sys::TMemIniFile ini(Path);
        ini.WriteString("EXTRA", "KEY", "kept");
        ini.WriteString("ORDER", "ITEM_7", "stale");
        ini.WriteString("TEST_DATA", "ITEM_9", "stale,1");
        ini.UpdateFile();
    }
    // A file once readable by others is owner-only again after a partial save.
    QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    TProject other;
    other.TestDataConfig.Number = "42";
    other.OrderList.Add(Order("200-1", TDateTime::EncodeDate(2026, 11, 1)));
    other.HtmlFileName = "/changed.html";
    other.MailReceive.Pop3Configs.push_back(TPop3Config("新", "pop.new.invalid", "n", "pw", 110, false, true, false));

    // Three partial saves run one after another on the same file. Each save rewrites only its own
    // sections of the document named other.
    other.SaveTestDataToFile(Path);
    other.SaveOrderListToFile(Path);
    other.SaveMailReceiveToFile(Path);
    EXPECT_EQ(QFileInfo(Path).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const Sys::TMemIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("EXTRA", "KEY", ""), QStringLiteral("kept"));
    // The stale ORDER entry stays in the file, but COUNT becomes 1, so loading reads only ITEM_0
    // and ignores ITEM_7.
    EXPECT_EQ(ini.ReadString("ORDER", "ITEM_7", ""), QStringLiteral("stale"));
    EXPECT_EQ(ini.ReadString("TEST_DATA", "ITEM_9", ""), QStringLiteral("stale,1"));
    EXPECT_EQ(ini.ReadString("ORDER", "COUNT", ""), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString("TEST_DATA", "NUMBER", ""), QStringLiteral("42"));
    EXPECT_EQ(ini.ReadString("POP3_POP3_0", "Host", ""), QStringLiteral("pop.new.invalid"));
    // The mail-receive save still removes account sections beyond the document's one account.
    EXPECT_FALSE(ini.SectionExists("POP3_POP3_1"));
    // Unchanged sections still hold the first document.
    EXPECT_EQ(ini.ReadString("HTML", "DIR", ""), QStringLiteral("/srv/www/注文.html"));
    EXPECT_EQ(ini.ReadString("FTP", "Password", ""), QStringLiteral("pass,word\""));

    TProject loaded;
    loaded.LoadFromFile(Path);
    ASSERT_EQ(loaded.OrderList.Items.size(), 1u);
    EXPECT_EQ(loaded.OrderList.Items[0]->FNumber, QStringLiteral("200-1"));
    EXPECT_EQ(loaded.TestDataConfig.Number, QStringLiteral("42"));
    EXPECT_TRUE(loaded.RssConfig == p.RssConfig);
    // The timer minute 15 comes from Fill, so it proves the timer section from the first whole
    // save was kept.
    EXPECT_EQ(loaded.TimerConfig.Minute, 15);
    ASSERT_EQ(loaded.MailReceive.Pop3Configs.size(), 1u);
    EXPECT_EQ(loaded.MailReceive.Pop3Configs[0].Name, QStringLiteral("新"));
}

TEST_F(ProjectFile, PartialSaveToAMissingFileHoldsOnlyThatSection)
{
    TProject p;
    p.SaveTestDataToFile(Path);
    // A partial save to a file that does not exist creates it with just that one section, still
    // behind a byte-order mark.
    EXPECT_EQ(SectionsOf(Path), QStringList{"TEST_DATA"});
    EXPECT_TRUE(TestFiles::ReadFile(Path).startsWith("\xEF\xBB\xBF"));
}

// ---- repeated sections and keys ----------------------------------------------------------

// A file with a repeated section or key (edited by hand): after a partial save the value the
// program wrote is the one read back, never an older copy behind it.
struct RepeatCase
{
    const char *Name;
    // After holds the exact bytes of a line, including its CRLF, after which the extra lines are
    // inserted. When After is empty, they are appended at the end of the file.
    QByteArray After;                        // the line after which Extra goes; empty: the end
    QStringList Extra;
    // Change runs on the document loaded from the edited file and must make the document differ
    // from the older copy the edit added.
    std::function<void(TProject &)> Change;  // after loading
    std::function<void(const TProject &)> Check;
};

TEST_F(ProjectFile, PartialSaveLeavesNoOlderCopyBehind)
{
    // The first case appends a second fetched-mail section with old entries. The second case
    // repeats a switched-off certificate flag twice right under the first account's header.
    const RepeatCase cases[] = {
        {"a second list of fetched mails", "",
         {"[POP3_UIDL]", "shop@pop.example.invalid=OLD-1,OLD-2"},
         [](TProject &p) { p.MailReceive.Uidl->Init(); },
         [](const TProject &p) { EXPECT_EQ(p.MailReceive.Uidl->GetUidl("shop@pop.example.invalid"), nullptr); }},
        {"a certificate check switched off twice", "[POP3_POP3_0]\r\n",
         {"VerifyCertificate=0", "VerifyCertificate=0"},
         [](TProject &p) { p.MailReceive.Pop3Configs[0].VerifyCertificate = true; },
         [](const TProject &p) {
             ASSERT_FALSE(p.MailReceive.Pop3Configs.empty());
             EXPECT_TRUE(p.MailReceive.Pop3Configs[0].VerifyCertificate);
         }},
    };
    for (const RepeatCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TProject saved;
        Fill(saved);
        saved.SaveToFile(Path);
        QByteArray extra;
        for (const QString &line : c.Extra)
            extra += line.toUtf8() + "\r\n";
        QByteArray bytes = TestFiles::ReadFile(Path);
        // If After is not found, indexOf returns -1 and at becomes After.size()-1. For the 15-byte
        // header line that gives 14, which fails the assertion below. A match at index i gives at
        // least 15.
        const qsizetype at = c.After.isEmpty() ? bytes.size() : bytes.indexOf(c.After) + c.After.size();
        ASSERT_GE(at, c.After.size());
        TestFiles::WriteFile(Path, bytes.insert(at, extra));

        TProject p;
        p.LoadFromFile(Path);
        c.Change(p);
        // Only the mail-receive part is saved, so a repeated section or key there is the case at
        // issue. The reload then must see the program's value, not the hand-written copy.
        p.SaveMailReceiveToFile(Path);
        TProject loaded;
        loaded.LoadFromFile(Path);
        c.Check(loaded);
        EXPECT_TRUE(loaded.MailReceive == p.MailReceive);
        // The document must also compare as unmodified against the file just written, so
        // IsModified reads the same value that the reload saw.
        EXPECT_FALSE(p.IsModified(Path));
    }
}

// ---- a part of the file that cannot be read ---------------------------------------------

// A mail-receive rule whose flag is no Boolean.
const QString UnreadableRule = Sys::GetCommaText({"rule", "2,,件名,0,yes,1"});

// The filled project, saved, with its group-buy rule made unreadable.
void WriteProjectWithUnreadableRule(const QString &path)
{
    // Saves a full project, then overwrites rule 1 of the mail settings with the unreadable value.
    TProject p;
    Fill(p);
    p.SaveToFile(path);
    Sys::TMemIniFile ini(path);
    ini.WriteString("POP3", "RULE_1", UnreadableRule);
    ini.UpdateFile(true);
}

// The text of every mail-receive section of the file, in file order.
QStringList MailSectionsOf(const QString &path)
{
    // Emits each section whose name starts with POP3 as a bracketed header followed by its
    // key=value lines. The result lets two files' mail settings be compared as text.
    QStringList lines;
    const Sys::TMemIniFile ini(path);
    for (const QString &section : ini.ReadSections())
        if (section.startsWith("POP3"))
            lines << "[" + section + "]" << ini.ReadSectionValues(section);
    return lines;
}

TEST_F(ProjectFile, UnreadableMailSettingsLeaveTheRestLoadedWithAWarning)
{
    WriteProjectWithUnreadableRule(Path);
    TProject filled;
    Fill(filled);

    TProject p;
    // Loading must not throw. It reports the unreadable part as exactly one warning that names the
    // mail section.
    ASSERT_NO_THROW(p.LoadFromFile(Path));
    ASSERT_EQ(p.LoadWarnings().size(), 1);
    EXPECT_TRUE(p.LoadWarnings()[0].contains("POP3")) << p.LoadWarnings()[0].toStdString();
    // The parts after the mail settings are read.
    EXPECT_TRUE(p.TestDataConfig == filled.TestDataConfig);
    EXPECT_TRUE(p.BatchProcessConfig == filled.BatchProcessConfig);
    EXPECT_TRUE(p.TimerConfig == filled.TimerConfig);
    EXPECT_TRUE(p.RakutenItemCsvLoadConfig == filled.RakutenItemCsvLoadConfig);
    EXPECT_TRUE(p.RssConfig == filled.RssConfig);
    EXPECT_TRUE(p.GetExportCsvListMap()->Equals(*filled.GetExportCsvListMap()));
    // Both orders are still present, so the sections read before the mail settings are kept as
    // well.
    EXPECT_EQ(p.OrderList.Items.size(), 2u);
    // The mail settings are at their defaults: no account, so nothing is received with half of them.
    EXPECT_FALSE(p.MailReceive.HasPop3Configs());
    EXPECT_TRUE(p.MailReceive.Uidl->GetUidl().empty());
    // The document compares as unmodified against a file whose mail part could not be read.
    EXPECT_FALSE(p.IsModified(Path));
}

// Until the user gives the mail settings new values, every save writes their sections back as the
// file held them, so the accounts, the rules and the list of fetched mails are not lost.
TEST_F(ProjectFile, UnreadablePartIsWrittenBackUnchangedUntilTheUserSetsIt)
{
    WriteProjectWithUnreadableRule(Path);
    const QStringList original = MailSectionsOf(Path);
    // More than eight lines means the accounts, rules and fetched-mail list are all present, so a
    // lost section would change the comparison.
    ASSERT_GT(original.size(), 8);

    TProject p;
    p.LoadFromFile(Path);
    p.TimerConfig = TTimerConfig(5, false); // another part changes
    // A whole save after changing an unrelated part writes the mail sections back exactly as they
    // were read, while the timer change is still stored.
    p.SaveToFile(Path);
    EXPECT_EQ(MailSectionsOf(Path), original);
    EXPECT_EQ(Sys::TMemIniFile(Path).ReadInteger("TIMER", "MINUTE", 0), 5);

    const QString copy = FDir.filePath("copy.QLM");
    // Saving under a new name also carries the unread mail sections into the new file.
    p.SaveToFile(copy); // save as
    EXPECT_EQ(MailSectionsOf(copy), original);

    // The partial saves also keep the mail sections as read, including the mail-receive save
    // itself.
    p.SaveMailReceiveToFile(Path);
    EXPECT_EQ(MailSectionsOf(Path), original);
    p.SaveTestDataToFile(Path);
    p.SaveOrderListToFile(Path);
    EXPECT_EQ(MailSectionsOf(Path), original);

    // Set anew (the settings dialog's OK): now the document's values are written.
    p.MailReceive.Pop3Configs.push_back(TPop3Config("新", "pop.new.invalid", "n", "pw", 110, false, true, false));
    p.SaveToFile(Path);
    TProject loaded;
    loaded.LoadFromFile(Path);
    EXPECT_TRUE(loaded.LoadWarnings().isEmpty());
    ASSERT_EQ(loaded.MailReceive.Pop3Configs.size(), 1u);
    EXPECT_EQ(loaded.MailReceive.Pop3Configs[0].Host, QStringLiteral("pop.new.invalid"));
    // Taking the account out again does not bring the old sections back.
    p.MailReceive.Pop3Configs.clear();
    p.SaveToFile(Path);
    EXPECT_FALSE(Sys::TMemIniFile(Path).SectionExists("POP3_POP3_0"));
}

// ---- saves that cannot be completed -------------------------------------------------------

struct FailedSaveCase
{
    const char *Name;
    // Points to one of the four save methods, so each case can run the same failing-save check.
    void (TProject::*Save)(const QString &) const;
};

// A full disk or a folder that refuses new files: every save raises with the file's name and the
// old file stays byte for byte.
TEST_F(ProjectFile, FailedSaveRaisesAndKeepsTheOldFile)
{
    const FailedSaveCase cases[] = {
        {"whole", &TProject::SaveToFile},
        {"mail receive", &TProject::SaveMailReceiveToFile},
        {"demonstration orders", &TProject::SaveTestDataToFile},
        {"orders", &TProject::SaveOrderListToFile},
    };
    for (const FailedSaveCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // TFullDiskFolder provides a folder that can be filled so writes fail. When it cannot be
        // prepared on this system, the whole test is skipped with its reason.
        TFullDiskFolder disk;
        if (!disk.Ready())
            GTEST_SKIP() << disk.Reason().toStdString();
        const QString path = disk.FilePath("shop.QLM");
        // A small valid file is written before the disk is filled. Its bytes are what every failed
        // save must leave untouched.
        TProject().SaveToFile(path);
        const QByteArray old = TestFiles::ReadFile(path);
        disk.Fill();

        TProject p;
        Fill(p);
        try {
            (p.*c.Save)(path);
            ADD_FAILURE() << "the save reported success";
        } catch (const EFCreateError &e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
        }
        EXPECT_EQ(TestFiles::ReadFile(path), old);
    }
}

// ---- the ORDER reader --------------------------------------------------------------------

QString CurrentLine(const QString &number, TDateTime date)
{
    // Gives the current serialized form of a one-line order, the same text a whole save writes for
    // it.
    return Order(number, date)->ToSaveString();
}

TEST_F(ProjectFile, OrderReaderStopsAtTheFirstEmptyOrMissingLine)
{
    // Runs once with ITEM_2 absent and once with it empty. COUNT says 5, but reading stops at the
    // gap, so ITEM_3 is never read.
    for (const char *gap : {"missing", "empty"}) {
        Sys::TMemIniFile ini;
        ini.WriteInteger("ORDER", "COUNT", 5);
        ini.WriteString("ORDER", "ITEM_0", CurrentLine("1", TDateTime::EncodeDate(2026, 1, 2)));
        ini.WriteString("ORDER", "ITEM_1", CurrentLine("2", TDateTime::EncodeDate(2026, 1, 1)));
        if (QByteArray(gap) == "empty")
            ini.WriteString("ORDER", "ITEM_2", "");
        ini.WriteString("ORDER", "ITEM_3", CurrentLine("3", TDateTime::EncodeDate(2025, 1, 1)));
        TProject p;
        p.LoadOrderList(ini, "ORDER");
        ASSERT_EQ(p.OrderList.Items.size(), 2u) << gap;
        // ITEM_0 is dated later than ITEM_1, so the list holds order 1 first and order 2 second.
        EXPECT_EQ(p.OrderList.Items[1]->FNumber, QStringLiteral("2"));
    }
}

TEST_F(ProjectFile, OrderReaderReadsCountAndItemSize)
{
    struct Case
    {
        const char *itemSize;
        int expected;
    };
    // A missing value or "x" gives 100, 0 and -3 rise to 1, and 1000 drops to 999. The document
    // starts at 77, so each result shows the reader always sets the size.
    for (const Case &c : {Case{nullptr, 100}, Case{"5", 5}, Case{"0", 1}, Case{"-3", 1}, Case{"1000", 999},
                          Case{"999", 999}, Case{"x", 100}}) {
        Sys::TMemIniFile ini;
        if (c.itemSize)
            ini.WriteString("ORDER", "ITEM_SIZE", c.itemSize);
        TProject p;
        p.OrderList.ItemSize = 77;
        p.LoadOrderList(ini, "ORDER");
        EXPECT_EQ(p.OrderList.ItemSize, c.expected) << (c.itemSize ? c.itemSize : "missing");
    }
}

TEST_F(ProjectFile, TypedLegacyLine)
{
    // The fields are the type marker "0", then year, month, day, hour, minute and second, then
    // order number, address and amount. Every field after those names a product.
    QStringList fields = {"0", "2011", "3", "4", "5", "6", "7", "N-1", "大阪府大阪市北区", "1500", "品A", "品B"};
    const auto order = TProject::ParseLegacyOrderLine(fields);
    ASSERT_TRUE(order);
    // The list is passed by reference and comes back one field shorter.
    EXPECT_EQ(fields.size(), 11);
    EXPECT_EQ(order->FDate, TDateTime::EncodeDateTime(2011, 3, 4, 5, 6, 7));
    EXPECT_EQ(order->FNumber, QStringLiteral("N-1"));
    EXPECT_EQ(order->FCustomerAddress, QStringLiteral("大阪府大阪市北区"));
    // The prefecture is taken from the start of the address.
    EXPECT_EQ(order->FPref, QStringLiteral("大阪府"));
    EXPECT_EQ(order->FAmount, 1500);
    // A legacy line holds one amount, which fills the amount, subtotal and total alike.
    EXPECT_EQ(order->FSubtotal, 1500);
    EXPECT_EQ(order->FTotal, 1500);
    const auto *lines = order->GetProductItems();
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->GetCount(), 2);
    EXPECT_EQ(lines->GetItem(0)->GetName(), QStringLiteral("品A"));
    EXPECT_EQ(lines->GetItem(1)->GetName(), QStringLiteral("品B"));
    // Products from a legacy line carry only a name; price, quantity and total are 0.
    EXPECT_EQ(lines->GetItem(1)->GetPrice(), 0);
    EXPECT_EQ(lines->GetItem(1)->GetQuantity(), 0);
    EXPECT_EQ(lines->GetItem(1)->GetTotal(), 0);
}

struct LegacyCase
{
    const char *name;
    QStringList fields;
};

class LegacyLineRefused : public ::testing::TestWithParam<LegacyCase>
{
};

TEST_P(LegacyLineRefused, GivesNoOrder)
{
    QStringList fields = GetParam().fields;
    EXPECT_FALSE(TProject::ParseLegacyOrderLine(fields));
}

// Each case has one bad field, an impossible date, a non-number, nine fields or none. Every case
// must give no order; ten fields is the shortest list accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyLineRefused,
    ::testing::Values(LegacyCase{"Month13", {"0", "2011", "13", "4", "5", "6", "7", "N", "A", "1"}},
                      LegacyCase{"Hour24", {"0", "2011", "3", "4", "24", "6", "7", "N", "A", "1"}},
                      LegacyCase{"Feb30", {"0", "2011", "2", "30", "5", "6", "7", "N", "A", "1"}},
                      LegacyCase{"AmountNotANumber", {"0", "2011", "3", "4", "5", "6", "7", "N", "A", "x"}},
                      LegacyCase{"DayNotANumber", {"0", "2011", "3", "d", "5", "6", "7", "N", "A", "1"}},
                      LegacyCase{"TooFewFields", {"0", "2011", "3", "4", "5", "6", "7", "N", "A"}},
                      LegacyCase{"Empty", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProjectFile, OrderLinesOfEveryKindAndBadOnesSkippedWithAWarning)
{
    Sys::TMemIniFile ini;
    // Seven lines of mixed generations are written under ITEM_0 to ITEM_6, followed by an RSS
    // value. Lines that are refused vanish quietly, while a reader that raises produces a warning.
    const QStringList lines = {
        // typed legacy line
        Sys::GetCommaText({"0", "2011", "3", "4", "5", "6", "7", "L-1", "北海道札幌市", "1500", "品A", "品B"}),
        // typed legacy line with a date that does not exist: skipped quietly
        Sys::GetCommaText({"0", "2011", "13", "4", "5", "6", "7", "L-2", "北海道", "1", "x"}),
        // a current line whose reader raises
        QStringLiteral("0,3,2011"),
        // a current marketplace line
        CurrentLine("C-1", TDateTime::EncodeDateTime(2012, 5, 6, 7, 8, 9)),
        // first field "0", second not a number: the typed legacy reader
        Sys::GetCommaText({"0", "x", "3", "4", "5", "6", "7", "L-3", "A", "1"}),
        // untyped legacy line, first field a year
        Sys::GetCommaText({"2010", "1", "2", "3", "4", "5", "U-1", "沖縄県那覇市", "800", "品C"}),
        // a current Yahoo line
        OrderItem::TYahooOrderItem(TDateTime::EncodeDateTime(2009, 1, 1, 0, 0, 0), "Y-1", "京都府", 300,
                                   OrderItem::TProductItemList(QStringList{"品Y"}))
            .ToSaveString(),
    };
    ini.WriteInteger("ORDER", "COUNT", lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        ini.WriteString("ORDER", QStringLiteral("ITEM_%1").arg(i), lines[i]);
    ini.WriteString("RSS", "CHANNEL_TITLE", "after the orders");
    // The ini is written to a real file so that LoadFromFile runs, since only a full load gathers
    // warnings.
    ini.SaveToFile(Path);

    TProject p;
    p.LoadFromFile(Path);
    QStringList numbers;
    for (const auto &o : p.OrderList.Items)
        numbers << o->FNumber;
    // The four readable orders are dated 2012, 2011, 2010 and 2009, and come back newest first.
    // L-2 and L-3 are refused quietly and ITEM_2 raises.
    EXPECT_EQ(numbers, (QStringList{"C-1", "L-1", "U-1", "Y-1"}));
    EXPECT_EQ(p.OrderList.Items[2]->FPref, QStringLiteral("沖縄県"));
    // The last line is read back as its own order type, not as the type of the first one.
    EXPECT_EQ(p.OrderList.Items[3]->FOrderType, TOrderType::mtYahoo);
    ASSERT_EQ(p.LoadWarnings().size(), 1);
    // Only the line whose reader raised gives a warning, and the warning names its key.
    EXPECT_TRUE(p.LoadWarnings()[0].contains("ITEM_2")) << p.LoadWarnings()[0].toStdString();
    // Loading went on past the bad line.
    EXPECT_EQ(p.RssConfig.ChannelTitle, QStringLiteral("after the orders"));

    // The next load starts without the old warnings.
    TProject().SaveToFile(Path);
    p.LoadFromFile(Path);
    EXPECT_TRUE(p.LoadWarnings().isEmpty());
}

TEST_F(ProjectFile, OrderListCapacityAppliesWhileLoading)
{
    Sys::TMemIniFile ini;
    // The capacity of 2 is read before the items, so only two of the three lines are kept.
    ini.WriteInteger("ORDER", "ITEM_SIZE", 2);
    ini.WriteInteger("ORDER", "COUNT", 3);
    for (int i = 0; i < 3; ++i)
        ini.WriteString("ORDER", QStringLiteral("ITEM_%1").arg(i),
                        CurrentLine(QString::number(i), TDateTime::EncodeDate(2026, 1, 10 - i)));
    TProject p;
    p.LoadOrderList(ini, "ORDER");
    EXPECT_EQ(p.OrderList.Items.size(), 2u);
}

} // namespace
