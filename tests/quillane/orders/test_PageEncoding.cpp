#include "quillane/orders/PageEncoding.h"

#include "shared/Codec.h"
#include "shared/TextConversion.h"

#include <gtest/gtest.h>

#include <QString>

#include <initializer_list>
#include <string>

namespace {

using Project::TPageEncoding;

QString TextTestUnits(std::initializer_list<char16_t> units)
{
    QString text;
    for (const char16_t u : units)
        text += QChar(u);
    return text;
}

// One unit of the page as the general page writer makes it: dropped when U+0000, otherwise
// fixed, then written by the converter, or as a reference when the converter makes "?" or
// nothing of it.
QByteArray ExpectedUnit(char16_t unit, quint16 codePage = 932)
{
    if (unit == 0)
        return QByteArray();
    const QString fixed = StringUtility::TUtility::MappingFixOut(QString(QChar(unit)), codePage);
    const QByteArray bytes = Codec::Encode(fixed, codePage);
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

const UnitRange kBmpRanges[] = {
    {"AsciiAndControls", 0x0000, 0x007F},      {"Latin1", 0x0080, 0x00FF},
    {"LatinGreekCyrillic", 0x0100, 0x04FF},    {"OtherScripts", 0x0500, 0x1FFF},
    {"PunctuationAndSymbols", 0x2000, 0x2FFF}, {"CjkSymbolsAndKana", 0x3000, 0x33FF},
    {"CjkExtensionA", 0x3400, 0x4DFF},         {"CjkIdeographs", 0x4E00, 0x9FFF},
    {"YiAndHangul", 0xA000, 0xD7FF},           {"PrivateUse", 0xE000, 0xF8FF},
    {"CompatibilityIdeographs", 0xF900, 0xFAFF}, {"PresentationForms", 0xFB00, 0xFEFF},
    {"HalfAndFullWidthForms", 0xFF00, 0xFFFF},
};

std::string RangeName(const testing::TestParamInfo<UnitRange> &info)
{
    return info.param.name;
}

// Each unit of the range the encoder settles alone (Skip tells which it leaves to the general
// writer), and the whole range as one text, against ExpectedUnit.
template <class TEncode, class TSkip>
void ExpectEachUnitAsTheGeneralWriter(const UnitRange &range, quint16 codePage, TEncode encode, TSkip skip)
{
    QString all;
    QByteArray expectedAll;
    int differences = 0;
    for (char32_t u = range.first; u <= range.last; ++u) {
        if (skip(u))
            continue;
        const char16_t unit = char16_t(u);
        all += QChar(unit);
        const QByteArray expected = ExpectedUnit(unit, codePage);
        expectedAll += expected;
        QByteArray got = "untouched";
        const bool settled = encode(QStringView(&unit, 1), got);
        if ((!settled || got != expected) && ++differences <= 5)
            ADD_FAILURE() << "U+" << QString::number(quint32(u), 16).toStdString() << ": "
                          << (settled ? got.toHex(' ').toStdString() : "not settled") << " instead of "
                          << expected.toHex(' ').toStdString();
    }
    EXPECT_EQ(differences, 0);
    QByteArray got;
    ASSERT_TRUE(encode(all, got));
    EXPECT_EQ(got, expectedAll);
}

class ShiftJisPage : public testing::TestWithParam<UnitRange>
{
};

// Every unit that is settled alone, and the whole range as one piece.
TEST_P(ShiftJisPage, WritesEachUnitAsTheGeneralWriter)
{
    ExpectEachUnitAsTheGeneralWriter(GetParam(), 932, TPageEncoding::EncodeShiftJis, [](char32_t u) {
        return QChar::isSurrogate(u) || QChar::combiningClass(u) != 0 || u == 0xFFFF;
    });
}

INSTANTIATE_TEST_SUITE_P(
    Bmp, ShiftJisPage,
    testing::ValuesIn(kBmpRanges), RangeName);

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

class EucJpPage : public testing::TestWithParam<UnitRange>
{
};

// Every unit but the surrogates, and the whole range as one text.
TEST_P(EucJpPage, WritesEachUnitAsTheGeneralWriter)
{
    ExpectEachUnitAsTheGeneralWriter(GetParam(), 20932, TPageEncoding::EncodeEucJp,
                                     [](char32_t u) { return QChar::isSurrogate(u); });
}

INSTANTIATE_TEST_SUITE_P(
    Bmp, EucJpPage,
    testing::ValuesIn(kBmpRanges), RangeName);

TEST(EucJpPage, LeavesSurrogatesToTheGeneralWriter)
{
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"emoji", QString::fromUcs4(U"注文\U0001F600")},
        {"kanji of plane 2 that the fix moves", QString::fromUcs4(U"\U00020B9F")},
        {"lone high surrogate", QString(QChar(0xD83D))},
        {"lone low surrogate", QStringLiteral("a") + QChar(0xDE00)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out = "untouched";
        EXPECT_FALSE(TPageEncoding::EncodeEucJp(c.text, out));
        EXPECT_EQ(out, "untouched");
    }
}

TEST(EucJpPage, ReferencesAmongLongTextKeepTheirRoom)
{
    // Many references in a row need more than three bytes a unit.
    const QString text = QString(300, QChar(0x0100)) + QStringLiteral("終わりｱ") + QString(3, QChar(0xAC00));
    QByteArray out;
    ASSERT_TRUE(TPageEncoding::EncodeEucJp(text, out));
    QByteArray expected;
    for (const QChar c : text)
        expected += ExpectedUnit(c.unicode(), 20932);
    EXPECT_EQ(out, expected);
}

// The converter's UTF-8 of the text without U+0000, each lone half of a pair written as U+FFFD's
// reference.
TEST(Utf8Page, WritesTheConvertersUtf8)
{
    QString all;
    for (char32_t u = 1; u <= 0xFFFF; ++u)
        if (!QChar::isSurrogate(u))
            all += QChar(char16_t(u));
    EXPECT_EQ(TPageEncoding::EncodeUtf8(all), Codec::Encode(all, 65001));
    const struct
    {
        const char *name;
        QString text;
        QByteArray expected;
    } cases[] = {
        {"empty", QString(), QByteArray()},
        {"U+0000 dropped", TextTestUnits({u'a', 0, u'b', 0}), "ab"},
        {"pair", QString::fromUcs4(U"注\U0001F600"), "\xE6\xB3\xA8\xF0\x9F\x98\x80"},
        {"lone high surrogate at the end", TextTestUnits({u'a', 0xD83D}), "a&#xFFFD;"},
        {"lone low surrogate", TextTestUnits({0xDE00, u'b'}), "&#xFFFD;b"},
        {"high surrogates in a row", TextTestUnits({0xD83D, 0xD83D, 0xDE00}), "&#xFFFD;\xF0\x9F\x98\x80"},
        {"many lone halves", QString(200, QChar(0xDC00)) + QStringLiteral("終"),
         QByteArray("&#xFFFD;").repeated(200) + "\xE7\xB5\x82"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TPageEncoding::EncodeUtf8(c.text).toHex(' '), c.expected.toHex(' '));
    }
}

// ASCII runs of every length up to two blocks of eight, each ended by a unit that is not ASCII
// (or U+0000): the runs are copied eight units at a time.
TEST(PageEncodings, AsciiRunsOfEachLength)
{
    const char16_t odd[] = {0, 0x80, 0xE9, 0x6CE8, 0xFF71, 0x0100, 0x2014, 0xFF5E, 0x4E02};
    const QString plain = QStringLiteral("<a href=\"x\">ab~\\cd");
    QString text;
    for (qsizetype length = 0; length <= plain.size(); ++length)
        for (const char16_t unit : odd)
            text += plain.left(length) + QChar(unit);
    for (const quint16 codePage : {quint16(932), quint16(20932)}) {
        SCOPED_TRACE(codePage);
        QByteArray expected;
        for (const QChar c : text)
            expected += ExpectedUnit(c.unicode(), codePage);
        QByteArray got;
        ASSERT_TRUE(codePage == 932 ? TPageEncoding::EncodeShiftJis(text, got) : TPageEncoding::EncodeEucJp(text, got));
        EXPECT_EQ(got.toHex(' '), expected.toHex(' '));
    }
    QString withoutNul = text;
    withoutNul.remove(QChar(0));
    EXPECT_EQ(TPageEncoding::EncodeUtf8(text).toHex(' '), withoutNul.toUtf8().toHex(' '));
}

} // namespace
