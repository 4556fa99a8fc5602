#include "quillane/mail/Mail.h"

#include "quillane/mail/CharNkfConv.h"
#include "quillane/mail/HeaderFields.h"
#include "quillane/mail/MailBody.h"
#include "shared/SysUtils.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

using StringUtility::TRawByteStringDynArray;

namespace {

TMailOptions FirstThreeWords(const TMailOptions &options)
{
    TMailOptions kept = options;
    kept.Reserved4 = 0;
    return kept;
}

TMailOptions StreamOptions(const TMailOptions &given)
{
    TMailOptions options;
    options.TextPartPreference = 0;
    options.OnWarning = given.OnWarning;
    return options;
}

// Whether "text/" stands in Text; with CaseBlind its ASCII letters match in either case.
bool ContainsTextSlash(QStringView text, bool caseBlind)
{
    const char16_t *const data = text.utf16();
    const char16_t fold = caseBlind ? 0x20 : 0;
    // Each "/" from the fifth unit on is looked at with the four units before it.
    for (qsizetype i = 4; i < text.size(); ++i) {
        if (data[i] == u'/' && (data[i - 4] | fold) == u't' && (data[i - 3] | fold) == u'e' &&
            (data[i - 2] | fold) == u'x' && (data[i - 1] | fold) == u't')
            return true;
    }
    return false;
}

} // namespace

TMail::TMail(const TRawByteStringDynArray &Lines, const TMailOptions &Options, int32_t CodePage,
             const QString &AttachmentFolder)
    : FCodePage(CodePage), FAttachmentFolder(AttachmentFolder), FOptions(FirstThreeWords(Options))
{
    TMail::Parse(Lines);
}

TMail::TMail(TLineViews Lines, const TMailOptions &Options, int32_t CodePage, const QString &AttachmentFolder)
    : FCodePage(CodePage), FAttachmentFolder(AttachmentFolder), FOptions(FirstThreeWords(Options))
{
    ParseLines(Lines);
}

// A mail read from a stream prefers the plain text part whatever the options say; only the
// warning callback is taken.
TMail::TMail(QIODevice &Stream, const TMailOptions &Options, int32_t CodePage, const QString &AttachmentFolder)
    : FCodePage(CodePage), FAttachmentFolder(AttachmentFolder), FOptions(StreamOptions(Options))
{
    TMail::Parse(StreamToLines(Stream));
}

TMail::~TMail() = default;

void TMail::Parse(const TRawByteStringDynArray &Lines)
{
    ParseLines(LineViews(Lines));
}

