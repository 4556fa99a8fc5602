#include "quillane/mail/CharNkfConv.h"

#include "quillane/mail/QuotedPrintable.h"
#include "shared/Base64.h"
#include "shared/CodePage.h"
#include "shared/Codec.h"
#include "shared/RecentLookups.h"
#include "shared/TextConversion.h"
#include "shared/WidenAscii.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kDetectBytes = 102400;

QString AnsiToUnicode(const QByteArray &bytes)
{
    return StringUtility::TUtility::ToUnicode(bytes, Codec::AnsiCodePage);
}

// Where the next "=?" starts at or after From; -1 when there is none.
qsizetype FindWordStart(QByteArrayView text, qsizetype from)
{
    while (from + 1 < text.size()) {
        const void *found = std::memchr(text.data() + from, '=', size_t(text.size() - 1 - from));
        if (!found)
            return -1;
        const qsizetype at = static_cast<const char *>(found) - text.data();
        if (text[at + 1] == '?')
            return at;
        from = at + 1;
    }
    return -1;
}

// The length of the complete encoded word at the start of Text (which starts with "=?"):
// through the "=" that directly follows the third "?". 0 when there is none.
qsizetype EncodedWordLength(QByteArrayView text)
{
    int marks = 0;
    for (qsizetype i = 2; i < text.size(); ++i) {
        if (text[i] != '?')
            continue;
        if (++marks == 3)
            return i + 1 < text.size() && text[i + 1] == '=' ? i + 2 : 0;
    }
    return 0;
}

// The code page of an encoded word's charset (upper-cased for the lookup). The words of a folder
// name the same few charsets over and over: the last ones looked up are kept, per thread.
int32_t CharsetCodePage(QByteArrayView charset)
{
    thread_local TRecentLookups<QByteArray, int32_t, 8> kept;
    const auto known = kept.Find([charset](const QByteArray &key) {
        return key.size() == charset.size() && key.isNull() == charset.isNull() &&
               std::equal(charset.begin(), charset.end(), key.constData());
    });
    if (known)
        return *known;
    const QByteArray upper = charset.isNull() ? QByteArray() : charset.toByteArray().toUpper();
    const int32_t codePage = StringUtility::TCodePage::GetInstance().GetCodePage(QString::fromLatin1(upper));
    if (charset.size() <= 64)
        kept.Keep(charset.isNull() ? QByteArray() : charset.toByteArray(), codePage);
    return codePage;
}

// The parts of an encoded word as views into it; a part not found is a null view. The charset
// and encoding keep their case.
struct TWordParts
{
    QByteArrayView Charset;
    QByteArrayView Encoding;
    QByteArrayView Text;
    QByteArrayView Raw;
};

QByteArrayView ViewOf(const QByteArray &bytes)
{
    return bytes.isNull() ? QByteArrayView() : QByteArrayView(bytes);
}

// Bytes read in place, without a copy: for use while the viewed bytes live.
QByteArray InPlace(QByteArrayView bytes)
{
    return QByteArray::fromRawData(bytes.data(), bytes.size());
}

TWordParts SplitEncodedWord(QByteArrayView word)
{
    TWordParts parts;
    parts.Raw = word;
    qsizetype start = 2;
    qsizetype mark = start < word.size() ? word.indexOf('?', start) : -1;
    if (mark < 0)
        return parts;
    parts.Charset = word.sliced(start, mark - start);
    start = mark + 1;
    mark = start < word.size() ? word.indexOf('?', start) : -1;
    if (mark < 0)
        return parts;
    parts.Encoding = word.sliced(start, mark - start);
    start = mark + 1;
    qsizetype end = -1;
    for (qsizetype i = start; i + 1 < word.size(); ++i) {
        if (word[i] == '?' && word[i + 1] == '=') {
            end = i;
            break;
        }
    }
    parts.Text = word.sliced(start, (end < 0 ? word.size() : end) - start);
    return parts;
}

bool IsEncoding(QByteArrayView encoding, char letter)
{
    return encoding.size() == 1 && (encoding[0] == letter || encoding[0] == char(letter - 'A' + 'a'));
}

