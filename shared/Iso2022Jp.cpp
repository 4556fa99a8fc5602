#include "shared/Iso2022Jp.h"

#include "shared/Codec.h"
#include "shared/RecentLookups.h"
#include "shared/WidenAscii.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <QtEndian>

namespace Iso2022Jp {

namespace {

constexpr char ESC = 0x1B;
constexpr char SO = 0x0E;
constexpr char SI = 0x0F;
constexpr char16_t kReplacement = 0xFFFD;

// JIS X 0208 row and cell (1-94 each) to the Shift_JIS bytes of code page 932.
void JisToSjis(int row, int cell, uchar &lead, uchar &trail)
{
    lead = uchar((row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0));
    if (row % 2 == 1)
        trail = uchar(cell + 0x3F + (cell >= 64 ? 1 : 0));
    else
        trail = uchar(cell + 0x9E);
}

// Shift_JIS bytes of rows 1-94 to JIS X 0208 bytes (0x21-0x7E each).
void SjisToJis(uchar lead, uchar trail, uchar &first, uchar &second)
{
    int row = lead <= 0x9F ? (lead - 0x81) * 2 + 1 : (lead - 0xC1) * 2 + 1;
    int cell;
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x9E;
    } else {
        cell = trail - 0x3F - (trail >= 0x80 ? 1 : 0);
    }
    first = uchar(row + 0x20);
    second = uchar(cell + 0x20);
}

bool IsSjisLead(uchar b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool IsSjisTrail(uchar b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

struct Tables
{
    // JIS X 0208 (row - 1) * 94 + (cell - 1) to its character in code page 932.
    std::array<char16_t, 94 * 94> jis{};
    // IBM extension (lead FA-FC) to the NEC-selected code (lead ED/EE) of the same character, 0 if none.
    std::array<quint16, 3 * 256> ibmToNec{};
};

char16_t DecodeSjisPair(UConverter *cnv, uchar lead, uchar trail)
{
    const char bytes[2] = {char(lead), char(trail)};
    UChar out[4];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_reset(cnv);
    const int32_t n = ucnv_toUChars(cnv, out, 4, bytes, 2, &err);
    return U_SUCCESS(err) && n == 1 ? char16_t(out[0]) : kReplacement;
}

std::unique_ptr<Tables> BuildTables()
{
    auto tables = std::make_unique<Tables>();
    tables->jis.fill(kReplacement);
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(Codec::ConverterName(932), &err);
    if (U_FAILURE(err) || cnv == nullptr)
        return tables;
    // Without a callback of ours ICU reports undefined pairs as U+001A or U+FFFD.
    auto defined = [](char16_t c) { return c != kReplacement && c != 0x1A; };
    for (int row = 1; row <= 94; ++row) {
        char bytes[2 * 94];
        for (int cell = 1; cell <= 94; ++cell) {
            uchar lead;
            uchar trail;
            JisToSjis(row, cell, lead, trail);
            bytes[2 * (cell - 1)] = char(lead);
            bytes[2 * (cell - 1) + 1] = char(trail);
        }
        char16_t decoded[94];
        // The row as one run; pair by pair unless each pair gave one character of its own.
        if (!Codec::DecodePairs(cnv, bytes, 94, decoded)) {
            for (int cell = 0; cell < 94; ++cell)
                decoded[cell] = DecodeSjisPair(cnv, uchar(bytes[2 * cell]), uchar(bytes[2 * cell + 1]));
        }
        for (int cell = 0; cell < 94; ++cell) {
            if (defined(decoded[cell]))
                tables->jis[(row - 1) * 94 + cell] = decoded[cell];
        }
    }
    // The NEC-selected IBM extensions sit in rows 89-92 (Shift_JIS ED40-EEFC).
    std::vector<quint16> necOf(0x10000, 0);
    for (int lead = 0xED; lead <= 0xEE; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!IsSjisTrail(uchar(trail)))
                continue;
            const char16_t c = DecodeSjisPair(cnv, uchar(lead), uchar(trail));
            if (defined(c) && necOf[c] == 0)
                necOf[c] = quint16((lead << 8) | trail);
        }
    for (int lead = 0xFA; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!IsSjisTrail(uchar(trail)))
                continue;
            const char16_t c = DecodeSjisPair(cnv, uchar(lead), uchar(trail));
            if (defined(c))
                tables->ibmToNec[(lead - 0xFA) * 256 + trail] = necOf[c];
        }
    ucnv_close(cnv);
    return tables;
}

const Tables &GetTables()
{
    static const std::unique_ptr<Tables> tables = BuildTables();
    return *tables;
}

// Half-width katakana U+FF61-U+FF9F to full-width, one character each.
constexpr char16_t kFullWidthKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};
static_assert(std::size(kFullWidthKana) == 0xFF9F - 0xFF61 + 1);

