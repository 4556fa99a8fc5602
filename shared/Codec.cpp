#include "shared/Codec.h"

#include "shared/Iso2022Jp.h"
#include "shared/RecentLookups.h"
#include "shared/WidenAscii.h"

#include <QtEndian>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Codec {

namespace {

struct PageName
{
    quint16 codePage;
    const char *name;
};

// Canonical ICU names: aliases such as "Shift_JIS" or "windows-1252" are ambiguous in ICU.
constexpr PageName kConverters[] = {
    {437, "ibm-437_P100-1995"},
    {850, "ibm-850_P100-1995"},
    {852, "ibm-852_P100-1995"},
    {866, "ibm-866_P100-1995"},
    {874, "windows-874-2000"},
    {932, "ibm-943_P15A-2003"},
    {936, "windows-936-2000"},
    {949, "windows-949-2000"},
    {950, "windows-950-2000"},
    {1250, "ibm-5346_P100-1998"},
    {1251, "ibm-5347_P100-1998"},
    {1252, "ibm-5348_P100-1997"},
    {1253, "ibm-5349_P100-1998"},
    {1254, "ibm-5350_P100-1998"},
    {1255, "ibm-9447_P100-2002"},
    {1256, "ibm-9448_X100-2005"},
    {1257, "ibm-9449_P100-2002"},
    {1258, "ibm-5354_P100-1998"},
    {10000, "macos-0_2-10.2"},
    {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},
    {20127, "US-ASCII"},
    {20866, "ibm-878_P100-1996"},
    {20932, "euc-jp-2007"},
    {21866, "ibm-1168_P100-2002"},
    {28591, "ISO-8859-1"},
    {28592, "ibm-912_P100-1995"},
    {28593, "ibm-913_P100-2000"},
    {28594, "ibm-914_P100-1995"},
    {28595, "ibm-915_P100-1995"},
    {28596, "ibm-1089_P100-1995"},
    {28597, "ibm-9005_X110-2007"},
    {28598, "ibm-5012_P100-1999"},
    {28599, "ibm-920_P100-1995"},
    {28603, "ibm-921_P100-1995"},
    {28605, "ibm-923_P100-1998"},
    {50225, "ISO_2022,locale=ko,version=0"},
    {51932, "euc-jp-2007"},
    {51949, "ibm-970_P110_P110-2006_U2"},
    {52936, "HZ"},
    {54936, "gb18030"},
    {65000, "UTF-7"},
    {65001, "UTF-8"},
};

// ConverterName searches the table with lower_bound.
constexpr bool SortedByCodePage(const PageName *first, const PageName *last)
{
    for (const PageName *p = first; p + 1 < last; ++p)
        if (!(p->codePage < (p + 1)->codePage))
            return false;
    return true;
}
static_assert(SortedByCodePage(std::begin(kConverters), std::end(kConverters)),
              "kConverters must be sorted by code page");

bool IsUnicodePage(quint16 codePage)
{
    return codePage == 65000 || codePage == 65001 || codePage == 12000 || codePage == 12001;
}

// Undecodable bytes become U+FFFD (ICU writes U+001A for some converters).
void U_CALLCONV ToUnicodeReplacement(const void *, UConverterToUnicodeArgs *args, const char *, int32_t,
                                     UConverterCallbackReason reason, UErrorCode *err)
{
    if (reason > UCNV_IRREGULAR)
        return;
    *err = U_ZERO_ERROR;
    static const UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, err);
}

UConverter *OpenConverter(quint16 codePage, const char *name)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(name, &err);
    if (U_FAILURE(err) || cnv == nullptr)
        return nullptr;
    ucnv_setFallback(cnv, true);
    err = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv, ToUnicodeReplacement, nullptr, nullptr, nullptr, &err);
    if (!IsUnicodePage(codePage)) {
        err = U_ZERO_ERROR;
        ucnv_setSubstChars(cnv, "?", 1, &err);
    }
    return cnv;
}

// One converter per code page and thread.
class ThreadCache
{
public:
    ThreadCache() = default;
    ThreadCache(const ThreadCache &) = delete;
    ThreadCache &operator=(const ThreadCache &) = delete;
    ~ThreadCache()
    {
        for (const Entry &entry : FEntries)
            if (entry.converter != nullptr)
                ucnv_close(entry.converter);
    }

    UConverter *Get(quint16 codePage)
    {
        if (FLast != nullptr && FLast->codePage == codePage)
            return FLast->converter;
        for (Entry &entry : FEntries)
            if (entry.codePage == codePage) {
                FLast = &entry;
                return entry.converter;
            }
        const char *name = ConverterName(codePage);
        UConverter *cnv = name != nullptr ? OpenConverter(codePage, name) : nullptr;
        FEntries.push_back({codePage, cnv});
        FLast = &FEntries.back();
        return cnv;
    }

private:
    struct Entry
    {
        quint16 codePage;
        UConverter *converter;
    };
    std::vector<Entry> FEntries;
    Entry *FLast = nullptr;
};

