#pragma once
// Runs of ASCII bytes widened into UTF-16 code units, for the decoders of our own.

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

} // namespace Codec
