/*
 * Reads and writes a project's settings as INI sections through a table of parts. Each part has a
 * test for the sections it owns, plus a loader, a resetter and a writer. LoadFromFile resets the
 * project and then loads each part in turn. A part whose loader throws is reset to its defaults,
 * and its own sections from the file are held together with the text its writer gives for those
 * defaults. SavePart writes the held sections back while the part still writes that same reset
 * text; otherwise it drops the hold and writes the part as it stands. Whole-file saves and the
 * single-part saves for mail receipt, test data and orders all go through SavePart. The file also
 * gives defaults for the feed and item-CSV settings and parses an older order-line layout.
 */
#include "quillane/project/Project.h"

#include "quillane/orders/MallTypes.h"
#include "quillane/orders/OrderItem.h"
#include "quillane/orders/PageEncoding.h"
#include "quillane/orders/ProductItem.h"
#include "shared/CommaText.h"
#include "shared/Exceptions.h"
#include "shared/FileUtils.h"
#include "shared/IniFile.h"
#include "shared/SysUtils.h"

#include <algorithm>

namespace {

// Section names are matched case-insensitively through IsSection and StartsWithSection.
const QString SectionHtml = QStringLiteral("HTML");
const QString SectionOrder = QStringLiteral("ORDER");
const QString SectionHtmlTemplate = QStringLiteral("HTML_TEMPLATE");
const QString SectionFtp = QStringLiteral("FTP");
const QString SectionProduct = QStringLiteral("PRODUCT");
const QString SectionExcludeProduct = QStringLiteral("EXCLUDE_PRODUCT");
const QString SectionPop3 = QStringLiteral("POP3");
const QString SectionTestData = QStringLiteral("TEST_DATA");
const QString SectionBatchProcess = QStringLiteral("BATCH_PROCESS");
const QString SectionTimer = QStringLiteral("TIMER");
const QString SectionRss = QStringLiteral("RSS");
const QString SectionRakutenItemCsvLoad = QStringLiteral("RAKUTEN_ITEM_CSV_LOAD");

const QString KeyDir = QStringLiteral("DIR");
const QString KeyEncoding = QStringLiteral("ENCODING");
const QString KeyItemSize = QStringLiteral("ITEM_SIZE");
const QString KeyCount = QStringLiteral("COUNT");

// Written with both product lists.
constexpr int ProductListVersion = 1;
// The range that LoadOrderList clamps ITEM_SIZE into.
constexpr int MinItemSize = 1;
constexpr int MaxItemSize = 999;

// Opens the file for a partial save, writes, and stores it again owner-only.
template <class Writer>
void RewriteSections(const QString &fileName, Writer write)
{
    // Loading the existing file first keeps every section the writer does not touch, so only one
    // part of the file changes.
    Sys::TMemIniFile ini(fileName);
    write(ini);
    ini.UpdateFile(true);
}

bool IsSection(const QString &name, const QString &section)
{
    return Sys::SameText(name, section);
}

bool StartsWithSection(const QString &name, const QString &prefix)
{
    return name.startsWith(prefix, Qt::CaseInsensitive);
}

// The parts of the file in the order they are read and written: the sections each owns, and how
// the document reads, resets and writes it.
struct TPart
{
    // PartOf searches by this exact string.
    QString Name; // the part's main section, named in the load warning
    bool (*Owns)(const QString &section);
    void (*Load)(TProject &project, const Sys::TMemIniFile &ini);
    void (*Reset)(TProject &project);
    void (*Save)(const TProject &project, Sys::TMemIniFile &ini);
};

// The vector is built once, on the first call. A part's position is also its number in THeldPart,
// and the HTML part must come before the template part because the template's reset copies the
// encoding the HTML part has set.
const std::vector<TPart> &Parts()
{
    static const std::vector<TPart> parts{
        {SectionHtml, [](const QString &s) { return IsSection(s, SectionHtml); },
         [](TProject &p, const Sys::TMemIniFile &ini) {
             p.HtmlFileName = ini.ReadString(SectionHtml, KeyDir, QString());
             // SetEncoding also updates the template's charset; a missing key reads as 0.
             p.SetEncoding(ini.ReadInteger(SectionHtml, KeyEncoding, 0));
         },
         [](TProject &p) {
             // Clears the file name, unlike TProject::Reset, which sets the default name.
             p.HtmlFileName.clear();
             p.SetEncoding(0);
         },
         [](const TProject &p, Sys::TMemIniFile &ini) {
             ini.WriteString(SectionHtml, KeyDir, p.HtmlFileName);
             ini.WriteInteger(SectionHtml, KeyEncoding, p.Encoding);
         }},
        {SectionOrder, [](const QString &s) { return IsSection(s, SectionOrder); },
         [](TProject &p, const Sys::TMemIniFile &ini) { p.LoadOrderList(ini, SectionOrder); },
         [](TProject &p) { p.OrderList.Init(); },
         [](const TProject &p, Sys::TMemIniFile &ini) { p.SaveOrderList(ini); }},
        {SectionHtmlTemplate, [](const QString &s) { return IsSection(s, SectionHtmlTemplate); },
         [](TProject &p, const Sys::TMemIniFile &ini) { p.HtmlTemplate.LoadFromIni(ini, SectionHtmlTemplate); },
         [](TProject &p) {
             p.HtmlTemplate.Reset();
             // Done after the reset, so the template's charset follows the project's encoding as
             // in TProject::Reset.
             p.HtmlTemplate.Charset = p.Encoding;
         },
         [](const TProject &p, Sys::TMemIniFile &ini) { p.HtmlTemplate.SaveToIni(ini, SectionHtmlTemplate); }},
        {SectionFtp, [](const QString &s) { return IsSection(s, SectionFtp); },
         [](TProject &p, const Sys::TMemIniFile &ini) { p.FtpConfig.LoadFromIni(ini, SectionFtp); },
         [](TProject &p) { p.FtpConfig = TProject::GetDefaultFtpConfig(); },
         [](const TProject &p, Sys::TMemIniFile &ini) { p.FtpConfig.SaveToIni(ini, SectionFtp); }},
        {SectionProduct,
         [](const QString &s) { return IsSection(s, SectionProduct) || StartsWithSection(s, SectionProduct + u'_'); },
         [](TProject &p, const Sys::TMemIniFile &ini) { p.ProductList.LoadFromIni(ini, SectionProduct); },
         [](TProject &p) { p.ProductList.Clear(); },
         [](const TProject &p, Sys::TMemIniFile &ini) { p.SaveProductList(ini); }},
        {SectionExcludeProduct,
         [](const QString &s) {
             return IsSection(s, SectionExcludeProduct) || StartsWithSection(s, SectionExcludeProduct + u'_');
         },
         [](TProject &p, const Sys::TMemIniFile &ini) { p.ExcludeProductList.LoadFromIni(ini, SectionExcludeProduct); },
         [](TProject &p) { p.ExcludeProductList.Clear(); },
         [](const TProject &p, Sys::TMemIniFile &ini) { p.SaveExcludeProductList(ini); }},
        // The accounts' and the remembered UIDLs' sections, and the UIDL section of the older layout.
        {SectionPop3,
         [](const QString &s) {
             // A file of the older layout keeps its UIDL section under this part, so a held POP3
             // part writes that section back too.
             return IsSection(s, SectionPop3) || IsSection(s, QStringLiteral("UIDL")) ||
                    StartsWithSection(s, SectionPop3 + u'_');
         },
         [](TProject &p, const Sys::TMemIniFile &ini) { p.MailReceive.LoadFromIni(ini, SectionPop3); },
         [](TProject &p) { p.MailReceive.Reset(); },
         [](const TProject &p, Sys::TMemIniFile &ini) { p.SaveMailReceive(ini); }},
        {SectionTestData, [](const QString &s) { return IsSection(s, SectionTestData); },
         [](TProject &p, const Sys::TMemIniFile &ini) { p.TestDataConfig.LoadFromIni(ini, SectionTestData); },
         [](TProject &p) { p.TestDataConfig.Reset(); },
         [](const TProject &p, Sys::TMemIniFile &ini) { p.SaveTestData(ini); }},
        {SectionBatchProcess, [](const QString &s) { return IsSection(s, SectionBatchProcess); },
         [](TProject &p, const Sys::TMemIniFile &ini) { p.BatchProcessConfig.LoadFromIni(ini, SectionBatchProcess); },
         [](TProject &p) { p.BatchProcessConfig.Reset(); },
         [](const TProject &p, Sys::TMemIniFile &ini) { p.BatchProcessConfig.SaveToIni(ini, SectionBatchProcess); }},
        {SectionTimer, [](const QString &s) { return IsSection(s, SectionTimer); },
         [](TProject &p, const Sys::TMemIniFile &ini) { p.TimerConfig.LoadFromIni(ini, SectionTimer); },
         [](TProject &p) { p.TimerConfig.Reset(); },
         [](const TProject &p, Sys::TMemIniFile &ini) { p.TimerConfig.SaveToIni(ini, SectionTimer); }},
        {SectionRakutenItemCsvLoad, [](const QString &s) { return IsSection(s, SectionRakutenItemCsvLoad); },
         [](TProject &p, const Sys::TMemIniFile &ini) {
             p.RakutenItemCsvLoadConfig = TProject::TRakutenItemCsvLoadConfig::LoadFromIni(ini);
         },
         [](TProject &p) { p.RakutenItemCsvLoadConfig = TProject::TRakutenItemCsvLoadConfig::GetDefault(); },
         [](const TProject &p, Sys::TMemIniFile &ini) { p.RakutenItemCsvLoadConfig.SaveToIni(ini); }},
        {SectionRss, [](const QString &s) { return IsSection(s, SectionRss); },
         [](TProject &p, const Sys::TMemIniFile &ini) { p.RssConfig = TProject::TRssConfig::LoadFromIni(ini); },
         [](TProject &p) { p.RssConfig = TProject::TRssConfig::GetDefault(); },
         [](const TProject &p, Sys::TMemIniFile &ini) { p.RssConfig.SaveToIni(ini); }},
        {Project::TOrderTypeRakutenExportCsvListMap::INI_KEY_RAKUTEN,
         [](const QString &s) {
             // One part holds both CSV list sections, because one map loads and saves both.
             return IsSection(s, Project::TOrderTypeRakutenExportCsvListMap::INI_KEY_RAKUTEN) ||
                    IsSection(s, Project::TOrderTypeRakutenExportCsvListMap::INI_KEY_RAKUTEN_CANCEL);
         },
         [](TProject &p, const Sys::TMemIniFile &ini) { p.GetExportCsvListMap()->LoadFromIni(ini); },
         [](TProject &p) { p.InitExportCsvListMap(); },
         [](const TProject &p, Sys::TMemIniFile &ini) { p.GetExportCsvListMap()->SaveToIni(ini); }},
    };
    return parts;
}

// The index of the part whose main section is named so.
std::size_t PartOf(const QString &section)
{
    const auto &parts = Parts();
    const auto it = std::find_if(parts.begin(), parts.end(), [&section](const TPart &p) { return p.Name == section; });
    // The assertion is active only in debug builds; callers pass only main section names that are
    // in the table.
    Q_ASSERT(it != parts.end());
    return static_cast<std::size_t>(it - parts.begin());
}

// What the part's writer gives for the document as it is now.
QStringList PartText(const TProject &project, std::size_t part)
{
    // An empty in-memory file, so the strings hold only this part's sections. Held parts compare
    // these strings to tell whether the part was changed.
    Sys::TMemIniFile ini;
    Parts()[part].Save(project, ini);
    return ini.GetStrings();
}

} // namespace