ThreadCache &Cache()
{
    thread_local ThreadCache cache;
    return cache;
}

QString DecodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    const qsizetype count = bytes.size() / 2;
    QString result(count, Qt::Uninitialized);
    const auto *src = reinterpret_cast<const uchar *>(bytes.data());
    char16_t *dst = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0; i < count; ++i) {
        const uchar a = src[2 * i];
        const uchar b = src[2 * i + 1];
        dst[i] = bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
    }
    return result;
}

QByteArray EncodeUtf16(QStringView text, bool bigEndian)
{
    QByteArray result(text.size() * 2, Qt::Uninitialized);
    char *dst = result.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const char hi = char(unit >> 8);
        const char lo = char(unit & 0xFF);
        dst[2 * i] = bigEndian ? hi : lo;
        dst[2 * i + 1] = bigEndian ? lo : hi;
    }
    return result;
}

QString IcuDecode(UConverter *cnv, QByteArrayView bytes)
{
    // No supported converter makes more UTF-16 units than it reads bytes; the loop grows the
    // buffer all the same should one do so.
    QString result(bytes.size() + 1, Qt::Uninitialized);
    const char *src = bytes.data();
    const char *srcLimit = src + bytes.size();
    qsizetype written = 0;
    for (;;) {
        UChar *base = reinterpret_cast<UChar *>(result.data());
        UChar *target = base + written;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_toUnicode(cnv, &target, base + result.size(), &src, srcLimit, nullptr, true, &err);
        written = target - base;
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            result.resize(result.size() * 2 + 16);
            continue;
        }
        if (U_FAILURE(err))
            written = 0;
        break;
    }
    result.truncate(written);
    return result;
}

QByteArray IcuEncode(UConverter *cnv, QStringView text)
{
    QByteArray result(text.size() * ucnv_getMaxCharSize(cnv) + 16, Qt::Uninitialized);
    const UChar *src = reinterpret_cast<const UChar *>(text.utf16());
    const UChar *srcLimit = src + text.size();
    qsizetype written = 0;
    for (;;) {
        char *base = result.data();
        char *target = base + written;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_fromUnicode(cnv, &target, base + result.size(), &src, srcLimit, nullptr, true, &err);
        written = target - base;
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            result.resize(result.size() * 2 + 16);
            continue;
        }
        if (U_FAILURE(err))
            written = 0;
        break;
    }
    result.truncate(written);
    return result;
}

// Characters the code page 932 writes by best fit although its table has no mapping for them.
QString BestFit932(QStringView text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t to = 0;
        switch (text[i].unicode()) {
        case 0x00A2: to = 0xFFE0; break;
        case 0x00A3: to = 0xFFE1; break;
        case 0x00AC: to = 0xFFE2; break;
        default: break;
        }
        if (to != 0) {
            if (result.isNull())
                result = text.toString();
            result[i] = QChar(to);
        }
    }
    return result;
}

// The IBM table behind code page 932 swaps the control codes 1A, 1C and 7F as IBM's PC code
// pages do; Windows keeps each of them as itself.
char16_t FromIbmControl(char16_t c)
{
    switch (c) {
    case 0x1C: return 0x1A;
    case 0x7F: return 0x1C;
    case 0x1A: return 0x7F;
    default: return c;
    }
}

char16_t ToIbmControl(char16_t c)
{
    switch (c) {
    case 0x1A: return 0x1C;
    case 0x1C: return 0x7F;
    case 0x7F: return 0x1A;
    default: return c;
    }
}

bool IsSwappedControl(char16_t c)
{
    return c == 0x1A || c == 0x1C || c == 0x7F;
}

// A multi-byte code page as tables taken once from its ICU converter: single bytes, pairs and
// triples (after a pair that is only the start of a character). Only complete, valid characters
// are in it; a text with any other byte sequence goes to ICU, so errors and their replacement
// stay exactly ICU's.
class ByteTable
{
public:
    // adjust changes each decoded unit (the control swap of 932); false when the converter
    // cannot be read.
    bool Build(quint16 codePage, char16_t (*adjust)(char16_t))
    {
        FSingle.fill(kNone);
        FLead.fill(-1);
        UConverter *cnv = OpenConverter(codePage, ConverterName(codePage));
        if (cnv == nullptr)
            return false;
        UBool starters[256] = {};
        UErrorCode err = U_ZERO_ERROR;
        ucnv_getStarters(cnv, starters, &err);
        if (U_FAILURE(err)) {
            ucnv_close(cnv);
            return false;
        }
        const auto one = [&](const char *bytes, int size) {
            char16_t unit = 0;
            return DecodeOne(cnv, bytes, size, unit) ? adjust(unit) : kNone;
        };
        for (int b = 0; b < 256; ++b) {
            if (starters[b]) {
                FLead[size_t(b)] = qint16(FPairs.size() / 256);
                FPairs.resize(FPairs.size() + 256, kNone);
                continue;
            }
            const char byte = char(b);
            FSingle[size_t(b)] = one(&byte, 1);
        }
        FPrefix.assign(FPairs.size(), -1);
        for (int lead = 0; lead < 256; ++lead) {
            const int block = FLead[size_t(lead)];
            if (block < 0)
                continue;
            // Runs of the usual trail bytes are read at once; a pair the run does not settle is
            // read alone below.
            std::array<bool, 256> settled{};
            for (const auto &[first, last] : kTrailRuns)
                DecodeRun(cnv, char(lead), first, last, adjust, FPairs.data() + size_t(block) * 256, settled);
            for (int second = 0; second < 256; ++second) {
                if (settled[size_t(second)])
                    continue;
                const size_t at = size_t(block) * 256 + size_t(second);
                char bytes[3] = {char(lead), char(second), 0};
                FPairs[at] = one(bytes, 2);
                if (FPairs[at] != kNone || !IsPrefix(cnv, bytes, 2))
                    continue;
                FPrefix[at] = qint16(FTriples.size() / 256);
                FTriples.resize(FTriples.size() + 256, kNone);
                for (int third = 0; third < 256; ++third) {
                    bytes[2] = char(third);
                    FTriples[size_t(FPrefix[at]) * 256 + size_t(third)] = one(bytes, 3);
                }
            }
        }
        ucnv_close(cnv);
        Finish();
        return true;
    }