// The text of an encoded word whose charset has the code page; see TCharNkfConv::DecodeEncodedWord.
QString DecodeWordParts(const TWordParts &Word, int32_t codePage)
{
    if (codePage == TCharNkfConv::DetectCodePage)
        return AnsiToUnicode(InPlace(Word.Raw));
    const bool quoted = IsEncoding(Word.Encoding, 'Q');
    QByteArray bytes;
    if (quoted)
        bytes = TCharNkfConv::QuotedPrintableToRaw(InPlace(Word.Text));
    else if (IsEncoding(Word.Encoding, 'B'))
        bytes = TCharNkfConv::Base64ToRaw(InPlace(Word.Text));
    else
        return AnsiToUnicode(InPlace(Word.Text));
    QString text = TCharNkfConv::ToUnicode(bytes, codePage);
    // After the conversion, so that a trail byte 5F of a double-byte character survives.
    if (quoted)
        text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text;
}

QString DecodeWordParts(const TWordParts &Word)
{
    return DecodeWordParts(Word, CharsetCodePage(Word.Charset));
}

} // namespace

TCharNkfConv &TCharNkfConv::GetInstance()
{
    static TCharNkfConv instance;
    return instance;
}

namespace {

// The complete encoded word at the start of Text (which starts with "=?") in its parts: the
// parts SplitEncodedWord gives of the first EncodedWordLength bytes, found in one pass. A null
// Raw when there is no complete word.
TWordParts WordAt(QByteArrayView text)
{
    const char *const begin = text.data();
    const qsizetype size = text.size();
    // The first three "?" behind the "=?".
    std::array<qsizetype, 3> marks{};
    size_t found = 0;
    qsizetype at = 2;
#if defined(__SSE2__)
    // Sixteen bytes at a time while they last; the rest one by one.
    const __m128i question = _mm_set1_epi8('?');
    for (; found < marks.size() && at + 16 <= size; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(begin + at));
        for (unsigned bits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, question)));
             bits != 0 && found < marks.size(); bits &= bits - 1)
            marks[found++] = at + std::countr_zero(bits);
    }
#endif
    for (; found < marks.size() && at < size; ++at) {
        if (begin[at] == '?')
            marks[found++] = at;
    }
    if (found < marks.size() || marks[2] + 1 == size || begin[marks[2] + 1] != '=')
        return TWordParts{};
    return TWordParts{
        QByteArrayView(begin + 2, begin + marks[0]), QByteArrayView(begin + marks[0] + 1, begin + marks[1]),
        QByteArrayView(begin + marks[1] + 1, begin + marks[2]), QByteArrayView(begin, begin + marks[2] + 2)};
}

// The bytes of a thread's runs of words, kept from run to run; a larger buffer than this is let go.
constexpr qsizetype kKeptRunBytes = 64 * 1024;

QByteArray &RunBytes()
{
    thread_local QByteArray bytes;
    return bytes;
}

// Neighbouring encoded words of one charset and encoding, their bytes decoded into one buffer and
// converted together.
class TWordRun
{
public:
    // The buffer is left empty by the run before.
    explicit TWordRun(QByteArray &bytes) : FBytes(bytes)
    {
        if (!FBytes.isEmpty())
            FBytes.resize(0);
    }

    // Takes the word, whose charset has the code page, into the run when it continues it; answers
    // false when it cannot be joined (a charset without code page, an encoding other than B and Q).
    // A run the word does not continue is flushed to Convert first.
    template <typename TConvert>
    bool Add(const TWordParts &word, int32_t codePage, const TConvert &convert)
    {
        const bool quoted = IsEncoding(word.Encoding, 'Q');
        if (codePage == TCharNkfConv::DetectCodePage || (!quoted && !IsEncoding(word.Encoding, 'B'))) {
            Flush(convert);
            return false;
        }
        if (FOpen && (codePage != FCodePage || quoted != FQuoted || !SameIgnoringAsciiCase(word.Charset, FCharset)))
            Flush(convert);
        if (!FOpen) {
            FOpen = true;
            FCodePage = codePage;
            FQuoted = quoted;
            FCharset = word.Charset;
        }
        if (quoted)
            AppendDecodedQuotedPrintable(word.Text, FBytes);
        else
            Base64::TBase64::DecodeAppend(word.Text, FBytes);
        return true;
    }

    // Hands the run's bytes, its code page and whether it is Q-encoded to Convert, and ends the run.
    template <typename TConvert>
    void Flush(const TConvert &convert)
    {
        if (!FOpen)
            return;
        convert(FBytes, FCodePage, FQuoted);
        FOpen = false;
        FBytes.resize(0);
    }