void TMail::ParseLines(TLineViews Lines)
{
    const qsizetype count = qsizetype(Lines.size());
    qsizetype bodyStart = 0;
    while (bodyStart < count && !Lines[bodyStart].isEmpty())
        ++bodyStart;
    const qsizetype headerEnd = bodyStart;
    if (bodyStart < count)
        ++bodyStart; // past the empty line

    // The parse reads the content keys alone; the map of all keys is made when first asked for.
    // Where their decoding fails, the map is made now, its warnings given as the mail is parsed.
    TContentHeaders content;
    const THeaderMap *headers = nullptr;
    if (!ParseContentHeaders(Lines.data(), headerEnd, content)) {
        FHeaderLines.MapOnce.Call([this, &Lines, headerEnd] {
            FHeaderLines.Map = ParseHeaderLines(Lines.data(), headerEnd, FOptions.OnWarning);
            FHeaderLines.Map.try_emplace(kHeaderContentType);
        });
        headers = &FHeaderLines.Map;
        content.ContentType = headers->Values(kHeaderContentType);
        content.TransferEncoding = headers->Values(kHeaderContentTransferEncoding);
    }
    FHeaderLines.CodePage = content.CodePage;
    const QStringList &contentTypes = content.ContentType;
    // One value, the usual case, is its own join.
    const auto joined = [&contentTypes](QStringView separator) {
        return contentTypes.size() == 1 ? contentTypes.first() : contentTypes.join(separator);
    };
    // The readers of the Content-Type compare ASCII letters case-blind: only a text beyond ASCII is
    // lower-cased first.
    QString contentType = joined(u" ");
    const bool ascii =
        std::all_of(contentType.cbegin(), contentType.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        contentType = LowerCaseText(contentType);
    FCodePage = ContentTypeCodePage(contentType);
    FBoundary = BoundaryFromContentType(joined(QStringView()));

    if (!FBoundary.isEmpty()) {
        ParseMultipartBody(Lines, bodyStart, FBoundary, FCodePage, contentType, FOptions, FParts, FBody,
                           FAttachedFileNames, FAttachmentFolder);
    } else if (contentType.isEmpty() || ContainsTextSlash(contentType, ascii)) {
        DecodeTextBody(Lines, bodyStart, TransferEncodingKind(content.TransferEncoding), FCodePage, FBody);
    } else {
        ReadSingleAttachment(Lines, bodyStart, headers ? *headers : content.ToMap(), FAttachedFileNames,
                             FAttachmentFolder);
    }

    // The header lines are decoded when first asked for: nothing on the way of an import reads
    // most of them. They are copied into one block of their own, so that lines sharing the
    // storage of a whole file cannot keep it in memory.
    KeepHeaderLines(FHeaderLines, Lines, headerEnd);
}

void TMail::KeepHeaderLines(THeaderLines &headerLines, TLineViews Lines, qsizetype headerEnd)
{
    headerLines.Starts.resize(headerEnd);
    headerLines.Gaps.resize(headerEnd);
    bool inOrder = headerEnd > 0;
    for (qsizetype i = 1; i < headerEnd && inOrder; ++i) {
        const auto end = reinterpret_cast<uintptr_t>(Lines[i - 1].data()) + uintptr_t(Lines[i - 1].size());
        const auto next = reinterpret_cast<uintptr_t>(Lines[i].data());
        inOrder = next >= end && next - end <= 2;
        headerLines.Gaps[i - 1] = quint8(next - end); // read only when in order
    }
    if (inOrder) {
        const char *const first = Lines[0].data();
        headerLines.Raw = QByteArray(first, Lines[headerEnd - 1].data() + Lines[headerEnd - 1].size() - first);
        for (qsizetype i = 0; i < headerEnd; ++i)
            headerLines.Starts[i] = Lines[i].data() - first;
        headerLines.Gaps[headerEnd - 1] = 0;
    } else {
        qsizetype size = 0;
        for (qsizetype i = 0; i < headerEnd; ++i)
            size += Lines[i].size();
        headerLines.Raw.resize(size);
        char *out = headerLines.Raw.data();
        qsizetype end = 0;
        for (qsizetype i = 0; i < headerEnd; ++i) {
            const QByteArrayView line = Lines[i];
            if (!line.isEmpty())
                std::memcpy(out + end, line.data(), size_t(line.size()));
            headerLines.Starts[i] = end;
            headerLines.Gaps[i] = 0;
            end += line.size();
        }
    }
}

QVarLengthArray<QByteArrayView, 64> TMail::RawHeaderLines() const
{
    QVarLengthArray<QByteArrayView, 64> lines;
    const qsizetype count = FHeaderLines.Starts.size();
    if (count == 0)
        return lines;
    const char *const raw = FHeaderLines.Raw.constData();
    const qsizetype *const starts = FHeaderLines.Starts.constData();
    const quint8 *const gaps = FHeaderLines.Gaps.constData();
    lines.resize(count);
    QByteArrayView *const out = lines.data();
    for (qsizetype i = 0; i + 1 < count; ++i)
        out[i] = QByteArrayView(raw + starts[i], starts[i + 1] - gaps[i] - starts[i]);
    const qsizetype last = starts[count - 1];
    out[count - 1] = QByteArrayView(raw + last, FHeaderLines.Raw.size() - gaps[count - 1] - last);
    return lines;
}

const THeaderMap &TMail::GetHeaders() const
{
    // Made once, whichever thread asks first; the others wait for it. The Content-Type key is
    // there even when the mail has none.
    THeaderLines &lines = FHeaderLines;
    lines.MapOnce.Call([this, &lines] {
        const QVarLengthArray<QByteArrayView, 64> raw = RawHeaderLines();
        lines.Map = ParseHeaderLines(raw.constData(), raw.size(), FOptions.OnWarning);
        lines.Map.try_emplace(kHeaderContentType);
    });
    return lines.Map;
}

namespace {

// Whether two keys hold the same code units; keys sharing their text are found alike at once.
bool SameKey(const QString &a, const QString &b)
{
    const qsizetype size = a.size();
    if (b.size() != size)
        return false;
    const QChar *const x = a.constData();
    const QChar *const y = b.constData();
    if (x == y)
        return true;
    for (qsizetype i = 0; i < size; ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

// The keys asked for on this thread while a mail's map was not made, the last few: the readers of
// the next mail mostly ask for the same ones.
class TAskedKeys
{
public:
    static constexpr qsizetype Count = kMostKeysTogether;

    const QString *begin() const { return FKeys.data(); }
    const QString *end() const { return FKeys.data() + FUsed; }

    void Add(const QString &Key)
    {
        if (std::any_of(begin(), end(), [&Key](const QString &asked) { return SameKey(asked, Key); }))
            return;
        FKeys[size_t(FNext)] = Key;
        FNext = (FNext + 1) % Count;
        FUsed = std::min(FUsed + 1, Count);
    }

private:
    std::array<QString, size_t(Count)> FKeys;
    qsizetype FNext = 0;
    qsizetype FUsed = 0;
};

} // namespace

QStringList TMail::GetHeaderValues(const QString &Key) const
{
    if (!FHeaderLines.MapOnce.Done()) {
        // A key asked for before (the order parser and the export parser both ask for "TO:") is
        // answered as kept.
        {
            const QMutexLocker lock(&FKeptValues.Lock);
            for (const auto &[key, values] : FKeptValues.Values) {
                if (SameKey(key, Key))
                    return values;
            }
        }
        QStringList values;
        if (LookUpRawKey(Key, values))
            return values;
    }
    return GetHeaders().Values(Key);
}

bool TMail::LookUpRawKey(const QString &Key, QStringList &Values) const
{
    constexpr qsizetype keptKeys = 8;
    const auto kept = [this](const QString &key) {
        return std::any_of(FKeptValues.Values.cbegin(), FKeptValues.Values.cend(),
                           [&key](const auto &entry) { return SameKey(entry.first, key); });
    };
    // The keys this thread asked for on the mails before, not kept here yet, are looked for with
    // it in one pass over the lines, while there is room to keep them.
    thread_local TAskedKeys asked;
    const QString *keys[kMostKeysTogether] = {&Key};
    qsizetype keyCount = 1;
    {
        const QMutexLocker lock(&FKeptValues.Lock);
        for (const QString &other : asked) {
            if (keyCount < kMostKeysTogether && FKeptValues.Values.size() + keyCount < keptKeys &&
                !SameKey(other, Key) && !kept(other))
                keys[keyCount++] = &other;
        }
    }
    // The raw lines do not change once parsed: any thread may read them.
    const QVarLengthArray<QByteArrayView, 64> raw = RawHeaderLines();
    QStringList values[kMostKeysTogether];
    bool parsed[kMostKeysTogether];
    ParseHeaderKeys(raw.constData(), raw.size(), keys, keyCount, values, parsed, FHeaderLines.CodePage);
    if (parsed[0]) {
        const QMutexLocker lock(&FKeptValues.Lock);
        for (qsizetype k = 0; k < keyCount; ++k) {
            if (parsed[k] && FKeptValues.Values.size() < keptKeys && !kept(*keys[k]))
                FKeptValues.Values.emplace_back(*keys[k], values[k]);
        }
    }
    // Not before: the keys looked for may be the thread's own.
    asked.Add(Key);
    Values = std::move(values[0]);
    return parsed[0];
}

QStringList TMail::GetBodyLines() const
{
    FBodyList.Once.Call([this] { FBodyList.List = FBody.ToList(); });
    return FBodyList.List;
}

QList<QStringView> TMail::GetBodyLineViews() const
{
    return FBody.Lines;
}

bool TMail::BodyTextsHold(bool (*Test)(QStringView)) const
{
    // Every line of the mail's own views lies in one of the texts; views a derived mail gives
    // instead are tested one by one.
    if (GetBodyLineViews().constData() != FBody.Lines.constData())
        return TBasicMail::BodyTextsHold(Test);
    return std::any_of(FBody.Texts.cbegin(), FBody.Texts.cend(), [Test](const QString &text) { return Test(text); });
}

QString TMail::GetBoundary() const
{
    return FBoundary;
}

QStringList TMail::GetAttachedFileNames() const
{
    return FAttachedFileNames;
}

QStringList TMail::GetAllTextLines() const
{
    QStringList lines = GetBodyLines();
    for (const TMailMultipart &part : FParts)
        lines += TMailMultipart::CollectTextLines(part);
    return lines;
}

QString TMail::GetBody() const
{
    const QList<QStringView> &lines = FBody.Lines;
    if (lines.isEmpty())
        return QString();
    qsizetype size = 2 * (lines.size() - 1);
    for (const QStringView line : lines)
        size += line.size();
    QString body;
    body.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            body += QLatin1String("\r\n");
        body += lines.at(i);
    }
    return body;
}

const QStringList &TMail::GetHeaderLines() const
{
    // Decoded once, whichever thread asks first; the others wait for it.
    THeaderLines &lines = FHeaderLines;
    lines.DecodedOnce.Call([this, &lines] {
        const QVarLengthArray<QByteArrayView, 64> raw = RawHeaderLines();
        lines.Decoded.reserve(raw.size());
        for (const QByteArrayView line : raw)
            lines.Decoded.append(DecodeHeaderValue(QByteArray::fromRawData(line.data(), line.size()), FCodePage));
    });
    return lines.Decoded;
}

QString TMail::GetHeaderText() const
{
    // A continuation with nothing before it, and an empty line, start an entry of their own.
    QStringList joined;
    for (const QString &line : GetHeaderLines()) {
        const bool continuation =
            !line.isEmpty() && (line.front() == QLatin1Char(' ') || line.front() == QLatin1Char('\t'));
        if (continuation && !joined.isEmpty())
            joined.last() += line;
        else
            joined.append(line);
    }
    QString text;
    for (const QString &line : joined)
        text += line + QLatin1String("\r\n");
    return text;
}

std::unique_ptr<TEMailAddressList> TMail::GetAddressList(const QString &Name) const
{
    return std::make_unique<TEMailAddressList>(GetHeaderValue(Name));
}

QString TMail::GetHeaderValue(const QString &Name) const
{
    const QStringList values = GetHeaderValues(THeaderMap::KeyOf(Name));
    // One value that is not empty is its own join.
    if (values.size() == 1 && !values.first().isEmpty())
        return values.first();
    return values.join(QString());
}
