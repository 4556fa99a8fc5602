/*
 * Tests the character-aware helpers of MECSUtilsWidth: element classification, character and
 * combining-sequence indexing, slicing, searching, East Asian width, normalisation,
 * kana/width/case mapping and HTML escaping. The string forms take 1-based element or character
 * indices, and index 0 or an index past the end gives 0 or an empty result. The buffer forms stop
 * at the terminating zero. Three shared samples in CP932, UTF-8 and UTF-16 mix characters of one
 * to four elements, so each helper is checked against a known layout. Byte helpers take a code
 * page, and UTF-16 helpers take none.
 */
#include "shared/MECSUtilsWidth.h"

#include "TextTestHelpers.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

using namespace MECSUtils;

using TextTest::Units;

namespace {

// CP932: "あ" (82 A0), "A", "ｱ" (B1, single), "日" (93 FA).
const QByteArray Sjis("\x82\xA0" "A\xB1\x93\xFA", 6);
// UTF-8: "あ" (E3 81 82), "A", "😀" (F0 9F 98 80).
const QByteArray Utf8("\xE3\x81\x82" "A\xF0\x9F\x98\x80", 8);
// UTF-16: "😀", "A", "あ".
const QString Utf16 = Units({0xD83D, 0xDE00, u'A', 0x3042});

} // namespace

// In 932, a byte alone is never reported as a trail, because trail values overlap single bytes.
// Lead covers 0x82 to 0xFC here but not 0xA0 or 0xFD. In 65001, 0x80 to 0xBF are trails and 0xC0
// to 0xFF are leads. Code page 0 behaves like 932, and 1252 has no leads. Every row has MEC equal
// to lead or trail.
TEST(MecsElements, SingleElementTests)
{
    const struct {
        quint8 b;
        quint16 cp;
        bool lead, trail, mec;
    } cases[] = {
        {0x41, 932, false, false, false},  {0x82, 932, true, false, true},  {0xA0, 932, false, false, false},
        {0xE0, 932, true, false, true},    {0xFC, 932, true, false, true},  {0xFD, 932, false, false, false},
        {0x82, 0, true, false, true},      {0x00, 932, false, false, false},
        {0x41, 65001, false, false, false}, {0x80, 65001, false, true, true}, {0xBF, 65001, false, true, true},
        {0xC0, 65001, true, false, true},   {0xFF, 65001, true, false, true},
        {0x82, 1252, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::pair(int(c.b), int(c.cp))));
        SCOPED_TRACE(testing::Message() << std::hex << int(c.b) << " cp " << std::dec << c.cp);
        EXPECT_EQ(MecsIsLeadElement(c.b, c.cp), c.lead);
        EXPECT_EQ(MecsIsTrailElement(c.b, c.cp), c.trail);
        EXPECT_EQ(MecsIsMECElement(c.b, c.cp), c.mec);
    }
    // For UTF-16, a high surrogate is a lead and a low surrogate is a trail. Either one counts as
    // MEC, while U+E000 does not.
    EXPECT_TRUE(MecsIsLeadElement(u'\xD800'));
    EXPECT_TRUE(MecsIsLeadElement(QChar(0xDBFF)));
    EXPECT_FALSE(MecsIsLeadElement(u'\xDC00'));
    EXPECT_TRUE(MecsIsTrailElement(u'\xDFFF'));
    EXPECT_FALSE(MecsIsTrailElement(u'A'));
    EXPECT_TRUE(MecsIsMECElement(u'\xDC00'));
    EXPECT_FALSE(MecsIsMECElement(u'\xE000'));
}

TEST(MecsElements, ElementTypeOfByteStrings)
{
    // 82 A0 41: lead, trail, single.
    const QByteArray s("\x82\xA0\x41", 3);
    // String positions are 1-based, so position 1 is 0x82.
    EXPECT_EQ(MecsElementType(s, 1, 932), etLead);
    EXPECT_EQ(MecsElementType(s, 2, 932), etTrail);
    EXPECT_EQ(MecsElementType(s, 3, 932), etSingle);
    // Position 0, a position past the end, and any position in a single-byte code page all report
    // single.
    EXPECT_EQ(MecsElementType(s, 0, 932), etSingle);
    EXPECT_EQ(MecsElementType(s, 4, 932), etSingle);
    EXPECT_EQ(MecsElementType(s, 1, 1252), etSingle);

    // A trail byte that has a lead byte's value: the run of lead values decides.
    const QByteArray run("\x81\x81\x81\x40\x81", 5);
    // The buffer form counts from 0 and pairs bytes from the start. 81 81 is lead and trail, then
    // 81 40 is lead and trail, and the final 81 has no partner but is still a lead.
    const TElementType expected[] = {etLead, etTrail, etLead, etTrail, etLead};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(MecsStrElementType(run.constData(), i, 932), expected[i]) << i;

    // A null buffer reports single.
    EXPECT_EQ(MecsStrElementType(static_cast<const char *>(nullptr), 0, 932), etSingle);
    // Positions at or past the terminating zero.
    EXPECT_EQ(MecsStrElementType("\x82", 1, 932), etSingle);
    // Classification stops at the zero, so the A0 after it is never paired with 82.
    EXPECT_EQ(MecsStrElementType("\x82\x00\xA0", 2, 932), etSingle);

    // In Utf8, E3 is the lead and 81 a trail. Element 4 is "A".
    EXPECT_EQ(MecsElementType(Utf8, 1, 65001), etLead);
    EXPECT_EQ(MecsElementType(Utf8, 2, 65001), etTrail);
    EXPECT_EQ(MecsElementType(Utf8, 4, 65001), etSingle);

    // Elements 1 and 2 are the halves of the pair, 3 is "A", and 5 is past the end.
    EXPECT_EQ(MecsElementType(Utf16, 1), etLead);
    EXPECT_EQ(MecsElementType(Utf16, 2), etTrail);
    EXPECT_EQ(MecsElementType(Utf16, 3), etSingle);
    EXPECT_EQ(MecsElementType(Utf16, 5), etSingle);
}

