#include "quillane/mail/HeaderFields.h"

#include "quillane/mail/CharNkfConv.h"
#include "shared/CodePage.h"
#include "shared/SysUtils.h"

#include <QHash>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstring>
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

// Whether "=?" occurs in the bytes.
bool HasWordStart(QByteArrayView bytes)
{
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at != end) {
        at = static_cast<const char *>(std::memchr(at, '=', size_t(end - at)));
        if (!at || ++at == end)
            return false;
        if (*at == '?')
            return true;
    }
    return false;
}

// The value of a header field from its raw lines: unfolded, decoded, trimmed. A value of
// printable ASCII without an encoded word, in a code page that reads such bytes unchanged (the
// usual case), is taken as it is.
QString DecodedValue(const QByteArrayView *lines, qsizetype count, int32_t codePage)
{
    const QByteArray unfolded = UnfoldLines(lines, count);
    if (TCharNkfConv::ReadsPlainAsciiUnchanged(codePage) && TCharNkfConv::IsPlainAscii(unfolded) &&
        !HasWordStart(unfolded)) {
        if (unfolded.isEmpty())
            return QString();
        QByteArrayView value(unfolded);
        while (!value.isEmpty() && IsBlank(value.back()))
            value.chop(1);
        while (!value.isEmpty() && IsBlank(value.front()))
            value = value.sliced(1);
        return QString::fromLatin1(value);
    }
    return Trimmed(DecodeHeaderValue(unfolded, codePage));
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
    return ParseHeaderLines(HeaderLines.constData(), HeaderLines.size(), OnWarning);
}

