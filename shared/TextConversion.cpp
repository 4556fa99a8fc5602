/*
 * Implements the conversions declared in TextConversion.h on top of Codec, EncodeDetect, Iso2022Jp
 * and MECSUtils. Detection turns an EncodeDetect index into a code page through
 * EncodingToCodePage, and the one-argument ToUnicode forms pass that code page straight to the
 * two-argument ToUnicode. That decoder tries, in order, the ISO-2022-JP decoder, a Latin-1
 * shortcut for plain ASCII, mark stripping for the Unicode pages, and then a codec with or without
 * a mapping fix. Encoding applies the outbound fix picked by the caller's code page, and the URL
 * forms move between text and code-page bytes before escaping or unescaping those bytes.
 */
#include "shared/TextConversion.h"

#include "shared/CodePage.h"
#include "shared/Codec.h"
#include "shared/Cp932Encoder.h"
#include "shared/EncodeDetect.h"
#include "shared/Exceptions.h"
#include "shared/Iso2022Jp.h"
#include "shared/MECSUtils.h"
#include "shared/SysUtils.h"

#include <QIODevice>

#include <algorithm>

namespace StringUtility::TUtility {

namespace {

// 102400 bytes (100 KiB) is the prefix that the one-argument ToUnicode forms hand to detection.
constexpr int kDetectSize = 102400;

// Decoding fixes the JIS X 0208 characters as it goes.
constexpr Codec::UnitFix kJisX0208Fix = &MECSUtils::MecsMappingFix_JISX0208ToUnicode;
// The CP932 fix is wrapped in a lambda that takes the QString&& a Codec::UnitFix receives; only
// the complete-piece decoders below use it.
constexpr Codec::UnitFix kCp932Fix = [](QString &&text) { return MECSUtils::MecsMappingFix_CP932ToUnicode(text); };

// The length is explicit, not found by strlen, because the UTF-32 marks contain NUL bytes; input
// shorter than the mark never matches.
bool StartsWith(const QByteArray &bytes, const char *mark, qsizetype length)
{
    return bytes.size() >= length && std::equal(mark, mark + length, bytes.constData());
}

// Unescapes byte by byte: "+" becomes a space, "%%" becomes one "%", and "%" with two hex digits
// becomes the byte they spell, so "a%2Bb" gives "a+b". An empty input returns an empty array
// without reserving.
QByteArray PercentDecode(const QByteArray &text, bool lenient)
{
    QByteArray result;
    if (text.isEmpty())
        return result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text.at(i);
        if (c == '+') {
            result.append(' ');
            continue;
        }
        if (c != '%') {
            result.append(c);
            continue;
        }
        // "%%" is checked before any digits are read, so "%%41" gives "%41", not "%A".
        if (i + 1 < n && text.at(i + 1) == '%') {
            result.append('%');
            ++i;
            continue;
        }
        // A digit position past the end reads as -1, so a "%" within the last two bytes counts as
        // malformed.
        const int hi = i + 1 < n ? Sys::HexDigitValue(text.at(i + 1)) : -1;
        const int lo = i + 2 < n ? Sys::HexDigitValue(text.at(i + 2)) : -1;
        if (hi < 0 || lo < 0) {
            // In lenient mode only the "%" is kept, and the bytes after it are read again as
            // ordinary input, so "%G1" stays "%G1".
            if (lenient) {
                result.append('%');
                continue;
            }
            // The reported position is 1-based: strict decoding of "50%" raises at position 3.
            throw EConvertError(
                QStringLiteral("URL エンコードされた文字列の位置 %1 に不正な文字があります").arg(i + 1));
        }
        result.append(char((hi << 4) | lo));
        i += 2;
    }
    return result;
}

// Printable ASCII and tabs in a code page that reads them as Latin-1 does. Control bytes are left
// to the conversion: SO and SI shift ISO-2022-JP, and code page 932 reads 1A, 1C and 7F in places
// of its own.
bool IsPlainAscii(const QByteArray &text, quint16 codePage)
{
    if (!ReadsPlainAsciiUnchanged(codePage))
        return false;
    // Empty text counts as plain ASCII, so ToUnicode answers an empty string for it in these code
    // pages.
    return std::all_of(text.cbegin(), text.cend(), [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; });
}

} // namespace

quint16 EncodingToCodePage(int EncodeDetectIndex)
{
    switch (EncodeDetectIndex) {
    case EncodeDetect::ENC_SJIS: return 932;
    case EncodeDetect::ENC_EUC: return 20932;
    case EncodeDetect::ENC_JIS: return 50220;
    case EncodeDetect::ENC_UTF16LE: return 1200;
    case EncodeDetect::ENC_UTF16BE: return 1201;
    // Both UTF-8 indexes map to 65001; ToUnicode drops the mark when one is present.
    case EncodeDetect::ENC_UTF8:
    case EncodeDetect::ENC_UTF8_BOM: return 65001;
    case EncodeDetect::ENC_UTF32LE: return 12000;
    case EncodeDetect::ENC_UTF32BE: return 12001;
    case EncodeDetect::ENC_UTF7: return 65000;
    default: return Codec::UnknownCodePage;
    }
}

