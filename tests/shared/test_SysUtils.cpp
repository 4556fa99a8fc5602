/*
 * Pins down the Sys string helpers: integer parsing with a fallback, trimming, case mapping and
 * case-insensitive comparison. Most checks are tables run in a loop, each failure printing its
 * input. A reference per-code-unit case map is the oracle for a parameterized suite over many
 * scripts. A last check asserts that text the mapping leaves unchanged comes back sharing the
 * input's buffer.
 */
#include "shared/Exceptions.h"
#include "shared/SysUtils.h"

#include <gtest/gtest.h>

namespace {

struct IntCase
{
    QString Text;
    int Expected; // -999 stands for "refused"
};

TEST(SysUtils, StrToIntDef)
{
    // An optional sign, leading blanks and hex written with $ or 0x are accepted ("$1F" gives 31,
    // "0x10" gives 16). Trailing blanks, separators, decimals, full-width digits and values past
    // the int range are refused, yet INT_MIN itself parses.
    const IntCase cases[] = {
        {"0", 0},          {"42", 42},           {"-17", -17},       {"+5", 5},
        {"  12", 12},      {"12 ", -999},        {"", -999},         {"-", -999},
        {"1,000", -999},   {"12a", -999},        {"$1F", 31},        {"0x10", 16},
        {"2147483647", 2147483647},              {"2147483648", -999},
        {"-2147483648", std::numeric_limits<int>::min()},            {"１２", -999},
        {"3.5", -999},
    };
    for (const IntCase &c : cases)
        EXPECT_EQ(Sys::StrToIntDef(c.Text, -999), c.Expected) << c.Text.toStdString();
    // StrToInt is the throwing form: bad text raises EConvertError instead of yielding a default.
    EXPECT_THROW(Sys::StrToInt("abc"), EConvertError);
    EXPECT_EQ(Sys::StrToInt("-3"), -3);
}

TEST(SysUtils, TrimRemovesControlCodesAndBlanksButKeepsIdeographicSpace)
{
    // Tab, CR, LF, space and U+0001 are all trimmed from both ends.
    EXPECT_EQ(Sys::Trim(QString("\t \r\n abc \x01")), "abc");
    // U+3000 is kept, so full-width padding around Japanese text survives trimming.
    EXPECT_EQ(Sys::Trim(QStringLiteral("　注文　")), QStringLiteral("　注文　"));
    EXPECT_EQ(Sys::TrimLeft("  a "), "a ");
    EXPECT_EQ(Sys::TrimRight("  a "), "  a");
    EXPECT_EQ(Sys::Trim(QByteArray("\r\n x \t")), QByteArray("x"));
}

TEST(SysUtils, CaseMappingKeepsLength)
{
    const QString mixed = QStringLiteral("subject:ÄßéΣ注文");
    // The 14-unit text stays 14 units: ß is not expanded to SS as full case mapping would.
    EXPECT_EQ(Sys::AnsiUpperCase(mixed).size(), mixed.size());
    EXPECT_EQ(Sys::AnsiUpperCase("subject:"), "SUBJECT:");
    // Case folding reaches beyond ASCII, so Ä matches ä.
    EXPECT_TRUE(Sys::SameText(QStringLiteral("Ärger"), QStringLiteral("äRGER")));
    EXPECT_FALSE(Sys::SameText("abc", "abcd"));
    // The comparison ignores case, so abc sorts before ABD on its last letter.
    EXPECT_LT(Sys::CompareText("abc", "ABD"), 0);
}

// The per-code-unit mapping as it stood before texts with nothing to change were handed back
// shared: every non-surrogate unit mapped, a mapping outside the BMP ignored, a null text
// coming back empty.
template <typename Map>
QString ReferenceCaseMap(const QString &text, Map map)
{
    QString result = text;
    for (QChar &c : result) {
        // Surrogates are skipped unit by unit, so a supplementary letter such as U+10400 keeps its
        // case in the expected text.
        if (c.isSurrogate())
            continue;
        const char32_t mapped = map(c.unicode());
        if (mapped <= 0xFFFF)
            c = QChar(static_cast<char16_t>(mapped));
    }
    return result;
}

struct CaseMapCase
{
    const char *Name;
    QString Text;
};

class CaseMapping : public testing::TestWithParam<CaseMapCase>
{
};

TEST_P(CaseMapping, MatchesPerCodeUnitMapping)
{
    const QString &text = GetParam().Text;
    // The char32_t overloads of QChar give the simple one-to-one mapping of each unit.
    const QString upper = ReferenceCaseMap(text, [](char32_t c) { return QChar::toUpper(c); });
    const QString lower = ReferenceCaseMap(text, [](char32_t c) { return QChar::toLower(c); });
    const QString gotUpper = Sys::AnsiUpperCase(text);
    const QString gotLower = Sys::AnsiLowerCase(text);
    EXPECT_EQ(gotUpper, upper);
    EXPECT_EQ(gotLower, lower);
    // QString equality treats null and empty alike, so nullness is compared on its own.
    EXPECT_EQ(gotUpper.isNull(), upper.isNull());
    EXPECT_EQ(gotLower.isNull(), lower.isNull());
}

// Each case's Name becomes the test name suffix, so it must consist of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    SysUtils, CaseMapping,
    testing::Values(CaseMapCase{"Null", QString()}, CaseMapCase{"Empty", QStringLiteral("")},
                    CaseMapCase{"AsciiLower", QStringLiteral("filename*=utf-8''a.txt")},
                    CaseMapCase{"AsciiUpper", QStringLiteral("CONTENT-TYPE: TEXT/PLAIN")},
                    CaseMapCase{"AsciiMixed", QStringLiteral("Content-Type: Text/Plain; Charset=ISO-2022-JP")},
                    CaseMapCase{"AsciiNoLetters", QStringLiteral("0123 !@[]`{}~\t\r\n")},
                    CaseMapCase{"EmbeddedNul", QStringLiteral("aB") + QChar(0) + QStringLiteral("cD")},
                    CaseMapCase{"LatinOne", QStringLiteral("ÄäßéÉÿµ×÷")},
                    CaseMapCase{"GreekAndCyrillic", QStringLiteral("ΣσςΩω ЖжЁё")},
                    CaseMapCase{"SpecialSingleUnitMappings", QStringLiteral("İıſK\u01C5\u01C4\u01C6")},
                    CaseMapCase{"FullwidthLetters", QStringLiteral("ＡＺａｚ")},
                    CaseMapCase{"JapaneseOnly", QStringLiteral("注文確認のお知らせ")},
                    CaseMapCase{"JapaneseThenAscii", QStringLiteral("注文 Order")},
                    CaseMapCase{"SurrogatePairWithCase", QStringLiteral("\U00010400\U00010428x")},
                    CaseMapCase{"LoneHighSurrogate", QChar(u'A') + QString(QChar(0xD801)) + QChar(u'z')},
                    CaseMapCase{"LoneLowSurrogate", QString(QChar(0xDC00)) + QStringLiteral("Az")}),
    [](const testing::TestParamInfo<CaseMapCase> &info) { return std::string(info.param.Name); });

TEST(SysUtils, CaseMappingSharesTextWithNothingToChange)
{
    const QString lower = QStringLiteral("content-type: text/plain; 注文");
    // Equal constData pointers show the result shares the input's storage rather than holding a
    // copy.
    EXPECT_EQ(Sys::AnsiLowerCase(lower).constData(), lower.constData());
    const QString upper = QStringLiteral("CONTENT-TYPE");
    EXPECT_EQ(Sys::AnsiUpperCase(upper).constData(), upper.constData());
}

} // namespace
