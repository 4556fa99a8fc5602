#include "quillane/project/HtmlMakeWork.h"

#include "quillane/orders/PageEncoding.h"
#include "shared/Codec.h"
#include "shared/Exceptions.h"
#include "shared/MECSUtils.h"
#include "shared/SafeFile.h"
#include "shared/TextConversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unordered_map>

const QString THtmlMakeWork::DEFAULT_SCRIPT_SOURCE = QStringLiteral("/usr/share/javascript/jquery/jquery.min.js");
const QString THtmlMakeWork::SCRIPT_FILE_NAME = QStringLiteral("jquery.min.js");

namespace {

// Page text is handed to the file in pieces of about this many characters.
constexpr qsizetype FLUSH_SIZE = 64 * 1024;

void AppendReference(QString &out, char32_t c)
{
    out += QLatin1String("&#x");
    out += QString::number(quint32(c), 16).toUpper().rightJustified(4, u'0');
    out += u';';
}

} // namespace

// Knows, per character, whether the page's code page can hold it.
class THtmlMakeWork::TPageEncoder
{
public:
    explicit TPageEncoder(quint16 codePage) : FCodePage(codePage) {}

    QByteArray Encode(const QString &text)
    {
        if (text.isEmpty())
            return QByteArray();
        // Shift_JIS and EUC-JP unit by unit through their tables where those settle the text, UTF-8
        // by a loop of its own.
        QByteArray bytes;
        if (FCodePage == 932 && Project::TPageEncoding::EncodeShiftJis(text, bytes))
            return bytes;
        if (FCodePage == 20932 && Project::TPageEncoding::EncodeEucJp(text, bytes))
            return bytes;
        if (FCodePage == 65001)
            return Project::TPageEncoding::EncodeUtf8(text);
        // The mapping fix walks the whole text; most pieces hold nothing it changes.
        bool hasNul = false;
        bool needsFix = false;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c < 0x80) {
                hasNul = hasNul || c == 0;
                continue;
            }
            if (!needsFix && NeedsFix(c))
                needsFix = true;
        }
        QString fixed = text;
        if (hasNul)
            fixed.remove(QChar(0)); // a leading U+0000 would end the text for the mapping fix
        if (needsFix)
            fixed = StringUtility::TUtility::MappingFixOut(fixed, FCodePage);
        if (FCodePage == 932)
            fixed = MECSUtils::ComposeMarks(fixed);
        // What UnicodeToAnsi does after its mapping fix, which is done above already. The escaped
        // text holds no U+0000 and its marks are composed already (composing twice changes
        // nothing), so it goes to the codec straight.
        if (FCodePage == 0)
            return MECSUtils::UTF16ToAnsi(Escape(fixed), FCodePage);
        const QString escaped = Escape(fixed);
        return escaped.isEmpty() ? QByteArray() : Codec::Encode(escaped, FCodePage);
    }

private:
    // True when the mapping fix of the code page changes the code unit (surrogates always).
    bool NeedsFix(char16_t c)
    {
        if (QChar::isSurrogate(c))
            return true;
        if (FFix.empty())
            FFix.assign(0x10000, 0);
        std::uint8_t &known = FFix[c];
        if (known == 0) {
            const QString one(QChar{c});
            known = StringUtility::TUtility::MappingFixOut(one, FCodePage) == one ? 2 : 1;
        }
        return known == 1;
    }

    // The text with U+0000 dropped and what the code page cannot hold as references; the text
    // itself when nothing changes.
    QString Escape(const QString &text)
    {
        const qsizetype n = text.size();
        QString result;
        qsizetype copied = 0; // text before this position is in result, or untouched so far
        const auto replace = [&](qsizetype at, qsizetype length, char32_t code, bool drop) {
            if (result.isNull())
                result.reserve(n + 16);
            result += QStringView(text).mid(copied, at - copied);
            if (!drop)
                AppendReference(result, code);
            copied = at + length;
        };
        for (qsizetype i = 0; i < n;) {
            const char16_t c = text[i].unicode();
            if (c < 0x80) {
                if (c == 0)
                    replace(i, 1, 0, true);
                ++i;
            } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                const char32_t code = QChar::surrogateToUcs4(c, text[i + 1].unicode());
                if (!CanHold(code, QStringView(text).mid(i, 2)))
                    replace(i, 2, code, false);
                i += 2;
            } else if (QChar::isSurrogate(c)) {
                replace(i, 1, 0xFFFD, false); // a lone half of a pair stands for nothing
                ++i;
            } else {
                if (!CanHold(c, QStringView(text).mid(i, 1)))
                    replace(i, 1, c, false);
                ++i;
            }
        }
        if (result.isNull() && copied == 0)
            return text;
        result += QStringView(text).mid(copied);
        return result;
    }

    bool CanHold(char32_t code, QStringView units)
    {
        if (FCodePage == 65001)
            return true;
        if (code < 0x10000) {
            if (FBmp.empty())
                FBmp.assign(0x10000, 0);
            std::uint8_t &known = FBmp[code];
            if (known == 0)
                known = Test(code, units) ? 1 : 2;
            return known == 1;
        }
        const auto it = FOther.find(code);
        if (it != FOther.end())
            return it->second;
        const bool can = Test(code, units);
        FOther.emplace(code, can);
        return can;
    }

    bool Test(char32_t code, QStringView units) const
    {
        const QByteArray bytes = Codec::Encode(units, FCodePage);
        return !bytes.isEmpty() && (bytes != "?" || code == u'?');
    }

    quint16 FCodePage;
    std::vector<std::uint8_t> FBmp; // 0 unknown, 1 held, 2 not held
    std::vector<std::uint8_t> FFix; // 0 unknown, 1 changed by the mapping fix, 2 not
    std::unordered_map<char32_t, bool> FOther;
};