quint16 CheckCharset(const QByteArray &Text, int BufferSize)
{
    // Clamping keeps first() in range: a negative size looks at no bytes, and an oversized one
    // looks at all of them.
    const qsizetype count = std::clamp<qsizetype>(BufferSize, 0, Text.size());
    return EncodingToCodePage(EncodeDetect::CheckEncoding(QByteArrayView(Text).first(count), {EncodeDetect::ieUTF7}));
}

quint16 CheckCharset(QIODevice &Stream, int BufferSize)
{
    const qint64 count = std::min<qint64>(BufferSize, Stream.size());
    // A count of 0 or less reads the whole stream; an empty stream answers unknown untouched.
    return EncodingToCodePage(
        EncodeDetect::CheckEncoding(Stream, qint32(std::max<qint64>(count, 0)), {EncodeDetect::ieUTF7}));
}

quint16 CheckEncoding(const QByteArray &Text, int Size)
{
    const qsizetype count = std::clamp<qsizetype>(Size, 0, Text.size());
    // This Text form passes no option list to EncodeDetect, unlike the other three detection
    // forms.
    return EncodingToCodePage(EncodeDetect::CheckEncoding(QByteArrayView(Text).first(count)));
}

quint16 CheckEncoding(QIODevice &Stream, int Size)
{
    // Seeking to the start first makes detection independent of where the caller left the stream.
    Stream.seek(0);
    return EncodingToCodePage(EncodeDetect::CheckEncoding(Stream, Size, {EncodeDetect::ieUTF7}));
}

QString MappingFixIn(const QString &Text, quint16 CodePage)
{
    switch (CodePage) {
    case 932: return MECSUtils::MecsMappingFix_CP932ToUnicode(Text);
    case 20932:
    case 50220:
    case 50221:
    case 50222:
    case 51932:
    case 1200:
    case 1201:
    case 65001: return MECSUtils::MecsMappingFix_JISX0208ToUnicode(Text);
    default: return Text;
    }
}

// MappingFixIn also fixes 1200, 1201 and 65001 on the way in, but this outbound fix has no case
// for them, so text written in those pages is passed through unfixed.
QString MappingFixOut(const QString &Text, quint16 CodePage)
{
    switch (CodePage) {
    case 932: return MECSUtils::MecsMappingFix_UnicodeToCP932(Text);
    case 20932:
    case 50220:
    case 50221:
    case 50222:
    case 51932: return MECSUtils::MecsMappingFix_UnicodeToJISX0208(Text);
    default: return Text;
    }
}

QString ToUnicode(const QByteArray &Text, quint16 CodePage)
{
    // ISO-2022-JP reads plain ASCII unchanged in its own ASCII runs, the fix folded in.
    if (Iso2022Jp::IsIso2022JpPage(CodePage) && !Text.isEmpty())
        return Iso2022Jp::Decode(Text, kJisX0208Fix);
    if (IsPlainAscii(Text, CodePage))
        return QString::fromLatin1(Text);
    switch (CodePage) {
    case Codec::UnknownCodePage: return MECSUtils::MecsStretchElement(Text);
    case 65001:
        // UTF-8 with a mark is decoded after the three mark bytes; without one, the break leads to
        // the second switch, which decodes the whole text with the same fix.
        if (StartsWith(Text, "\xEF\xBB\xBF", 3))
            return Codec::Decode(QByteArrayView(Text).sliced(3), CodePage, kJisX0208Fix);
        break;
    case 1200:
    case 1201: {
        const char *mark = CodePage == 1200 ? "\xFF\xFE" : "\xFE\xFF";
        // The mark is dropped only when it matches the page's byte order; a mark of the other
        // order stays in the body.
        const QByteArray body = StartsWith(Text, mark, 2) ? Text.sliced(2) : Text;
        return MappingFixIn(Codec::Decode(body, CodePage), CodePage);
    }
    case 12000:
    case 12001: {
        const char *mark = CodePage == 12000 ? "\xFF\xFE\x00\x00" : "\x00\x00\xFE\xFF";
        const QByteArray body = StartsWith(Text, mark, 4) ? Text.sliced(4) : Text;
        // 12000 and 12001 go through AnsiToUTF16, and MappingFixIn returns their text unchanged.
        return MappingFixIn(MECSUtils::AnsiToUTF16(body, CodePage), CodePage);
    }
    default: break;
    }
    // Only code pages the first switch did not return for reach this point: the JIS pages, UTF-8
    // without a mark, 932 and any other page.
    switch (CodePage) {
    case 20932:
    case 50220:
    case 50221:
    case 50222:
    case 51932:
    case 65001: return Codec::Decode(Text, CodePage, kJisX0208Fix);
    // AnsiToUTF16, whose 932 text the mapping fix leaves as it is.
    case 932: return Codec::Decode(Text, CodePage);
    default: return MappingFixIn(MECSUtils::AnsiToUTF16(Text, CodePage), CodePage);
    }
}