    // The code page of a word's charset: that of the open run when the word names its charset as
    // the run's first word did, else CharsetCodePage.
    int32_t CodePageOf(QByteArrayView charset) const
    {
        if (FOpen && charset.size() == FCharset.size() && charset.isNull() == FCharset.isNull() &&
            std::equal(charset.begin(), charset.end(), FCharset.begin()))
            return FCodePage;
        return CharsetCodePage(charset);
    }

private:
    // Whether the two are equal once their ASCII letters are upper-cased.
    static bool SameIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
    {
        const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; };
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [&upper](char x, char y) { return upper(x) == upper(y); });
    }

    bool FOpen = false;
    bool FQuoted = false;
    int32_t FCodePage = 0;
    QByteArrayView FCharset; // of the run's first word, within the value being decoded
    QByteArray &FBytes;
};

#if defined(__SSE2__)
// One bit for each of sixteen bytes that is printable ASCII or a tab: one added, a printable byte
// is above 20 as a signed byte (7F and the bytes above it come out at 0 or below).
unsigned PlainBytes(__m128i bytes)
{
    const __m128i printable = _mm_cmpgt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(1)), _mm_set1_epi8(0x20));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(printable, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')))));
}
#endif

// Printable ASCII and tabs only, without "=?": TCharNkfConv::IsPlainAscii and no word start, in
// one pass.
bool IsPlainTail(QByteArrayView bytes)
{
    const char *const begin = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype at = 0;
#if defined(__SSE2__)
    if (size >= 16) {
        // Sixteen bytes at a time, the last block overlapping the one before it; a "?" must not
        // follow a "=", within a block or from the byte before it.
        const auto block = [begin](qsizetype from) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(begin + from));
            const unsigned plain = PlainBytes(bytes);
            const unsigned equals = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('='))));
            const unsigned marks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('?'))));
            const unsigned before = from > 0 && begin[from - 1] == '=' ? 1u : 0u;
            return plain == 0xFFFF && (((equals << 1) | before) & marks) == 0;
        };
        for (; at + 16 <= size; at += 16) {
            if (!block(at))
                return false;
        }
        return at == size || block(size - 16);
    }
#endif
    for (; at < size; ++at) {
        const char c = begin[at];
        if (!((c >= 0x20 && c < 0x7F) || c == '\t') || (c == '?' && at > 0 && begin[at - 1] == '='))
            return false;
    }
    return true;
}

// The B-encoded words at the start of a usual value: up to 8 texts of one charset, with single
// blanks or nothing between them (texts left uninitialised: only the first Count are read).
struct TUsualWords
{
    struct TText
    {
        const char *Data;
        qsizetype Size;
    };
    TText Texts[8];
    size_t Count = 0;
    qsizetype Letters = 0;
    QByteArrayView Charset;
    qsizetype End = 0; // where the tail starts in the value

    // False for a value that does not start so.
    bool Read(QByteArrayView value)
    {
        TWordParts word = WordAt(value);
        for (;;) {
            if (word.Raw.isNull() || !IsEncoding(word.Encoding, 'B') || Count == std::size(Texts))
                return false;
            if (Count == 0)
                Charset = word.Charset;
            else if (word.Charset != Charset || word.Charset.isNull() != Charset.isNull())
                return false;
            Texts[Count++] = TText{word.Text.data(), word.Text.size()};
            Letters += word.Text.size();
            End += word.Raw.size();
            const QByteArrayView after = value.sliced(End);
            if (after.startsWith("=?")) {
                word = WordAt(after);
                continue;
            }
            // A single blank before another complete word is folding; before anything else it is text.
            if (after.size() > 2 && after.startsWith(" =?")) {
                word = WordAt(after.sliced(1));
                if (!word.Raw.isNull()) {
                    ++End;
                    continue;
                }
            }
            return true;
        }
    }

    // The words' bytes decoded into bytes, which has room for DecodedRoom; their number.
    qsizetype Decode(char *bytes) const
    {
        qsizetype size = 0;
        for (size_t i = 0; i < Count; ++i)
            size += Base64::TBase64::DecodeTo(QByteArrayView(Texts[i].Data, Texts[i].Size), bytes + size);
        return size;
    }
    qsizetype DecodedRoom() const { return Base64::TBase64::DecodedRoom(Letters) + 3 * qsizetype(Count); }
};

