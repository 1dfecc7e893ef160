// One sweep over the piece's bytes finds its line starts, its "endfacet"
// lines and its "endsolid" lines together: the line starts by counting, the
// two kinds of line by looking back from each word to the start of its line
// (once a facet, or more rarely). The sweep takes 16 bytes at a time, or 32
// where the processor has AVX2; one loop, written over the width, serves both.
#include "ascii_sweep.h"

#include "stl_reader.h"

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Processors with AVX2 sweep 32 bytes at a time; the library itself stays
// built for the baseline instruction set.
#define KELVRA_SWEEP_AVX2 1
#include <immintrin.h>
#endif

namespace engine {

namespace stl {

namespace {

bool wide_sweep_allowed = true;

bool wide_sweep_supported() {
#if defined(KELVRA_SWEEP_AVX2)
    static const bool supported =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return supported;
#else
    return false;
#endif
}

bool wide_sweep() {
    return wide_sweep_supported() && wide_sweep_allowed;
}

// A block of bytes from p on, one bit a byte: where lines start, and where
// "endfacet" and "endsolid" may begin (an 'e' with a 't', or a 'd', seven
// bytes on). Reads the block's width at p - 1, p and p + 7.
struct BlockMasks {
    uint32_t starts, endfacets, endsolids;
};

#if defined(__SSE2__)
// 16 bytes at a time.
struct Bytes16 {
    static constexpr std::size_t kWidth = 16;
    static BlockMasks masks(const char* p) {
        const auto load = [](const char* at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        };
        const __m128i before = load(p - 1), here = load(p), seventh = load(p + 7);
        const __m128i lf = _mm_set1_epi8(kLF);
        const __m128i ends = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(before, lf), _mm_cmpeq_epi8(before, _mm_set1_epi8(kSUB))),
            _mm_andnot_si128(_mm_cmpeq_epi8(here, lf), _mm_cmpeq_epi8(before, _mm_set1_epi8(kCR))));
        const __m128i case_bit = _mm_set1_epi8(0x20);
        const __m128i e = _mm_cmpeq_epi8(_mm_or_si128(here, case_bit), _mm_set1_epi8('e'));
        const __m128i last = _mm_or_si128(seventh, case_bit);
        const auto mask = [](__m128i v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); };
        return {mask(ends), mask(_mm_and_si128(e, _mm_cmpeq_epi8(last, _mm_set1_epi8('t')))),
                mask(_mm_and_si128(e, _mm_cmpeq_epi8(last, _mm_set1_epi8('d'))))};
    }
    // The set bits of a 16-bit mask, without the library call that the
    // baseline instruction set makes of __builtin_popcount.
    static int bits_set(uint32_t m) {
        m -= (m >> 1) & 0x5555;
        m = (m & 0x3333) + ((m >> 2) & 0x3333);
        m = (m + (m >> 4)) & 0x0F0F;
        return static_cast<int>((m + (m >> 8)) & 0x1F);
    }
};
#endif

#if defined(KELVRA_SWEEP_AVX2)
#define KELVRA_AVX2 __attribute__((target("avx2,popcnt")))
// 32 bytes at a time; only code compiled for AVX2 calls these. No vector
// crosses a call, so the code that is not compiled for AVX2 never sees one.
struct Bytes32 {
    static constexpr std::size_t kWidth = 32;
    KELVRA_AVX2 static BlockMasks masks(const char* p) {
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i seventh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 7));
        const __m256i lf = _mm256_set1_epi8(kLF);
        const __m256i ends =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(before, lf),
                                            _mm256_cmpeq_epi8(before, _mm256_set1_epi8(kSUB))),
                            _mm256_andnot_si256(_mm256_cmpeq_epi8(here, lf),
                                                _mm256_cmpeq_epi8(before, _mm256_set1_epi8(kCR))));
        const __m256i case_bit = _mm256_set1_epi8(0x20);
        const __m256i e = _mm256_cmpeq_epi8(_mm256_or_si256(here, case_bit), _mm256_set1_epi8('e'));
        const __m256i last = _mm256_or_si256(seventh, case_bit);
        return {static_cast<uint32_t>(_mm256_movemask_epi8(ends)),
                static_cast<uint32_t>(_mm256_movemask_epi8(
                    _mm256_and_si256(e, _mm256_cmpeq_epi8(last, _mm256_set1_epi8('t'))))),
                static_cast<uint32_t>(_mm256_movemask_epi8(
                    _mm256_and_si256(e, _mm256_cmpeq_epi8(last, _mm256_set1_epi8('d')))))};
    }
    KELVRA_AVX2 static int bits_set(uint32_t m) { return __builtin_popcount(m); }
};
#endif

// A run of the pattern from a known state: `state` holds at line `line`
// (counted within a piece), `facets` were completed before it, and no
// "endsolid" line intervenes.
struct Track {
    int64_t line;
    int state;
    int64_t facets;

    int state_at(int64_t i) const {
        if (state == kSkip) return i == line ? kSkip : static_cast<int>((i - line - 1) % 7);
        return static_cast<int>((state + (i - line)) % 7);
    }
    int64_t facets_before(int64_t i) const {
        if (state == kSkip) return i == line ? facets : facets + (i - line - 1) / 7;
        return facets + (state + (i - line)) / 7;
    }
};

