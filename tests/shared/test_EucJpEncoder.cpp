/*
 * Compares TEucJpEncoder, a table-driven EUC-JP writer, with the general converter Codec::Encode
 * under code page 20932. The comparison runs over every UTF-16 code unit of the Basic Multilingual
 * Plane and over mixed texts. Fixed is also checked against
 * MECSUtils::MecsMappingFix_UnicodeToJISX0208 unit by unit. The parameterised suite splits the
 * plane into named blocks, so a failure names the block it lies in.
 */
#include "shared/Codec.h"
#include "shared/EucJpEncoder.h"
#include "shared/MECSUtils.h"

#include "TextTestHelpers.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

namespace {

using Codec::TEucJpEncoder;
using TextTest::Units;

// One block of code units under test; first and last are both included.
struct UnitRange
{
    const char *name;
    char32_t first;
    char32_t last;
};

// Lets googletest print a parameter by its name rather than its raw bytes.
void PrintTo(const UnitRange &range, std::ostream *os)
{
    *os << range.name;
}

class EucJpEncoderRange : public testing::TestWithParam<UnitRange>
{
};

// Each unit alone, and the whole range as one text, as the converter writes them ("?" for what it
// cannot hold, nothing for what it leaves out); each unit fixed as the JIS X 0208 fix fixes it.
TEST_P(EucJpEncoderRange, WritesEveryUnitAsTheConverter)
{
    const UnitRange range = GetParam();
    const TEucJpEncoder &encoder = TEucJpEncoder::Get();
    QString all;
    int differences = 0;
    // A char32_t counter cannot wrap at 0xFFFF the way a char16_t would, so the last block ends.
    for (char32_t u = range.first; u <= range.last; ++u) {
        const QString one{QChar(char16_t(u))};
        all += one;
        const bool surrogate = QChar::isSurrogate(u);
        // Code answers kOther for surrogate units and for no other unit.
        EXPECT_EQ(encoder.Code(char16_t(u)) == TEucJpEncoder::kOther, surrogate) << "U+" << std::hex << quint32(u);
        const QByteArray expected = Codec::Encode(one, 20932);
        const QByteArray got = encoder.Encode(one);
        // Every mismatch in either check is counted, but only the first five are reported, so a
        // broken table does not flood the log; the short-circuit counts only real mismatches.
        if (got != expected && ++differences <= 5)
            ADD_FAILURE() << "U+" << QString::number(quint32(u), 16).toStdString() << ": "
                          << got.toHex(' ').toStdString() << " instead of " << expected.toHex(' ').toStdString();
        // U+0000 and surrogates are skipped in the fix check.
        if (u != 0 && !surrogate) {
            const QString fixed = MECSUtils::MecsMappingFix_UnicodeToJISX0208(one);
            // The fix must give exactly one unit, and Fixed must return that same unit.
            if ((fixed.size() != 1 || encoder.Fixed(char16_t(u)) != fixed.at(0).unicode()) && ++differences <= 5)
                ADD_FAILURE() << "fixed U+" << QString::number(quint32(u), 16).toStdString() << ": U+"
                              << QString::number(encoder.Fixed(char16_t(u)), 16).toStdString() << " instead of "
                              << fixed.toStdString();
        }
    }
    EXPECT_EQ(differences, 0);
    // The whole block as one text must match too, so runs of units give the same bytes as single
    // ones.
    EXPECT_EQ(encoder.Encode(all), Codec::Encode(all, 20932));
}

// The fifteen blocks run from 0x0000 to 0xFFFF without gap or overlap. The lambda turns each name
// into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Bmp, EucJpEncoderRange,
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

// EUC-JP keeps ASCII (backslash and tilde included) and its controls.
TEST(EucJpEncoder, WritesAsciiAsItsOwnBytes)
{
    EXPECT_TRUE(TEucJpEncoder::Get().AsciiSame());
}

// One, two and three bytes a character (half-width kana after 8E, JIS X 0212 after 8F), and
// texts the table leaves to the converter.
TEST(EucJpEncoder, MixedTextsAsTheConverter)
{
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"kana, kanji and half-width kana", Units({0x3042, 0x6CE8, 0xFF71, u'a'})},
        {"JIS X 0212", Units({0x4E02, 0x00A6, 0x02D8, u'b'})},
        {"kanji of plane 2", QString::fromUcs4(U"\U00020B9F叱")},
        {"emoji", QString::fromUcs4(U"注文\U0001F600です")},
        {"lone high surrogate at the end", Units({u'a', 0xD83D})},
        {"lone low surrogate", Units({u'a', 0xDE00, u'b'})},
        {"U+0000 inside", Units({u'A', 0, u'B'})},
        {"unmappable", Units({0x0100, 0xAC00, 0xE000, 0xFFFD, 0x20AC})},
        {"left out by the converter", Units({u'a', 0x00AD, u'b', 0x200B, 0xFEFF, 0x034F})},
        {"empty", QString()},
    };
    const TEucJpEncoder &encoder = TEucJpEncoder::Get();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoder.Encode(c.text).toHex(' '), Codec::Encode(c.text, 20932).toHex(' '));
    }
}

} // namespace
