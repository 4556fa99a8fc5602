// DecodeAppend against Decode: the same text, appended after what the target already holds.

#include "shared/Iso2022Jp.h"
#include "shared/MECSUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One input for the parameterised test; Name serves both as the test name and as the printed form.
struct TAppendCase
{
    const char *Name;
    QByteArray Bytes;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
std::ostream &operator<<(std::ostream &out, const TAppendCase &c)
{
    return out << c.Name;
}

// The names give each input's shape: empty and null arrays, escapes cut at every point, unknown
// escapes, shift out/in, kana, stray high bytes and a NUL inside.
const TAppendCase kAppendCases[] = {
    {"Empty", QByteArray("")},
    {"Null", QByteArray()},
    {"PlainAscii", QByteArray("Order 12345 ok")},
    {"KanjiThenAscii", QByteArray("\x1B$B$3$s$K$A$O\x1B(B abc")},
    {"KanjiUnterminated", QByteArray("\x1B$B$3$s")},
    {"OnlyDesignations", QByteArray("\x1B$B\x1B(B")},
    {"EscapeCutAfterEsc", QByteArray("ab\x1B")},
    {"EscapeCutAfterDollar", QByteArray("ab\x1B$")},
    {"EscapeCutInFourByteForm", QByteArray("ab\x1B$(")},
    {"UnknownEscape", QByteArray("a\x1B(Zb\x1B$Qc")},
    {"KanjiLeadWithoutTrail", QByteArray("\x1B$B$3")},
    {"KanjiPairCutByEscape", QByteArray("\x1B$B$\x1B(Bx")},
    {"ShiftOutShiftIn", QByteArray("a\x0E\x31\x32\x0F" "b")},
    {"ShiftInInsideKanji", QByteArray("\x1B$B\x0E\x31\x0F$3\x1B(B")},
    {"HalfWidthKanaDesignated", QByteArray("\x1B(I\x31\x5F\x60\x1B(B")},
    {"EightBitKanaAndBadBytes", QByteArray("\xA1\xDF\x80\xFF\xE0")},
    {"NecRow13AndIbmRows", QByteArray("\x1B$B\x2D\x21\x79\x21\x7C\x7E\x1B(B")},
    {"ControlsInKanji", QByteArray("\x1B$B\t$3\r\n\x7F\x1B(B")},
    {"EscAtTheEnd", QByteArray("\x1B$B$3$s\x1B")},
    {"EmbeddedNul", QByteArray("a\0b", 3)},
};

class Iso2022JpAppend : public testing::TestWithParam<TAppendCase>
{
};

TEST_P(Iso2022JpAppend, MatchesDecodeAppendedToAnyTarget)
{
    const TAppendCase &c = GetParam();
    // Each input is checked both without a fix and with the JIS X 0208 mapping fix.
    const Codec::UnitFix fixes[] = {nullptr, &MECSUtils::MecsMappingFix_JISX0208ToUnicode};
    // The targets are a null string, an empty non-null string and a string that already holds
    // text.
    const QString targets[] = {QString(), QString(QLatin1String("")), QStringLiteral("前")};
    for (const Codec::UnitFix fix : fixes) {
        const QString decoded = Iso2022Jp::Decode(c.Bytes, fix);
        for (const QString &target : targets) {
            QString expected = target;
            expected.append(decoded);
            QString text = target;
            Iso2022Jp::DecodeAppend(c.Bytes, fix, text);
            SCOPED_TRACE(testing::Message() << "fix " << (fix ? "JIS X 0208" : "none") << ", target '"
                                            << target.toStdString() << "' null " << target.isNull());
            EXPECT_EQ(text, expected);
            // Equal text is not enough: appending must also keep a target's null or non-null state
            // just as QString::append does.
            EXPECT_EQ(text.isNull(), expected.isNull());
        }
    }
}

// Each instance is named after its case, so every Name must be unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P(Inputs, Iso2022JpAppend, testing::ValuesIn(kAppendCases),
                         [](const testing::TestParamInfo<TAppendCase> &info) { return std::string(info.param.Name); });

} // namespace
