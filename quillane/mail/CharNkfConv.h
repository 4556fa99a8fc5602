#pragma once
// Conversions of the mail model: header values with encoded words, bytes to text in a named or
// detected charset, Base64 and quoted-printable bytes.

#include "shared/Codec.h"
#include "shared/StringUtility.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

class TCharNkfConv
{
public:
    // Code page meaning "detect it from the bytes".
    static constexpr int32_t DetectCodePage = Codec::UnknownCodePage;
    static constexpr int32_t Utf8CodePage = 65001;

    // One encoded word "=?charset?encoding?text?=".
    struct TEncodedWord
    {
        QByteArray Charset;  // upper-cased
        QByteArray Encoding; // upper-cased
        QByteArray Text;
        QByteArray Raw; // the whole word as it stood
    };

    static TCharNkfConv &GetInstance();

    // The header value with its encoded words decoded. Plain bytes before a word are read in the
    // system ANSI code page, those after the last word in CodePage (DetectCodePage or -1: detected).
    // One blank between two complete words is dropped; neighbouring words of one charset and
    // encoding are decoded as one run of bytes, so a character split between them stays whole.
    static QString DecodeHeader(const QByteArray &Value, int32_t CodePage);
    // The same with all plain bytes, before and after the words, read in CodePage.
    static QString DecodeHeaderInCodePage(const QByteArray &Value, int32_t CodePage);

    // Bytes to text; DetectCodePage detects the charset from the first 102400 bytes, and bytes whose
    // charset cannot be detected become one character each.
    static QString ToUnicode(const QByteArray &Bytes, int32_t CodePage);
    static QString ToUnicode(const QByteArray &Bytes);

    // Printable ASCII and tabs only (the empty text too).
    static bool IsPlainAscii(QByteArrayView Bytes);
    // The code page reads printable ASCII and tabs as the characters of the same codes (control
    // bytes aside: SO and SI shift ISO-2022-JP, and 932 reads 1A, 1C and 7F in places of its own).
    static bool ReadsPlainAsciiUnchanged(int32_t CodePage);

    static QByteArray Base64ToRaw(const QByteArray &Text);
    static QByteArray QuotedPrintableToRaw(const QByteArray &Text);
    // The lines joined with LF, then quoted-printable decoded.
    static QByteArray QuotedPrintableLinesToRaw(const StringUtility::TRawByteStringDynArray &Lines);

    // The complete encoded word at the start of Text (which starts with "=?"): through the "="
    // that directly follows the third "?". Empty when there is none.
    static QByteArray CutEncodedWord(const QByteArray &Text);
    static TEncodedWord ParseEncodedWord(const QByteArray &Word);
    // The word's text; a charset without a code page leaves the raw word, an encoding other than
    // B and Q its undecoded text.
    static QString DecodeEncodedWord(const TEncodedWord &Word);

private:
    TCharNkfConv() = default;
};