// The words' text followed by the plain ASCII tail, as DecodeUsualValue gives it.
QString UsualText(QByteArrayView bytes, int32_t codePage, QByteArrayView tail)
{
    if (!bytes.isEmpty()) {
        // Decoded straight into the value, which has room for the tail.
        QString text(bytes.size() + tail.size(), Qt::Uninitialized);
        char16_t *const out = reinterpret_cast<char16_t *>(text.data());
        const qsizetype units = StringUtility::TUtility::ToUnicodeInto(bytes, codePage, out);
        if (units >= 0) {
            qsizetype from = 0;
            qsizetype to = units;
            Codec::WidenAscii(reinterpret_cast<const uchar *>(tail.data()), tail.size(), from, out, to);
            text.truncate(to);
            return text;
        }
    }
    // A run without bytes is converted as the null byte string.
    QString text = TCharNkfConv::ToUnicode(bytes.isEmpty() ? QByteArray() : bytes.toByteArray(), codePage);
    if (!text.isNull() && !tail.isEmpty()) {
        QString joined;
        joined.reserve(text.size() + tail.size());
        joined += text;
        text = std::move(joined);
    }
    if (!tail.isEmpty())
        text.append(QLatin1String(tail.data(), tail.size()));
    return text;
}

// DecodeHeaderWith for the usual value: complete B-encoded words that name one charset with a code
// page, single blanks or nothing between them, then plain ASCII without "=?" that the code page
// after the words reads as it stands. The words are one run, decoded as the general loop decodes
// it. False, Result untouched, for a value of any other shape.
bool DecodeUsualValue(QByteArrayView value, int32_t afterCodePage, QString &Result)
{
    if (!value.startsWith("=?"))
        return false;
    TUsualWords words;
    if (!words.Read(value))
        return false;
    const QByteArrayView tail = value.sliced(words.End);
    const int32_t tailCodePage = afterCodePage == -1 ? TCharNkfConv::DetectCodePage : afterCodePage;
    if (!TCharNkfConv::ReadsPlainAsciiUnchanged(tailCodePage) || !IsPlainTail(tail))
        return false;
    const int32_t codePage = CharsetCodePage(words.Charset);
    if (codePage == TCharNkfConv::DetectCodePage)
        return false;

    // The words' bytes, on the stack when they fit.
    std::array<char, 768> stackBytes;
    const qsizetype room = words.DecodedRoom();
    if (room <= qsizetype(stackBytes.size())) {
        Result = UsualText(QByteArrayView(stackBytes.data(), words.Decode(stackBytes.data())), codePage, tail);
        return true;
    }
    QByteArray &kept = RunBytes();
    kept.resize(room);
    Result = UsualText(QByteArrayView(kept.data(), words.Decode(kept.data())), codePage, tail);
    kept.resize(0);
    if (kept.capacity() > kKeptRunBytes)
        kept = QByteArray();
    return true;
}

// The decoded text of a header value, appended piece by piece. The first piece becomes it without a
// copy when it is the last one; when more follows, the text gets room for the rest of the value
// too. The text stays null while every piece is null.
class THeaderText
{
public:
    explicit THeaderText(QByteArrayView value) : FValue(value) {}

    // Where the part of the value not yet read starts.
    qsizetype Rest = 0;

    // Plain ASCII as it stands; WithRoom gives a first piece room for the rest of the value.
    void AppendAscii(QByteArrayView ascii, bool withRoom)
    {
        FNonNull = true;
        if (withRoom)
            MakeRoom(0);
        FResult.append(QLatin1String(ascii.data(), ascii.size()));
    }

    void Append(const QString &piece)
    {
        if (!piece.isNull()) {
            FNonNull = true;
            MakeRoom(piece.size());
            FResult += piece;
        }
    }

    // Converts a run's bytes and appends the text. The value's first piece, when its bytes are
    // complete characters of a code page with such a decoder, is decoded straight into the text,
    // which gets room for the rest of the value too.
    void Convert(const QByteArray &runBytes, int32_t codePage, bool quoted)
    {
        if (!FNonNull && !runBytes.isEmpty() && StringUtility::TUtility::DecodesComplete(runBytes, codePage)) {
            FResult.reserve(runBytes.size() + FValue.size() - Rest);
            if (StringUtility::TUtility::ToUnicodeComplete(runBytes, quint16(codePage), FResult)) {
                FNonNull = true;
                // After the conversion, so that a trail byte 5F of a double-byte character survives.
                if (quoted)
                    FResult.replace(QLatin1Char('_'), QLatin1Char(' '));
                return;
            }
            FResult = QString();
        }
        // A run without bytes is converted as the null byte string.
        QString text = TCharNkfConv::ToUnicode(runBytes.isEmpty() ? QByteArray() : runBytes, codePage);
        if (quoted)
            text.replace(QLatin1Char('_'), QLatin1Char(' '));
        Append(text);
    }