// charOfElement gives 0 for an element outside any character. Example: a stray continuation byte
// is element 1 of a string of length 1.
TEST(MecsCharacters, LengthAndPositionMapping)
{
    const struct {
        const char *name;
        QByteArray s;
        quint16 cp;
        qsizetype length;
        QList<qsizetype> charStarts;     // element where each character begins
        QList<qsizetype> charOfElement;  // character holding each element
    } cases[] = {
        {"cp932", Sjis, 932, 4, {1, 3, 4, 5}, {1, 1, 2, 3, 4, 4}},
        {"cp932 lone lead at end", QByteArray("A\x82", 2), 932, 2, {1, 2}, {1, 2}},
        {"utf8", Utf8, 65001, 3, {1, 4, 5}, {1, 1, 1, 2, 3, 3, 3, 3}},
        {"utf8 stray continuation first", QByteArray("\x80" "A", 2), 65001, 1, {2}, {0, 1}},
        {"single byte", QByteArray("\x82\xA0" "A", 3), 1252, 3, {1, 2, 3}, {1, 2, 3}},
        {"empty", QByteArray(), 932, 0, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MecsLength(c.s, c.cp), c.length);
        EXPECT_EQ(MecsStrLen(c.s.constData(), c.cp), c.length);
        for (qsizetype k = 0; k < c.charStarts.size(); ++k)
            EXPECT_EQ(MecsCharToElementIndex(c.s, k + 1, c.cp), c.charStarts[k]) << "char " << k + 1;
        // Character 0 and the character after the last one both map to element 0.
        EXPECT_EQ(MecsCharToElementIndex(c.s, 0, c.cp), 0);
        EXPECT_EQ(MecsCharToElementIndex(c.s, c.length + 1, c.cp), 0);
        for (qsizetype e = 0; e < c.charOfElement.size(); ++e) {
            EXPECT_EQ(MecsElementToCharIndex(c.s, e + 1, c.cp), c.charOfElement[e]) << "element " << e + 1;
            // ElementToCharLen equals the character index when the element belongs to a character.
            // Otherwise it is the total length, which covers both the stray byte and positions
            // past the end.
            EXPECT_EQ(MecsElementToCharLen(c.s, e + 1, c.cp), c.charOfElement[e] ? c.charOfElement[e] : c.length);
        }
        EXPECT_EQ(MecsElementToCharIndex(c.s, c.s.size() + 1, c.cp), 0);
        EXPECT_EQ(MecsElementToCharLen(c.s, c.s.size() + 1, c.cp), c.length);
    }

    // UTF-16: a pair counts once, a lone low surrogate not at all.
    EXPECT_EQ(MecsLength(Utf16), 3);
    EXPECT_EQ(MecsStrLen(reinterpret_cast<const char16_t *>(Utf16.utf16())), 3);
    EXPECT_EQ(MecsLength(Units({u'A', 0xDC00, u'B'})), 2);
    // A lone high surrogate still counts as one character.
    EXPECT_EQ(MecsLength(Units({0xD800, u'A'})), 2);
    // Character 2 ("A") starts at element 3, because the pair takes elements 1 and 2.
    EXPECT_EQ(MecsCharToElementIndex(Utf16, 2), 3);
    EXPECT_EQ(MecsCharToElementIndex(Utf16, 3), 4);
    // Element 2, the low half, belongs to character 1.
    EXPECT_EQ(MecsElementToCharIndex(Utf16, 2), 1);
    EXPECT_EQ(MecsElementToCharIndex(Utf16, 4), 3);
    EXPECT_EQ(MecsStrLen(static_cast<const char16_t *>(nullptr)), 0);

    // The string forms count the whole string, the buffer forms stop at the zero.
    const QByteArray withZero("A\0B", 3);
    EXPECT_EQ(MecsLength(withZero, 932), 3);
    EXPECT_EQ(MecsStrLen(withZero.constData(), 932), 1);
}