// ---- TProject::TRssConfig ------------------------------------------------------------------

TProject::TRssConfig::TRssConfig(const QString &fileName, const QString &channelTitle, const QString &channelLink,
                                 const QString &channelDescription, const QString &channelCopyright,
                                 const QString &itemTitle, const QString &itemLink, const QString &itemDescription,
                                 const QString &itemPubDate)
    : FileName(fileName), ChannelTitle(channelTitle), ChannelLink(channelLink), ChannelDescription(channelDescription),
      ChannelCopyright(channelCopyright), ItemTitle(itemTitle), ItemLink(itemLink), ItemDescription(itemDescription),
      ItemPubDate(itemPubDate)
{}

TProject::TRssConfig TProject::TRssConfig::GetDefault()
{
    // The item fields default to placeholder tags in the <#p type="..."> form.
    return TRssConfig(
        GetDefaultFolder() + QStringLiteral("order.rss"), QStringLiteral("サイトの名称"),
        QStringLiteral("http://www.rakuten.co.jp/ショップURL/"), QStringLiteral("サイトの概要"),
        QStringLiteral("Copyright(C) 株式会社○○"), QStringLiteral("<#p type=\"PRODUCT_NAME\">"),
        QStringLiteral("<#p type=\"PRODUCT_URL\">"),
        QStringLiteral(
            "<#p type=\"DATE\" FORMAT=\"yyyy年mm月dd日 hh時nn分\">に<#p type=\"ADDRESS\">から<#p type=\"PRODUCT_NAME\">"
            "の注文が入りました。<#p type=\"PRODUCT_IMAGE\">"),
        QStringLiteral("<#p type=\"PUB_DATE\">"));
}

