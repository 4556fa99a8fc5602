#pragma once
// Plain readings of encoded bytes that the decoders' own fast ways are checked against.

#include "shared/Codec.h"

#include <QByteArray>
#include <QString>

#include <unicode/ucnv.h>

#include <functional>
#include <vector>

namespace DecodeReference {

// ICU on the shared converter of the code page, then the fix (if any) over the whole text.
inline QString IcuThen(const QByteArray &bytes, quint16 codePage, Codec::UnitFix fix)
{
    UConverter *cnv = Codec::ThreadConverter(codePage);
    std::vector<UChar> out(size_t(bytes.size()) * 2 + 8);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(cnv, out.data(), int32_t(out.size()), bytes.constData(), int32_t(bytes.size()), &err);
    QString text = U_SUCCESS(err) && n > 0 ? QString(reinterpret_cast<const QChar *>(out.data()), n) : QString();
    return fix != nullptr ? fix(std::move(text)) : text;
}

// ISO-2022-JP read one byte at a time, each escape sequence looked up in a list: the reading the
// decoder's runs and escape switch must give for every input. Jis gives the JIS X 0208 character
// of a pair.
inline QString Iso2022JpByteByByte(const QByteArray &bytes, const std::function<char16_t(uchar, uchar)> &jis)
{
    enum class Mode { Ascii, Kanji, Kana };
    struct Designation { QByteArray seq; Mode mode; };
    const Designation designations[] = {
        {"\x1B(B", Mode::Ascii}, {"\x1B(J", Mode::Ascii}, {"\x1B(H", Mode::Ascii}, {"\x1B$B", Mode::Kanji},
        {"\x1B$@", Mode::Kanji}, {"\x1B$(D", Mode::Kanji}, {"\x1B(I", Mode::Kana},  {"\x1B&@", Mode::Ascii},
    };
    QString text;
    Mode mode = Mode::Ascii;
    Mode shiftIn = Mode::Ascii;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar b = p[i];
        if (b == 0x1B) {
            const Designation *found = nullptr;
            for (const Designation &d : designations)
                if (bytes.sliced(i).startsWith(d.seq)) {
                    found = &d;
                    break;
                }
            if (found) {
                mode = shiftIn = found->mode;
                i += found->seq.size();
            } else {
                text += QChar(b);
                ++i;
            }
            continue;
        }
        ++i;
        if (b == 0x0E) {
            shiftIn = mode;
            mode = Mode::Kana;
        } else if (b == 0x0F) {
            mode = shiftIn;
        } else if (b >= 0x80) {
            text += QChar(b >= 0xA1 && b <= 0xDF ? char16_t(0xFF61 + (b - 0xA1)) : char16_t(0xFFFD));
        } else if (b <= 0x20 || b == 0x7F || mode == Mode::Ascii) {
            text += QChar(b);
        } else if (mode == Mode::Kana) {
            text += QChar(b <= 0x5F ? char16_t(0xFF61 + (b - 0x21)) : char16_t(0xFFFD));
        } else if (i < n && p[i] >= 0x21 && p[i] <= 0x7E) {
            const uchar trail = p[i++];
            text += QChar(b == 0x2A && trail <= 0x5F ? char16_t(0xFF61 + (trail - 0x21)) : jis(b, trail));
        } else {
            text += QChar(char16_t(0xFFFD));
        }
    }
    return text;
}

} // namespace DecodeReference