    // Every unit passed through map (a unit map of 65536 entries).
    ByteTable Mapped(const std::vector<char16_t> &map) const
    {
        ByteTable table = *this;
        const auto apply = [&map](char16_t &unit) {
            if (unit != kNone)
                unit = map[unit];
        };
        std::for_each(table.FSingle.begin(), table.FSingle.end(), apply);
        std::for_each(table.FPairs.begin(), table.FPairs.end(), apply);
        std::for_each(table.FTriples.begin(), table.FTriples.end(), apply);
        table.Finish();
        return table;
    }

    // The bytes decoded to dst, which has room for bytes.size() units; answers the units written,
    // or -1 when the text holds anything outside the table.
    qsizetype DecodeTo(QByteArrayView bytes, char16_t *dst) const
    {
        const auto *src = reinterpret_cast<const uchar *>(bytes.data());
        const qsizetype n = bytes.size();
        qsizetype w = 0;
        qsizetype i = 0;
        while (i < n) {
            const uchar b = src[i];
            if (b < 0x80 && FAsciiSame) {
                WidenAscii(src, n, i, dst, w);
                continue;
            }
            const char16_t single = FSingle[b];
            if (single != kNone) {
                dst[w++] = single;
                ++i;
                continue;
            }
            const int block = FLead[b];
            if (block < 0 || i + 1 >= n)
                return -1;
            const size_t at = size_t(block) * 256 + src[i + 1];
            const char16_t pair = FPairs[at];
            if (pair != kNone) {
                dst[w++] = pair;
                i += 2;
                PairRun(src, n, i, dst, w);
                continue;
            }
            const int prefix = FPrefix[at];
            if (prefix < 0 || i + 2 >= n)
                return -1;
            const char16_t triple = FTriples[size_t(prefix) * 256 + src[i + 2]];
            if (triple == kNone)
                return -1;
            dst[w++] = triple;
            i += 3;
        }
        return w;
    }

private:
    // Reads the whole pairs from src[i] on, up to the first byte that starts none (a single
    // byte, an unfinished pair, the end).
    void PairRun(const uchar *src, qsizetype n, qsizetype &i, char16_t *dst, qsizetype &w) const
    {
        const char16_t *words = FPairWords.data();
        const auto wordAt = [src](qsizetype at) {
            quint16 word;
            std::memcpy(&word, src + at, 2);
            return qFromLittleEndian(word);
        };
        qsizetype at = i;
        qsizetype to = w;
        const qsizetype lastStart = n - 4; // two pairs are read at each start
        while (at <= lastStart) {
            const char16_t first = words[wordAt(at)];
            const char16_t second = words[wordAt(at + 2)];
            // Both are written (four bytes left leave room for them); a kNone is overwritten later.
            dst[to] = first;
            dst[to + 1] = second;
            if (first == kNone)
                break;
            if (second == kNone) {
                at += 2;
                ++to;
                break;
            }
            at += 4;
            to += 2;
        }
        if (at > lastStart && n - at >= 2) {
            const char16_t pair = words[wordAt(at)];
            if (pair != kNone) {
                dst[to++] = pair;
                at += 2;
            }
        }
        i = at;
        w = to;
    }

    // Marks a byte sequence the table does not decode; no table entry is U+FFFD.
    static constexpr char16_t kNone = 0xFFFD;

    void Finish()
    {
        FAsciiSame = true;
        for (int b = 0; b < 0x80; ++b)
            FAsciiSame = FAsciiSame && FSingle[size_t(b)] == char16_t(b);
        FPairWords.assign(0x10000, kNone);
        for (int lead = 0; lead < 256; ++lead) {
            const int block = FLead[size_t(lead)];
            if (block < 0)
                continue;
            for (int second = 0; second < 256; ++second)
                FPairWords[size_t(lead | second << 8)] = FPairs[size_t(block) * 256 + size_t(second)];
        }
    }