void TProject::TRssConfig::SaveToIni(Sys::TMemIniFile &ini) const
{
    ini.WriteString(SectionRss, QStringLiteral("FILENAME"), FileName);
    ini.WriteString(SectionRss, QStringLiteral("CHANNEL_TITLE"), ChannelTitle);
    ini.WriteString(SectionRss, QStringLiteral("CHANNEL_LINK"), ChannelLink);
    ini.WriteString(SectionRss, QStringLiteral("CHANNEL_DESCRIPTION"), ChannelDescription);
    ini.WriteString(SectionRss, QStringLiteral("CHANNEL_COPYRIGHT"), ChannelCopyright);
    ini.WriteString(SectionRss, QStringLiteral("ITEM_TITLE"), ItemTitle);
    ini.WriteString(SectionRss, QStringLiteral("ITEM_LINK"), ItemLink);
    ini.WriteString(SectionRss, QStringLiteral("ITEM_DESCRIPTION"), ItemDescription);
    ini.WriteString(SectionRss, QStringLiteral("ITEM_PUBDATE"), ItemPubDate);
}

TProject::TRssConfig TProject::TRssConfig::LoadFromIni(const Sys::TMemIniFile &ini)
{
    // A missing key reads as an empty string, not as the default value.
    const auto read = [&ini](const char *key) {
        return ini.ReadString(SectionRss, QString::fromLatin1(key), QString());
    };
    return TRssConfig(read("FILENAME"), read("CHANNEL_TITLE"), read("CHANNEL_LINK"), read("CHANNEL_DESCRIPTION"),
                      read("CHANNEL_COPYRIGHT"), read("ITEM_TITLE"), read("ITEM_LINK"), read("ITEM_DESCRIPTION"),
                      read("ITEM_PUBDATE"));
}