enum class Mode { Ascii, Kanji, Kana };

} // namespace

namespace {

// The decoding table: the two bytes of a JIS X 0208 pair, read as one little-endian 16-bit
// word (lead + trail * 256, both bytes 21-7E), to its character; row 10 ("*" lead, unused in
// JIS X 0208) holds half-width katakana for trail bytes 21-5F. Every other word is 0, which no
// pair decodes to, so that one look-up both tests and decodes a pair.
using DecodeTable = std::array<char16_t, 65536>;

constexpr size_t PairCell(unsigned lead, unsigned trail)
{
    return lead | trail << 8;
}

std::unique_ptr<DecodeTable> MakeDecodeTable(const Tables &tables)
{
    auto table = std::make_unique<DecodeTable>();
    table->fill(0);
    for (unsigned lead = 0x21; lead <= 0x7E; ++lead)
        for (unsigned trail = 0x21; trail <= 0x7E; ++trail)
            (*table)[PairCell(lead, trail)] = tables.jis[size_t((lead - 0x21) * 94 + (trail - 0x21))];
    for (unsigned trail = 0x21; trail <= 0x5F; ++trail)
        (*table)[PairCell(0x2A, trail)] = char16_t(0xFF61 + (trail - 0x21));
    return table;
}

const DecodeTable &PlainTable()
{
    static const std::unique_ptr<DecodeTable> table = MakeDecodeTable(GetTables());
    return *table;
}

// The decoding table with a fix applied to each of its characters; null when the fix changes a
// character the decoder writes without the table (ASCII and control codes, half-width katakana,
// U+FFFD) or the length of a text: such a fix runs after the decoding.
class FixedTables
{
public:
    // Each thread keeps the last answer: a decoder asks for the same fix line after line.
    static const DecodeTable *Get(Codec::UnitFix fix)
    {
        thread_local TRecentLookups<Codec::UnitFix, const DecodeTable *, 1> last;
        return last.Get(fix, [](Codec::UnitFix key) { return Instance().Find(key); });
    }

private:
    static FixedTables &Instance()
    {
        static FixedTables instance;
        return instance;
    }

    const DecodeTable *Find(Codec::UnitFix fix)
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        const auto found = FTables.find(fix);
        if (found != FTables.end())
            return found->second.get();
        std::unique_ptr<DecodeTable> table = Build(fix);
        return FTables.emplace(fix, std::move(table)).first->second.get();
    }

    static std::unique_ptr<DecodeTable> Build(Codec::UnitFix fix)
    {
        const std::vector<char16_t> map = Codec::UnitMap(fix);
        if (map.empty())
            return nullptr;
        const auto unchanged = [&map](char16_t first, char16_t last) {
            for (char32_t c = first; c <= last; ++c)
                if (map[c] != c)
                    return false;
            return true;
        };
        if (!unchanged(0, 0x7F) || !unchanged(0xFF61, 0xFF9F) || !unchanged(kReplacement, kReplacement))
            return nullptr;
        auto table = std::make_unique<DecodeTable>();
        const DecodeTable &plain = PlainTable();
        // 0 stays 0 (the map leaves it); a pair the fix would make 0 leaves the fix to run after.
        for (size_t cell = 0; cell < plain.size(); ++cell) {
            (*table)[cell] = map[plain[cell]];
            if (plain[cell] != 0 && (*table)[cell] == 0)
                return nullptr;
        }
        return table;
    }

