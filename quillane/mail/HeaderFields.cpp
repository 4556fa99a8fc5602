#include "quillane/mail/HeaderFields.h"

#include "quillane/mail/CharNkfConv.h"
#include "shared/CodePage.h"
#include "shared/SysUtils.h"

#include <QVarLengthArray>
#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>

namespace {

constexpr int32_t kHeaderNameCodePage = 932;

std::mutex &SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

THeaderWarningSink &Sink()
{
    static THeaderWarningSink sink;
    return sink;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The raw values of one header key, as views into the header lines; most keys have one.
using TRawValues = QVarLengthArray<QByteArrayView, 2>;

// Joins the physical lines of a folded subject. The folding blank is dropped only between two
// encoded words (blanks after the first word aside), so plain words keep the blank between them.
QByteArray JoinSubjectLines(const TRawValues &raw)
{
    QByteArray joined;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QByteArrayView line = raw[i];
        if (i == 0) {
            joined = line.toByteArray();
            continue;
        }
        qsizetype text = 0;
        while (text < line.size() && IsBlank(line[text]))
            ++text;
        qsizetype end = joined.size();
        while (end > 0 && IsBlank(joined[end - 1]))
            --end;
        const bool betweenWords =
            QByteArrayView(joined).first(end).endsWith("?=") && line.sliced(text).startsWith("=?");
        joined += betweenWords ? line.sliced(1) : line;
    }
    return joined;
}

// The key of a header name (through its colon): read in code page 932 and upper-cased. Printable
// ASCII, the usual case, reads as it is and only its letters change.
QString HeaderKey(QByteArrayView name)
{
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; });
    if (!plain)
        return Sys::AnsiUpperCase(TCharNkfConv::ToUnicode(name.toByteArray(), kHeaderNameCodePage));
    // The names every mail has are answered with shared constant keys, without an allocation.
    static const QString common[] = {
        kHeaderContentType,          kHeaderContentTransferEncoding, kHeaderContentDisposition,
        kHeaderSubject,              QStringLiteral("FROM:"),        QStringLiteral("TO:"),
        QStringLiteral("CC:"),       QStringLiteral("DATE:"),        QStringLiteral("RECEIVED:"),
        QStringLiteral("MESSAGE-ID:"), QStringLiteral("MIME-VERSION:"), QStringLiteral("RETURN-PATH:"),
        QStringLiteral("REPLY-TO:"), QStringLiteral("X-MAILER:"),    QStringLiteral("DELIVERED-TO:"),
    };
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; };
    for (const QString &key : common) {
        if (key.size() != name.size())
            continue;
        qsizetype i = 0;
        while (i < name.size() && key[i].unicode() == char16_t(uchar(upper(name[i]))))
            ++i;
        if (i == name.size())
            return key;
    }
    QString key(name.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (const char c : name)
        *out++ = QLatin1Char(upper(c));
    return key;
}

// Sys::Trim of a text no one else holds, without a copy.
QString Trimmed(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() <= 32)
        --end;
    text.truncate(end);
    qsizetype begin = 0;
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    if (begin > 0)
        text.remove(0, begin);
    return text;
}

// A value's bytes as a byte string over the header line that holds them, without a copy.
QByteArray InPlace(QByteArrayView bytes)
{
    return QByteArray::fromRawData(bytes.data(), bytes.size());
}

// A code unit lower-cased as Sys::AnsiLowerCase does it.
char16_t LowerCased(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80)
        return unit >= 'A' && unit <= 'Z' ? char16_t(unit + ('a' - 'A')) : unit;
    const char32_t lower = QChar::toLower(char32_t(unit));
    return lower <= 0xFFFF ? char16_t(lower) : unit;
}

// A code unit upper-cased as Sys::AnsiUpperCase does it.
char16_t UpperCased(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80)
        return unit >= 'a' && unit <= 'z' ? char16_t(unit - ('a' - 'A')) : unit;
    const char32_t upper = QChar::toUpper(char32_t(unit));
    return upper <= 0xFFFF ? char16_t(upper) : unit;
}