// ---- TProject::TRakutenItemCsvLoadConfig -----------------------------------------------------

TProject::TRakutenItemCsvLoadConfig::TRakutenItemCsvLoadConfig(const QString &shopUrl, int imageHeight, int imageWidth)
    : ShopUrl(shopUrl), ImageHeight(imageHeight), ImageWidth(imageWidth)
{}

TProject::TRakutenItemCsvLoadConfig TProject::TRakutenItemCsvLoadConfig::GetDefault()
{
    return TRakutenItemCsvLoadConfig(QString(), 64, 64);
}

void TProject::TRakutenItemCsvLoadConfig::SaveToIni(Sys::TMemIniFile &ini) const
{
    ini.WriteString(SectionRakutenItemCsvLoad, QStringLiteral("SHOP_URL"), ShopUrl);
    ini.WriteInteger(SectionRakutenItemCsvLoad, QStringLiteral("IMAGE_HEIGHT"), ImageHeight);
    ini.WriteInteger(SectionRakutenItemCsvLoad, QStringLiteral("IMAGE_WIDTH"), ImageWidth);
}

TProject::TRakutenItemCsvLoadConfig TProject::TRakutenItemCsvLoadConfig::LoadFromIni(const Sys::TMemIniFile &ini)
{
    // Missing sizes read as 64, the same as GetDefault. Height goes before width in the
    // constructor call.
    const int width = ini.ReadInteger(SectionRakutenItemCsvLoad, QStringLiteral("IMAGE_WIDTH"), 64);
    const int height = ini.ReadInteger(SectionRakutenItemCsvLoad, QStringLiteral("IMAGE_HEIGHT"), 64);
    const QString shopUrl = ini.ReadString(SectionRakutenItemCsvLoad, QStringLiteral("SHOP_URL"), QString());
    return TRakutenItemCsvLoadConfig(shopUrl, height, width);
}