    std::mutex FMutex;
    std::map<Codec::UnitFix, std::unique_ptr<DecodeTable>> FTables;
};

// The mode an escape sequence at p[i] (an ESC) designates, and its length; 0 when the bytes
// there are no designation (unknown or cut short by the end).
// ESC ( J and ESC ( H are read as ASCII (5C stays a backslash), ESC $ ( D with the JIS X 0208
// table, and ESC & @ (the revision announcer) leaves any double-byte mode.
int Designation(const uchar *p, qsizetype i, qsizetype n, Mode &mode)
{
    if (i + 2 >= n)
        return 0;
    const uchar second = p[i + 2];
    switch (p[i + 1]) {
    case '(':
        switch (second) {
        case 'B':
        case 'J':
        case 'H': mode = Mode::Ascii; return 3;
        case 'I': mode = Mode::Kana; return 3;
        default: return 0;
        }
    case '$':
        switch (second) {
        case 'B':
        case '@': mode = Mode::Kanji; return 3;
        case '(':
            if (i + 3 < n && p[i + 3] == 'D') {
                mode = Mode::Kanji;
                return 4;
            }
            return 0;
        default: return 0;
        }
    case '&':
        if (second == '@') {
            mode = Mode::Ascii;
            return 3;
        }
        return 0;
    default: return 0;
    }
}

// The two bytes at p as a table word (first byte low).
inline quint16 WordAt(const uchar *p)
{
    quint16 word;
    std::memcpy(&word, p, 2);
    return qFromLittleEndian(word);
}

// Whether p[i] starts the escape sequence ESC first second.
inline bool IsSequenceAt(const uchar *p, qsizetype i, qsizetype n, char first, char second)
{
    return n - i >= 3 && p[i] == uchar(ESC) && WordAt(p + i + 1) == quint16(uchar(first) | uchar(second) << 8);
}

// Reads the pairs from p[i] on while the table decodes them, two at a time.
inline void ReadPairs(const uchar *p, qsizetype n, qsizetype &i, const DecodeTable &table, char16_t *out, qsizetype &w)
{
    qsizetype at = i;
    qsizetype to = w;
    const qsizetype lastStart = n - 4; // two pairs are read at each start
    for (;;) {
        if (at > lastStart) {
            if (n - at >= 2) {
                const char16_t c = table[WordAt(p + at)];
                if (c != 0) {
                    out[to++] = c;
                    at += 2;
                }
            }
            break;
        }
        const char16_t first = table[WordAt(p + at)];
        const char16_t second = table[WordAt(p + at + 2)];
        // Both are written (four bytes left leave room for them); a 0 is overwritten later.
        out[to] = first;
        out[to + 1] = second;
        if (first == 0)
            break;
        if (second == 0) {
            at += 2;
            ++to;
            break;
        }
        at += 4;
        to += 2;
    }
    i = at;
    w = to;
}

// The state of a decode: SO remembers the mode that SI returns to; a designation sets both
// (outside a shift the two are the same).
struct TDecodeState
{
    Mode Current = Mode::Ascii;
    Mode ShiftIn = Mode::Ascii;
};

