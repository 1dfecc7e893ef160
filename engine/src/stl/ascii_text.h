// The ASCII form's lines and words.
//
// A line ends at CR (with an LF right after it), at a lone LF, at byte 26 or
// at the end of the file. Position q starts a line when q is 0, or when q is
// inside the file and follows a line end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::stl {

inline constexpr char kCR = '\r', kLF = '\n', kSUB = 26;

inline bool is_line_end(char c) {
    return c == kCR || c == kLF || c == kSUB;
}

// The first line end in [p, end), or end.
inline const char* find_line_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(kCR), lf = _mm_set1_epi8(kLF), sub = _mm_set1_epi8(kSUB);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                         _mm_cmpeq_epi8(v, sub));
        if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(mask);
    }
#endif
    while (p < end && !is_line_end(*p)) ++p;
    return p;
}

struct Text {
    const char* data;
    std::size_t size;

    // Where the next line starts after the line end at t.
    std::size_t after_line_end(std::size_t t) const {
        return data[t] == kCR && t + 1 < size && data[t + 1] == kLF ? t + 2 : t + 1;
    }
    // The first line start in [from, stop), or stop.
    std::size_t first_line_start(std::size_t from, std::size_t stop) const {
        if (from == 0) return 0;
        const char before = data[from - 1];
        if (before == kLF || before == kSUB || (before == kCR && data[from] != kLF)) return from;
        const std::size_t t = find_line_end(data + from, data + stop) - data;
        return t < stop ? std::min(after_line_end(t), stop) : stop;
    }
    std::size_t line_end(std::size_t q, std::size_t stop) const {
        return find_line_end(data + q, data + stop) - data;
    }
};

inline uint64_t load_u64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline constexpr uint64_t kCaseBits = 0x2020202020202020;

// Letters compare without case: every byte of the word is a letter, and only
// its two cases give the lower-case letter when bit 5 is set.
inline bool word_at(const char* p, const char (&word)[9]) {
    return (load_u64(p) | kCaseBits) == load_u64(word);
}

// An "endsolid" line: blanks, then the word in any case.
inline bool is_endsolid_line(const Text& text, std::size_t q) {
    while (q < text.size && (text.data[q] == ' ' || text.data[q] == '\t')) ++q;
    return q + 8 <= text.size && word_at(text.data + q, "endsolid");
}

} // namespace engine::stl