// ---- TProject ------------------------------------------------------------------------------

QString TProject::GetDefaultFolder()
{
    using namespace StringUtility;
    // The folder path ends in a slash, so callers append file names directly.
    return TFileUtils::GetSpecialFolderLocation(CSIDL_LOCAL_APPDATA) + QStringLiteral("/クイラーン/");
}

QString TProject::GetDefaultHtmlFileName()
{
    return GetDefaultFolder() + QStringLiteral("order.html");
}

FTP::TFtpConfig TProject::GetDefaultFtpConfig()
{
    return FTP::TFtpConfig::New(false, QStringLiteral("upload.rakuten.ne.jp"), QString(), QString(), QString(), 16910,
                                true, true);
}

// The map must exist before Reset, because Reset calls InitExportCsvListMap, which dereferences
// it.
TProject::TProject() : ExportCsvListMap(std::make_unique<Project::TOrderTypeRakutenExportCsvListMap>(true))
{
    Reset();
}

TProject::~TProject() = default;

void TProject::Reset()
{
    HtmlFileName = GetDefaultHtmlFileName();
    Encoding = 0;
    OrderList.Init();
    HtmlTemplate.Reset();
    // Set after Encoding, so the template starts with the same charset.
    HtmlTemplate.Charset = Encoding;
    FtpConfig = GetDefaultFtpConfig();
    ProductList.Clear();
    ExcludeProductList.Clear();
    MailReceive.Reset();
    TestDataConfig.Reset();
    BatchProcessConfig.Reset();
    TimerConfig.Reset();
    RakutenItemCsvLoadConfig = TRakutenItemCsvLoadConfig::GetDefault();
    RssConfig = TRssConfig::GetDefault();
    InitExportCsvListMap();
    FLoadWarnings.clear();
    // Clears the warnings and holds, so a new load or a fresh project starts without them.
    FHeldParts.clear();
}

void TProject::SaveToFile(const QString &fileName) const
{
    // Starts from an empty file, so the saved file holds only the sections the parts write, or
    // hold.
    Sys::TMemIniFile ini;
    ini.SetFileName(fileName);
    for (std::size_t part = 0; part < Parts().size(); ++part)
        SavePart(part, ini);
    ini.UpdateFile(true);
}

void TProject::LoadFromFile(const QString &fileName)
{
    // Reset first, so nothing from an earlier load survives and earlier warnings and holds are
    // cleared.
    Reset();
    const Sys::TMemIniFile ini(fileName);
    for (std::size_t part = 0; part < Parts().size(); ++part) {
        const TPart &reader = Parts()[part];
        try {
            reader.Load(*this, ini);
        } catch (const std::exception &e) {
            // The other parts still load. This one starts again from its defaults, and its text in
            // the file is kept to be written back as long as the user leaves the part alone.
            reader.Reset(*this);
            // ResetText is taken after the reset, so it is what the writer gives for the untouched
            // defaults.
            THeldPart held{part, Sys::TMemIniFile(), PartText(*this, part)};
            // Only the sections this part owns are kept from the file.
            held.Text.CopySections(ini, reader.Owns);
            FHeldParts.push_back(std::move(held));
            FLoadWarnings.append(
                QStringLiteral("「%1」の設定を読み込めなかったため初期値にしました。"
                               "この設定を変えない限り、ファイルのこの部分は元のまま保存されます。(%2)")
                    .arg(reader.Name, Sys::ExceptionText(e)));
        }
    }
}