TEST(MecsCharacters, RunsOfCharacters)
{
    TIndexCount ic;
    // Characters 2 and 3 ("A" and "ｱ") are elements 3 and 4. The return value and Count are both
    // the element count, End-Start+1.
    EXPECT_EQ(MecsCharToElementIndexCount(Sjis, 2, 2, ic, 932), 2);
    EXPECT_EQ(ic.StartIndex, 3);
    EXPECT_EQ(ic.EndIndex, 4);
    EXPECT_EQ(ic.Count, 2);

    // A run past the end stops at the last element.
    EXPECT_EQ(MecsCharToElementIndexCount(Sjis, 3, 10, ic, 932), 3);
    EXPECT_EQ(ic.StartIndex, 4);
    EXPECT_EQ(ic.EndIndex, 6);

    // A start past the last character returns 0 and resets StartIndex to 0.
    EXPECT_EQ(MecsCharToElementIndexCount(Sjis, 5, 1, ic, 932), 0);
    EXPECT_EQ(ic.StartIndex, 0);
    EXPECT_EQ(MecsCharToElementIndexCount(QByteArray(), 1, 1, ic, 932), 0);
    EXPECT_EQ(ic.StartIndex, 0);

    // Characters 1 and 2 of Utf16 cover the pair and "A", which is elements 1 to 3.
    EXPECT_EQ(MecsCharToElementIndexCount(Utf16, 1, 2, ic), 3);
    EXPECT_EQ(ic.StartIndex, 1);
    EXPECT_EQ(ic.EndIndex, 3);

    const struct {
        qsizetype n, len;
    } lens[] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {9, 6}};
    for (const auto &l : lens)
        EXPECT_EQ(MecsCharToElementLen(Sjis, l.n, 932), l.len) << l.n;
    EXPECT_EQ(MecsCharToElementLen(Utf8, 1, 65001), 3);
    EXPECT_EQ(MecsCharToElementLen(Utf16, 1), 2);
}

// The second argument is a character index. Past the end, MecsCharLength returns 1 rather than 0.
TEST(MecsCharacters, CharacterLengthAndStepping)
{
    const struct {
        QByteArray s;
        quint16 cp;
        QList<qsizetype> lengths; // MecsCharLength of characters 1..n, then one past the end
    } cases[] = {
        {Sjis, 932, {2, 1, 1, 2, 1}},
        {Utf8, 65001, {3, 1, 4, 1}},
        {QByteArray("\xC3\xA9\xFE", 3), 65001, {2, 1, 1}},
        {QByteArray("\x82", 1), 932, {1, 1}},             // a lead byte at the end is one byte
        {QByteArray("\xE3\x81", 2), 65001, {2, 1}},       // a cut sequence does not reach past the end
    };
    for (const auto &c : cases) {
        for (qsizetype k = 0; k < c.lengths.size(); ++k)
            EXPECT_EQ(MecsCharLength(c.s, k + 1, c.cp), c.lengths[k]) << c.s.toHex().constData() << " char " << k + 1;
    }
    EXPECT_EQ(MecsCharLength(Utf16, 1), 2);
    EXPECT_EQ(MecsCharLength(Utf16, 2), 1);
    EXPECT_EQ(MecsCharLength(Utf16, 0), 1);
    EXPECT_EQ(MecsCharLength(QString(), 1), 1);
    // A high surrogate at the end counts as one unit.
    EXPECT_EQ(MecsCharLength(Units({u'A', 0xD800}), 2), 1);

    // Stepping through every character visits each start once and ends behind the last one.
    QList<qsizetype> visited;
    // MecsNextCharIndex works on element indices. From 1 it jumps to 3 past the two-byte あ, then
    // to 4 and 5, and finally to 7, which ends the loop.
    for (qsizetype i = 1; i <= Sjis.size(); i = MecsNextCharIndex(Sjis, i, 932))
        visited << i;
    EXPECT_EQ(visited, (QList<qsizetype>{1, 3, 4, 5}));
    EXPECT_EQ(MecsNextCharIndex(Sjis, 2, 932), 3);   // from a trail byte
    EXPECT_EQ(MecsNextCharIndex(Sjis, 6, 932), 7);
    // From a trail byte inside あ, the next start is 4 ("A").
    EXPECT_EQ(MecsNextCharIndex(Utf8, 2, 65001), 4);
    // From either half of the pair, the next character is at element 3.
    EXPECT_EQ(MecsNextCharIndex(Utf16, 1), 3);
    EXPECT_EQ(MecsNextCharIndex(Utf16, 2), 3);
    EXPECT_EQ(MecsNextCharIndex(QByteArray("abc"), 2, 1252), 3);

    // Buffer forms never step over the terminating zero.
    EXPECT_EQ(MecsStrCharLength(Sjis.constData(), 932), 2);
    EXPECT_EQ(MecsStrCharLength("\x82", 932), 1);
    // A cut four-byte sequence counts only the two bytes before the zero.
    EXPECT_EQ(MecsStrCharLength("\xF0\x9F", 65001), 2);
    EXPECT_EQ(MecsStrCharLength("", 932), 0);
    EXPECT_EQ(MecsStrCharLength(static_cast<const char *>(nullptr), 932), 0);
    const char *p = Sjis.constData();
    int steps = 0;
    // Each step moves past one whole character. After four steps the pointer rests on the
    // terminating zero.
    while (*p != 0) {
        p = MecsStrNextChar(p, 932);
        ++steps;
    }
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(p, Sjis.constData() + Sjis.size());
    const char16_t *u = reinterpret_cast<const char16_t *>(Utf16.utf16());
    EXPECT_EQ(MecsStrCharLength(u), 2);
    EXPECT_EQ(MecsStrNextChar(u), u + 2);
    // A null pointer stays null.
    EXPECT_EQ(MecsStrNextChar(static_cast<const char16_t *>(nullptr)), nullptr);
}

