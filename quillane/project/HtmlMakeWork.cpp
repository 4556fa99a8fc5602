#include "quillane/project/HtmlMakeWork.h"

#include "quillane/orders/PageEncoding.h"
#include "shared/Codec.h"
#include "shared/MECSUtils.h"
#include "shared/Exceptions.h"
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
    if (FHtmlFileName.isEmpty() || !QDir().mkpath(folder))
        throw EFCreateError(QStringLiteral("フォルダ %1 を作成できません。").arg(folder));
    SafeFile::TWriter page(FHtmlFileName);
    if (!page.Open())
        throw EFCreateError(page.ErrorString());

    const int orderCount = std::max(FHtmlMaker->GetOrderCount(), 0);
    if (OnProgressMax)
        OnProgressMax(orderCount + 2);
    const auto step = [this] {
        if (OnProgressStep)
            OnProgressStep();
    };
    if (IsCancelled())
        return;

    TPageEncoder encoder(FCodePage);
    QString pending;
    pending.reserve(FLUSH_SIZE + FLUSH_SIZE / 4);
    const auto flush = [&] {
        const QByteArray bytes = encoder.Encode(pending);
        pending.truncate(0); // keeps the buffer
        if (!page.Write(bytes))
            throw EFCreateError(page.ErrorString());
    };
    const auto flushWhenFull = [&] {
        if (pending.size() >= FLUSH_SIZE)
            flush();
    };

    const auto productIndex = FProducts != nullptr ? std::make_shared<const TProductMatcher>(*FProducts) : nullptr;
    FHtmlMaker->UseProductIndex(productIndex);
    FRssMaker->UseProductIndex(productIndex);
    const TProductMatcher excluded(FExcludeProductList);
    const auto isExcluded = [&excluded](const OrderItem::IProductItem &line) {
        return excluded.IndexOf(line.GetName()) >= 0;
    };

    // The feed goes to its file as it grows when its folder is there already; otherwise, or when
    // it cannot be opened now, it is kept and written after the page, where the error is reported.
    const QString feedName = FRssMaker->GetRssConfig().FileName;
    std::unique_ptr<SafeFile::TWriter> feed;
    if (!feedName.isEmpty() && QFileInfo(QFileInfo(feedName).absolutePath()).isDir()) {
        feed = std::make_unique<SafeFile::TWriter>(feedName);
        if (!feed->Open())
            feed.reset();
    }
    const auto feedWriteError = [&] { return EFCreateError(feed->ErrorString()); };

    FHtmlMaker->AppendHeader(pending);
    flushWhenFull();
    FRssMaker->CreateDocument(Clock());

    for (int i = 0; i < orderCount; ++i) {
        step();
        if (IsCancelled())
            return;
        const OrderItem::IProductItemList *lines = FOrders->Items[std::size_t(i)]->GetProductItems();
        const int lineCount = lines == nullptr ? 0 : lines->GetCount();
        bool allExcluded = true;
        for (int j = 0; j < lineCount && allExcluded; ++j)
            allExcluded = isExcluded(*lines->GetItem(j));
        if (allExcluded)
            continue;
        FHtmlMaker->AppendOrderHeader(pending, i);
        flushWhenFull();
        for (int j = 0; j < lineCount; ++j) {
            if (isExcluded(*lines->GetItem(j)))
                continue;
            FHtmlMaker->AppendProduct(pending, i, j, i + 1);
            flushWhenFull();
            FRssMaker->AddItem(i, j);
            if (feed && FRssMaker->PendingSize() >= FLUSH_SIZE && !FRssMaker->WriteItems(*feed))
                throw feedWriteError();
            if (IsCancelled())
                return;
        }
        FHtmlMaker->AppendOrderFooter(pending, i);
        flushWhenFull();
    }

    step();
    if (IsCancelled())
        return;
    FHtmlMaker->AppendFooter(pending);
    flush();

    // The feed is written before either file replaces its earlier version.
    if (!feedName.isEmpty()) {
        if (!feed) {
            const QString feedFolder = QFileInfo(feedName).absolutePath();
            if (!QDir().mkpath(feedFolder))
                throw EFCreateError(QStringLiteral("フォルダ %1 を作成できません。").arg(feedFolder));
            feed = std::make_unique<SafeFile::TWriter>(feedName);
            if (!feed->Open())
                throw feedWriteError();
        }
        if (!FRssMaker->WriteXml(*feed))
            throw feedWriteError();
    }
    if (IsCancelled())
        return;
    // Page and feed are replaced as one change: when the feed cannot be put in place, the page
    // goes back to its earlier version too.
    std::vector<SafeFile::TWriter *> files{&page};
    if (feed)
        files.push_back(feed.get());
    QString error;
    if (!SafeFile::CommitAll(files, error))
        throw EFCreateError(error);
    FCompleted = true;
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
