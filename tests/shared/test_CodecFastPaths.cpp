// The decoders of our own (the Shift_JIS table with its runs of pairs, the UTF-8 loop with its
// runs of ASCII and of three-byte sequences) against ICU on the same bytes: every piece at every
// place around the block edges, runs of each length, and texts that end in the middle of a
// character.

#include "shared/Codec.h"
#include "shared/MECSUtils.h"
#include "tests/common/DecodeReference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The JIS fix as a Codec::UnitFix. Each case runs once with it and once with no fix.
const Codec::UnitFix kJisFix = &MECSUtils::MecsMappingFix_JISX0208ToUnicode;

// ICU on the shared converter (932 with its control codes as Windows has them), then the fix.
QString Reference(const QByteArray &bytes, quint16 codePage, Codec::UnitFix fix)
{
    // ICU gets no fix here, so the fix is applied last: decode first, then (for 932) the control
    // codes, then the fix.
    QString text = DecodeReference::IcuThen(bytes, codePage, nullptr);
    // Only code page 932 gets the control-code step. UTF-8 text goes from ICU straight to the fix.
    if (codePage == 932)
        text = DecodeReference::Cp932ControlsAsThemselves(std::move(text));
    // A null fix returns the ICU text as it is.
    return fix != nullptr ? fix(std::move(text)) : text;
}

// One test parameter. Its name becomes the gtest name through the lambda given to
// INSTANTIATE_TEST_SUITE_P, so every name must be unique and use only letters, digits and
// underscores.
struct FastPathCase
{
    std::string name;
    quint16 codePage;
    QByteArray bytes;
    // Checked against the sign of what DecodeCompleteTo returns, not against the decoded text.
    bool wellFormed; // read whole by the decoder of our own, without ICU
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const FastPathCase &c, std::ostream *os) { *os << c.name; }

// Space-separated hex for failure messages, for example "e6 b3 a8" for the UTF-8 kanji.
std::string Hex(const QByteArray &bytes) { return bytes.toHex(' ').toStdString(); }

// A byte sequence to place at every offset, with the outcome expected from the decoder of our own.
struct Piece
{
    const char *name;
    QByteArray bytes;
    bool wellFormed;
};

// A piece put at each byte offset from 0 to 70 (the filler before it is whole characters and
// ASCII), then a long run of characters after it.
void PiecesAtEveryPlace(std::vector<FastPathCase> &cases, quint16 codePage, const QByteArray &character,
                        const std::vector<Piece> &pieces)
{
    // This is 3 for the UTF-8 kanji and 2 for the Shift_JIS pair. The filler is built from it so
    // that it is exactly `at` bytes long.
    const qsizetype width = character.size();
    for (const Piece &piece : pieces)
        for (int at = 0; at <= 70; ++at) {
            // For at = 7 and width 3, this gives two characters (6 bytes) and one 'x', so the
            // piece starts at byte 7. For width 2, it gives three pairs and one 'x'.
            QByteArray bytes = character.repeated(at / width) + QByteArray(at % width, 'x');
            bytes += piece.bytes;
            // The run after the piece makes the decoder go back to its run path right after the
            // piece: 72 bytes for UTF-8 and 48 for Shift_JIS.
            bytes += character.repeated(24);
            // Names run from "<piece>_at_0" to "<piece>_at_70", which is 71 cases for each piece.
            cases.push_back({std::string(piece.name) + "_at_" + std::to_string(at), codePage, bytes, piece.wellFormed});
        }
}