void TProject::SavePart(std::size_t part, Sys::TMemIniFile &ini) const
{
    const auto held =
        std::find_if(FHeldParts.begin(), FHeldParts.end(), [part](const THeldPart &h) { return h.Part == part; });
    if (held != FHeldParts.end()) {
        // The check compares written text, not fields. Any change that alters what the writer
        // gives ends the hold; a change undone before saving keeps it.
        if (PartText(*this, part) == held->ResetText) {
            // Still as the failed load left it: the file's own text goes back unchanged.
            for (const QString &section : ini.ReadSections())
                if (Parts()[part].Owns(section))
                    ini.EraseSection(section);
            ini.CopySections(held->Text, [](const QString &) { return true; });
            return;
        }
        // The user has set the part anew; from now on it is written as it stands.
        FHeldParts.erase(held);
    }
    Parts()[part].Save(*this, ini);
}

void TProject::SaveMailReceiveToFile(const QString &fileName) const
{
    // Saves only the POP3 part into the existing file; a held POP3 part is written back unchanged.
    RewriteSections(fileName, [this](Sys::TMemIniFile &ini) { SavePart(PartOf(SectionPop3), ini); });
}

void TProject::SaveTestDataToFile(const QString &fileName) const
{
    RewriteSections(fileName, [this](Sys::TMemIniFile &ini) { SavePart(PartOf(SectionTestData), ini); });
}

void TProject::SaveOrderListToFile(const QString &fileName) const
{
    RewriteSections(fileName, [this](Sys::TMemIniFile &ini) { SavePart(PartOf(SectionOrder), ini); });
}

bool TProject::IsModified(const QString &fileName) const
{
    // Loads the stored file into a fresh project and compares. A part that fails to load there
    // compares as its defaults.
    TProject stored;
    stored.LoadFromFile(fileName);
    return !Equals(stored);
}

bool TProject::Equals(const TProject &other) const
{
    // Load warnings and held parts take no part in the comparison; the product lists are compared
    // through their operator!=.
    return HtmlFileName == other.HtmlFileName && Encoding == other.Encoding && OrderList == other.OrderList &&
           HtmlTemplate == other.HtmlTemplate && FtpConfig.Equals(other.FtpConfig) &&
           !(ProductList != other.ProductList) && !(ExcludeProductList != other.ExcludeProductList) &&
           MailReceive == other.MailReceive && TestDataConfig == other.TestDataConfig &&
           BatchProcessConfig == other.BatchProcessConfig && TimerConfig == other.TimerConfig &&
           RakutenItemCsvLoadConfig == other.RakutenItemCsvLoadConfig && RssConfig == other.RssConfig &&
           ExportCsvListMap->Equals(*other.ExportCsvListMap);
}

void TProject::SetEncoding(int value)
{
    // Values outside 0..2 become 0; for example 3 or -1 give 0.
    Encoding = (value < 0 || value > 2) ? 0 : value;
    HtmlTemplate.Charset = Encoding;
}

int TProject::GetCodePage() const
{
    return Project::TPageEncoding::GetCodePage(Encoding);
}

Project::TRakutenExportCsvList *TProject::GetOrderExportCsvList() const
{
    return &ExportCsvListMap->GetItem(Mall::Types::TOrderType::mtRakuten);
}

Project::TRakutenExportCsvList *TProject::GetCancelExportCsvList() const
{
    return &ExportCsvListMap->GetItem(Mall::Types::TOrderType::mtRakutenCancel);
}

void TProject::InitExportCsvListMap()
{
    // Both order types get a new empty list.
    ExportCsvListMap->Add(Mall::Types::TOrderType::mtRakuten, std::make_shared<Project::TRakutenExportCsvList>());
    ExportCsvListMap->Add(Mall::Types::TOrderType::mtRakutenCancel, std::make_shared<Project::TRakutenExportCsvList>());
}

void TProject::SaveOrderList(Sys::TMemIniFile &ini) const
{
    OrderList.SaveToIni(ini, SectionOrder);
}

void TProject::SaveProductList(Sys::TMemIniFile &ini) const
{
    ProductList.SaveToIni(ini, SectionProduct, ProductListVersion);
}

void TProject::SaveExcludeProductList(Sys::TMemIniFile &ini) const
{
    ExcludeProductList.SaveToIni(ini, SectionExcludeProduct, ProductListVersion);
}