bool ToUnicodeComplete(QByteArrayView Piece, quint16 CodePage, QString &Text)
{
    // Only 932, 20932 and 65001 decode piece by piece; 932 takes the CP932 fix and the other two
    // take the JIS X 0208 fix.
    switch (CodePage) {
    case 932: return Codec::DecodeComplete(Piece, CodePage, kCp932Fix, Text);
    case 20932:
    case 65001: return Codec::DecodeComplete(Piece, CodePage, kJisX0208Fix, Text);
    default: return false;
    }
}

bool DecodesComplete(QByteArrayView Bytes, int32_t CodePage)
{
    return CodePage == 932 || CodePage == 20932 || (CodePage == 65001 && !Bytes.startsWith("\xEF\xBB\xBF"));
}

qsizetype ToUnicodeInto(QByteArrayView Bytes, int32_t CodePage, char16_t *Out)
{
    if (Bytes.isEmpty())
        return -1;
    // The range is checked before narrowing to quint16, so an int32 outside 0..FFFF cannot wrap
    // onto an ISO-2022-JP page.
    if (CodePage >= 0 && CodePage <= 0xFFFF && Iso2022Jp::IsIso2022JpPage(quint16(CodePage)))
        return Iso2022Jp::TFixedDecoder(kJisX0208Fix).DecodeTo(Bytes, Out);
    if (!DecodesComplete(Bytes, CodePage))
        return -1;
    // Past DecodesComplete only 932, 20932 and 65001 remain, so 932 takes the CP932 fix and the
    // other two take the JIS X 0208 fix.
    return Codec::DecodeCompleteTo(Bytes, quint16(CodePage), CodePage == 932 ? kCp932Fix : kJisX0208Fix, Out);
}

QString ToUnicode(const QByteArray &Text)
{
    return ToUnicode(Text, CheckCharset(Text, kDetectSize));
}

QString ToUnicode(QIODevice &Stream)
{
    const quint16 codePage = CheckCharset(Stream, kDetectSize);
    // ReadByteFromStream seeks back to 0, so decoding covers the whole stream wherever detection
    // left the position.
    return ToUnicode(ReadByteFromStream(Stream), codePage);
}

QByteArray UnicodeToAnsi(const QString &Text, quint16 CodePage)
{
    // Only target is rewritten for 0 and 51932; the 932 encoder and the mapping fix still test the
    // caller's CodePage. So 0 reaches UTF16ToAnsi as 932 without the fix, and 51932 takes the JIS
    // X 0208 fix but is written as 20932.
    quint16 target = CodePage;
    if (target == 0)
        target = MECSUtils::DefaultAnsiCodePage;
    else if (target == 51932)
        target = 20932;
    // The UTF-16 targets return before any mapping fix is applied.
    if (target == 1200)
        return UnicodeToUTF16LE(Text);
    if (target == 1201)
        return UnicodeToUTF16BE(Text);
    if (CodePage == 932)
        return Codec::TCp932Encoder::Get().EncodeFixed(Text);
    return MECSUtils::UTF16ToAnsi(MappingFixOut(Text, CodePage), target);
}

QByteArray UnicodeToUTF16LE(const QString &Src)
{
    return Codec::Encode(Src, 1200);
}

QByteArray UnicodeToUTF16BE(const QString &Src)
{
    return Codec::Encode(Src, 1201);
}

QByteArray UniToRaw(const QString &Text)
{
    return MECSUtils::MecsShrinkElement(Text);
}

QByteArray GetPreamble(quint16 CodePage)
{
    return TCodePage::GetPreamble(CodePage);
}

bool HasUtf8Bom(const QByteArray &Text)
{
    return StartsWith(Text, "\xEF\xBB\xBF", 3);
}

bool HasUtf16LEBom(const QByteArray &Text)
{
    return StartsWith(Text, "\xFF\xFE", 2);
}

bool HasUtf16BEBom(const QByteArray &Text)
{
    return StartsWith(Text, "\xFE\xFF", 2);
}

quint16 CheckFileBom(const QByteArray &Text)
{
    // The marks are tried in this order and the first prefix match wins.
    for (quint16 codePage : {quint16(65001), quint16(1200), quint16(1201)}) {
        const QByteArray mark = TCodePage::GetPreamble(codePage);
        if (Text.startsWith(mark))
            return codePage;
    }
    return 0;
}