std::vector<FastPathCase> Utf8Cases()
{
    std::vector<FastPathCase> cases;
    const QByteArray kanji = "\xE6\xB3\xA8"; // U+6CE8, not fixed
    // Marked well-formed, but the test skips the unit checks for empty input after the overrun
    // check.
    cases.push_back({"empty", 65001, QByteArray(), true});
    // Lengths one below, at and one above 16, 32 and 64. The 55-character sentence is doubled to
    // 110 bytes so that left(65) still has enough to take.
    for (int length : {1, 15, 16, 17, 31, 32, 33, 63, 64, 65}) {
        const QByteArray ascii = QByteArray("The quick brown fox jumps over the lazy dog 0123456789 ").repeated(2).left(length);
        cases.push_back({"ascii_" + std::to_string(length), 65001, ascii, true});
        cases.push_back({"ascii_" + std::to_string(length) + "_then_kanji", 65001, ascii + kanji.repeated(8), true});
        // The NUL makes the text length + 1 bytes and puts a zero byte at the end of the ASCII
        // run.
        cases.push_back({"ascii_" + std::to_string(length) + "_with_nul_last", 65001, ascii + '\0', true});
    }
    // Runs of 1 to 24 kanji, up to 72 bytes, each ending cleanly or in a cut sequence.
    for (int count = 1; count <= 24; ++count) {
        const std::string n = std::to_string(count);
        cases.push_back({"kanji_run_" + n, 65001, kanji.repeated(count), true});
        cases.push_back({"kanji_run_" + n + "_then_ascii", 65001, kanji.repeated(count) + "ab", true});
        // Every cut ending is ill-formed, so the decoder must decline (return a negative count)
        // and leave the text to ICU.
        cases.push_back({"kanji_run_" + n + "_cut_to_two_bytes", 65001, kanji.repeated(count) + "\xE3\x81", false});
        cases.push_back({"kanji_run_" + n + "_cut_to_lead", 65001, kanji.repeated(count) + "\xE3", false});
        cases.push_back({"kanji_run_" + n + "_four_byte_cut", 65001, kanji.repeated(count) + "\xF0\x9F\x98", false});
        cases.push_back({"kanji_run_" + n + "_two_byte_cut", 65001, kanji.repeated(count) + "\xC3", false});
    }
    // Kana and punctuation (U+3001, below the fix's highest unit) mixed with kanji, one of each.
    cases.push_back({"kana_punctuation_kanji", 65001,
                     QByteArray("\xE3\x81\x93\xE3\x80\x81\xE6\xB3\xA8\xE3\x80\x82\xE3\x82\xA2").repeated(9), true});
    // A run made only of a unit that the fix changes, with no unfixed kanji between.
    cases.push_back({"wave_dashes_only", 65001, QByteArray("\xE3\x80\x9C").repeated(20), true});
    // The surrounding character is the unfixed kanji, so any change in the output comes from the
    // piece alone.
    PiecesAtEveryPlace(cases, 65001, kanji,
                       {
                           {"nul", QByteArray(1, '\0'), true},
                           {"ascii", "a", true},
                           {"two_byte", "\xC3\xA9", true},
                           {"four_byte", "\xF0\x9F\x98\x80", true},
                           {"fixed_wave_dash", "\xE3\x80\x9C", true},
                           {"fixed_minus", "\xE2\x88\x92", true},
                           {"ideographic_comma", "\xE3\x80\x81", true},
                           {"lowest_three_byte", "\xE0\xA0\x80", true},
                           {"highest_three_byte", "\xEF\xBF\xBF", true},
                           {"below_surrogates", "\xED\x9F\xBF", true},
                           {"above_surrogates", "\xEE\x80\x80", true},
                           {"overlong_three_byte", "\xE0\x9F\xBF", false},
                           {"overlong_nul", "\xE0\x80\x80", false},
                           {"overlong_two_byte", "\xC0\xAF", false},
                           {"overlong_four_byte", "\xF0\x8F\xBF\xBF", false},
                           {"first_surrogate", "\xED\xA0\x80", false},
                           {"last_surrogate", "\xED\xBF\xBF", false},
                           {"lone_continuation_80", "\x80", false},
                           {"lone_continuation_bf", "\xBF", false},
                           {"cut_three_byte", "\xE3\x81", false},
                           {"bad_second_byte", "\xE3\x41\x82", false},
                           {"bad_third_byte", "\xE3\x81\xC0", false},
                           {"lead_f5", "\xF5\x80\x80\x80", false},
                           {"byte_ff", "\xFF", false},
                       });
    return cases;
}

