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

// ICU's 932 reads the control codes 1A, 1C and 7F as IBM has them: the text with them as themselves.
inline QString Cp932ControlsAsThemselves(QString text)
{
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0x1C: c = QChar(0x1A); break;
        case 0x7F: c = QChar(0x1C); break;
        case 0x1A: c = QChar(0x7F); break;
        default: break;
        }
    }
    return text;
}

// The character of the JIS X 0208 pair at row and cell (1-94) as ICU reads its Shift_JIS pair of
// code page 932 alone on cnv; U+FFFD where ICU has none.
inline char16_t JisPairBySjis(UConverter *cnv, int row, int cell)
{
    const char pair[2] = {char((row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0)),
                          char(row % 2 == 1 ? cell + 0x3F + (cell >= 64 ? 1 : 0) : cell + 0x9E)};
    UChar out[4];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_reset(cnv);
    const int32_t n = ucnv_toUChars(cnv, out, 4, pair, 2, &err);
    return U_SUCCESS(err) && n == 1 && out[0] != 0x1A ? char16_t(out[0]) : char16_t(0xFFFD);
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