TEST(MecsCharacters, CopyDeleteInsertReverse)
{
    // MecsCopy takes a start character and a character count. Characters 2 and 3 are the bytes "A"
    // and B1.
    EXPECT_EQ(MecsCopy(Sjis, 2, 2, 932), QByteArray("A\xB1"));
    // A count beyond the text stops at the last character.
    EXPECT_EQ(MecsCopy(Sjis, 4, 5, 932), QByteArray("\x93\xFA"));
    // A start past the end, a start of 0, or a count of 0 all give an empty result.
    EXPECT_EQ(MecsCopy(Sjis, 5, 1, 932), QByteArray());
    EXPECT_EQ(MecsCopy(Sjis, 0, 1, 932), QByteArray());
    EXPECT_EQ(MecsCopy(Sjis, 1, 0, 932), QByteArray());
    EXPECT_EQ(MecsLeftStr(Sjis, 1, 932), QByteArray("\x82\xA0"));
    EXPECT_EQ(MecsMidStr(Utf8, 3, 1, 65001), QByteArray("\xF0\x9F\x98\x80"));
    EXPECT_EQ(MecsRightStr(Sjis, 1, 932), QByteArray("\x93\xFA"));
    // Asking for more characters than the text has returns the whole text.
    EXPECT_EQ(MecsRightStr(Sjis, 9, 932), Sjis);
    EXPECT_EQ(MecsRightStr(Sjis, 0, 932), QByteArray());
    EXPECT_EQ(MecsLeftStr(Utf16, 1), Units({0xD83D, 0xDE00}));
    EXPECT_EQ(MecsRightStr(Utf16, 2), QStringLiteral("A\u3042"));
    EXPECT_EQ(MecsRightStr(Utf16, 7), Utf16);

    QByteArray d = Sjis;
    // Deleting characters 1 and 2 removes three bytes: the two-byte あ and "A".
    MecsDelete(d, 1, 2, 932);
    EXPECT_EQ(d, QByteArray("\xB1\x93\xFA"));
    d = Sjis;
    // A start past the end leaves the text unchanged.
    MecsDelete(d, 9, 1, 932);
    EXPECT_EQ(d, Sjis);
    QString du = Utf16;
    MecsDelete(du, 1, 1);
    EXPECT_EQ(du, QStringLiteral("A\u3042"));

    QByteArray ins = Sjis;
    // Insertion goes before the first byte of the given character. Character 5, one past the end,
    // appends.
    MecsInsert("-", ins, 2, 932);
    EXPECT_EQ(ins, QByteArray("\x82\xA0-A\xB1\x93\xFA"));
    ins = Sjis;
    MecsInsert("-", ins, 5, 932);
    EXPECT_EQ(ins, Sjis + "-");
    QString insu = Utf16;
    // Character 2 of Utf16 starts after the pair, so the pair is never split.
    MecsInsert(QStringLiteral("-"), insu, 2);
    EXPECT_EQ(insu, Units({0xD83D, 0xDE00, u'-', u'A', 0x3042}));

    // Characters are reversed as whole units, so each multi-byte character keeps its own byte
    // order.
    EXPECT_EQ(MecsReverseString(Sjis, 932), QByteArray("\x93\xFA\xB1" "A\x82\xA0"));
    EXPECT_EQ(MecsReverseString(Utf8, 65001), QByteArray("\xF0\x9F\x98\x80" "A\xE3\x81\x82"));
    EXPECT_EQ(MecsReverseString(QByteArray("abc"), 1252), QByteArray("cba"));
    EXPECT_EQ(MecsReverseString(Units({0xD83D, 0xDE00, u'A'})), Units({u'A', 0xD83D, 0xDE00}));
    EXPECT_EQ(MecsReverseString(QString()), QString());
}

TEST(MecsCharacters, SearchSkipsMatchesOnTrailBytes)
{
    // "ア" is 83 41: the "A" inside it is no match in code page 932.
    const QByteArray s("\x83\x41" "A\x83\x41", 5);
    // Only matches that begin at a character start count. In 932 the "A" at byte 2 is a trail, so
    // the first match is byte 3. Without lead bytes (1252, and 65001 here), byte 2 matches.
    EXPECT_EQ(MecsAnsiPos("A", s, 932), 3);
    EXPECT_EQ(MecsAnsiPos("A", s, 1252), 2);
    EXPECT_EQ(MecsAnsiPos("A", s, 65001), 2);
    EXPECT_EQ(MecsAnsiPos("\x83\x41", s, 932), 1);
    // The search starts at element 2, inside the first ア, so it finds the second ア at 4.
    EXPECT_EQ(MecsAnsiPosEx("\x83\x41", s, 2, 932), 4);
    // Starting on a trail byte does not make it a character start.
    EXPECT_EQ(MecsAnsiPosEx("A", QByteArray("\x83\x41\x83\x41" "A", 5), 2, 932), 5);
    // An offset of 0 or one past the end finds nothing.
    EXPECT_EQ(MecsAnsiPosEx("A", s, 0, 932), 0);
    EXPECT_EQ(MecsAnsiPosEx("A", s, 6, 932), 0);
    // An empty needle never matches.
    EXPECT_EQ(MecsAnsiPos("", s, 932), 0);
    EXPECT_EQ(MecsAnsiPos("Z", s, 932), 0);

    const char *found = MecsAnsiStrPos(s.constData(), "A", 932);
    ASSERT_NE(found, nullptr);
    // The pointer form gives a 0-based offset, 2, for the same match that MecsAnsiPos reports as
    // 3.
    EXPECT_EQ(found - s.constData(), 2);
    // An empty needle or a null text gives null.
    EXPECT_EQ(MecsAnsiStrPos(s.constData(), "", 932), nullptr);
    EXPECT_EQ(MecsAnsiStrPos(nullptr, "A", 932), nullptr);

    // "A" is element 3 of Utf16, because the pair fills elements 1 and 2.
    EXPECT_EQ(MecsAnsiPos(QStringLiteral("A"), Utf16), 3);
    EXPECT_EQ(MecsAnsiPosEx(QStringLiteral("A"), QStringLiteral("AbA"), 2), 3);
    // Offset 4 is past the last element of "AbA", so the result is 0.
    EXPECT_EQ(MecsAnsiPosEx(QStringLiteral("A"), QStringLiteral("AbA"), 4), 0);
    const char16_t *text = u"xyzxyz";
    EXPECT_EQ(MecsAnsiStrPos(text, u"zx"), text + 2);
    EXPECT_EQ(MecsAnsiStrPos(text, u""), nullptr);
}

