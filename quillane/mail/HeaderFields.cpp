#include "quillane/mail/HeaderFields.h"

#include "quillane/mail/CharNkfConv.h"
#include "shared/CodePage.h"
#include "shared/SysUtils.h"

#include <QHash>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <map>
#include <vector>

namespace {

constexpr int32_t kHeaderNameCodePage = 932;

void Warn(const THeaderWarning &onWarning, const QString &message)
{
    if (onWarning)
        onWarning(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The raw values of one header key, as views into the header lines; most keys have one.
using TRawValues = QVarLengthArray<QByteArrayView, 2>;

// Unfolds the physical lines of a header field: the line breaks go, the blank or tab that begins
// a continuation stays, except between two encoded words (blanks after the first word aside),
// where it is folding only.
QByteArray UnfoldLines(const QByteArrayView *raw, qsizetype count)
{
    if (count == 1)
        return QByteArray::fromRawData(raw[0].data(), raw[0].size());
    QByteArray joined;
    for (qsizetype i = 0; i < count; ++i) {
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

// Whether the bytes hold something beyond ASCII and are valid UTF-8 throughout.
bool IsUtf8BeyondAscii(QByteArrayView bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !text.isNull() && !decoder.hasError();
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

QString DecodeHeaderValue(const QByteArray &Raw, int32_t CodePage)
{
    if (IsUtf8BeyondAscii(Raw))
        return TCharNkfConv::DecodeHeaderInCodePage(Raw, TCharNkfConv::Utf8CodePage);
    return TCharNkfConv::DecodeHeader(Raw, CodePage);
}

THeaderMap ParseHeaderLines(const StringUtility::TRawByteStringDynArray &HeaderLines, const THeaderWarning &OnWarning)
{
    THeaderMap result;
    try {
        // The raw lines of each key, as views into HeaderLines, with where each of its fields
        // starts among them. Keys are found through a hash, so that a block of many distinct
        // names costs time in proportion to its lines; the entries are sorted before decoding,
        // so the keys are decoded in the order of the map.
        struct TRawEntry
        {
            QString Key;
            TRawValues Lines;
            QVarLengthArray<qsizetype, 2> FieldStarts;
        };
        std::vector<TRawEntry> raw;
        raw.reserve(size_t(HeaderLines.size()));
        QHash<QString, qsizetype> index;
        index.reserve(HeaderLines.size());
        // The index in raw of a key, which is added when it is new.
        const auto entryOf = [&raw, &index](const QString &key) -> qsizetype {
            const auto found = index.constFind(key);
            if (found != index.cend())
                return found.value();
            raw.push_back(TRawEntry{key, {}, {}});
            index.insert(key, qsizetype(raw.size()) - 1);
            return qsizetype(raw.size()) - 1;
        };
        const auto startField = [&raw](qsizetype entry, QByteArrayView firstLine) {
            raw[size_t(entry)].FieldStarts.push_back(raw[size_t(entry)].Lines.size());
            raw[size_t(entry)].Lines.push_back(firstLine);
        };
        constexpr qsizetype none = -1;
        qsizetype current = none; // the entry of the field being read
        for (const QByteArray &fullLine : HeaderLines) {
            const qsizetype nul = fullLine.indexOf('\0');
            const QByteArrayView line = nul < 0 ? QByteArrayView(fullLine) : QByteArrayView(fullLine).first(nul);
            if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
                if (current == none) {
                    // A continuation with no field before it stands alone under the empty key.
                    current = entryOf(QString());
                    startField(current, line);
                } else {
                    raw[size_t(current)].Lines.push_back(line);
                }
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) {
                current = entryOf(QString());
                startField(current, line);
                continue;
            }
            current = entryOf(HeaderKey(line.first(colon + 1)));
            startField(current, line.sliced(colon + 1));
        }
        std::vector<uint32_t> order(raw.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = uint32_t(i);
        std::sort(order.begin(), order.end(),
                  [&raw](uint32_t a, uint32_t b) { return THeaderKeyLess()(raw[a].Key, raw[b].Key); });

        QStringList contentType;
        if (const auto found = index.constFind(kHeaderContentType); found != index.cend()) {
            const TRawEntry &entry = raw[size_t(found.value())];
            for (const QByteArrayView line : entry.Lines)
                contentType << TCharNkfConv::ToUnicode(InPlace(line));
        }
        const int32_t codePage = CodePageFromContentType(contentType);

        for (const uint32_t at : order) {
            const TRawEntry &entry = raw[at];
            if (entry.Key == kHeaderSubject) {
                // Every subject line, of every Subject field, makes one value.
                result.emplace_hint(result.end(), entry.Key,
                                    QStringList{Trimmed(DecodeHeaderValue(UnfoldLines(entry.Lines.data(), entry.Lines.size()),
                                                                    codePage))});
                continue;
            }
            QStringList decoded;
            decoded.reserve(entry.FieldStarts.size());
            for (qsizetype f = 0; f < entry.FieldStarts.size(); ++f) {
                const qsizetype first = entry.FieldStarts[f];
                const qsizetype end = f + 1 < entry.FieldStarts.size() ? entry.FieldStarts[f + 1] : entry.Lines.size();
                decoded << Trimmed(DecodeHeaderValue(UnfoldLines(entry.Lines.data() + first, end - first), codePage));
            }
            result.emplace_hint(result.end(), entry.Key, std::move(decoded));
        }
    } catch (const Exception &e) {
        Warn(OnWarning, e.Message());
    } catch (const std::exception &e) {
        Warn(OnWarning, QString::fromUtf8(e.what()));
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
    const bool quoted = start < ContentType.size() && ContentType[start] == QLatin1Char('"');
    if (quoted)
        ++start;
    // A quoted value keeps its blanks; an unquoted one ends at a blank or tab too.
    const auto ends = [quoted](QChar c) {
        return c == QLatin1Char('"') || c == QLatin1Char(';') ||
               (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t')));
    };
    qsizetype end = start;
    while (end < ContentType.size() && !ends(ContentType[end]))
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
