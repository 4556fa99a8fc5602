#pragma once
// Runs of ASCII bytes widened into UTF-16 code units, for the decoders of our own, and runs of
// ASCII code units narrowed into bytes, for the encoders.

#include <QtGlobal>

#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Codec {

// Copies the bytes from src[i] on as code units, up to the first byte above 7F or among Stops.
// Dst has room for every byte from src[i] on at dst[w] on (w <= i).
template <char... Stops>
inline void WidenAscii(const uchar *src, qsizetype n, qsizetype &i, char16_t *dst, qsizetype &w)
{
    static constexpr std::array<bool, 256> stops = [] {
        std::array<bool, 256> table{};
        for (int b = 0x80; b < 256; ++b)
            table[size_t(b)] = true;
        ((table[uchar(Stops)] = true), ...);
        return table;
    }();
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        __m128i special = zero;
        ((special = _mm_or_si128(special, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(Stops)))), ...);
        const unsigned stop = unsigned(_mm_movemask_epi8(_mm_or_si128(bytes, special)));
        // All sixteen are written (dst has room for them); only those before the first stop count.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + w), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + w + 8), _mm_unpackhi_epi8(bytes, zero));
        if (stop != 0) {
            const int run = std::countr_zero(stop);
            i += run;
            w += run;
            return;
        }
        i += 16;
        w += 16;
    }
    // Eight more the same way (the eight units are written; dst has room for them).
    if (n - i >= 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + i));
        __m128i special = zero;
        ((special = _mm_or_si128(special, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(Stops)))), ...);
        // The bit after the eight stops the run there.
        const unsigned stop = unsigned(_mm_movemask_epi8(_mm_or_si128(bytes, special))) | 0x100u;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + w), _mm_unpacklo_epi8(bytes, zero));
        const int run = std::countr_zero(stop);
        i += run;
        w += run;
        if (run < 8)
            return;
    }
#endif
    while (i < n && !stops[src[i]])
        dst[w++] = char16_t(src[i++]);
}

// Copies the units from s on as bytes, eight at a time, while each is from Low to U+007F and none
// of Stops; answers where it stopped, which may be up to seven units before a unit that ends the
// run (the caller goes on unit by unit). Out has room for eight bytes past what it writes.
template <char16_t Low, char16_t... Stops>
inline const char16_t *NarrowAscii(const char16_t *s, const char16_t *end, char *&out)
{
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(short(Low));
    const __m128i span = _mm_set1_epi16(short(0x7F - Low));
    const __m128i zero = _mm_setzero_si128();
    while (end - s >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        // Below Low wraps around; above U+007F leaves something after the saturating subtraction.
        const __m128i beyond = _mm_subs_epu16(_mm_sub_epi16(units, low), span);
        __m128i stopped = zero;
        ((stopped = _mm_or_si128(stopped, _mm_cmpeq_epi16(units, _mm_set1_epi16(short(Stops))))), ...);
        const int mask = _mm_movemask_epi8(_mm_andnot_si128(stopped, _mm_cmpeq_epi16(beyond, zero)));
        // All eight are written; those at the start that belong to the run count.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(units, units));
        if (mask != 0xFFFF) {
            const int count = std::countr_one(unsigned(mask)) / 2;
            out += count;
            return s + count;
        }
        out += 8;
        s += 8;
    }
#else
    (void)end;
    (void)out;
#endif
    return s;
}

} // namespace Codec
