// The ISO-2022-JP decoder against a reading written the plain way: one byte at a time, each pair
// looked up alone in code page 932 through ICU. The inputs put runs of ASCII and of pairs of many
// lengths around the blocks the decoder reads at once (two pairs, eight and sixteen ASCII bytes,
// and the 16/32/64-byte blocks of vector code), and every kind of byte that ends a run.

#include "shared/Codec.h"
#include "shared/Iso2022Jp.h"
#include "shared/MECSUtils.h"
#include "tests/common/DecodeReference.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// The character of each JIS X 0208 pair: its Shift_JIS pair of code page 932 read alone by ICU,
// U+FFFD where ICU has none; row 10 of the "*" lead holds half-width katakana for trails 21-5F.
class ReferencePairs
{
public:
    static const ReferencePairs &Get()
    {
        static const ReferencePairs pairs;
        return pairs;
    }

    char16_t At(uchar lead, uchar trail) const { return FCells[size_t((lead - 0x21) * 94 + (trail - 0x21))]; }

private:
    ReferencePairs()
    {
        FCells.fill(0xFFFD);
        UErrorCode err = U_ZERO_ERROR;
        UConverter *cnv = ucnv_open(Codec::ConverterName(932), &err);
        if (U_FAILURE(err) || cnv == nullptr)
            return;
        for (int row = 1; row <= 94; ++row) {
            for (int cell = 1; cell <= 94; ++cell) {
                FCells[size_t((row - 1) * 94 + (cell - 1))] = row == 10 && cell <= 63
                                                                   ? char16_t(0xFF61 + cell - 1)
                                                                   : DecodeReference::JisPairBySjis(cnv, row, cell);
            }
        }
        ucnv_close(cnv);
    }

    std::array<char16_t, 94 * 94> FCells{};
};

QString ReferenceDecode(const QByteArray &bytes)
{
    const ReferencePairs &pairs = ReferencePairs::Get();
    return DecodeReference::Iso2022JpByteByByte(bytes, [&pairs](uchar lead, uchar trail) { return pairs.At(lead, trail); });
}

struct RunCase
{
    std::string name;
    QByteArray bytes;
};

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

// Pairs of hiragana, kanji, symbols, NEC row 13, the "*" kana row and the last cell, in turn.
QByteArray Pairs(int count)
{
    static const QByteArray cycle = "$\"4A!A-!*1~~F|$s0!|b*^t&";
    QByteArray run;
    for (int k = 0; k < count; ++k)
        run += cycle.mid((2 * k) % cycle.size(), 2);
    return run;
}

QByteArray Ascii(int count)
{
    QByteArray run;
    for (int k = 0; k < count; ++k)
        run += char('!' + (k * 7) % 94);
    return run;
}

