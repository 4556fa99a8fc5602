#include "quillane/mail/HeaderFields.h"

#include "quillane/mail/CharNkfConv.h"
#include "quillane/mail/RecentCodePages.h"
#include "shared/CodePage.h"
#include "shared/SysUtils.h"

#include <QHash>
#include <QVarLengthArray>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <map>
#include <string_view>
#include <vector>

namespace {

constexpr int32_t kHeaderNameCodePage = 932;

// The longest Content-Type text whose code page is kept for the next lookup.
constexpr qsizetype kKeptContentTypeSize = 256;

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
    qsizetype size = 0;
    for (qsizetype i = 0; i < count; ++i)
        size += raw[i].size();
    QByteArray joined;
    joined.reserve(size);
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView line = raw[i];
        if (i == 0) {
            joined.append(line);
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

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
}

// A hash of a key's code units, the same for a key however it was made.
template <typename Unit>
size_t KeyHash(const Unit *units, qsizetype size)
{
    size_t hash = 14695981039346656037ULL;
    for (qsizetype i = 0; i < size; ++i)
        hash = (hash ^ size_t(std::make_unsigned_t<Unit>(units[i]))) * 1099511628211ULL;
    return hash;
}

// A header key with its hash.
struct THashedKey
{
    QString Text;
    size_t Hash = 0;
};

// The keys of the names every mail has: shared constant keys, answered without an allocation,
// looked up among those of the name's length.
struct TCommonKey
{
    QByteArray Bit5Cleared; // the key's bytes, bit 5 of each cleared
    THashedKey Key;
};

// Whether the name, bit 5 of each byte cleared, is Bit5Cleared. The keys hold capital letters, "-"
// and ":" only: a name of printable ASCII that passes has the key's letters in either case, its
// "-" and ":" as they are (the other bytes of those bit patterns, 0D and 1A, being no printable
// ASCII). Eight bytes at a time, the last eight overlapping those before.
bool SameBit5Cleared(QByteArrayView name, const QByteArray &bit5Cleared)
{
    const qsizetype size = name.size();
    if (size < 8) {
        for (qsizetype i = 0; i < size; ++i) {
            if ((name[i] & ~0x20) != bit5Cleared[i])
                return false;
        }
        return true;
    }
    constexpr quint64 mask = ~0x2020202020202020ULL;
    const auto same = [&name, &bit5Cleared](qsizetype i) {
        quint64 a;
        quint64 b;
        std::memcpy(&a, name.data() + i, sizeof a);
        std::memcpy(&b, bit5Cleared.constData() + i, sizeof b);
        return (a & mask) == b;
    };
    for (qsizetype i = 0; i + 8 < size; i += 8) {
        if (!same(i))
            return false;
    }
    return same(size - 8);
}

constexpr qsizetype kLongestCommonKey = 26;

class TCommonKeys
{
public:
    TCommonKeys()
    {
        for (const QString &key : {kHeaderContentType, kHeaderContentTransferEncoding, kHeaderContentDisposition,
                                   kHeaderSubject, QStringLiteral("FROM:"), QStringLiteral("TO:"), QStringLiteral("CC:"),
                                   QStringLiteral("DATE:"), QStringLiteral("RECEIVED:"), QStringLiteral("MESSAGE-ID:"),
                                   QStringLiteral("MIME-VERSION:"), QStringLiteral("RETURN-PATH:"),
                                   QStringLiteral("REPLY-TO:"), QStringLiteral("X-MAILER:"),
                                   QStringLiteral("DELIVERED-TO:")}) {
            const QByteArray upper = key.toLatin1();
            Q_ASSERT(upper.size() <= kLongestCommonKey);
            QByteArray cleared = upper;
            for (char &c : cleared)
                c = char(c & ~0x20);
            FBySize[size_t(upper.size())].push_back(
                TCommonKey{cleared, THashedKey{key, KeyHash(upper.constData(), upper.size())}});
        }
    }