// The files of one make: the page, handed its text in pieces in its code page, and the feed, which
// goes to its file as it grows when its folder is there already.
class THtmlMakeWork::TOutput
{
public:
    TOutput(const QString &PageName, quint16 CodePage, const QString &FeedName)
        : Page(PageName), FeedName(FeedName), FEncoder(CodePage)
    {
        Pending.reserve(FLUSH_SIZE + FLUSH_SIZE / 4);
    }

    // The feed's file, when its folder is there and it can be opened now; otherwise it is kept and
    // written after the page, where the error is reported.
    void OpenFeedEarly()
    {
        if (FeedName.isEmpty() || !QFileInfo(QFileInfo(FeedName).absolutePath()).isDir())
            return;
        Feed = std::make_unique<SafeFile::TWriter>(FeedName);
        if (!Feed->Open())
            Feed.reset();
    }

    void Flush()
    {
        const QByteArray bytes = FEncoder.Encode(Pending);
        Pending.truncate(0); // keeps the buffer
        if (!Page.Write(bytes))
            throw EFCreateError(Page.ErrorString());
    }

    void FlushWhenFull()
    {
        if (Pending.size() >= FLUSH_SIZE)
            Flush();
    }

    EFCreateError FeedError() const { return EFCreateError(Feed->ErrorString()); }

    SafeFile::TWriter Page;
    const QString FeedName;
    std::unique_ptr<SafeFile::TWriter> Feed;
    QString Pending;

private:
    TPageEncoder FEncoder;
};

THtmlMakeWork::THtmlMakeWork() : Clock([] { return Sys::TDateTime::Now(); }), ScriptSource(DEFAULT_SCRIPT_SOURCE) {}

THtmlMakeWork::~THtmlMakeWork() = default;

void THtmlMakeWork::SetHtmlFile(const QString &fileName, quint16 codePage)
{
    FHtmlFileName = fileName;
    FCodePage = codePage;
}

void THtmlMakeWork::Setup(const THtmlTemplate *htmlTemplate, const TOrderList *orders, const TProductList *products,
                          Sys::TDateTime makeTime, const TProductList &excludeProducts,
                          const TProject::TRssConfig &rssConfig)
{
    FHtmlMaker = std::make_unique<THtmlMaker>(htmlTemplate, orders, products, makeTime);
    FRssMaker = std::make_unique<TRssMaker>(rssConfig, orders, products);
    FExcludeProductList = excludeProducts;
    FOrders = orders;
    FProducts = products;
}

QByteArray THtmlMakeWork::EncodeText(const QString &text, quint16 codePage)
{
    return TPageEncoder(codePage).Encode(text);
}

bool THtmlMakeWork::Run(std::stop_token Stop)
{
    MakeFiles(std::move(Stop));
    if (FCompleted)
        CopyScriptFile();
    return IsSucceeded();
}

bool THtmlMakeWork::MakeFiles(std::stop_token Stop)
{
    FStop = std::move(Stop);
    FCompleted = false;
    FErrorMessage.clear();
    try {
        Make();
    } catch (const std::exception &e) {
        FErrorMessage = Sys::ExceptionText(e);
    }
    if (!FErrorMessage.isEmpty() && OnError)
        OnError(FErrorMessage);
    return IsSucceeded();
}