std::vector<RunCase> Cases()
{
    std::vector<RunCase> cases{
        {"Empty", QByteArray()},
        {"OneAsciiByte", "A"},
        {"LoneEsc", "\x1B"},
        {"PairOnly", "\x1B$B$\""},
        {"LoneLeadAtEnd", "\x1B$B$\"$"},
        {"LoneLeadAtEndOfLongRun", "\x1B$B" + Pairs(20) + "$"},
        {"UnmappedPair", "\x1B$B$\")!$\"\x1B(B"},
        {"UnmappedPairsInLongRun", "\x1B$B" + Pairs(9) + ")!)\"" + Pairs(9) + "\x1B(B"},
        {"NulInKanjiRun", QByteArray("\x1B$B$\"$\0$$\x1B(B", 11)},
        {"NulInAsciiRun", QByteArray("abcdefgh\0ijklmnopqrstuvwxyz", 27)},
        {"NulBetweenPairs", QByteArray("\x1B$B$\"$\"\0$\"$\"$\"$\"$\"$\"$\"\x1B(B", 26)},
        {"ControlBytesInKanjiRun", "\x1B$B$\"\r\n$\"\t$\" $\"\x7F$\"\x1B(B"},
        {"ControlTrailByte", "\x1B$B$\"$\x01$\"\x1B(B"},
        {"HighBytesInKanjiRun", "\x1B$B$\"\xB1$\"\xFF$\"\x80$\"\x1B(B"},
        {"HighBytesInAsciiRun", "0123456789abcdef\xA1\xDF\xE0\xFF"
                                "0123456789abcdef"},
        {"HighTrailByte", "\x1B$B$\xA2$\"\x1B(B"},
        {"SoSiInAscii", "AB\x0E"
                        "12\x0F"
                        "CD"},
        {"SoSiInKanjiRun", "\x1B$B$\"\x0E"
                           "1\x0F$\"$\"\x1B(B"},
        {"SoThenKanjiDesignation", "\x0E"
                                   "1\x1B$B$\"\x0F$\"\x1B(B"},
        {"SiWithoutSo", "A\x0F"
                        "B"},
        {"KanaRunPastBlocks", "\x1B(I" + Ascii(40) + "\x1B(B"},
        {"DesignationAsciiB", "\x1B$B$\"\x1B(BA"},
        {"DesignationAsciiJ", "\x1B$B$\"\x1B(J\\~"},
        {"DesignationAsciiH", "\x1B$B$\"\x1B(H\\~"},
        {"DesignationKana", "\x1B(I1^\x1B(B"},
        {"DesignationKanjiB", "\x1B$B$\"$$"},
        {"DesignationKanjiAt", "\x1B$@$\"$$"},
        {"DesignationKanjiParenD", "\x1B$(D$\"$$"},
        {"RevisionAnnouncer", "\x1B$B$\"\x1B&@$\""},
        {"UnknownEscape", "\x1B(XA\x1B$A$\""},
        {"EscapeTwice", "\x1B\x1B$B$\""},
        {"CutEscParenAtEnd", "\x1B$B$\"\x1B("},
        {"CutEscDollarAtEnd", "A\x1B$"},
        {"CutEscDollarParenAtEnd", "\x1B$B$\"\x1B$("},
        {"CutEscAmpersandAtEnd", "\x1B$B$\"\x1B&"},
        {"KanjiModeLeftOpen", "\x1B$B" + Pairs(12)},
        {"AsciiLetterInKanjiMode", "\x1B$B$\"a$\""},
    };
    // ASCII runs of every length around the blocks, then ended by the end or by each stop.
    for (const int length : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65}) {
        const std::string size = std::to_string(length);
        cases.push_back({"Ascii" + size, Ascii(length)});
        cases.push_back({"Ascii" + size + "ThenEsc", Ascii(length) + "\x1B$B$\""});
        cases.push_back({"Ascii" + size + "ThenSo", Ascii(length) + "\x0E"
                                                                    "1"});
        cases.push_back({"Ascii" + size + "ThenHighByte", Ascii(length) + "\x80" + Ascii(3)});
    }
    // Runs of pairs of odd and even byte lengths across 16, 32 and 64 bytes, at each start
    // within a block, closed, left open, or ended by a byte out of range.
    for (const int count : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33}) {
        for (const int before : {0, 1, 2, 3, 13}) {
            const std::string name = "Pairs" + std::to_string(count) + "After" + std::to_string(before) + "Ascii";
            const QByteArray start = Ascii(before) + "\x1B$B" + Pairs(count);
            cases.push_back({name + "Closed", start + "\x1B(B"});
            cases.push_back({name + "ClosedThenAscii", start + "\x1B(B" + Ascii(5)});
            cases.push_back({name + "LeftOpen", start});
            cases.push_back({name + "ThenLoneLead", start + "$"});
            cases.push_back({name + "ThenSpace", start + " " + Pairs(2) + "\x1B(B"});
            cases.push_back({name + "ThenUnmapped", start + ")!" + Pairs(2) + "\x1B(B"});
        }
    }
    // Short runs of pairs at the end of longer texts, the units written filling the room.
    for (const int tail : {0, 1, 2, 3, 5, 7}) {
        for (const int count : {1, 2, 3, 4, 6}) {
            const std::string name = "Last" + std::to_string(count) + "PairsThen" + std::to_string(tail) + "Bytes";
            cases.push_back({name + "AfterAscii", Ascii(30) + "\x1B$B" + Pairs(count) + "\x1B(B" + Ascii(tail)});
            cases.push_back(
                {name + "AfterPairs", "\x1B$B" + Pairs(12) + "\x1B(B \x1B$B" + Pairs(count) + "\x1B(B" + Ascii(tail)});
        }
    }
    return cases;
}

class Iso2022JpRuns : public testing::TestWithParam<RunCase>
{};

TEST_P(Iso2022JpRuns, ReadsAsThePlainReading)
{
    const QByteArray &bytes = GetParam().bytes;
    const QString expected = ReferenceDecode(bytes);
    // The input in memory of exactly its size, so that a read past it shows under the sanitizer.
    const auto input = std::make_unique<char[]>(size_t(bytes.size()) + (bytes.isEmpty() ? 1 : 0));
    std::copy(bytes.begin(), bytes.end(), input.get());
    const QByteArrayView view(input.get(), bytes.size());

    EXPECT_EQ(Iso2022Jp::Decode(view), expected);

    const Codec::UnitFix fix = &MECSUtils::MecsMappingFix_JISX0208ToUnicode;
    EXPECT_EQ(Iso2022Jp::Decode(view, fix), fix(QString(expected)));
    for (const Codec::UnitFix decoderFix : {Codec::UnitFix(nullptr), fix}) {
        const Iso2022Jp::TFixedDecoder decoder(decoderFix);
        ASSERT_TRUE(decoder.HasTable());
        std::vector<char16_t> room(size_t(bytes.size()));
        const qsizetype units = decoder.DecodeTo(view, room.data());
        ASSERT_GE(units, 0);
        EXPECT_EQ(QStringView(room.data(), units), decoderFix ? fix(QString(expected)) : expected)
            << (decoderFix ? "with the fix" : "without a fix");
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Iso2022JpRuns, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<RunCase> &info) { return info.param.name; });

} // namespace