    QString Finish()
    {
        if (!FNonNull)
            return QString();
        if (FResult.isNull())
            return QString(QLatin1String("")); // only empty pieces, one of them not null
        return std::move(FResult);
    }

private:
    void MakeRoom(qsizetype pieceSize)
    {
        if (FResult.isNull() && Rest < FValue.size())
            FResult.reserve(pieceSize + FValue.size() - Rest);
    }

    QByteArrayView FValue;
    QString FResult;
    bool FNonNull = false;
};

// The words and the plain text between them from Text.Rest on, into Text; the plain bytes before a
// word read in BeforeCodePage. Text.Rest ends after the last word.
void DecodeWords(const QByteArray &Value, int32_t beforeCodePage, THeaderText &text)
{
    // The pieces are read in place, as raw data over Value, not copied.
    const QByteArrayView value(Value);
    const auto convert = [&text](const QByteArray &runBytes, int32_t codePage, bool quoted) {
        text.Convert(runBytes, codePage, quoted);
    };
    QByteArray &bytes = RunBytes();
    TWordRun run(bytes);
    TWordParts known; // the complete word found where the part not yet read starts
    qsizetype &rest = text.Rest;
    for (qsizetype p = FindWordStart(value, rest); p >= 0; p = FindWordStart(value, rest)) {
        if (p > rest) {
            run.Flush(convert);
            const QByteArrayView plain = value.sliced(rest, p - rest);
            if (StringUtility::TUtility::ReadsPlainAsciiUnchanged(quint16(beforeCodePage)) &&
                TCharNkfConv::IsPlainAscii(plain))
                text.AppendAscii(plain, true);
            else
                text.Append(StringUtility::TUtility::ToUnicode(QByteArray::fromRawData(plain.data(), plain.size()),
                                                               beforeCodePage));
        }
        rest = p;
        const TWordParts word = known.Raw.data() == value.data() + rest ? known : WordAt(value.sliced(rest));
        known = TWordParts{};
        if (word.Raw.isNull()) {
            run.Flush(convert);
            text.AppendAscii("=?", false);
            rest += 2;
            continue;
        }
        const int32_t codePage = run.CodePageOf(word.Charset);
        if (!run.Add(word, codePage, convert))
            text.Append(DecodeWordParts(word, codePage));
        rest += word.Raw.size();
        // A single blank between two complete words is folding, not text.
        const QByteArrayView after = value.sliced(rest);
        if (after.size() > 2 && after.startsWith(" =?")) {
            known = WordAt(after.sliced(1));
            if (!known.Raw.isNull())
                ++rest;
        }
    }
    run.Flush(convert);
    if (bytes.capacity() > kKeptRunBytes)
        bytes = QByteArray();
}

// DecodeHeader with the code pages of the plain bytes before a word and after the last one.
QString DecodeHeaderWith(const QByteArray &Value, int32_t beforeCodePage, int32_t afterCodePage)
{
    if (Value.isEmpty())
        return QString();
    if (QString usual; DecodeUsualValue(Value, afterCodePage, usual))
        return usual;
    THeaderText text(Value);
    DecodeWords(Value, beforeCodePage, text);
    const qsizetype rest = text.Rest;
    if (rest < Value.size()) {
        const int32_t codePage = afterCodePage == -1 ? TCharNkfConv::DetectCodePage : afterCodePage;
        const QByteArrayView plain = QByteArrayView(Value).sliced(rest);
        if (TCharNkfConv::ReadsPlainAsciiUnchanged(codePage) && TCharNkfConv::IsPlainAscii(plain))
            text.AppendAscii(plain, false);
        else
            text.Append(TCharNkfConv::ToUnicode(rest == 0 ? Value : QByteArray::fromRawData(plain.data(), plain.size()),
                                                codePage));
    }
    return text.Finish();
}

} // namespace

QString TCharNkfConv::DecodeHeader(const QByteArray &Value, int32_t CodePage)
{
    return DecodeHeaderWith(Value, Codec::AnsiCodePage, CodePage);
}

QString TCharNkfConv::DecodeHeaderInCodePage(const QByteArray &Value, int32_t CodePage)
{
    return DecodeHeaderWith(Value, CodePage, CodePage);
}

