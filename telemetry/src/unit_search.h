// Searches over UTF-16 text that look at sixteen units per step where the
// processor has SSE2 (every x86-64): the decode pass and the hand-over walk
// every character of the text at every keystroke, and a long line is mostly
// characters that are neither a line break nor a CR.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestivo::detail {

// CR, LF, U+2028 and U+2029. Most text lies above CR and below U+2028, which
// the first two comparisons settle.
constexpr bool IsBreak(char16_t c) {
    if (c <= u'\r')
        return c == u'\r' || c == u'\n';
    return (c | 1) == u'\u2029';
}

#if defined(__SSE2__)
// Skips whole blocks of sixteen units for which `hits` (a vector of 0xFFFF
// lanes where a unit is wanted) finds nothing; returns the first block that
// may hold one, or the last fewer than sixteen units.
template <typename Hits>
const char16_t* SkipBlocks(const char16_t* p, const char16_t* const end, Hits hits) {
    while (end - p >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        if (_mm_movemask_epi8(_mm_or_si128(hits(a), hits(b))) != 0)
            break;
        p += 16;
    }
    return p;
}
#endif

// The first line break (IsBreak) in [p, end), or end.
inline const char16_t* FindBreak(const char16_t* p, const char16_t* const end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i one = _mm_set1_epi16(1);
    const __m128i separator = _mm_set1_epi16(static_cast<short>(u'\u2029'));
    p = SkipBlocks(p, end, [&](__m128i units) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)),
                            _mm_cmpeq_epi16(_mm_or_si128(units, one), separator));
    });
#endif
    while (p != end && !IsBreak(*p))
        ++p;
    return p;
}

// The first `unit` in [p, end), or end.
inline const char16_t* FindUnit(const char16_t* p, const char16_t* const end, char16_t unit) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
    p = SkipBlocks(p, end, [&](__m128i units) { return _mm_cmpeq_epi16(units, wanted); });
#endif
    while (p != end && *p != unit)
        ++p;
    return p;
}

} // namespace kestivo::detail