    // Ranges of second bytes read as one run of pairs.
    static constexpr std::pair<int, int> kTrailRuns[] = {{0x40, 0x7E}, {0x80, 0xA0}, {0xA1, 0xFC}, {0xFD, 0xFE}};

    // The pairs of Lead with the second bytes First to Last decoded as one run. Where each pair
    // gives one character of its own, a character DecodeOne would give is written to Pairs and
    // the second byte marked settled; nothing is settled when the run does not split so.
    static void DecodeRun(UConverter *cnv, char lead, int first, int last, char16_t (*adjust)(char16_t),
                          char16_t *pairs, std::array<bool, 256> &settled)
    {
        const int count = last - first + 1;
        char bytes[2 * 256];
        for (int k = 0; k < count; ++k) {
            bytes[2 * k] = lead;
            bytes[2 * k + 1] = char(first + k);
        }
        char16_t units[256];
        if (!DecodePairs(cnv, bytes, count, units))
            return;
        for (int k = 0; k < count; ++k) {
            const char16_t unit = units[k];
            if (unit == 0xFFFD || QChar::isSurrogate(unit))
                continue; // DecodeOne would refuse it: read alone
            pairs[first + k] = adjust(char16_t(unit));
            settled[size_t(first + k)] = true;
        }
    }

    // One character of exactly these bytes, decoded without an error.
    static bool DecodeOne(UConverter *cnv, const char *bytes, int size, char16_t &unit)
    {
        ucnv_reset(cnv);
        UChar out[8];
        UChar *target = out;
        const char *src = bytes;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_toUnicode(cnv, &target, out + 8, &src, bytes + size, nullptr, true, &err);
        if (U_FAILURE(err) || src != bytes + size || target - out != 1 || out[0] == 0xFFFD ||
            QChar::isSurrogate(out[0]))
            return false;
        unit = out[0];
        return true;
    }

    // True when the bytes are the start of a character that goes on.
    static bool IsPrefix(UConverter *cnv, const char *bytes, int size)
    {
        ucnv_reset(cnv);
        UChar out[8];
        UChar *target = out;
        const char *src = bytes;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_toUnicode(cnv, &target, out + 8, &src, bytes + size, nullptr, false, &err);
        return U_SUCCESS(err) && src == bytes + size && target == out;
    }

    std::array<char16_t, 256> FSingle;
    std::array<qint16, 256> FLead; // block of FPairs for a lead byte
    std::vector<char16_t> FPairs;
    std::vector<char16_t> FPairWords; // FPairs by the pair's two bytes, the first one low
    std::vector<qint16> FPrefix;      // beside FPairs: block of FTriples for an unfinished pair
    std::vector<char16_t> FTriples;
    bool FAsciiSame = false; // bytes below 0x80 are the units of the same value
};

char16_t Unchanged(char16_t c)
{
    return c;
}

// The code pages read by a table: 932, and 20932 for both EUC-JP pages.
quint16 TablePage(quint16 codePage)
{
    switch (codePage) {
    case 932: return 932;
    case 20932:
    case 51932: return 20932;
    default: return 0;
    }
}

// UTF-8 read by our own loop, a fix applied to each unit as it is made.
struct Utf8Fix
{
    std::vector<char16_t> map; // units up to the highest one the fix changes
    // The fixed unit of each code a sequence of three bytes can make, 0 for the codes it cannot
    // (below 800, surrogates); empty when the fix turns some such code into 0.
    std::vector<char16_t> three;
};

// The code bits of the first two bytes of a three-byte sequence, by the two bytes as one
// little-endian word (the lead byte low); read for lead bytes E0-EF and trail bytes 80-BF only.
constexpr std::array<quint16, 0x10000> kThreeByteHigh = [] {
    std::array<quint16, 0x10000> high{};
    for (unsigned word = 0; word < 0x10000; ++word)
        high[word] = quint16(((word & 0x0Fu) << 12) | ((word & 0x3F00u) >> 2));
    return high;
}();

// The fixed units of the three-byte codes: Utf8Fix::three of a map.
std::vector<char16_t> ThreeByteUnits(const std::vector<char16_t> &map)
{
    std::vector<char16_t> three(0x10000, 0);
    for (char32_t code = 0x800; code < 0x10000; ++code) {
        if (code - 0xD800 < 0x800)
            continue;
        const char16_t unit = code < map.size() ? map[code] : char16_t(code);
        if (unit == 0)
            return {};
        three[code] = unit;
    }
    return three;
}

// The tables of the process, built on first use for each code page and fix; nullptr where a
// code page or a fix cannot be read so.
class Tables
{
public:
    // Each thread keeps the last few answers: a decoder asks for the same table line after line,
    // and a mail's parts and headers take turns between a few code pages and fixes.
    static const ByteTable *Table(quint16 tablePage, UnitFix fix)
    {
        thread_local TRecentLookups<std::pair<quint16, UnitFix>, const ByteTable *, 4> last;
        return last.Get({tablePage, fix}, [](const auto &key) { return Instance().Find(key.first, key.second); });
    }

