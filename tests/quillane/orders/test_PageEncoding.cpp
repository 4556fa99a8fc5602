#include "quillane/orders/PageEncoding.h"

#include "shared/Codec.h"
#include "shared/TextConversion.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

namespace {

using Project::TPageEncoding;

// One unit of the page as the general page writer makes it: dropped when U+0000, otherwise
// fixed, then written by the converter, or as a reference when the converter makes "?" or
// nothing of it.
QByteArray ExpectedUnit(char16_t unit)
{
    if (unit == 0)
        return QByteArray();
    const QString fixed = StringUtility::TUtility::MappingFixOut(QString(QChar(unit)), 932);
    const QByteArray bytes = Codec::Encode(fixed, 932);
    if (bytes.isEmpty() || (bytes == "?" && fixed != QStringLiteral("?")))
        return "&#x" + QByteArray::number(fixed.at(0).unicode(), 16).toUpper().rightJustified(4, '0') + ";";
    return bytes;
}

struct UnitRange
{
    const char *name;
    char32_t first;
    char32_t last;
};

void PrintTo(const UnitRange &range, std::ostream *os)
{
    *os << range.name;
}

class ShiftJisPage : public testing::TestWithParam<UnitRange>
{
};

// Every unit that is settled alone, and the whole range as one piece.
TEST_P(ShiftJisPage, WritesEachUnitAsTheGeneralWriter)
{
    const UnitRange range = GetParam();
    QString all;
    QByteArray expectedAll;
    int differences = 0;
    for (char32_t u = range.first; u <= range.last; ++u) {
        if (QChar::isSurrogate(u) || QChar::combiningClass(u) != 0 || u == 0xFFFF)
            continue;
        const char16_t unit = char16_t(u);
        all += QChar(unit);
        const QByteArray expected = ExpectedUnit(unit);
        expectedAll += expected;
        QByteArray got = "untouched";
        const bool settled = TPageEncoding::EncodeShiftJis(QStringView(&unit, 1), got);
        if ((!settled || got != expected) && ++differences <= 5)
            ADD_FAILURE() << "U+" << QString::number(quint32(u), 16).toStdString() << ": "
                          << (settled ? got.toHex(' ').toStdString() : "not settled") << " instead of "
                          << expected.toHex(' ').toStdString();
    }
    EXPECT_EQ(differences, 0);
    QByteArray got;
    ASSERT_TRUE(TPageEncoding::EncodeShiftJis(all, got));
    EXPECT_EQ(got, expectedAll);
}

INSTANTIATE_TEST_SUITE_P(
    Bmp, ShiftJisPage,
    testing::Values(UnitRange{"AsciiAndControls", 0x0000, 0x007F}, UnitRange{"Latin1", 0x0080, 0x00FF},
                    UnitRange{"LatinGreekCyrillic", 0x0100, 0x04FF}, UnitRange{"OtherScripts", 0x0500, 0x1FFF},
                    UnitRange{"PunctuationAndSymbols", 0x2000, 0x2FFF}, UnitRange{"CjkSymbolsAndKana", 0x3000, 0x33FF},
                    UnitRange{"CjkExtensionA", 0x3400, 0x4DFF}, UnitRange{"CjkIdeographs", 0x4E00, 0x9FFF},
                    UnitRange{"YiAndHangul", 0xA000, 0xD7FF}, UnitRange{"PrivateUse", 0xE000, 0xF8FF},
                    UnitRange{"CompatibilityIdeographs", 0xF900, 0xFAFF},
                    UnitRange{"PresentationForms", 0xFB00, 0xFEFF}, UnitRange{"HalfAndFullWidthForms", 0xFF00, 0xFFFF}),
    [](const testing::TestParamInfo<UnitRange> &info) { return std::string(info.param.name); });

TEST(ShiftJisPage, LeavesSurrogatesAndCombiningMarksToTheGeneralWriter)
{
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"emoji", QString::fromUcs4(U"注文\U0001F600")},
        {"lone high surrogate", QString(QChar(0xD83D))},
        {"lone low surrogate", QStringLiteral("a") + QChar(0xDE00)},
        {"voicing mark", QStringLiteral("か") + QChar(0x3099)},
        {"acute accent", QStringLiteral("e") + QChar(0x0301)},
        {"noncharacter U+FFFF", QStringLiteral("a") + QChar(0xFFFF)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out = "untouched";
        EXPECT_FALSE(TPageEncoding::EncodeShiftJis(c.text, out));
        EXPECT_EQ(out, "untouched");
    }
}

TEST(ShiftJisPage, ReferencesAmongLongTextKeepTheirRoom)
{
    // Many references in a row need more than two bytes a unit.
    const QString text = QString(300, QChar(0x00E9)) + QStringLiteral("終わり") + QString(3, QChar(0x0100));
    QByteArray out;
    ASSERT_TRUE(TPageEncoding::EncodeShiftJis(text, out));
    QByteArray expected;
    for (const QChar c : text)
        expected += ExpectedUnit(c.unicode());
    EXPECT_EQ(out, expected);
}

} // namespace