TEST(MecsCombining, CombiningMarksOfUnicode51)
{
    const struct {
        UCS4Char cp;
        TCombiningType type;
    } cases[] = {
        {0x0041, ctBase},      {0x0300, ctCombining}, {0x036F, ctCombining}, {0x0483, ctCombining},
        {0x0489, ctCombining}, {0x0903, ctCombining}, {0x0900, ctBase},      // U+0900 came after 5.1
        {0x1DE6, ctCombining}, {0x1DE7, ctBase},      {0x20F0, ctCombining}, {0x302A, ctCombining},
        {0x3099, ctCombining}, {0x309B, ctBase},      {0xFE0F, ctCombining}, {0xFE26, ctCombining},
        {0xFE27, ctBase},      {0x1D165, ctCombining}, {0xE0100, ctCombining}, {0xE01EF, ctCombining},
        {0x19B0, ctCombining}, // a spacing mark in 5.1, a letter today
        {0x1885, ctBase},      // a letter in 5.1, a mark today
        {0x3042, ctBase},      {0x110000, ctBase},
    };
    // U+110000 lies outside the code space and is classed as base.
    for (const auto &c : cases)
        EXPECT_EQ(MecsCombiningType(c.cp), c.type) << std::hex << c.cp;
}

TEST(MecsCombining, SequencesOfBaseAndMarks)
{
    // A + U+0301, B, "か" + U+3099, a pair U+1F600.
    const QString s = Units({u'A', 0x0301, u'B', 0x304B, 0x3099, 0xD83D, 0xDE00});
    // There are four sequences: "A" with its mark, "B", "か" with its mark, and the pair.
    EXPECT_EQ(MecsLengthC(s), 4);
    EXPECT_EQ(MecsLengthC(QString()), 0);
    EXPECT_EQ(MecsStrLenC(reinterpret_cast<const char16_t *>(s.utf16())), 4);

    const qsizetype starts[] = {1, 3, 4, 6};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(MecsCCSToElementIndex(s, k + 1), starts[k]);
    // Sequence 5 does not exist, so the result is 0.
    EXPECT_EQ(MecsCCSToElementIndex(s, 5), 0);
    const qsizetype seqOfElement[] = {1, 1, 2, 3, 3, 4, 4};
    for (int e = 0; e < 7; ++e)
        EXPECT_EQ(MecsElementToCCSIndex(s, e + 1), seqOfElement[e]) << e + 1;
    EXPECT_EQ(MecsElementToCCSIndex(s, 8), 0);
    // Past the end, ElementToCCSLen returns the total sequence count.
    EXPECT_EQ(MecsElementToCCSLen(s, 8), 4);
    // MecsCCSLength gives the element count of the n-th sequence: 2 for "A" with its mark, 1 for
    // "B", and 2 for the pair. Past the end it returns 1.
    EXPECT_EQ(MecsCCSLength(s, 1), 2);
    EXPECT_EQ(MecsCCSLength(s, 2), 1);
    EXPECT_EQ(MecsCCSLength(s, 4), 2);
    EXPECT_EQ(MecsCCSLength(s, 5), 1);
    EXPECT_EQ(MecsCCSToElementLen(s, 1), 2);
    // The first three sequences cover elements 1 to 5. A count of 9 stops at all 7.
    EXPECT_EQ(MecsCCSToElementLen(s, 3), 5);
    EXPECT_EQ(MecsCCSToElementLen(s, 9), 7);
    // NextCCSIndex takes an element index. From the base or from its mark it goes to 3. From the
    // pair's start at 6 it goes to 8, one past the end.
    EXPECT_EQ(MecsNextCCSIndex(s, 1), 3);
    EXPECT_EQ(MecsNextCCSIndex(s, 2), 3);
    EXPECT_EQ(MecsNextCCSIndex(s, 6), 8);

    TIndexCount ic;
    // Sequences 3 to 7 stop at the last one, so only sequences 3 and 4 are covered. That is
    // elements 4 to 7, and Count is 7-4+1 = 4.
    MecsCCSToElementIndexCount(s, 3, 5, ic);
    EXPECT_EQ(ic.StartIndex, 4);
    EXPECT_EQ(ic.EndIndex, 7);
    EXPECT_EQ(ic.Count, 4);

    EXPECT_EQ(MecsLeftStrC(s, 1), Units({u'A', 0x0301}));
    EXPECT_EQ(MecsMidStrC(s, 2, 2), Units({u'B', 0x304B, 0x3099}));
    EXPECT_EQ(MecsRightStrC(s, 1), Units({0xD83D, 0xDE00}));
    EXPECT_EQ(MecsCopyC(s, 5, 1), QString());
    QString d = s;
    // Deleting the first sequence removes the base together with its mark.
    MecsDeleteC(d, 1, 1);
    EXPECT_EQ(d, Units({u'B', 0x304B, 0x3099, 0xD83D, 0xDE00}));
    QString ins = s;
    MecsInsertC(QStringLiteral("-"), ins, 2);
    EXPECT_EQ(ins, Units({u'A', 0x0301, u'-', u'B', 0x304B, 0x3099, 0xD83D, 0xDE00}));

    // The C form keeps each mark with its base. The per-character form moves the mark apart from
    // "A", so it follows "B" instead.
    EXPECT_EQ(MecsReverseStringC(Units({u'A', 0x0301, u'B'})), Units({u'B', u'A', 0x0301}));
    EXPECT_EQ(MecsReverseString(Units({u'A', 0x0301, u'B'})), Units({u'B', 0x0301, u'A'}));

    const char16_t *buffer = reinterpret_cast<const char16_t *>(s.utf16());
    // The buffer forms read only the first sequence: two units.
    EXPECT_EQ(MecsStrCCSLength(buffer), 2);
    EXPECT_EQ(MecsStrNextCCS(buffer), buffer + 2);
    EXPECT_EQ(MecsStrCCSLength(u""), 0);
}