// Runs of plain characters in the current mode, without the checks of DecodeByte. The usual
// switches between them (ESC $ B after ASCII, ESC ( B after JIS X 0208) are taken at once, in ASCII
// without leaving it. False when the bytes have ended; otherwise i is at a byte for DecodeByte.
inline bool ReadRuns(const uchar *p, qsizetype n, qsizetype &i, const DecodeTable &table, char16_t *out, qsizetype &w,
                     TDecodeState &state)
{
    if (state.Current == Mode::Ascii) {
        for (;;) {
            Codec::WidenAscii<ESC, SO, SI>(p, n, i, out, w);
            if (i == n)
                return false;
            if (!IsSequenceAt(p, i, n, '$', 'B'))
                return true;
            i += 3;
            ReadPairs(p, n, i, table, out, w);
            if (i == n)
                return false;
            if (!IsSequenceAt(p, i, n, '(', 'B')) {
                state.Current = state.ShiftIn = Mode::Kanji;
                return true;
            }
            i += 3;
        }
    }
    if (state.Current == Mode::Kanji) {
        ReadPairs(p, n, i, table, out, w);
        if (i == n)
            return false;
        if (IsSequenceAt(p, i, n, '(', 'B')) {
            state.Current = state.ShiftIn = Mode::Ascii;
            i += 3;
            return i < n && ReadRuns(p, n, i, table, out, w, state);
        }
    }
    return true;
}

// The byte at i: an escape sequence, a shift, or one character of the current mode. Answers the
// number of bytes taken.
inline qsizetype DecodeByte(const uchar *p, qsizetype n, qsizetype i, char16_t *out, qsizetype &w, TDecodeState &state)
{
    const uchar b = p[i];
    if (b == uchar(ESC)) {
        if (const int length = Designation(p, i, n, state.Current)) {
            state.ShiftIn = state.Current;
            return length;
        }
        out[w++] = char16_t(b);
    } else if (b == uchar(SO)) {
        state.ShiftIn = state.Current;
        state.Current = Mode::Kana;
    } else if (b == uchar(SI)) {
        state.Current = state.ShiftIn;
    } else if (b >= 0x80) {
        out[w++] = b >= 0xA1 && b <= 0xDF ? char16_t(0xFF61 + (b - 0xA1)) : kReplacement;
    } else if (b <= 0x20 || b == 0x7F) {
        out[w++] = char16_t(b);
    } else if (state.Current == Mode::Kana) {
        out[w++] = b <= 0x5F ? char16_t(0xFF61 + (b - 0x21)) : kReplacement;
    } else if (state.Current == Mode::Kanji) {
        // A lead byte without a trail byte of its range (pairs were read before).
        out[w++] = kReplacement;
    } else {
        out[w++] = char16_t(b);
    }
    return 1;
}

// Decodes the n bytes at p into out, which has room for n code units (no byte makes more than
// one); answers the number written.
qsizetype DecodeInto(const uchar *p, qsizetype n, const DecodeTable &table, char16_t *out)
{
    qsizetype w = 0;
    TDecodeState state;
    qsizetype i = 0;
    while (i < n && ReadRuns(p, n, i, table, out, w, state))
        i += DecodeByte(p, n, i, out, w, state);
    return w;
}

QString DecodeWith(QByteArrayView bytes, const DecodeTable &table)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    QString result(n, Qt::Uninitialized);
    result.truncate(DecodeInto(p, n, table, reinterpret_cast<char16_t *>(result.data())));
    return result;
}

} // namespace

QString Decode(QByteArrayView bytes)
{
    return DecodeWith(bytes, PlainTable());
}

QString Decode(QByteArrayView bytes, Codec::UnitFix fix)
{
    if (fix == nullptr)
        return Decode(bytes);
    if (const DecodeTable *table = FixedTables::Get(fix))
        return DecodeWith(bytes, *table);
    return fix(Decode(bytes));
}

TFixedDecoder::TFixedDecoder(Codec::UnitFix fix)
{
    FTable = fix == nullptr ? &PlainTable() : FixedTables::Get(fix);
}

qsizetype TFixedDecoder::DecodeTo(QByteArrayView bytes, char16_t *out) const
{
    if (FTable == nullptr)
        return -1;
    return DecodeInto(reinterpret_cast<const uchar *>(bytes.data()), bytes.size(), *FTable, out);
}

