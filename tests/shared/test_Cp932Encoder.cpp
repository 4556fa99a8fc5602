/*
 * Checks that TCp932Encoder writes code page 932 byte for byte as the general converter does, both
 * plainly (Codec::Encode) and after the mapping fix (ConverterFixed). A parameterised test walks
 * every UTF-16 unit from U+0000 to U+FFFF in fifteen named ranges. For each unit it checks the
 * encoder's table lookups (Code, Fixed, FixedBytes) and its encoded bytes, then encodes the whole
 * range as one text. Other tests check that ASCII is kept as is and compare hand-picked mixed
 * texts through Encode, EncodeFixed and UnicodeToAnsi.
 */
#include "shared/Codec.h"
#include "shared/Cp932Encoder.h"
#include "shared/MECSUtils.h"
#include "shared/TextConversion.h"

#include "TextTestHelpers.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

namespace {

using Codec::TCp932Encoder;
using TextTest::Units;

// What the text becomes in code page 932 through the converter, with the mapping fix: the way
// UnicodeToAnsi wrote 932 before it had a table.
QByteArray ConverterFixed(const QString &text)
{
    return MECSUtils::UTF16ToAnsi(MECSUtils::MecsMappingFix_UnicodeToCP932(text), 932);
}

// Inclusive range of UTF-16 units; name becomes the test's suffix and its printed form.
struct UnitRange
{
    const char *name;
    char32_t first;
    char32_t last;
};

// Found by googletest for the parameter type, so failures print the range name instead of the
// struct's raw bytes.
void PrintTo(const UnitRange &range, std::ostream *os)
{
    *os << range.name;
}

class Cp932EncoderRange : public testing::TestWithParam<UnitRange>
{
};

// Each unit alone, and the whole range as one text, as the converter writes them.
TEST_P(Cp932EncoderRange, WritesEveryUnitAsTheConverter)
{
    const UnitRange range = GetParam();
    const TCp932Encoder &encoder = TCp932Encoder::Get();
    QString all;
    int differences = 0;
    // The counter is char32_t so that u can pass 0xFFFF and the loop ends; with a 16-bit counter,
    // ++ would wrap to 0 after the HalfAndFullWidthForms range and the loop would never finish.
    for (char32_t u = range.first; u <= range.last; ++u) {
        const QString one{QChar(char16_t(u))};
        all += one;
        // The table settles every unit but the surrogates; U+0000 and combining marks are left to
        // the converter where the mapping fix and composing come first (and U+FFFF, the mark of
        // such units).
        const bool surrogate = QChar::isSurrogate(u);
        EXPECT_EQ(encoder.Code(char16_t(u)) == TCp932Encoder::kOther, surrogate) << "U+" << std::hex << quint32(u);
        const bool composed = u == 0 || u == 0xFFFF || surrogate || QChar::combiningClass(u) != 0;
        EXPECT_EQ(encoder.Fixed(char16_t(u)) == TCp932Encoder::kOther, composed) << "U+" << std::hex << quint32(u);
        const quint16 fixed = encoder.Fixed(char16_t(u));
        if (fixed == TCp932Encoder::kOther) {
            EXPECT_EQ(encoder.FixedBytes(char16_t(u)), TCp932Encoder::kOtherBytes) << "U+" << std::hex << quint32(u);
        } else {
            // For a unit the fix maps elsewhere, the packed FixedBytes must unpack (PutBytes) to
            // the same count and bytes that Put writes for the fixed unit's Code. For example, if
            // Fixed gives F and Put writes two bytes for Code(F), PutBytes on FixedBytes must also
            // return 2 with equal bytes.
            char put[2];
            char packed[2];
            const int count = TCp932Encoder::Put(encoder.Code(char16_t(fixed)), put);
            EXPECT_EQ(TCp932Encoder::PutBytes(encoder.FixedBytes(char16_t(u)), packed), count)
                << "U+" << std::hex << quint32(u);
            EXPECT_EQ(QByteArray(packed, count), QByteArray(put, count)) << "U+" << std::hex << quint32(u);
        }
        const QByteArray expected = Codec::Encode(one, 932);
        const QByteArray got = encoder.Encode(one);
        // The shared counter reports at most five mismatches per range so a wrong table does not
        // flood the output; the check after the loop still fails the test on any mismatch.
        if (got != expected && ++differences <= 5)
            ADD_FAILURE() << "U+" << QString::number(quint32(u), 16).toStdString() << ": "
                          << got.toHex(' ').toStdString() << " instead of " << expected.toHex(' ').toStdString();
        const QByteArray expectedFixed = ConverterFixed(one);
        const QByteArray gotFixed = encoder.EncodeFixed(one);
        if (gotFixed != expectedFixed && ++differences <= 5)
            ADD_FAILURE() << "fixed U+" << QString::number(quint32(u), 16).toStdString() << ": "
                          << gotFixed.toHex(' ').toStdString() << " instead of "
                          << expectedFixed.toHex(' ').toStdString();
    }
    EXPECT_EQ(differences, 0);
    // Encoding the range as one text also covers units that depend on their neighbours, such as
    // combining marks after the units before them, which single-unit texts cannot show.
    EXPECT_EQ(encoder.Encode(all), Codec::Encode(all, 932));
    EXPECT_EQ(encoder.EncodeFixed(all), ConverterFixed(all));
    // The library's UnicodeToAnsi for 932 must give the same bytes as the fixed converter path.
    EXPECT_EQ(StringUtility::TUtility::UnicodeToAnsi(all, 932), ConverterFixed(all));
}

// The ranges together cover U+0000 to U+FFFF with no gaps, so every BMP unit is checked once.
INSTANTIATE_TEST_SUITE_P(
    Bmp, Cp932EncoderRange,
    testing::Values(UnitRange{"AsciiAndControls", 0x0000, 0x007F}, UnitRange{"Latin1", 0x0080, 0x00FF},
                    UnitRange{"LatinGreekCyrillic", 0x0100, 0x04FF},
                    UnitRange{"CombiningMarksAndOtherScripts", 0x0500, 0x1FFF},
                    UnitRange{"PunctuationAndSymbols", 0x2000, 0x2FFF}, UnitRange{"CjkSymbolsAndKana", 0x3000, 0x33FF},
                    UnitRange{"CjkExtensionA", 0x3400, 0x4DFF}, UnitRange{"CjkIdeographs", 0x4E00, 0x9FFF},
                    UnitRange{"YiAndHangul", 0xA000, 0xD7FF}, UnitRange{"HighSurrogates", 0xD800, 0xDBFF},
                    UnitRange{"LowSurrogates", 0xDC00, 0xDFFF}, UnitRange{"PrivateUse", 0xE000, 0xF8FF},
                    UnitRange{"CompatibilityIdeographs", 0xF900, 0xFAFF},
                    UnitRange{"PresentationForms", 0xFB00, 0xFEFF}, UnitRange{"HalfAndFullWidthForms", 0xFF00, 0xFFFF}),
    [](const testing::TestParamInfo<UnitRange> &info) { return std::string(info.param.name); });

// Code page 932 keeps ASCII (backslash and tilde included) and its controls.
TEST(Cp932Encoder, WritesAsciiAsItsOwnBytes)
{
    // AsciiSame reports whether every unit from 0 to 0x7F encodes as its own byte; backslash and
    // tilde are included, although some 932 tables map them elsewhere.
    EXPECT_TRUE(TCp932Encoder::Get().AsciiSame());
}

// Texts whose units are not settled one by one: surrogates, U+0000, combining marks, and the
// characters the mapping fix and the code page's own mapping move.
TEST(Cp932Encoder, MixedTextsAsTheConverter)
{
    // Each case runs through all three encodings, so a text that fails only after the mapping fix
    // is still caught.
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"kanji of plane 2 that the fix moves", QString::fromUcs4(U"\U00020B9F叱")},
        {"emoji", QString::fromUcs4(U"注文\U0001F600です")},
        {"lone high surrogate at the end", Units({u'a', 0xD83D})},
        {"lone low surrogate", Units({u'a', 0xDE00, u'b'})},
        {"high surrogate then U+0000", Units({0xD83D, 0, u'x'})},
        {"U+0000 inside", Units({u'A', 0, u'B'})},
        {"U+0000 first", Units({0, u'B'})},
        {"voicing mark after kana", Units({0x304B, 0x3099, 0x30CF, 0x309A})},
        {"combining mark first", Units({0x0301, u'e', 0x0301})},
        {"wave dash and friends", Units({0x301C, 0xFF5E, 0x2225, 0x2016, 0xFFE2, 0x00AC, 0x2212, 0xFF0D})},
        {"yen, overline, dashes", Units({0x00A5, 0x203E, 0x2014, 0x2015, 0x2011, 0x2013, 0xFE58, 0xFE63})},
        {"cent and pound", Units({0x00A2, 0x00A3, 0xFFE0, 0xFFE1})},
        {"controls the IBM table swaps", Units({0x1A, 0x1C, 0x7F, u'\r', u'\n'})},
        {"JIS X 0213 forms", Units({0x525D, 0x5861, 0x9830, 0x5265})},
        {"NEC and IBM extensions", Units({0x2460, 0x2160, 0x2170, 0x7E8A, 0x9ED1, 0xFA11, 0x3231})},
        {"unmappable", Units({0x0100, 0xAC00, 0xE000, 0xFFFD, 0x20AC})},
        {"left out by the converter", Units({u'a', 0x00AD, u'b', 0x200B, 0xFEFF, 0x034F})},
        {"empty", QString()},
    };
    const TCp932Encoder &encoder = TCp932Encoder::Get();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Hex strings are compared so that a failure prints the differing bytes in readable form.
        EXPECT_EQ(encoder.Encode(c.text).toHex(' '), Codec::Encode(c.text, 932).toHex(' '));
        EXPECT_EQ(encoder.EncodeFixed(c.text).toHex(' '), ConverterFixed(c.text).toHex(' '));
        EXPECT_EQ(StringUtility::TUtility::UnicodeToAnsi(c.text, 932).toHex(' '), ConverterFixed(c.text).toHex(' '));
    }
}

} // namespace