QString TCharNkfConv::ToUnicode(const QByteArray &Bytes, int32_t CodePage)
{
    int32_t codePage = CodePage;
    if (codePage == DetectCodePage) {
        // Without a byte over 7F or an escape, detection finds nothing: each byte is one character.
        const QByteArrayView head = QByteArrayView(Bytes).first(std::min<qsizetype>(Bytes.size(), kDetectBytes));
        if (std::all_of(head.begin(), head.end(), [](char c) { return uchar(c) < 0x80 && c != '\x1B'; }))
            return QString::fromLatin1(Bytes);
        codePage = StringUtility::TUtility::CheckCharset(Bytes, kDetectBytes);
    }
    return StringUtility::TUtility::ToUnicode(Bytes, codePage);
}

QString TCharNkfConv::ToUnicode(const QByteArray &Bytes)
{
    return ToUnicode(Bytes, DetectCodePage);
}

bool TCharNkfConv::IsPlainAscii(QByteArrayView Bytes)
{
    const auto plain = [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; };
    const char *at = Bytes.data();
    qsizetype left = Bytes.size();
#if defined(__SSE2__)
    // Sixteen bytes at once.
    const auto plain16 = [](__m128i bytes) { return PlainBytes(bytes) == 0xFFFF; };
    const auto load16 = [](const char *from) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(from)); };
    const auto load8 = [](const char *from) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(from)); };
    if (left >= 16) {
        // The last sixteen bytes first (some of them looked at twice), then the others.
        if (!plain16(load16(at + left - 16)))
            return false;
        for (; left >= 16; left -= 16, at += 16) {
            if (!plain16(load16(at)))
                return false;
        }
        return true;
    }
    // The first and the last eight bytes, overlapping where there are fewer than sixteen.
    if (left >= 8)
        return plain16(_mm_unpacklo_epi64(load8(at), load8(at + left - 8)));
#else
    // Eight bytes at a time: a word without a byte below 20 or above 7E is plain; one with such a
    // byte (a tab, say) is looked at byte by byte.
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    for (; left >= 8; left -= 8, at += 8) {
        quint64 word;
        std::memcpy(&word, at, sizeof word);
        const quint64 below = (word - ones * 0x20) & ~word & highs;
        const quint64 above = ((word + ones * (0x7F - 0x7E)) | word) & highs;
        if ((below | above) != 0 && !std::all_of(at, at + 8, plain))
            return false;
    }
#endif
    return std::all_of(at, at + left, plain);
}

bool TCharNkfConv::ReadsPlainAsciiUnchanged(int32_t CodePage)
{
    // Detection finds nothing in plain ASCII and reads it as it is.
    return CodePage == DetectCodePage || (CodePage >= 0 && CodePage <= 0xFFFF &&
                                          StringUtility::TUtility::ReadsPlainAsciiUnchanged(quint16(CodePage)));
}

QByteArray TCharNkfConv::Base64ToRaw(const QByteArray &Text)
{
    return Base64::TBase64::Decode(Text);
}

QByteArray TCharNkfConv::QuotedPrintableToRaw(const QByteArray &Text)
{
    return DecodeQuotedPrintable(Text);
}

QByteArray TCharNkfConv::QuotedPrintableLinesToRaw(const StringUtility::TRawByteStringDynArray &Lines)
{
    return DecodeQuotedPrintable(Lines.join('\n'));
}

QByteArray TCharNkfConv::CutEncodedWord(const QByteArray &Text)
{
    const qsizetype length = EncodedWordLength(Text);
    return length > 0 ? Text.left(length) : QByteArray();
}

TCharNkfConv::TEncodedWord TCharNkfConv::ParseEncodedWord(const QByteArray &Word)
{
    const TWordParts parts = SplitEncodedWord(ViewOf(Word));
    TEncodedWord result;
    result.Raw = Word;
    if (!parts.Charset.isNull())
        result.Charset = parts.Charset.toByteArray().toUpper();
    if (!parts.Encoding.isNull())
        result.Encoding = parts.Encoding.toByteArray().toUpper();
    if (!parts.Text.isNull())
        result.Text = parts.Text.toByteArray();
    return result;
}

QString TCharNkfConv::DecodeEncodedWord(const TEncodedWord &Word)
{
    return DecodeWordParts({ViewOf(Word.Charset), ViewOf(Word.Encoding), ViewOf(Word.Text), ViewOf(Word.Raw)});
}