QByteArray BytesToRawByteString(const QByteArray &Bytes)
{
    return Bytes;
}

QByteArray RawByteStringToBytes(const QByteArray &Text, int Size)
{
    // A negative Size gives an empty array; a Size past the end gives all of Text.
    return Text.left(std::max(Size, 0));
}

QByteArray StreamToRawByteString(QIODevice &Stream)
{
    // The position is restored after reading, unlike ReadByteFromStream, which leaves the stream
    // at its end.
    const qint64 position = Stream.pos();
    Stream.seek(0);
    const QByteArray result = Stream.readAll();
    Stream.seek(position);
    return result;
}

QByteArray ReadByteFromStream(QIODevice &Stream)
{
    Stream.seek(0);
    return Stream.readAll();
}

QByteArray UpperCase(const QByteArray &Text)
{
    QByteArray result = Text;
    // Only 'a' to 'z' change, so bytes of 80 and above are left as they are, whether char is
    // signed or not.
    for (char &c : result)
        if (c >= 'a' && c <= 'z')
            c = char(c - ('a' - 'A'));
    return result;
}

QByteArray LowerCase(const QByteArray &Text)
{
    QByteArray result = Text;
    for (char &c : result)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return result;
}

QString TrimNullText(const QString &Text)
{
    // Without a NUL the input is returned as is; a copy is made only when there is something to
    // remove.
    if (!Text.contains(QChar(0)))
        return Text;
    QString result = Text;
    result.remove(QChar(0));
    return result;
}

bool IsAsciiOnly(const QString &Text)
{
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool IsAsciiOnly(const QByteArray &Text)
{
    // The uchar cast treats bytes of 80 and above as non-ASCII even where char is signed; empty
    // text counts as ASCII.
    return std::all_of(Text.begin(), Text.end(), [](char c) { return uchar(c) < 0x80; });
}

QByteArray UrlDecode(const QString &AStr, quint16 CodePage)
{
    // The text is first encoded in CodePage, so the escapes are undone over the bytes of that code
    // page.
    return UrlDecode(UnicodeToAnsi(AStr, CodePage));
}

QByteArray UrlDecode(const QByteArray &AStr)
{
    return PercentDecode(AStr, false);
}

QByteArray UrlDecodeLenient(const QString &AStr, quint16 CodePage)
{
    return UrlDecodeLenient(UnicodeToAnsi(AStr, CodePage));
}

QByteArray UrlDecodeLenient(const QByteArray &AStr)
{
    return PercentDecode(AStr, true);
}

QString UrlEncode(const QString &AStr, quint16 CodePage)
{
    // HTTPEncode produces only ASCII, so reading the result as Latin-1 loses nothing.
    return QString::fromLatin1(HTTPEncode(UnicodeToAnsi(AStr, CodePage)));
}

QByteArray HTTPEncode(const QByteArray &AStr)
{
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray result;
    // Reserves the worst case of three output bytes per input byte.
    result.reserve(AStr.size() * 3);
    for (char c : AStr) {
        const uchar b = uchar(c);
        // A NUL byte ends the output, and every byte after it is dropped.
        if (b == 0)
            break;
        // Only letters, digits, "-", "." and "_" stay as they are; every other byte, space
        // included, becomes "%" and two uppercase hex digits, so "a b~" gives "a%20b%7E".
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_';
        if (plain) {
            result.append(c);
        } else {
            result.append('%');
            result.append(kHex[b >> 4]);
            result.append(kHex[b & 0xF]);
        }
    }
    return result;
}

QByteArray ToIEConv(const QByteArray &Src, quint16 FromCodePage, quint16 ToCodePage)
{
    // When both pages are the same, Src is returned untouched, UTF-8 mark included.
    if (FromCodePage == ToCodePage)
        return Src;
    QByteArray source = Src;
    if (FromCodePage == 65001 && HasUtf8Bom(source))
        source.remove(0, 3);
    const quint16 from = FromCodePage == 51932 ? 20932 : FromCodePage;
    const quint16 to = ToCodePage == 51932 ? 20932 : ToCodePage;
    if (!Codec::IsSupported(from) || !Codec::IsSupported(to))
        throw Exception(QStringLiteral("IEコンポーネントの初期化に失敗しました。(2)"));
    // Decodes, then encodes; because an empty result raises, an empty Src or a bare UTF-8 mark
    // also raises when the pages differ.
    const QByteArray result = Codec::Encode(Codec::Decode(source, from), to);
    if (result.isEmpty())
        throw Exception(QStringLiteral("IEコンポーネントによる変換に失敗しました。"));
    return result;
}

} // namespace StringUtility::TUtility