// Boundaries are exact per code point. U+4DB5 is wide and U+4DB6 neutral, and U+0100 is neutral
// while U+0101 is ambiguous. Code points outside the table, including private-use planes 15 and 16
// and U+110000, come out neutral.
TEST(MecsWidth, EastAsianWidthOfUnicode51)
{
    const struct {
        UCS4Char cp;
        TEastAsianWidth w;
    } cases[] = {
        {0x0020, eawNarrow},     {0x007E, eawNarrow},     {0x00A2, eawNarrow},     {0x00A5, eawNarrow},
        {0x27E6, eawNarrow},     {0x2986, eawNarrow},     {0x20A9, eawHalfwidth},  {0xFF61, eawHalfwidth},
        {0xFFBE, eawHalfwidth},  {0xFFBF, eawNeutral},    {0xFFEE, eawHalfwidth},  {0x3000, eawFullwidth},
        {0xFF01, eawFullwidth},  {0xFF60, eawFullwidth},  {0xFFE6, eawFullwidth},  {0x1100, eawWide},
        {0x1159, eawWide},       {0x115A, eawNeutral},    {0x115F, eawWide},       {0x2329, eawWide},
        {0x3001, eawWide},       {0x303F, eawNeutral},    {0x3042, eawWide},       {0x3097, eawNeutral},
        {0x30A2, eawWide},       {0x4DB5, eawWide},       {0x4DB6, eawNeutral},    {0x4E00, eawWide},
        {0x9FC3, eawWide},       {0x9FC4, eawNeutral},    {0xAC00, eawWide},       {0xFA2E, eawNeutral},
        {0xFE10, eawWide},       {0x20000, eawWide},      {0x2A6D7, eawWide},      {0x3FFFD, eawWide},
        {0x00A1, eawAmbiguous},  {0x00A7, eawAmbiguous},  {0x0300, eawAmbiguous},  {0x0391, eawAmbiguous},
        {0x0410, eawAmbiguous},  {0x2026, eawAmbiguous},  {0x203B, eawAmbiguous},  {0x2460, eawAmbiguous},
        {0x2500, eawAmbiguous},  {0x25A0, eawAmbiguous},  {0x2605, eawAmbiguous},  {0xE000, eawAmbiguous},
        {0xFE00, eawAmbiguous},  {0xFFFD, eawAmbiguous},  {0xE0100, eawAmbiguous},
        {0x2614, eawAmbiguous},  // wide only since emoji presentation
        {0x231A, eawNeutral},    {0x2648, eawNeutral},    {0x1F004, eawNeutral},
        {0x1F600, eawNeutral},   // not in 5.1
        {0xF0000, eawNeutral},   {0x10FFFD, eawNeutral},  {0x110000, eawNeutral},
        {0x0100, eawNeutral},    {0x0101, eawAmbiguous},
        {0x0142, eawAmbiguous},  {0x0143, eawNeutral},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MecsEastAsianWidth(c.cp), c.w) << std::hex << c.cp;
}