std::vector<FastPathCase> Cp932Cases()
{
    std::vector<FastPathCase> cases;
    // Two bytes per character, so the Shift_JIS filler is pairs plus at most one 'x'.
    const QByteArray kanji = "\x92\x8D"; // U+6CE8
    cases.push_back({"sjis_empty", 932, QByteArray(), true});
    for (int length : {1, 15, 16, 17, 31, 32, 33, 63, 64, 65})
        cases.push_back({"sjis_ascii_" + std::to_string(length), 932, QByteArray(length, 'k'), true});
    // Runs of up to 36 pairs, that is 72 bytes, are compared after each block edge.
    for (int count = 1; count <= 36; ++count) {
        const std::string n = std::to_string(count);
        cases.push_back({"sjis_kanji_run_" + n, 932, kanji.repeated(count), true});
        cases.push_back({"sjis_kanji_run_" + n + "_then_ascii", 932, kanji.repeated(count) + "a", true});
        cases.push_back({"sjis_kanji_run_" + n + "_then_kana", 932, kanji.repeated(count) + "\xB1", true});
        // A lead byte with no trail byte is ill-formed and must be left to ICU.
        cases.push_back({"sjis_kanji_run_" + n + "_lead_at_end", 932, kanji.repeated(count) + "\x82", false});
    }
    // Single-byte kana only, with no pairs at all.
    cases.push_back({"sjis_half_width_kana_only", 932, QByteArray("\xB1\xB2\xB3\xDF\xA1").repeated(8), true});
    PiecesAtEveryPlace(cases, 932, kanji,
                       {
                           {"sjis_nul", QByteArray(1, '\0'), true},
                           {"sjis_ascii", "a", true},
                           {"sjis_half_width_kana", "\xB1", true},
                           {"sjis_hiragana", "\x82\xA0", true},
                           {"sjis_wave_dash", "\x81\x60", true},
                           {"sjis_nec_special", "\x87\x40", true},
                           {"sjis_ibm_extension", "\xFA\x40", true},
                           {"sjis_swapped_control", "\x1A\x1C\x7F", true},
                           {"sjis_trail_below_40", "\x82\x20", false},
                           {"sjis_trail_7f", "\x82\x7F", false},
                           {"sjis_unmapped_pair", "\x85\x40", false},
                           {"sjis_byte_80", "\x80", false},
                           {"sjis_byte_a0", "\xA0", false},
                           {"sjis_byte_fd", "\xFD", false},
                           {"sjis_byte_ff", "\xFF", false},
                       });
    return cases;
}

// The UTF-8 cases come first, then the 932 cases. Every 932 name starts with "sjis_", so no names
// collide.
std::vector<FastPathCase> AllCases()
{
    std::vector<FastPathCase> cases = Utf8Cases();
    for (FastPathCase &c : Cp932Cases())
        cases.push_back(std::move(c));
    return cases;
}

class CodecFastPaths : public testing::TestWithParam<FastPathCase>
{
};

TEST_P(CodecFastPaths, DecodeAsIcuThenTheFix)
{
    const FastPathCase &c = GetParam();
    // Both paths run with no fix and with the JIS fix, and each gets its own expected text.
    for (const Codec::UnitFix fix : {Codec::UnitFix(nullptr), kJisFix}) {
        const char *fixName = fix == nullptr ? "no fix" : "JIS fix";
        const QString want = Reference(c.bytes, c.codePage, fix);
        // Decode must match the reference for every case, whether or not its own decoder declines.
        EXPECT_EQ(Codec::Decode(c.bytes, c.codePage, fix), want) << fixName << ", bytes " << Hex(c.bytes);
        // The decoder of our own writes no unit past the room it is given (one a byte).
        const qsizetype n = c.bytes.size();
        // The room given is n units, one for each byte. The 32 sentinel units after it catch any
        // write past that room.
        std::vector<char16_t> out(size_t(n) + 32, u'\xA5A5');
        // This returns the number of units written, or a negative value when it leaves the text to
        // ICU.
        const qsizetype units = Codec::DecodeCompleteTo(c.bytes, c.codePage, fix, out.data());
        // The check starts at n, so any unit written past the room stops the test through ASSERT.
        for (qsizetype k = n; k < qsizetype(out.size()); ++k)
            ASSERT_EQ(out[size_t(k)], u'\xA5A5') << fixName << ": unit written at " << k << " of room " << n;
        // For empty input only the overrun check applies, so the empty cases' wellFormed is never
        // compared.
        if (c.bytes.isEmpty())
            continue;
        // The output is compared only when the decoder accepted the text. A declined decode may
        // leave anything in the buffer.
        if (units >= 0) {
            EXPECT_EQ(QStringView(out.data(), units), want) << fixName << ", bytes " << Hex(c.bytes);
        }
        // Only texts with an ill-formed or unmapped piece are left to ICU.
        EXPECT_EQ(units >= 0, c.wellFormed) << fixName << ", bytes " << Hex(c.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, CodecFastPaths, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<FastPathCase> &info) { return info.param.name; });

} // namespace