class PieceSweep {
  public:
    PieceSweep(const Text& text, std::size_t begin, std::size_t stop)
        : text_(text), begin_(begin), stop_(stop) {
        for (int s = 0; s < kStates; ++s) tracks_[s] = {0, s, 0};
    }

    PieceSummary run() {
        std::size_t x = begin_;
        for (; x < stop_ && x < 1; ++x) at(x);
#if defined(KELVRA_SWEEP_AVX2)
        if (wide_sweep()) wide_blocks(x);
#endif
#if defined(__SSE2__)
        blocks<Bytes16>(x);
#endif
        for (; x < stop_; ++x) at(x);
        // The piece's last line may hold its "endsolid" word beyond the piece.
        if (last_start_ != kNone) {
            const std::size_t word = after_blanks(last_start_);
            if (word >= stop_ && word + 8 <= text_.size && word_at(text_.data + word, "endsolid"))
                endsolid_line(lines_ - 1);
        }
        PieceSummary out;
        out.endfacets = endfacets_;
        out.lines = lines_;
        for (int s = 0; s < kStates; ++s) {
            out.end_state[s] = tracks_[s].state_at(lines_);
            out.facets[s] = tracks_[s].facets_before(lines_);
        }
        return out;
    }

  private:
    static constexpr std::size_t kNone = ~std::size_t{0};

    bool starts_line(std::size_t q) const {
        if (q == 0) return text_.size > 0;
        const char before = text_.data[q - 1];
        return q < text_.size &&
               (before == kLF || before == kSUB || (before == kCR && text_.data[q] != kLF));
    }
    std::size_t after_blanks(std::size_t q) const {
        while (q < text_.size && (text_.data[q] == ' ' || text_.data[q] == '\t')) ++q;
        return q;
    }
    // An "endfacet" word ends a facet only where it opens its line, after
    // blanks: in a solid's name or after other text it is no end-facet line.
    bool endfacet_line(std::size_t x) const {
        if (!word_at(text_.data + x, "endfacet")) return false;
        std::size_t s = x;
        while (s > 0 && (text_.data[s - 1] == ' ' || text_.data[s - 1] == '\t')) --s;
        return starts_line(s);
    }
    // An "endsolid" word at x, with `starts` line starts in [begin, x].
    void endsolid_word(std::size_t x, int64_t starts) {
        std::size_t s = x;
        while (s > 0 && (text_.data[s - 1] == ' ' || text_.data[s - 1] == '\t')) --s;
        // Blanks only between the start of the piece's line starts[-1] and x.
        if (starts >= 1 && starts_line(s) && s >= begin_) endsolid_line(starts - 1);
    }
    void endsolid_line(int64_t i) {
        for (Track& track : tracks_)
            if (track.state_at(i) == 0) track = {i + 1, kSkip, track.facets_before(i)};
    }
    void at(std::size_t x) {
        if (starts_line(x)) ++lines_, last_start_ = x;
        if (x + 8 <= text_.size) {
            endfacets_ += endfacet_line(x);
            if (word_at(text_.data + x, "endsolid")) endsolid_word(x, lines_);
        }
    }

    // What at() does, for a block's width of bytes at a time from x on,
    // while they and the 8 bytes after them lie inside the piece and the file.
    template <class B> void blocks(std::size_t& x) {
        for (; x + B::kWidth <= stop_ && x + B::kWidth + 7 <= text_.size; x += B::kWidth) {
            const char* p = text_.data + x;
            const BlockMasks found = B::masks(p);
            for (uint32_t m = found.endfacets; m != 0; m &= m - 1)
                endfacets_ += endfacet_line(x + __builtin_ctz(m));
            for (uint32_t m = found.endsolids; m != 0; m &= m - 1) {
                const int j = __builtin_ctz(m);
                if (word_at(p + j, "endsolid"))
                    endsolid_word(x + j, lines_ + B::bits_set(found.starts & ((2u << j) - 1)));
            }
            if (found.starts != 0) {
                lines_ += B::bits_set(found.starts);
                last_start_ = x + 31 - __builtin_clz(found.starts);
            }
        }
    }

#if defined(KELVRA_SWEEP_AVX2)
    // The 32-byte instance, compiled for AVX2 with all it calls folded in;
    // run() calls it only where the processor has AVX2.
    KELVRA_AVX2 __attribute__((flatten)) void wide_blocks(std::size_t& x) {
        blocks<Bytes32>(x);
    }
#endif

    const Text& text_;
    std::size_t begin_, stop_;
    int64_t endfacets_ = 0, lines_ = 0;
    std::size_t last_start_ = kNone;
    Track tracks_[kStates];
};

} // namespace

PieceSummary summarise_piece(const Text& text, std::size_t begin, std::size_t stop) {
    return PieceSweep(text, begin, stop).run();
}

} // namespace stl

void set_reader_wide_sweep(bool allowed) {
    stl::wide_sweep_allowed = allowed;
}

bool reader_has_wide_sweep() {
    return stl::wide_sweep_supported();
}

} // namespace engine