    static const Utf8Fix *Utf8(UnitFix fix)
    {
        thread_local TRecentLookups<UnitFix, const Utf8Fix *, 1> last;
        return last.Get(fix, [](UnitFix key) { return Instance().FindUtf8(key); });
    }

private:
    static Tables &Instance()
    {
        static Tables tables;
        return tables;
    }

    const ByteTable *Find(quint16 tablePage, UnitFix fix)
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        const ByteTable *plain = FindPlain(tablePage);
        if (fix == nullptr || plain == nullptr)
            return plain;
        const auto key = std::make_pair(tablePage, reinterpret_cast<quintptr>(fix));
        const auto found = FTables.find(key);
        if (found != FTables.end())
            return found->second.get();
        std::unique_ptr<ByteTable> table;
        const std::vector<char16_t> map = UnitMap(fix);
        if (!map.empty())
            table = std::make_unique<ByteTable>(plain->Mapped(map));
        return FTables.emplace(key, std::move(table)).first->second.get();
    }

    // The table without a fix; FMutex held.
    const ByteTable *FindPlain(quint16 tablePage)
    {
        const auto key = std::make_pair(tablePage, quintptr(0));
        const auto found = FTables.find(key);
        if (found != FTables.end())
            return found->second.get();
        auto table = std::make_unique<ByteTable>();
        if (!table->Build(tablePage, tablePage == 932 ? FromIbmControl : Unchanged))
            table.reset();
        return FTables.emplace(key, std::move(table)).first->second.get();
    }

    const Utf8Fix *FindUtf8(UnitFix fix)
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        const quintptr key = reinterpret_cast<quintptr>(fix);
        const auto found = FUtf8.find(key);
        if (found != FUtf8.end())
            return found->second.get();
        std::unique_ptr<Utf8Fix> entry = std::make_unique<Utf8Fix>();
        if (fix != nullptr) {
            const std::vector<char16_t> map = UnitMap(fix);
            qsizetype top = qsizetype(map.size()) - 1;
            while (top >= 0 && map[size_t(top)] == char16_t(top))
                --top;
            bool asciiSame = !map.empty();
            for (char16_t u = 0; asciiSame && u < 0x80; ++u)
                asciiSame = map[u] == u;
            // ASCII is copied as it is: a fix that changes it is left to run on its own.
            if (asciiSame)
                entry->map.assign(map.begin(), map.begin() + (top + 1));
            else
                entry.reset();
        }
        if (entry)
            entry->three = ThreeByteUnits(entry->map);
        return FUtf8.emplace(key, std::move(entry)).first->second.get();
    }

    std::mutex FMutex;
    std::map<std::pair<quint16, quintptr>, std::unique_ptr<ByteTable>> FTables;
    std::map<quintptr, std::unique_ptr<Utf8Fix>> FUtf8;
};