void TProject::SaveMailReceive(Sys::TMemIniFile &ini) const
{
    MailReceive.SaveToIni(ini, SectionPop3);
}

void TProject::SaveTestData(Sys::TMemIniFile &ini) const
{
    TestDataConfig.SaveToIni(ini, SectionTestData);
}

void TProject::LoadOrderList(const Sys::TMemIniFile &ini, const QString &section)
{
    OrderList.Init();
    // A stored size is clamped; for example 0 becomes 1 and 1500 becomes 999.
    OrderList.ItemSize =
        std::clamp(ini.ReadInteger(section, KeyItemSize, TOrderList::DEFAULT_ITEM_SIZE), MinItemSize, MaxItemSize);
    // A missing COUNT reads as 0, which loads no orders.
    const int count = ini.ReadInteger(section, KeyCount, 0);
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("ITEM_") + QString::number(i);
        QStringList fields = Sys::SetCommaText(ini.ReadString(section, key, QString()));
        // An empty or missing line ends the reading, so later ITEM_ keys are not read.
        if (fields.isEmpty())
            break;
        try {
            std::unique_ptr<OrderItem::TOrderItem> order;
            // The older layout is recognised by a first field whose stored code maps to the first
            // order type, and a second field that reads as a number above 2000; in that layout the
            // second field is the year.
            const bool typedLegacy =
                Mall::Types::StoredCodeToOrderTypeDef(Sys::StrToIntDef(fields[0], -1), Mall::Types::NoOrderType) ==
                    Mall::Types::TOrderType::mtRakuten &&
                fields.size() > 1 && Sys::StrToIntDef(fields[1], 9999) > 2000;
            if (typedLegacy)
                order = ParseLegacyOrderLine(fields);
            else
                order = OrderItem::TOrderItem::LoadFromSaveString(Sys::GetCommaText(fields));
            // A null result is skipped without a warning.
            if (order)
                OrderList.Add(std::move(order));
        } catch (const std::exception &e) {
            // The line is skipped; the sections after it still load.
            FLoadWarnings.append(QStringLiteral("注文データ %1 を読み込めなかったため読み飛ばしました。(%2)")
                                     .arg(key, Sys::ExceptionText(e)));
        }
    }
}

std::unique_ptr<OrderItem::TRakutenOrderItem> TProject::ParseLegacyOrderLine(QStringList &fields)
{
    using namespace OrderItem;
    // The layout is a type code followed by year, month, day, hour, minute, second, two text
    // fields, the amount, and then one product name per field.
    if (fields.isEmpty())
        return nullptr;
    // This changes the caller's list, so the indexes below count from the year.
    fields.removeFirst();
    if (fields.size() < 9)
        return nullptr;
    int values[6];
    for (int i = 0; i < 6; ++i) {
        if (!Sys::TryStrToInt(fields[i], values[i]))
            return nullptr;
    }
    int amount = 0;
    if (!Sys::TryStrToInt(fields[8], amount))
        return nullptr;
    Sys::TDateTime date;
    Sys::TDateTime time;
    // Out-of-range parts, such as month 13, give null instead of an exception.
    if (!Sys::TDateTime::TryEncodeDate(values[0], values[1], values[2], date) ||
        !Sys::TDateTime::TryEncodeTime(values[3], values[4], values[5], 0, time))
        return nullptr;
    std::vector<std::unique_ptr<TRakutenProductItem>> lines;
    // Each product gets only its name; the numbers are zero and the other fields are empty.
    for (qsizetype i = 9; i < fields.size(); ++i)
        lines.push_back(std::make_unique<TRakutenProductItem>(fields[i], 0, 0, 0, TItemChoices(), QString(), QString(),
                                                              QString(), QString(), QString(), QString(), QString(),
                                                              TRakutenWrappingItemList()));
    const TRakutenProductItemList items(std::move(lines));
    try {
        return std::make_unique<TRakutenOrderItem>(
            Sys::TDateTime::EncodeDateTime(values[0], values[1], values[2], values[3], values[4], values[5]), fields[6],
            fields[7], amount, items);
    } catch (const Exception &) {
        return nullptr;
    }
}