    // The common key of a name of printable ASCII, compared without regard to the case of its
    // letters; null when there is none.
    const THashedKey *Find(QByteArrayView name) const
    {
        if (name.size() > kLongestCommonKey)
            return nullptr;
        for (const TCommonKey &common : FBySize[size_t(name.size())]) {
            if (SameBit5Cleared(name, common.Bit5Cleared))
                return &common.Key;
        }
        return nullptr;
    }

private:
    std::array<std::vector<TCommonKey>, kLongestCommonKey + 1> FBySize;
};

// The key of a header name (through its colon): read in code page 932 and upper-cased. Printable
// ASCII, the usual case, reads as it is and only its letters change.
THashedKey HeaderKey(QByteArrayView name)
{
    if (!TCharNkfConv::IsPlainAscii(name)) {
        QString key = Sys::AnsiUpperCase(TCharNkfConv::ToUnicode(name.toByteArray(), kHeaderNameCodePage));
        const size_t hash = KeyHash(QStringView(key).utf16(), key.size());
        return THashedKey{std::move(key), hash};
    }
    static const TCommonKeys common;
    if (const THashedKey *key = common.Find(name))
        return *key;
    QString key(name.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (const char c : name)
        *out++ = QLatin1Char(UpperAscii(c));
    const size_t hash = KeyHash(QStringView(key).utf16(), key.size());
    return THashedKey{std::move(key), hash};
}

// Whether the bytes hold something beyond ASCII and are valid UTF-8 throughout, as Qt's UTF-8
// decoder judges it: no overlong forms, surrogates or code points above 10FFFF, no sequence cut off.
bool IsUtf8BeyondAscii(QByteArrayView bytes)
{
    const auto *at = reinterpret_cast<const uchar *>(bytes.data());
    const auto *const end = at + bytes.size();
    bool beyond = false;
    while (at != end) {
        // ASCII eight bytes at a time.
        quint64 word;
        if (end - at >= 8 && (std::memcpy(&word, at, sizeof word), (word & 0x8080808080808080ULL) == 0)) {
            at += 8;
            continue;
        }
        const uchar lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        beyond = true;
        qsizetype trail;
        char32_t least;
        char32_t code;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
            least = 0x80;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            least = 0x800;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            least = 0x10000;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (end - at <= trail)
            return false;
        for (qsizetype k = 1; k <= trail; ++k) {
            if ((at[k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (at[k] & 0x3F);
        }
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        at += trail + 1;
    }
    return beyond;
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

// Whether the bytes are printable ASCII and tabs only (TCharNkfConv::IsPlainAscii) without "=?",
// looked at in one pass: eight bytes at a time, a word holding a byte below 20, above 7E or "="
// byte by byte.
bool IsPlainWithoutWordStart(QByteArrayView bytes)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    const auto fits = [data, size](qsizetype i) {
        const char c = data[i];
        if (c == '=')
            return i + 1 == size || data[i + 1] != '?';
        return (c >= 0x20 && c < 0x7F) || c == '\t';
    };
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const auto wordFits = [data, &fits](qsizetype i) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        const quint64 below = (word - ones * 0x20) & ~word & highs;
        const quint64 above = ((word + ones * (0x7F - 0x7E)) | word) & highs;
        const quint64 equals = word ^ (ones * '=');
        const quint64 equal = (equals - ones) & ~equals & highs;
        if ((below | above | equal) == 0)
            return true;
        for (qsizetype k = i; k < i + 8; ++k) {
            if (!fits(k))
                return false;
        }
        return true;
    };
    if (size < 8) {
        for (qsizetype i = 0; i < size; ++i) {
            if (!fits(i))
                return false;
        }
        return true;
    }
    // The last eight bytes are read as one word, overlapping the word before.
    for (qsizetype i = 0; i + 8 < size; i += 8) {
        if (!wordFits(i))
            return false;
    }
    return wordFits(size - 8);
}

// The value of a header field from its raw lines: unfolded, decoded, trimmed. A value of
// printable ASCII without an encoded word, in a code page that reads such bytes unchanged (the
// usual case), is taken as it is.
// The folded lines of a plain value as one text: joined as they stand (no "=?" anywhere, so no
// encoded word to fold between), blanks and tabs at the ends removed. The joined bytes are not
// made.
QString JoinedPlainLines(const QByteArrayView *lines, qsizetype count)
{
    QVarLengthArray<QByteArrayView, 4> pieces(lines, lines + count);
    while (!pieces.isEmpty()) {
        QByteArrayView &first = pieces.front();
        while (!first.isEmpty() && IsBlank(first.front()))
            first = first.sliced(1);
        if (!first.isEmpty())
            break;
        pieces.remove(0);
    }
    while (!pieces.isEmpty()) {
        QByteArrayView &last = pieces.back();
        while (!last.isEmpty() && IsBlank(last.back()))
            last.chop(1);
        if (!last.isEmpty())
            break;
        pieces.removeLast();
    }
    qsizetype size = 0;
    for (const QByteArrayView piece : pieces)
        size += piece.size();
    if (size == 0)
        return QString(QLatin1String(""));
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (const QByteArrayView piece : pieces) {
        for (const char c : piece)
            *out++ = QLatin1Char(c);
    }
    return text;
}

QString DecodedValue(const QByteArrayView *lines, qsizetype count, int32_t codePage)
{
    if (count > 1) {
        // Plain when every line is and no "=" ending one line meets a "?" opening the next.
        bool plain = TCharNkfConv::ReadsPlainAsciiUnchanged(codePage);
        qsizetype size = 0;
        for (qsizetype i = 0; plain && i < count; ++i) {
            plain = IsPlainWithoutWordStart(lines[i]) &&
                    !(i > 0 && lines[i - 1].endsWith('=') && lines[i].startsWith('?'));
            size += lines[i].size();
        }
        if (plain)
            return size == 0 ? QString() : JoinedPlainLines(lines, count);
        return Trimmed(DecodeHeaderValue(UnfoldLines(lines, count), codePage));
    }
    const QByteArrayView unfolded = lines[0];
    if (TCharNkfConv::ReadsPlainAsciiUnchanged(codePage) && IsPlainWithoutWordStart(unfolded)) {
        if (unfolded.isEmpty())
            return QString();
        QByteArrayView value(unfolded);
        while (!value.isEmpty() && IsBlank(value.back()))
            value.chop(1);
        while (!value.isEmpty() && IsBlank(value.front()))
            value = value.sliced(1);
        return QString::fromLatin1(value);
    }
    return Trimmed(DecodeHeaderValue(InPlace(unfolded), codePage));
}

} // namespace

QString DecodeHeaderValue(const QByteArray &Raw, int32_t CodePage)
{
    if (IsUtf8BeyondAscii(Raw))
        return TCharNkfConv::DecodeHeaderInCodePage(Raw, TCharNkfConv::Utf8CodePage);
    return TCharNkfConv::DecodeHeader(Raw, CodePage);
}

namespace {

// CodePageFromContentType of a Content-Type of one line of plain ASCII, read as it stands. The
// lines of a folder repeat: the last ones are kept with their code pages, per thread.
int32_t PlainContentTypeCodePage(QByteArrayView line)
{
    thread_local TRecentCodePages<QByteArray, 16> kept;
    if (const auto known = kept.Find([line](const QByteArray &key) { return QByteArrayView(key) == line; }))
        return *known;
    const int32_t codePage = CodePageFromContentType(QString::fromLatin1(line));
    if (line.size() <= kKeptContentTypeSize)
        kept.Keep(line.toByteArray(), codePage);
    return codePage;
}

} // namespace

THeaderMap ParseHeaderLines(const StringUtility::TRawByteStringDynArray &HeaderLines, const THeaderWarning &OnWarning)
{
    return ParseHeaderLines(HeaderLines.constData(), HeaderLines.size(), OnWarning);
}

THeaderMap ParseHeaderLines(const QByteArray *HeaderLines, qsizetype Count, const THeaderWarning &OnWarning)
{
    THeaderMap result;
    try {
        // A line ends at its first NUL.
        QVarLengthArray<QByteArrayView, 64> lines(Count);
        for (qsizetype i = 0; i < Count; ++i) {
            const QByteArrayView line(HeaderLines[i]);
            const void *nul = line.isEmpty() ? nullptr : std::memchr(line.data(), '\0', size_t(line.size()));
            lines[i] = nul ? line.first(static_cast<const char *>(nul) - line.data()) : line;
        }
        // Each field is a run of lines: its first line (from behind the colon) and the
        // continuations after it. The fields of a key are chained in their order.
        struct TField
        {
            qsizetype First;      // its first line
            qsizetype Count;      // its lines
            qsizetype ValueStart; // where the value starts in the first line
            qsizetype Next;       // the key's next field; -1 after the last
        };
        struct TKey
        {
            THashedKey Key;
            qsizetype First; // its first field
            qsizetype Last;  // its last field
        };
        QVarLengthArray<TField, 32> fields;
        QVarLengthArray<TKey, 24> keys;
        // Keys are looked up one by one while they are few, through a hash once they are many,
        // so that a block of many distinct names costs time in proportion to its lines.
        constexpr qsizetype hashFrom = 16;
        QHash<QString, qsizetype> index;
        const auto keyOf = [&keys, &index](THashedKey &&key) -> qsizetype {
            if (keys.size() < hashFrom) {
                for (qsizetype k = 0; k < keys.size(); ++k) {
                    if (keys[k].Key.Hash == key.Hash && keys[k].Key.Text == key.Text)
                        return k;
                }
            } else {
                if (index.isEmpty()) {
                    for (qsizetype k = 0; k < keys.size(); ++k)
                        index.insert(keys[k].Key.Text, k);
                }
                const auto found = index.constFind(key.Text);
                if (found != index.cend())
                    return found.value();
                index.insert(key.Text, keys.size());
            }
            keys.append(TKey{std::move(key), -1, -1});
            return keys.size() - 1;
        };
        const auto addField = [&fields, &keys](qsizetype key, qsizetype line, qsizetype valueStart) {
            fields.append(TField{line, 1, valueStart, -1});
            const qsizetype field = fields.size() - 1;
            if (keys[key].Last < 0)
                keys[key].First = field;
            else
                fields[keys[key].Last].Next = field;
            keys[key].Last = field;
        };
        for (qsizetype i = 0; i < Count; ++i) {
            const QByteArrayView line = lines[i];
            if (!line.isEmpty() && IsBlank(line[0])) {
                if (fields.isEmpty())
                    // A continuation with no field before it stands alone under the empty key.
                    addField(keyOf(THashedKey{QString(), KeyHash<char>(nullptr, 0)}), i, 0);
                else
                    ++fields.last().Count;
                continue;
            }
            const void *colon = line.isEmpty() ? nullptr : std::memchr(line.data(), ':', size_t(line.size()));
            if (!colon) {
                addField(keyOf(THashedKey{QString(), KeyHash<char>(nullptr, 0)}), i, 0);
            } else {
                const qsizetype end = static_cast<const char *>(colon) - line.data() + 1;
                addField(keyOf(HeaderKey(line.first(end))), i, end);
            }
        }
        // The raw lines of a field, the first one from behind its colon.
        const auto fieldLines = [&lines](const TField &field, TRawValues &raw) {
            raw.push_back(lines[field.First].sliced(field.ValueStart));
            for (qsizetype i = 1; i < field.Count; ++i)
                raw.push_back(lines[field.First + i]);
        };

        // The code page of the block's Content-Type, its lines read one by one and joined with
        // one blank.
        const TKey *contentTypeKey = nullptr;
        for (const TKey &key : keys) {
            if (key.Key.Text == kHeaderContentType)
                contentTypeKey = &key;
        }
        int32_t codePage = TCharNkfConv::DetectCodePage;
        if (contentTypeKey) {
            const TField &first = fields[contentTypeKey->First];
            const QByteArrayView line = lines[first.First].sliced(first.ValueStart);
            if (first.Next < 0 && first.Count == 1 && TCharNkfConv::IsPlainAscii(line)) {
                // One line of plain ASCII, the usual case.
                codePage = PlainContentTypeCodePage(line);
            } else {
                QString contentType;
                bool firstLine = true;
                for (qsizetype f = contentTypeKey->First; f >= 0; f = fields[f].Next) {
                    TRawValues raw;
                    fieldLines(fields[f], raw);
                    for (const QByteArrayView line : raw) {
                        if (!firstLine)
                            contentType += QLatin1Char(' ');
                        firstLine = false;
                        // Plain ASCII is what the detecting conversion would read byte for byte.
                        contentType += TCharNkfConv::IsPlainAscii(line) ? QString::fromLatin1(line)
                                                                        : TCharNkfConv::ToUnicode(InPlace(line));
                    }
                }
                codePage = CodePageFromContentType(contentType);
            }
        }

        // The keys are decoded in the order of the map, the fields of each key in their order.
        // The sort compares the keys' code units as THeaderKeyLess does, read through their views.
        struct TOrder
        {
            std::u16string_view Text;
            const TKey *Key;
        };
        QVarLengthArray<TOrder, 24> order(keys.size());
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const QStringView text(keys[k].Key.Text);
            order[k] = TOrder{std::u16string_view(text.utf16(), size_t(text.size())), &keys[k]};
        }
        std::sort(order.begin(), order.end(), [](const TOrder &a, const TOrder &b) { return a.Text < b.Text; });
        for (const TOrder &sorted : order) {
            const TKey *key = sorted.Key;
            if (key->Key.Text == kHeaderSubject) {
                // Every subject line, of every Subject field, makes one value.
                TRawValues raw;
                for (qsizetype f = key->First; f >= 0; f = fields[f].Next)
                    fieldLines(fields[f], raw);
                QStringList values;
                values.reserve(1);
                values.append(DecodedValue(raw.data(), raw.size(), codePage));
                result.emplace_hint(result.end(), key->Key.Text, std::move(values));
                continue;
            }
            qsizetype count = 0;
            for (qsizetype f = key->First; f >= 0; f = fields[f].Next)
                ++count;
            QStringList values;
            values.reserve(count);
            for (qsizetype f = key->First; f >= 0; f = fields[f].Next) {
                TRawValues raw;
                fieldLines(fields[f], raw);
                values.append(DecodedValue(raw.data(), raw.size(), codePage));
            }
            result.emplace_hint(result.end(), key->Key.Text, std::move(values));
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
    thread_local TRecentCodePages<QString, 32> kept;
    if (const auto known = kept.Find([&ContentType](const QString &key) { return key == ContentType; }))
        return *known;
    const int32_t codePage = LookUpContentTypeCodePage(ContentType);
    if (ContentType.size() <= kKeptContentTypeSize)
        kept.Keep(ContentType, codePage);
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