TEST(MecsWidth, FullWidthTestsAndStringWidth)
{
    EXPECT_TRUE(MecsIsFullWidth(0x3042u));
    // A fullwidth character counts as full whether or not ambiguous characters do.
    EXPECT_TRUE(MecsIsFullWidth(0xFF21u, false));
    EXPECT_TRUE(MecsIsFullWidth(0x00A7u));         // ambiguous counts full by default here
    EXPECT_FALSE(MecsIsFullWidth(0x00A7u, false));
    // A halfwidth character is never full.
    EXPECT_FALSE(MecsIsFullWidth(0xFF71u, true));
    EXPECT_FALSE(MecsIsFullWidth(0x0041u, true));

    // The string forms take character indices. Character 2 is the whole pair for U+20000,
    // character 3 is §, and 4 is past the end.
    const QString text = Units({u'A', 0xD840, 0xDC00, 0x00A7});  // A, U+20000, §
    EXPECT_FALSE(MecsIsFullWidth(text, 1));
    EXPECT_TRUE(MecsIsFullWidth(text, 2));
    EXPECT_TRUE(MecsIsFullWidth(text, 3, true));
    EXPECT_FALSE(MecsIsFullWidth(text, 3, false));
    EXPECT_FALSE(MecsIsFullWidth(text, 4));
    EXPECT_FALSE(MecsIsFullWidth(text, 0));

    // Character 2 of Sjis is "A". Character 1 is あ, which is wide and so full even when ambiguous
    // characters count as narrow. Character 3 is halfwidth ｱ.
    EXPECT_FALSE(MecsIsFullWidth(Sjis, 2, true, 932));
    EXPECT_TRUE(MecsIsFullWidth(Sjis, 1, false, 932));
    EXPECT_FALSE(MecsIsFullWidth(Sjis, 3, true, 932));
    EXPECT_FALSE(MecsIsFullWidth(Sjis, 9, true, 932));
    EXPECT_TRUE(MecsIsFullWidth(Utf8, 1, true, 65001));
    EXPECT_FALSE(MecsIsFullWidth(Utf8, 2, true, 65001));
    // C2 A7 is §, which is ambiguous, so the flag decides its width.
    EXPECT_FALSE(MecsIsFullWidth(QByteArray("\xC2\xA7"), 1, false, 65001));
    EXPECT_TRUE(MecsIsFullWidth(QByteArray("\xC2\xA7"), 1, true, 65001));

    // Full characters count 2 and others count 1: "A" + あ = 1 + 2 = 3.
    EXPECT_EQ(MecsStringWidth(QStringLiteral("A\u3042"), false), 3);
    EXPECT_EQ(MecsStringWidth(QStringLiteral("\u00A7"), true), 2);
    EXPECT_EQ(MecsStringWidth(QStringLiteral("\u00A7"), false), 1);
    // Here "A" counts 1, U+20000 counts 2, and § with ambiguous characters as narrow counts 1,
    // giving 4.
    EXPECT_EQ(MecsStringWidth(text, false), 4);
    EXPECT_EQ(MecsStringWidth(QString(), true), 0);
}

TEST(MecsNormalize, FormsThroughTheNormaliser)
{
    const QString composed = QStringLiteral("\u00E9\u30AC");
    const QString decomposed = QStringLiteral("e\u0301\u30AB\u3099");
    const QString compat = QStringLiteral("\uFF76\uFF9E\u2460");
    const struct {
        QString in;
        TNORM_FORM form;
        QString out;
    } cases[] = {
        {decomposed, NormalizationC, composed},
        {composed, NormalizationD, decomposed},
        {compat, NormalizationKC, QStringLiteral("\u30AC" "1")},
        {compat, NormalizationKD, QStringLiteral("\u30AB\u3099" "1")},
        {compat, NormalizationC, compat},
        {Units({u'a', 0, u'b'}), NormalizationC, Units({u'a', 0, u'b'})},  // nothing lost at a NUL
    };
    for (const auto &c : cases) {
        // The output starts as "stale", so each case also shows it is replaced.
        QString out = QStringLiteral("stale");
        EXPECT_TRUE(MecsNormalize(c.in, out, c.form)) << int(c.form);
        EXPECT_EQ(out, c.out) << int(c.form);
        EXPECT_TRUE(MecsIsNormalized(c.out, c.form)) << int(c.form);
    }
    // A decomposed or compatibility string is not reported as normalised in a composing form.
    EXPECT_FALSE(MecsIsNormalized(decomposed, NormalizationC));
    EXPECT_FALSE(MecsIsNormalized(compat, NormalizationKC));
    // An empty string counts as normalised even for NormalizationOther. Non-empty text with
    // NormalizationOther fails, and the failed normalise empties the output.
    EXPECT_TRUE(MecsIsNormalized(QString(), NormalizationOther));

    QString out = QStringLiteral("stale");
    EXPECT_TRUE(MecsNormalize(QString(), out, NormalizationC));
    EXPECT_TRUE(out.isEmpty());
    out = QStringLiteral("stale");
    EXPECT_FALSE(MecsNormalize(QStringLiteral("abc"), out, NormalizationOther));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(MecsIsNormalized(QStringLiteral("abc"), NormalizationOther));
    // Ill-formed text is refused, as the system's normaliser does.
    EXPECT_FALSE(MecsNormalize(Units({u'a', 0xD800}), out, NormalizationC));
    EXPECT_TRUE(out.isEmpty());
    // A lone surrogate is not reported as normalised.
    EXPECT_FALSE(MecsIsNormalized(Units({0xDC00}), NormalizationD));
}

