#pragma once
// Moving text between bytes and characters: charset detection as code pages, decoding with the
// Japanese mapping fixes, encoding into a code page, byte-order marks, byte strings, URL escapes.
//
// Byte strings (RawByteString) are QByteArray and are never converted implicitly; streams are
// QIODevice. Code pages follow TCodePage: Codec::UnknownCodePage unknown, 0 the ANSI code page (932).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>

class QIODevice;

namespace StringUtility {

using RawByteString = QByteArray;
using TRawByteStringDynArray = QList<QByteArray>;
// Byte strings made in the code pages 932, 20932, 50220 and 65000.
using SJISString = QByteArray;
using EUCString = QByteArray;
using JISString = QByteArray;
using UTF7String = QByteArray;

namespace TUtility {

// Detection. The Text forms look at the first BufferSize/Size bytes; the stream forms start at
// position 0. CheckCharset never answers UTF-7 (65000).
quint16 CheckCharset(const QByteArray &Text, int BufferSize);
quint16 CheckCharset(QIODevice &Stream, int BufferSize);
quint16 CheckEncoding(const QByteArray &Text, int Size);
quint16 CheckEncoding(QIODevice &Stream, int Size);
// The code page of an encoding index of EncodeDetect::CheckEncoding; Codec::UnknownCodePage for unknown.
quint16 EncodingToCodePage(int EncodeDetectIndex);

// Decoding. Codec::UnknownCodePage widens each byte to one character; a byte-order mark of the code page
// (65001, 1200, 1201, 12000, 12001) is dropped; the JIS X 0208 mapping fix follows where the
// code page needs it.
QString ToUnicode(const QByteArray &Text, quint16 CodePage);
// Whether ToUnicode reads printable ASCII and tabs in the code page as the characters of the same
// codes (the Japanese code pages and UTF-8, mapping fixes included).
// Inline: the mail parser asks it for every line and header value.
constexpr bool ReadsPlainAsciiUnchanged(quint16 CodePage)
{
    switch (CodePage) {
    case 932:
    case 20932:
    case 50220:
    case 50221:
    case 50222:
    case 51932:
    case 65001: return true;
    default: return false;
    }
}
// Detects the code page in the first 102400 bytes, then decodes.
QString ToUnicode(const QByteArray &Text);
// Detects in the first 102400 bytes of the stream, then decodes the whole stream.
QString ToUnicode(QIODevice &Stream);
QString MappingFixIn(const QString &Text, quint16 CodePage);
// Bytes of 932, 20932 or 65001 (without byte-order mark) that are only complete, valid characters,
// decoded into Text as ToUnicode decodes them (Text's room is reused): a text read piece by piece,
// each piece ending after a line feed, decodes as the whole would. False for any other bytes or
// code page; Text is then unspecified.
bool ToUnicodeComplete(QByteArrayView Piece, quint16 CodePage, QString &Text);
// Whether ToUnicodeComplete decodes bytes of the code page as ToUnicode does: 932, 20932, and
// 65001 unless the bytes start with a byte-order mark (which ToUnicode drops).
bool DecodesComplete(QByteArrayView Bytes, int32_t CodePage);
// ToUnicode(Bytes, CodePage) written to Out, which has room for Bytes.size() units, where no
// converter is needed: bytes of 50220-50222, and bytes DecodesComplete takes that are only
// complete, valid characters. Answers the units written, or -1 (Out then unspecified) for empty
// bytes and any other bytes or code page.
qsizetype ToUnicodeInto(QByteArrayView Bytes, int32_t CodePage, char16_t *Out);

// Encoding. 0 is the ANSI code page (932, without its mapping fix), 51932 is written as 20932;
// 1200/1201 give the UTF-16 code units without mark. Output stops at U+0000; what the code
// page cannot hold becomes "?".
QByteArray UnicodeToAnsi(const QString &Text, quint16 CodePage);
QString MappingFixOut(const QString &Text, quint16 CodePage);
QByteArray UnicodeToUTF16LE(const QString &Src);
QByteArray UnicodeToUTF16BE(const QString &Src);
// Each character to its low 8 bits.
QByteArray UniToRaw(const QString &Text);

// Byte-order marks.
QByteArray GetPreamble(quint16 CodePage);
bool HasUtf8Bom(const QByteArray &Text);
bool HasUtf16LEBom(const QByteArray &Text);
bool HasUtf16BEBom(const QByteArray &Text);
// 65001, 1200 or 1201 when the bytes start with that code page's mark; 0 otherwise.
quint16 CheckFileBom(const QByteArray &Text);

// Byte strings and streams.
QByteArray BytesToRawByteString(const QByteArray &Bytes);
QByteArray RawByteStringToBytes(const QByteArray &Text, int Size);
// The whole content, whatever the position; the position is kept.
QByteArray StreamToRawByteString(QIODevice &Stream);
// From position 0 to the end.
QByteArray ReadByteFromStream(QIODevice &Stream);

// Case of the ASCII letters; other bytes unchanged.
QByteArray UpperCase(const QByteArray &Text);
QByteArray LowerCase(const QByteArray &Text);
// The text without its U+0000 characters.
QString TrimNullText(const QString &Text);
bool IsAsciiOnly(const QString &Text);
bool IsAsciiOnly(const QByteArray &Text);

// URL escapes. UrlDecode raises EConvertError for a "%" without two hexadecimal digits;
// UrlDecodeLenient keeps such a "%" as it is.
QByteArray UrlDecode(const QString &AStr, quint16 CodePage);
QByteArray UrlDecode(const QByteArray &AStr);
QByteArray UrlDecodeLenient(const QString &AStr, quint16 CodePage);
QByteArray UrlDecodeLenient(const QByteArray &AStr);
QString UrlEncode(const QString &AStr, quint16 CodePage);
QByteArray HTTPEncode(const QByteArray &AStr);

// Bytes of one code page converted into another; raises Exception when a code page cannot be
// converted or nothing comes out.
QByteArray ToIEConv(const QByteArray &Src, quint16 FromCodePage, quint16 ToCodePage);

} // namespace TUtility

} // namespace StringUtility