// Well-formed UTF-8 only: fails at the first ill-formed sequence (ICU then reads the text).
// A byte-order mark stays, as in ICU.
// Written to dst, which has room for bytes.size() units; answers the units written, or -1.
qsizetype DecodeUtf8To(QByteArrayView bytes, const Utf8Fix &fix, char16_t *dst)
{
    const auto *src = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    const char16_t *map = fix.map.data();
    const char32_t mapSize = char32_t(fix.map.size());
    const char16_t *const three = fix.three.empty() ? nullptr : fix.three.data();
    qsizetype w = 0;
    qsizetype i = 0;
    const auto put = [&](char32_t unit) { dst[w++] = unit < mapSize ? map[unit] : char16_t(unit); };
    const auto trail = [&](qsizetype at) { return (src[at] & 0xC0) == 0x80; };
    while (i < n) {
        const uchar b = src[i];
        if (b < 0x80) {
            WidenAscii(src, n, i, dst, w);
            continue;
        }
        if (b < 0xC2) // a trail byte, or the start of an overlong form
            return -1;
        if (b < 0xE0) {
            if (i + 1 >= n || !trail(i + 1))
                return -1;
            put((char32_t(b & 0x1F) << 6) | (src[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if (b < 0xF0) {
            // A run of three-byte sequences (most Japanese text) read whole while four bytes are
            // left; the first one that is not a well-formed sequence of three, and the last one of
            // the text, are left to the checks below (as is every one without the table).
            qsizetype at = i;
            qsizetype to = w;
            const qsizetype lastStart = n - 4; // four bytes are read at each start
            if (three != nullptr) {
                while (at <= lastStart) {
                    // The three bytes as the low ones of a little-endian word (the fourth unused).
                    quint32 word;
                    std::memcpy(&word, src + at, 4);
                    word = qFromLittleEndian(word);
                    if ((word & 0xC0C0F0u) != 0x8080E0u) // lead E0-EF, trail bytes 80-BF
                        break;
                    // 0 for an overlong form or a surrogate.
                    const char16_t unit = three[kThreeByteHigh[word & 0xFFFFu] | ((word >> 16) & 0x3Fu)];
                    if (unit == 0)
                        break;
                    dst[to++] = unit;
                    at += 3;
                }
            }
            const qsizetype runStart = i;
            i = at;
            w = to;
            if (i != runStart)
                continue;
            if (i + 2 >= n || !trail(i + 1) || !trail(i + 2))
                return -1;
            const uchar second = src[i + 1];
            if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F)) // overlong, surrogate
                return -1;
            put((char32_t(b & 0x0F) << 12) | (char32_t(second & 0x3F) << 6) | (src[i + 2] & 0x3F));
            i += 3;
            continue;
        }
        if (b > 0xF4 || i + 3 >= n || !trail(i + 1) || !trail(i + 2) || !trail(i + 3))
            return -1;
        const uchar second = src[i + 1];
        if ((b == 0xF0 && second < 0x90) || (b == 0xF4 && second > 0x8F)) // overlong, beyond U+10FFFF
            return -1;
        const char32_t code = (char32_t(b & 0x07) << 18) | (char32_t(second & 0x3F) << 12) |
                              (char32_t(src[i + 2] & 0x3F) << 6) | (src[i + 3] & 0x3F);
        put(QChar::highSurrogate(code));
        put(QChar::lowSurrogate(code));
        i += 4;
    }
    return w;
}

} // namespace

std::vector<char16_t> UnitMap(UnitFix fix)
{
    QString all(0x10000, Qt::Uninitialized);
    char16_t *units = reinterpret_cast<char16_t *>(all.data());
    for (char32_t u = 0; u < 0x10000; ++u)
        units[u] = char16_t(u);
    const QString fixed = fix(std::move(all));
    if (fixed.size() != 0x10000)
        return {};
    const auto *begin = reinterpret_cast<const char16_t *>(fixed.constData());
    return std::vector<char16_t>(begin, begin + 0x10000);
}

bool DecodePairs(UConverter *cnv, const char *bytes, int count, char16_t *units)
{
    if (count <= 0 || count > kMaxPairRun)
        return false;
    UChar out[2 * kMaxPairRun];
    int32_t offsets[2 * kMaxPairRun];
    UChar *target = out;
    const char *src = bytes;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_reset(cnv);
    ucnv_toUnicode(cnv, &target, out + 2 * count, &src, bytes + 2 * count, offsets, true, &err);
    if (U_FAILURE(err) || target - out != count)
        return false;
    for (int k = 0; k < count; ++k) {
        if (offsets[k] != 2 * k)
            return false;
        units[k] = char16_t(out[k]);
    }
    return true;
}

const char *ConverterName(quint16 codePage)
{
    const auto *end = std::end(kConverters);
    const auto *it = std::lower_bound(std::begin(kConverters), end, codePage,
                                      [](const PageName &p, quint16 cp) { return p.codePage < cp; });
    return it != end && it->codePage == codePage ? it->name : nullptr;
}

bool IsSupported(quint16 codePage)
{
    if (codePage == 1200 || codePage == 1201 || Iso2022Jp::IsIso2022JpPage(codePage))
        return true;
    return ThreadConverter(codePage) != nullptr;
}

UConverter *ThreadConverter(quint16 codePage)
{
    UConverter *cnv = Cache().Get(codePage);
    if (cnv != nullptr)
        ucnv_reset(cnv);
    return cnv;
}

QString Decode(QByteArrayView bytes, quint16 codePage, bool *ok)
{
    return Decode(bytes, codePage, nullptr, ok);
}

QString Decode(QByteArrayView bytes, quint16 codePage, UnitFix fix, bool *ok)
{
    if (ok != nullptr)
        *ok = true;
    const auto fixed = [fix](QString text) { return fix != nullptr ? fix(std::move(text)) : text; };
    switch (codePage) {
    case 1200: return fixed(DecodeUtf16(bytes, false));
    case 1201: return fixed(DecodeUtf16(bytes, true));
    case 50220:
    case 50221:
    case 50222: return Iso2022Jp::Decode(bytes, fix);
    default: break;
    }
    // A table or loop of our own needs no converter (it was made from one). The text starts at
    // the largest length these decoders make, so that they need not allocate again.
    QString text(bytes.size(), Qt::Uninitialized);
    if (!bytes.isEmpty() && DecodeComplete(bytes, codePage, fix, text))
        return text;
    UConverter *cnv = ThreadConverter(codePage);
    if (cnv == nullptr) {
        if (ok != nullptr)
            *ok = false;
        return QString();
    }
    if (bytes.isEmpty())
        return fixed(QString());
    text = IcuDecode(cnv, bytes);
    if (codePage == 932 &&
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return IsSwappedControl(c.unicode()); }))
        for (QChar &c : text)
            c = QChar(FromIbmControl(c.unicode()));
    return fixed(std::move(text));
}