namespace {

// Code page 50220 writes half-width katakana as their full-width forms; the text itself otherwise.
QStringView FoldHalfWidthKana(QStringView text, quint16 codePage, QString &folded)
{
    if (codePage != 50220)
        return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0xFF61 && c <= 0xFF9F) {
            if (folded.isNull())
                folded = text.toString();
            folded[i] = QChar(kFullWidthKana[c - 0xFF61]);
        }
    }
    return folded.isNull() ? text : QStringView(folded);
}

// The JIS X 0208 code of a Shift_JIS pair, IBM extensions by their NEC code; false for a pair
// without one (the user-defined area, an IBM extension NEC lacks).
bool JisPairOf(uchar lead, uchar trail, const Tables &tables, uchar &first, uchar &second)
{
    if (lead >= 0xFA) {
        const quint16 nec = tables.ibmToNec[(lead - 0xFA) * 256 + trail];
        if (nec == 0)
            return false;
        lead = uchar(nec >> 8);
        trail = uchar(nec & 0xFF);
    } else if (lead >= 0xF0) {
        return false;
    }
    SjisToJis(lead, trail, first, second);
    return true;
}

// The bytes of the encoded text with the escape sequences and shifts their modes need.
class TJisWriter
{
public:
    explicit TJisWriter(qsizetype reserve) { FResult.reserve(reserve); }

    void Ascii(char c)
    {
        LeaveShift();
        ToMode(Mode::Ascii);
        FResult.append(c);
    }
    // A half-width katakana (0xA1-0xDF): shifted out (50222) or in the katakana set.
    void Kana(uchar b, bool shiftOut)
    {
        if (shiftOut) {
            if (FMode == Mode::Kanji)
                ToMode(Mode::Ascii);
            if (!FShifted) {
                FResult.append(SO);
                FShifted = true;
            }
        } else {
            ToMode(Mode::Kana);
        }
        FResult.append(char(b - 0x80));
    }
    void Kanji(uchar first, uchar second)
    {
        LeaveShift();
        ToMode(Mode::Kanji);
        FResult.append(char(first));
        FResult.append(char(second));
    }
    // Ends in ASCII, unshifted.
    QByteArray Finish()
    {
        LeaveShift();
        ToMode(Mode::Ascii);
        return FResult;
    }

private:
    void LeaveShift()
    {
        if (FShifted) {
            FResult.append(SI);
            FShifted = false;
        }
    }
    void ToMode(Mode wanted)
    {
        if (FMode == wanted)
            return;
        switch (wanted) {
        case Mode::Ascii: FResult.append("\x1B(B", 3); break;
        case Mode::Kanji: FResult.append("\x1B$B", 3); break;
        case Mode::Kana: FResult.append("\x1B(I", 3); break;
        }
        FMode = wanted;
    }

    QByteArray FResult;
    Mode FMode = Mode::Ascii;
    bool FShifted = false;
};

} // namespace

QByteArray Encode(QStringView text, quint16 codePage)
{
    QString folded;
    const QByteArray sjis = Codec::Encode(FoldHalfWidthKana(text, codePage, folded), 932);
    const Tables &tables = GetTables();
    TJisWriter writer(sjis.size() + sjis.size() / 2 + 8);
    const auto *p = reinterpret_cast<const uchar *>(sjis.constData());
    const qsizetype n = sjis.size();
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = p[i];
        if (b < 0x80) {
            writer.Ascii(char(b));
        } else if (b >= 0xA1 && b <= 0xDF) {
            writer.Kana(b, codePage == 50222);
        } else if (IsSjisLead(b) && i + 1 < n && IsSjisTrail(p[i + 1])) {
            uchar first;
            uchar second;
            if (JisPairOf(b, p[++i], tables, first, second))
                writer.Kanji(first, second);
            else
                writer.Ascii('?');
        } else {
            writer.Ascii('?');
        }
    }
    return writer.Finish();
}

} // namespace Iso2022Jp