// Where Word first starts at or after From in the text with each code unit mapped by Cased;
// -1 when nowhere. The text is not copied.
qsizetype FindCased(QStringView text, QStringView word, qsizetype from, char16_t (*cased)(QChar))
{
    for (qsizetype at = from; at + word.size() <= text.size(); ++at) {
        qsizetype k = 0;
        while (k < word.size() && cased(text[at + k]) == word[k].unicode())
            ++k;
        if (k == word.size())
            return at;
    }
    return -1;
}

// Where Word (lower case) first starts in the text lower-cased by Sys::AnsiLowerCase.
qsizetype FindLowerCased(QStringView text, QStringView word, qsizetype from)
{
    return FindCased(text, word, from, LowerCased);
}

// Whether a value, trimmed and upper-cased, contains the word (upper case, no blanks or control
// characters, so trimming cannot change the answer).
bool ContainsWord(const QStringList &values, QStringView word)
{
    for (const QString &value : values) {
        if (FindCased(value, word, 0, UpperCased) >= 0)
            return true;
    }
    return false;
}

} // namespace

void SetHeaderWarningSink(THeaderWarningSink NewSink)
{
    const std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(NewSink);
}

void ReportHeaderWarning(const QString &Message)
{
    const std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink())
        Sink()(Message);
    else
        qWarning("%s", qUtf8Printable(Message));
}

THeaderMap ParseHeaderLines(const StringUtility::TRawByteStringDynArray &HeaderLines)
{
    THeaderMap result;
    try {
        // The raw values of each key, as views into HeaderLines. A block has a few keys only:
        // a list searched from its end costs less than a map; it is sorted before decoding,
        // so the keys are decoded in the order of the map.
        struct TRawEntry
        {
            QString Key;
            TRawValues Values;
        };
        QVarLengthArray<TRawEntry, 24> raw;
        // The index in raw of a key, which is added when it is new.
        const auto entryOf = [&raw](const QString &key) -> qsizetype {
            for (qsizetype i = raw.size(); i-- > 0;) {
                if (raw[i].Key == key)
                    return i;
            }
            raw.push_back(TRawEntry{key, {}});
            return raw.size() - 1;
        };
        constexpr qsizetype none = -1;
        QString key;
        qsizetype current = none; // the entry of key, once looked up
        for (const QByteArray &fullLine : HeaderLines) {
            const qsizetype nul = fullLine.indexOf('\0');
            const QByteArrayView line = nul < 0 ? QByteArrayView(fullLine) : QByteArrayView(fullLine).first(nul);
            if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
                if (current == none)
                    current = entryOf(key);
                raw[current].Values.push_back(line);
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) {
                key = QString();
                current = entryOf(key);
                raw[current].Values.push_back(line);
                continue;
            }
            key = HeaderKey(line.first(colon + 1));
            current = entryOf(key);
            raw[current].Values.push_back(line.sliced(colon + 1));
        }
        // The entries in the order of the map, sorted by index: the entries stay where they are.
        QVarLengthArray<uint32_t, 24> order(raw.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            order[i] = uint32_t(i);
        std::sort(order.begin(), order.end(),
                  [&raw](uint32_t a, uint32_t b) { return THeaderKeyLess()(raw[a].Key, raw[b].Key); });

        QStringList contentType;
        for (const TRawEntry &entry : raw) {
            if (entry.Key == kHeaderContentType) {
                for (const QByteArrayView value : entry.Values)
                    contentType << TCharNkfConv::ToUnicode(InPlace(value));
            }
        }
        const int32_t codePage = CodePageFromContentType(contentType);

        for (const uint32_t index : order) {
            const TRawEntry &entry = raw[index];
            if (entry.Key == kHeaderSubject) {
                result.emplace_hint(result.end(), entry.Key,
                                    QStringList{Trimmed(TCharNkfConv::DecodeHeader(JoinSubjectLines(entry.Values), codePage))});
                continue;
            }
            QStringList decoded;
            decoded.reserve(qsizetype(entry.Values.size()));
            for (const QByteArrayView value : entry.Values)
                decoded << Trimmed(TCharNkfConv::DecodeHeader(InPlace(value), codePage));
            result.emplace_hint(result.end(), entry.Key, std::move(decoded));
        }
    } catch (const Exception &e) {
        ReportHeaderWarning(e.Message());
    } catch (const std::exception &e) {
        ReportHeaderWarning(QString::fromUtf8(e.what()));
    }
    return result;
}