bool DecodeComplete(QByteArrayView bytes, quint16 codePage, UnitFix fix, QString &text)
{
    if (text.size() != bytes.size()) // Decode hands over a text of this size
        text.resize(bytes.size());
    const qsizetype units = DecodeCompleteTo(bytes, codePage, fix, reinterpret_cast<char16_t *>(text.data()));
    if (units < 0)
        return false;
    text.truncate(units);
    return true;
}

qsizetype DecodeCompleteTo(QByteArrayView bytes, quint16 codePage, UnitFix fix, char16_t *out)
{
    if (const quint16 tablePage = TablePage(codePage)) {
        const ByteTable *table = Tables::Table(tablePage, fix);
        return table != nullptr ? table->DecodeTo(bytes, out) : -1;
    }
    if (codePage == 65001) {
        const Utf8Fix *utf8 = Tables::Utf8(fix);
        return utf8 != nullptr ? DecodeUtf8To(bytes, *utf8, out) : -1;
    }
    return -1;
}

QByteArray Encode(QStringView text, quint16 codePage, bool *ok)
{
    if (ok != nullptr)
        *ok = true;
    switch (codePage) {
    case 1200: return EncodeUtf16(text, false);
    case 1201: return EncodeUtf16(text, true);
    case 50220:
    case 50221:
    case 50222: return Iso2022Jp::Encode(text, codePage);
    default: break;
    }
    UConverter *cnv = ThreadConverter(codePage);
    if (cnv == nullptr) {
        if (ok != nullptr)
            *ok = false;
        return QByteArray();
    }
    if (text.isEmpty())
        return QByteArray();
    if (codePage == 932) {
        QString fitted = BestFit932(text);
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return IsSwappedControl(c.unicode()); })) {
            if (fitted.isNull())
                fitted = text.toString();
            for (QChar &c : fitted)
                c = QChar(ToIbmControl(c.unicode()));
        }
        if (!fitted.isNull())
            return IcuEncode(cnv, fitted);
    }
    return IcuEncode(cnv, text);
}

std::bitset<256> LeadBytes(quint16 codePage)
{
    std::bitset<256> lead;
    if (codePage == 65001 || Iso2022Jp::IsIso2022JpPage(codePage))
        return lead;
    UConverter *cnv = ThreadConverter(codePage);
    if (cnv == nullptr)
        return lead;
    const UConverterType type = ucnv_getType(cnv);
    if (type != UCNV_DBCS && type != UCNV_MBCS)
        return lead;
    UBool starters[256] = {};
    UErrorCode err = U_ZERO_ERROR;
    ucnv_getStarters(cnv, starters, &err);
    if (U_FAILURE(err))
        return lead;
    for (int i = 1; i < 256; ++i)
        if (starters[i])
            lead.set(i);
    return lead;
}