void THtmlMakeWork::Make()
{
    if (!FHtmlMaker || !FRssMaker)
        throw EInvalidOperation(QStringLiteral("HTMLファイルの作成が準備されていません。"));

    const QString folder = QFileInfo(FHtmlFileName).absolutePath();
    if (FHtmlFileName.isEmpty())
        throw EFCreateError(QStringLiteral("フォルダ %1 を作成できません。").arg(folder));
    SafeFile::MakeFolder(folder);
    TOutput out(FHtmlFileName, FCodePage, FRssMaker->GetRssConfig().FileName);
    if (!out.Page.Open())
        throw EFCreateError(out.Page.ErrorString());

    const int orderCount = std::max(FHtmlMaker->GetOrderCount(), 0);
    if (OnProgressMax)
        OnProgressMax(orderCount + 2);
    if (IsCancelled())
        return;

    const auto productIndex = FProducts != nullptr ? std::make_shared<const TProductMatcher>(*FProducts) : nullptr;
    FHtmlMaker->UseProductIndex(productIndex);
    FRssMaker->UseProductIndex(productIndex);
    out.OpenFeedEarly();

    FHtmlMaker->AppendHeader(out.Pending);
    out.FlushWhenFull();
    FRssMaker->CreateDocument(Clock());
    if (!AppendOrders(out, orderCount))
        return;

    if (OnProgressStep)
        OnProgressStep();
    if (IsCancelled())
        return;
    FHtmlMaker->AppendFooter(out.Pending);
    out.Flush();

    // The feed is written before either file replaces its earlier version.
    WriteFeed(out);
    if (IsCancelled())
        return;
    // Page and feed are replaced as one change: when the feed cannot be put in place, the page
    // goes back to its earlier version too.
    std::vector<SafeFile::TWriter *> files{&out.Page};
    if (out.Feed)
        files.push_back(out.Feed.get());
    QString error;
    if (!SafeFile::CommitAll(files, error))
        throw EFCreateError(error);
    FCompleted = true;
}

bool THtmlMakeWork::AppendOrders(TOutput &Out, int OrderCount)
{
    const TProductMatcher excluded(FExcludeProductList);
    const auto isExcluded = [&excluded](const OrderItem::IProductItem &line) {
        return excluded.IndexOf(line.GetName()) >= 0;
    };
    for (int i = 0; i < OrderCount; ++i) {
        if (OnProgressStep)
            OnProgressStep();
        if (IsCancelled())
            return false;
        const OrderItem::IProductItemList *lines = FOrders->Items[std::size_t(i)]->GetProductItems();
        const int lineCount = lines == nullptr ? 0 : lines->GetCount();
        bool allExcluded = true;
        for (int j = 0; j < lineCount && allExcluded; ++j)
            allExcluded = isExcluded(*lines->GetItem(j));
        if (allExcluded)
            continue;
        FHtmlMaker->AppendOrderHeader(Out.Pending, i);
        Out.FlushWhenFull();
        for (int j = 0; j < lineCount; ++j) {
            if (isExcluded(*lines->GetItem(j)))
                continue;
            FHtmlMaker->AppendProduct(Out.Pending, i, j, i + 1);
            Out.FlushWhenFull();
            FRssMaker->AddItem(i, j);
            if (Out.Feed && FRssMaker->PendingSize() >= FLUSH_SIZE && !FRssMaker->WriteItems(*Out.Feed))
                throw Out.FeedError();
            if (IsCancelled())
                return false;
        }
        FHtmlMaker->AppendOrderFooter(Out.Pending, i);
        Out.FlushWhenFull();
    }
    return true;
}

void THtmlMakeWork::WriteFeed(TOutput &Out)
{
    if (Out.FeedName.isEmpty())
        return;
    if (!Out.Feed) {
        const QString feedFolder = QFileInfo(Out.FeedName).absolutePath();
        SafeFile::MakeFolder(feedFolder);
        Out.Feed = std::make_unique<SafeFile::TWriter>(Out.FeedName);
        if (!Out.Feed->Open())
            throw Out.FeedError();
    }
    if (!FRssMaker->WriteXml(*Out.Feed))
        throw Out.FeedError();
}

bool THtmlMakeWork::CopyScriptFile() const
{
    const QString target = QFileInfo(FHtmlFileName).absoluteDir().filePath(SCRIPT_FILE_NAME);
    if (!QFileInfo::exists(ScriptSource) || QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return false;
    // Never replaced later, so a cut-off copy would stay: written whole or not at all.
    QString error;
    return SafeFile::TryCopy(ScriptSource, target, error);
}