TEST(MecsStrConv, WidthKanaAndCaseMapping)
{
    const struct {
        const char *name;
        QString in;
        quint32 flags;
        QString out;
    } cases[] = {
        {"half", QStringLiteral("ガパヴーア。「」、・゛゜　ＡＢｃ１"), LCMAP_HALFWIDTH,
         QStringLiteral("ｶﾞﾊﾟｳﾞｰｱ｡｢｣､･ﾞﾟ ABc1")},
        {"half leaves hiragana", QStringLiteral("ひらがな"), LCMAP_HALFWIDTH, QStringLiteral("ひらがな")},
        {"half katakana from hiragana", QStringLiteral("がか"), LCMAP_HALFWIDTH | LCMAP_KATAKANA,
         QStringLiteral("ｶﾞｶ")},
        {"full", QStringLiteral("ｶﾞﾊﾟｳﾞｰｱ｡｢｣､･ ABc1"), LCMAP_FULLWIDTH,
         QStringLiteral("ガパヴーア。「」、・　ＡＢｃ１")},
        {"full lone sound mark", QStringLiteral("ｱﾞ"), LCMAP_FULLWIDTH, QStringLiteral("ア゛")},
        {"full keeps combining mark", QStringLiteral("か\u3099"), LCMAP_FULLWIDTH, QStringLiteral("か\u3099")},
        {"full hiragana", QStringLiteral("ｶﾞｷ"), LCMAP_FULLWIDTH | LCMAP_HIRAGANA, QStringLiteral("がき")},
        {"hiragana", QStringLiteral("カタカナヴヵヶヽヾー"), LCMAP_HIRAGANA, QStringLiteral("かたかなゔゕゖゝゞー")},
        {"katakana", QStringLiteral("ひらがなゔゝ"), LCMAP_KATAKANA, QStringLiteral("ヒラガナヴヽ")},
        {"upper", QStringLiteral("abcｚß"), LCMAP_UPPERCASE, QStringLiteral("ABCＺß")},
        {"lower", QStringLiteral("ABCＺ"), LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, QStringLiteral("abcｚ")},
        {"full upper", QStringLiteral("ab"), LCMAP_FULLWIDTH | LCMAP_UPPERCASE, QStringLiteral("ＡＢ")},
        // Flags that cannot be applied leave the text as it is.
        {"none", QStringLiteral("ｱa"), 0, QStringLiteral("ｱa")},
        {"both widths", QStringLiteral("ｱa"), LCMAP_HALFWIDTH | LCMAP_FULLWIDTH, QStringLiteral("ｱa")},
        {"both kana", QStringLiteral("あア"), LCMAP_HIRAGANA | LCMAP_KATAKANA, QStringLiteral("あア")},
        {"both cases", QStringLiteral("aB"), LCMAP_UPPERCASE | LCMAP_LOWERCASE, QStringLiteral("aB")},
        {"unknown flag", QStringLiteral("ｱa"), LCMAP_FULLWIDTH | 0x400, QStringLiteral("ｱa")},
        {"empty", QString(), LCMAP_FULLWIDTH, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MecsStrConv(c.in, c.flags), c.out) << c.name;

    // The byte form works in code page 932: "ガ" (83 4B) to "ｶﾞ" (B6 DE).
    EXPECT_EQ(MecsStrConv(QByteArray("\x83\x4B" "a"), LCMAP_HALFWIDTH | LCMAP_UPPERCASE, 0),
              QByteArray("\xB6\xDE" "A"));
    // With no flags, the bytes come back untouched.
    EXPECT_EQ(MecsStrConv(QByteArray("\xB6\xDE"), 0, 0), QByteArray("\xB6\xDE"));
}

TEST(MecsHtml, EncodeAndDecode)
{
    // The characters <, >, " and & are escaped, but the apostrophe is kept.
    EXPECT_EQ(MecsHTMLEncode(QStringLiteral("<a href=\"x\">&'</a>")),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;&amp;'&lt;/a&gt;"));
    // A character outside the BMP becomes one hexadecimal numeric reference covering the whole
    // pair. BMP characters are kept as they are.
    EXPECT_EQ(MecsHTMLEncode(Units({0xD83D, 0xDE00})), QStringLiteral("&#x1F600;"));
    EXPECT_EQ(MecsHTMLEncode(QStringLiteral("\u3042")), QStringLiteral("\u3042"));
    EXPECT_EQ(MecsHTMLEncode(QString()), QString());

    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("&lt;x"), QStringLiteral("<x")},
        {QStringLiteral("&amp;&LT;&Gt;&QUOT;"), QStringLiteral("&<>\"")},
        {QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},  // decoded once
        {QStringLiteral("&#65;"), QStringLiteral("A")},
        {QStringLiteral("&#x41;"), QStringLiteral("A")},
        {QStringLiteral("&#X41;&#$41;&#0x41;"), QStringLiteral("AAA")},
        {QStringLiteral("&# 65;"), QStringLiteral("A")},
        {QStringLiteral("&#x1F600;!"), Units({0xD83D, 0xDE00, u'!'})},
        {QStringLiteral("&#zz;"), QStringLiteral("&#zz;")},
        {QStringLiteral("&#;"), QStringLiteral("&#;")},
        {QStringLiteral("&#65x;"), QStringLiteral("&#65x;")},
        {QStringLiteral("&#-1;&#x110000;"), QStringLiteral("&#-1;&#x110000;")},  // not code points
        {QStringLiteral("&#-$FFFFFFFFFFFFFFC0;"), QStringLiteral("&#-$FFFFFFFFFFFFFFC0;")},  // no wrap-around
        {QStringLiteral("&#65"), QStringLiteral("A")},                           // no semicolon: to the end
        {QStringLiteral("&nbsp;&"), QStringLiteral("&nbsp;&")},
        {QStringLiteral("&am"), QStringLiteral("&am")},
        {QStringLiteral("a&b"), QStringLiteral("a&b")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MecsHTMLDecode(c.in), c.out) << c.in.toStdString();

    const QString sample = QStringLiteral("<p title=\"a&b\">x > y</p>") + Units({0xD83D, 0xDE00});
    // Encoding and then decoding returns the original text, including the pair.
    EXPECT_EQ(MecsHTMLDecode(MecsHTMLEncode(sample)), sample);
}