THeaderMap ParseHeaderLines(const QByteArray *HeaderLines, qsizetype Count, const THeaderWarning &OnWarning)
{
    THeaderMap result;
    try {
        // A line ends at its first NUL.
        QVarLengthArray<QByteArrayView, 64> lineViews(Count);
        for (qsizetype i = 0; i < Count; ++i) {
            const QByteArrayView line(HeaderLines[i]);
            const void *nul = line.isEmpty() ? nullptr : std::memchr(line.data(), '\0', size_t(line.size()));
            lineViews[i] = nul ? line.first(static_cast<const char *>(nul) - line.data()) : line;
        }
        const auto lineAt = [&lineViews](qsizetype i) { return lineViews[i]; };
        // Each field is a run of lines: its first line (from behind the colon) and the
        // continuations after it.
        struct TField
        {
            qsizetype Key;        // index in keys
            qsizetype First;      // its first line
            qsizetype Count;      // its lines
            qsizetype ValueStart; // where the value starts in the first line
        };
        QVarLengthArray<TField, 32> fields;
        QVarLengthArray<QString, 24> keys;
        // Keys are looked up one by one while they are few, through a hash once they are many,
        // so that a block of many distinct names costs time in proportion to its lines.
        constexpr qsizetype hashFrom = 16;
        QHash<QString, qsizetype> index;
        const auto keyOf = [&keys, &index](QString &&key) -> qsizetype {
            if (keys.size() < hashFrom) {
                for (qsizetype k = 0; k < keys.size(); ++k) {
                    if (keys[k] == key)
                        return k;
                }
            } else {
                if (index.isEmpty()) {
                    for (qsizetype k = 0; k < keys.size(); ++k)
                        index.insert(keys[k], k);
                }
                const auto found = index.constFind(key);
                if (found != index.cend())
                    return found.value();
                index.insert(key, keys.size());
            }
            keys.append(std::move(key));
            return keys.size() - 1;
        };
        for (qsizetype i = 0; i < Count; ++i) {
            const QByteArrayView line = lineAt(i);
            if (!line.isEmpty() && IsBlank(line[0])) {
                if (fields.isEmpty())
                    // A continuation with no field before it stands alone under the empty key.
                    fields.append(TField{keyOf(QString()), i, 1, 0});
                else
                    ++fields.last().Count;
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                fields.append(TField{keyOf(QString()), i, 1, 0});
            else
                fields.append(TField{keyOf(HeaderKey(line.first(colon + 1))), i, 1, colon + 1});
        }
        // The raw lines of a field, the first one from behind its colon.
        const auto fieldLines = [&lineAt](const TField &field, TRawValues &lines) {
            for (qsizetype i = 0; i < field.Count; ++i) {
                const QByteArrayView line = lineAt(field.First + i);
                lines.push_back(i == 0 ? line.sliced(field.ValueStart) : line);
            }
        };

        // The keys are decoded in the order of the map, the fields of each key in their order.
        QVarLengthArray<qsizetype, 24> order(keys.size());
        for (qsizetype k = 0; k < keys.size(); ++k)
            order[k] = k;
        std::sort(order.begin(), order.end(),
                  [&keys](qsizetype a, qsizetype b) { return THeaderKeyLess()(keys[a], keys[b]); });
        QVarLengthArray<qsizetype, 24> rank(keys.size());
        for (qsizetype r = 0; r < order.size(); ++r)
            rank[order[r]] = r;
        QVarLengthArray<TField, 32> sorted(fields.begin(), fields.end());
        std::sort(sorted.begin(), sorted.end(), [&rank](const TField &a, const TField &b) {
            return rank[a.Key] != rank[b.Key] ? rank[a.Key] < rank[b.Key] : a.First < b.First;
        });

        // The code page of the block's Content-Type, its lines read one by one and joined with
        // one blank.
        QString contentType;
        bool firstLine = true;
        for (const TField &field : fields) {
            if (keys[field.Key] != kHeaderContentType)
                continue;
            TRawValues lines;
            fieldLines(field, lines);
            for (const QByteArrayView line : lines) {
                if (!firstLine)
                    contentType += QLatin1Char(' ');
                firstLine = false;
                contentType += TCharNkfConv::ToUnicode(InPlace(line));
            }
        }
        const int32_t codePage = CodePageFromContentType(contentType);

        for (qsizetype f = 0; f < sorted.size();) {
            const QString &key = keys[sorted[f].Key];
            qsizetype next = f + 1;
            while (next < sorted.size() && sorted[next].Key == sorted[f].Key)
                ++next;
            if (key == kHeaderSubject) {
                // Every subject line, of every Subject field, makes one value.
                TRawValues lines;
                for (qsizetype i = f; i < next; ++i)
                    fieldLines(sorted[i], lines);
                result.emplace_hint(result.end(), key, QStringList{DecodedValue(lines.data(), lines.size(), codePage)});
            } else {
                QStringList decoded;
                decoded.reserve(next - f);
                for (qsizetype i = f; i < next; ++i) {
                    TRawValues lines;
                    fieldLines(sorted[i], lines);
                    decoded << DecodedValue(lines.data(), lines.size(), codePage);
                }
                result.emplace_hint(result.end(), key, std::move(decoded));
            }
            f = next;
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

namespace {

// The longest Content-Type text whose code page is kept for the next lookup.
constexpr qsizetype kKeptContentTypeSize = 256;

// CodePageFromContentType of a text that is not empty.
int32_t LookUpContentTypeCodePage(const QString &ContentType)
{
    constexpr int32_t detect = TCharNkfConv::DetectCodePage;
    const QString name = GetCharsetName(ContentType);
    if (name.isEmpty())
        return detect;
    int32_t codePage = StringUtility::TCodePage::GetInstance().GetCodePage(name);
    if (codePage == detect)
        codePage = StringUtility::TCodePage::GetCodePageFromString(ContentType);
    return codePage == 51932 ? 20932 : codePage;
}

} // namespace

int32_t CodePageFromContentType(const QString &ContentType)
{
    constexpr int32_t detect = TCharNkfConv::DetectCodePage;
    if (ContentType.isEmpty())
        return detect;
    // The mails of a folder name the same few Content-Types over and over: the last ones looked
    // up are kept, per thread.
    struct TKept
    {
        QString ContentType;
        int32_t CodePage = 0;
    };
    thread_local std::array<TKept, 32> kept;
    thread_local size_t next = 0;
    for (const TKept &entry : kept) {
        if (entry.ContentType == ContentType)
            return entry.CodePage;
    }
    const int32_t codePage = LookUpContentTypeCodePage(ContentType);
    if (ContentType.size() <= kKeptContentTypeSize) {
        kept[next] = TKept{ContentType, codePage};
        next = (next + 1) % kept.size();
    }
    return codePage;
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