namespace {

struct LabelPage
{
    const char *label;
    quint16 codePage;
};

// Charset labels beyond the built-in Japanese table, with the code page each is converted with.
constexpr LabelPage kLabels[] = {
    {"shift_jis", 932},
    {"shift-jis", 932},
    {"x-sjis", 932},
    {"sjis", 932},
    {"ms_kanji", 932},
    {"csshiftjis", 932},
    {"cswindows31j", 932},
    {"windows-31j", 932},
    {"x-ms-cp932", 932},
    {"cp932", 932},
    {"ms932", 932},
    {"euc-jp", 51932},
    {"x-euc-jp", 51932},
    {"x-euc", 51932},
    {"eucjp", 51932},
    {"cseucpkdfmtjapanese", 51932},
    {"extended_unix_code_packed_format_for_japanese", 51932},
    {"iso-2022-jp", 50220},
    {"csiso2022jp", 50220},
    {"jis", 50220},
    {"jis_encoding", 50220},
    {"csjisencoding", 50220},
    {"_iso-2022-jp", 50221},
    {"_iso-2022-jp$sio", 50222},
    {"utf-8", 65001},
    {"utf8", 65001},
    {"unicode-1-1-utf-8", 65001},
    {"unicode-2-0-utf-8", 65001},
    {"x-unicode20utf8", 65001},
    {"utf-7", 65000},
    {"utf7", 65000},
    {"unicode-1-1-utf-7", 65000},
    {"csunicode11utf7", 65000},
    {"x-unicode20utf7", 65000},
    {"utf-16", 1200},
    {"utf-16le", 1200},
    {"unicode", 1200},
    {"ucs-2", 1200},
    {"iso-10646-ucs-2", 1200},
    {"utf-16be", 1201},
    {"unicodefffe", 1201},
    {"utf-32", 12000},
    {"utf-32le", 12000},
    {"utf-32be", 12001},
    {"us-ascii", 20127},
    {"ascii", 20127},
    {"us", 20127},
    {"ansi_x3.4-1968", 20127},
    {"ansi_x3.4-1986", 20127},
    {"iso646-us", 20127},
    {"iso_646.irv:1991", 20127},
    {"cp367", 20127},
    {"ibm367", 20127},
    {"csascii", 20127},
    {"iso-ir-6", 20127},
    {"iso-8859-1", 28591},
    {"iso_8859-1", 28591},
    {"iso8859-1", 28591},
    {"latin1", 28591},
    {"l1", 28591},
    {"cp819", 28591},
    {"ibm819", 28591},
    {"csisolatin1", 28591},
    {"iso-ir-100", 28591},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-9", 28599},
    {"iso-8859-13", 28603},
    {"iso-8859-15", 28605},
    {"latin-9", 28605},
    {"latin9", 28605},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"cp1250", 1250},
    {"cp1251", 1251},
    {"cp1252", 1252},
    {"x-cp1250", 1250},
    {"x-cp1251", 1251},
    {"windows-874", 874},
    {"tis-620", 874},
    {"iso-8859-11", 874},
    {"koi8-r", 20866},
    {"cskoi8r", 20866},
    {"koi", 20866},
    {"koi8-u", 21866},
    {"koi8-ru", 21866},
    {"ibm437", 437},
    {"cp437", 437},
    {"ibm850", 850},
    {"cp850", 850},
    {"ibm852", 852},
    {"cp852", 852},
    {"ibm866", 866},
    {"cp866", 866},
    {"macintosh", 10000},
    {"x-mac-roman", 10000},
    {"euc-kr", 949},
    {"cseuckr", 949},
    {"ks_c_5601-1987", 949},
    {"ks_c_5601-1989", 949},
    {"ks_c_5601", 949},
    {"ksc_5601", 949},
    {"ksc5601", 949},
    {"korean", 949},
    {"csksc56011987", 949},
    {"iso-ir-149", 949},
    {"windows-949", 949},
    {"cp949", 949},
    {"iso-2022-kr", 50225},
    {"csiso2022kr", 50225},
    {"gb2312", 936},
    {"csgb2312", 936},
    {"gb_2312-80", 936},
    {"iso-ir-58", 936},
    {"chinese", 936},
    {"csiso58gb231280", 936},
    {"gbk", 936},
    {"x-gbk", 936},
    {"cp936", 936},
    {"windows-936", 936},
    {"euc-cn", 936},
    {"x-euc-cn", 936},
    {"gb18030", 54936},
    {"hz-gb-2312", 52936},
    {"big5", 950},
    {"big-5", 950},
    {"cn-big5", 950},
    {"csbig5", 950},
    {"x-x-big5", 950},
    {"cp950", 950},
    {"big5-hkscs", 950},
};

struct PageCharset
{
    quint16 codePage;
    const char *charset;
};

constexpr PageCharset kWebCharsets[] = {
    {437, "IBM437"},        {850, "ibm850"},        {852, "ibm852"},        {866, "cp866"},
    {874, "windows-874"},   {932, "shift_jis"},     {936, "gb2312"},        {949, "ks_c_5601-1987"},
    {950, "big5"},          {1200, "unicode"},      {1201, "unicodeFFFE"},  {1250, "windows-1250"},
    {1251, "windows-1251"}, {1252, "windows-1252"}, {1253, "windows-1253"}, {1254, "windows-1254"},
    {1255, "windows-1255"}, {1256, "windows-1256"}, {1257, "windows-1257"}, {1258, "windows-1258"},
    {10000, "macintosh"},   {12000, "utf-32"},      {12001, "utf-32BE"},    {20127, "us-ascii"},
    {20866, "koi8-r"},      {21866, "koi8-u"},      {28591, "iso-8859-1"},  {28592, "iso-8859-2"},
    {28593, "iso-8859-3"},  {28594, "iso-8859-4"},  {28595, "iso-8859-5"},  {28596, "iso-8859-6"},
    {28597, "iso-8859-7"},  {28598, "iso-8859-8"},  {28599, "iso-8859-9"},  {28603, "iso-8859-13"},
    {28605, "iso-8859-15"}, {50220, "iso-2022-jp"}, {50221, "csISO2022JP"}, {50222, "iso-2022-jp"},
    {50225, "iso-2022-kr"}, {51932, "euc-jp"},      {51949, "euc-kr"},      {52936, "hz-gb-2312"},
    {54936, "GB18030"},     {65000, "utf-7"},       {65001, "utf-8"},
};

bool EqualsAsciiNoCase(QStringView text, const char *label)
{
    qsizetype i = 0;
    for (; label[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        char16_t c = text[i].unicode();
        if (c >= 'A' && c <= 'Z')
            c = char16_t(c + ('a' - 'A'));
        if (c != char16_t(uchar(label[i])))
            return false;
    }
    return i == text.size();
}

} // namespace

quint16 CharsetToInternetCodePage(QStringView label)
{
    for (const LabelPage &entry : kLabels)
        if (EqualsAsciiNoCase(label, entry.label))
            return entry.codePage;
    return UnknownCodePage;
}

QString CodePageToWebCharset(quint16 codePage)
{
    for (const PageCharset &entry : kWebCharsets)
        if (entry.codePage == codePage)
            return QString::fromLatin1(entry.charset);
    return QString();
}

} // namespace Codec