QString GetCharsetName(const QString &ContentType)
{
    // The first "charset=" of the lower-cased text followed (after one optional quote) by
    // letters, digits, "-" or "_".
    const QStringView text(ContentType);
    const auto isNameChar = [](char16_t c) {
        return c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    static constexpr QStringView parameter = u"charset=";
    constexpr qsizetype length = parameter.size();
    for (qsizetype at = FindLowerCased(text, parameter, 0); at >= 0; at = FindLowerCased(text, parameter, at + 1)) {
        qsizetype start = at + length;
        if (start < text.size() && text[start] == QLatin1Char('"'))
            ++start;
        qsizetype end = start;
        while (end < text.size() && isNameChar(LowerCased(text[end])))
            ++end;
        if (end == start)
            continue;
        QString name(end - start, Qt::Uninitialized);
        for (qsizetype i = start; i < end; ++i)
            name[i - start] = QChar(LowerCased(text[i]));
        return name;
    }
    return QString();
}

int32_t CodePageFromContentType(const QString &ContentType)
{
    constexpr int32_t detect = TCharNkfConv::DetectCodePage;
    if (ContentType.isEmpty())
        return detect;
    const QString name = GetCharsetName(ContentType);
    if (name.isEmpty())
        return detect;
    int32_t codePage = StringUtility::TCodePage::GetInstance().GetCodePage(name);
    if (codePage == detect)
        codePage = StringUtility::TCodePage::GetCodePageFromString(ContentType);
    return codePage == 51932 ? 20932 : codePage;
}

int32_t CodePageFromContentType(const QStringList &Values)
{
    return CodePageFromContentType(Values.join(QLatin1Char(' ')));
}

QString BoundaryFromContentType(const QString &ContentType)
{
    static constexpr QStringView parameter = u"boundary=";
    const qsizetype found = FindLowerCased(ContentType, parameter, 0);
    if (found < 0)
        return QString();
    qsizetype start = found + parameter.size();
    if (start < ContentType.size() && ContentType[start] == QLatin1Char('"'))
        ++start;
    qsizetype end = start;
    while (end < ContentType.size() && ContentType[end] != QLatin1Char('"') && ContentType[end] != QLatin1Char(';'))
        ++end;
    return end > start ? ContentType.mid(start, end - start) : QString();
}

QString GetBoundaryParameter(THeaderMap &Headers)
{
    return BoundaryFromContentType(Headers[kHeaderContentType].join(QString()));
}

bool IsBase64Encoding(const QStringList &Values)
{
    return ContainsWord(Values, u"BASE64");
}

bool IsQuotedPrintableEncoding(const QStringList &Values)
{
    return ContainsWord(Values, u"QUOTED-PRINTABLE");
}

bool IsUUEncoding(const QStringList &Values)
{
    return ContainsWord(Values, u"X-UUENCODE");
}

TTransferEncodingKind TransferEncodingKind(const THeaderMap &Headers)
{
    const QStringList values = Headers.Values(kHeaderContentTransferEncoding);
    if (IsBase64Encoding(values))
        return teBase64;
    if (IsQuotedPrintableEncoding(values))
        return teQuotedPrintable;
    if (IsUUEncoding(values))
        return teUUEncode;
    return teNone;
}
