// Halftone stretching: per axis, a box filter over the covered source area
// when shrinking and linear interpolation between pixel centres when
// enlarging. Both passes are separable: each needed source row is resampled
// across once, then the rows are blended down.
#include "raster.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace canvas {
namespace {

constexpr int kWeightBits = 14;
constexpr int32_t kOne = 1 << kWeightBits;

struct Tap {
    int32_t index; // source column or row, inside the source surface
    int32_t weight;
};

// The source taps of destination positions [i0, i1) along one axis.
struct AxisTaps {
    std::vector<Tap> taps;
    std::vector<uint32_t> first; // taps of position i: [first[i - i0], first[i - i0 + 1])
    uint32_t widest = 0;
    bool identity = true; // every position reads one whole source pixel, in order

    const Tap* begin(int64_t k) const { return taps.data() + first[k]; }
    const Tap* end(int64_t k) const { return taps.data() + first[k + 1]; }
};

// dn destination pixels showing sn source pixels that start at s0; reads
// beyond the source's `limit` pixels repeat its edge pixel. Wide holds the
// products of positions and sizes.
template <class Wide>
AxisTaps axis_taps_in(int64_t dn, int64_t sn, int64_t s0, int64_t i0, int64_t i1, int32_t limit) {
    AxisTaps a;
    a.first.reserve(std::size_t(i1 - i0) + 1);
    auto source = [&](int64_t k) {
        return static_cast<int32_t>(std::clamp<int64_t>(s0 + k, 0, limit - 1));
    };
    auto push = [&](int64_t k, int32_t weight) {
        const int32_t index = source(k);
        if (!a.taps.empty() && a.first.back() < a.taps.size() && a.taps.back().index == index)
            a.taps.back().weight += weight; // clamped reads of one edge pixel
        else
            a.taps.push_back({index, weight});
    };
    for (int64_t i = i0; i < i1; ++i) {
        a.first.push_back(static_cast<uint32_t>(a.taps.size()));
        if (sn == dn) {
            push(i, kOne);
        } else if (sn > dn) {
            // Position i covers [i sn, (i+1) sn) in units of 1/dn source pixels;
            // source pixel k covers [k dn, (k+1) dn).
            const Wide lo = Wide(i) * sn, hi = lo + sn;
            int64_t k0 = static_cast<int64_t>(lo / dn), k1 = static_cast<int64_t>((hi - 1) / dn);
            // Pixels wholly off the surface collapse into the edge pixel's tap.
            const int64_t k_min = -s0, k_max = int64_t(limit) - 1 - s0;
            k0 = std::clamp(k0, k_min, k_max);
            k1 = std::clamp(k1, k_min, k_max);
            Wide covered = 0;
            int32_t given = 0;
            for (int64_t k = k0; k <= k1; ++k) {
                const Wide from = k == k0 ? lo : std::max(lo, Wide(k) * dn);
                const Wide to = k == k1 ? hi : std::min(hi, Wide(k + 1) * dn);
                covered += to - from;
                // Rounding the running total keeps the weights summing to one.
                const int32_t total = static_cast<int32_t>((covered * kOne + sn / 2) / sn);
                push(k, total - given);
                given = total;
            }
        } else {
            // Enlarging: the centre of position i falls at source position
            // ((2i+1) sn - dn) / (2 dn), between pixels k and k+1.
            const Wide num = Wide(2 * i + 1) * sn - dn, den = Wide(2) * dn;
            const int64_t k = static_cast<int64_t>(raster::floor_div(num, den));
            const int32_t w1 = static_cast<int32_t>(((num - Wide(k) * den) * kOne + den / 2) / den);
            // Inside the rectangle only: its edge pixels are not blended with
            // whatever lies beyond.
            const int64_t k_lo = std::clamp<int64_t>(k, 0, sn - 1);
            const int64_t k_hi = std::clamp<int64_t>(k + 1, 0, sn - 1);
            if (w1 < kOne) push(k_lo, kOne - w1);
            if (w1 > 0) push(k_hi, w1);
        }
        const uint32_t count = static_cast<uint32_t>(a.taps.size()) - a.first.back();
        a.widest = std::max(a.widest, count);
        if (count != 1 || (i > i0 && a.taps.back().index != a.taps[a.taps.size() - 2].index + 1))
            a.identity = false;
    }
    a.first.push_back(static_cast<uint32_t>(a.taps.size()));
    return a;
}

AxisTaps axis_taps(int64_t dn, int64_t sn, int64_t s0, int64_t i0, int64_t i1, int32_t limit) {
    // 64 bits suffice for any picture of a sane size; 128-bit division is slow.
    constexpr int64_t kNarrow = int64_t(1) << 24;
    if (dn <= kNarrow && sn <= kNarrow) return axis_taps_in<int64_t>(dn, sn, s0, i0, i1, limit);
    return axis_taps_in<__int128>(dn, sn, s0, i0, i1, limit);
}

// Taps in pairs, the form the blending loops take: two source indices and
// their two weights packed as 16-bit halves (a lone tap pairs with weight 0).
struct TapPair {
    int32_t first, second;
    uint32_t weights;
};
struct AxisPairs {
    std::vector<TapPair> pairs;
    std::vector<uint32_t> first; // pairs of position k: [first[k], first[k + 1])
};

AxisPairs pair_up(const AxisTaps& a) {
    AxisPairs p;
    p.first.reserve(a.first.size());
    for (std::size_t k = 0; k + 1 < a.first.size(); ++k) {
        p.first.push_back(static_cast<uint32_t>(p.pairs.size()));
        for (const Tap* t = a.begin(k); t < a.end(k); t += 2) {
            const bool lone = t + 1 == a.end(k);
            const Tap second = lone ? Tap{t->index, 0} : t[1];
            p.pairs.push_back(
                {t->index, second.index, uint32_t(t->weight) | (uint32_t(second.weight) << 16)});
        }
    }
    p.first.push_back(static_cast<uint32_t>(p.pairs.size()));
    return p;
}

// Fixed point: a resampled row holds each channel times 2^7 (at most 32640,
// so it stays a signed 16-bit lane); the weights sum to 2^14.
constexpr int kRowBits = 7;
constexpr int kToRow = kWeightBits - kRowBits;
constexpr int kToByte = kWeightBits + kRowBits;

int32_t weight_lo(uint32_t w) {
    return int32_t(w & 0xFFFF);
}
int32_t weight_hi(uint32_t w) {
    return int32_t(w >> 16);
}

// One source row resampled across: 4 lanes a column.
void resample_row(const uint32_t* row, const AxisTaps& taps, const AxisPairs& columns,
                  std::size_t count, int16_t* out) {
    if (taps.identity) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(row + taps.taps[0].index);
        for (std::size_t i = 0; i < count * 4; ++i) out[i] = static_cast<int16_t>(p[i] << kRowBits);
        return;
    }
    for (std::size_t c = 0; c < count; ++c) {
        const TapPair* t = columns.pairs.data() + columns.first[c];
        const TapPair* end = columns.pairs.data() + columns.first[c + 1];
#if defined(__SSE2__)
        // Both pixels' bytes interleaved into 16-bit lanes, so that one
        // multiply-add weighs and sums the pair for all four channels.
        const __m128i zero = _mm_setzero_si128();
        __m128i acc = zero;
        for (; t < end; ++t) {
            const __m128i a = _mm_cvtsi32_si128(int(row[t->first]));
            const __m128i b = _mm_cvtsi32_si128(int(row[t->second]));
            const __m128i ab = _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(ab, _mm_set1_epi32(int(t->weights))));
        }
        acc = _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (kToRow - 1))), kToRow);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c * 4), _mm_packs_epi32(acc, acc));
#else
        int32_t acc[4] = {0, 0, 0, 0};
        for (; t < end; ++t) {
            const uint32_t a = row[t->first], b = row[t->second];
            for (int ch = 0; ch < 4; ++ch)
                acc[ch] += weight_lo(t->weights) * int32_t((a >> (8 * ch)) & 0xFF) +
                           weight_hi(t->weights) * int32_t((b >> (8 * ch)) & 0xFF);
        }
        for (int ch = 0; ch < 4; ++ch)
            out[c * 4 + ch] = static_cast<int16_t>((acc[ch] + (1 << (kToRow - 1))) >> kToRow);
#endif
    }
}

// Two resampled rows and their weights, as one destination row blends them.
struct RowPair {
    const int16_t* a;
    const int16_t* b;
    uint32_t weights;
};

// Resampled rows blended down into `count` pixels of one destination row.
void blend_rows(const RowPair* pairs, std::size_t n, std::size_t count, uint32_t* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Two pixels (eight lanes) at a time, the rows of a pair interleaved.
    const __m128i half = _mm_set1_epi32(1 << (kToByte - 1));
    for (; i + 2 <= count; i += 2) {
        __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
        for (std::size_t k = 0; k < n; ++k) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs[k].a + i * 4));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs[k].b + i * 4));
            const __m128i w = _mm_set1_epi32(int(pairs[k].weights));
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
        }
        lo = _mm_srai_epi32(_mm_add_epi32(lo, half), kToByte);
        hi = _mm_srai_epi32(_mm_add_epi32(hi, half), kToByte);
        const __m128i words = _mm_packs_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    }
#endif
    for (; i < count; ++i) {
        int32_t acc[4] = {0, 0, 0, 0};
        for (std::size_t k = 0; k < n; ++k) {
            const int16_t* a = pairs[k].a + i * 4;
            const int16_t* b = pairs[k].b + i * 4;
            for (int ch = 0; ch < 4; ++ch)
                acc[ch] +=
                    weight_lo(pairs[k].weights) * a[ch] + weight_hi(pairs[k].weights) * b[ch];
        }
        uint32_t word = 0;
        for (int ch = 0; ch < 4; ++ch) {
            const int32_t v = (acc[ch] + (1 << (kToByte - 1))) >> kToByte;
            word |= uint32_t(std::clamp(v, 0, 255)) << (8 * ch);
        }
        out[i] = word;
    }
}

// More source rows per destination row than are worth caching: each
// destination row sums its resampled rows one pair at a time.
constexpr uint32_t kMaxCachedRows = 16;

void shrink_tall(const Surface& dst, int32_t x0, int32_t y0, int32_t y1, const Surface& src,
                 const AxisTaps& column_taps, const AxisPairs& columns, const AxisPairs& rows,
                 std::size_t count) {
    std::vector<int16_t> a(count * 4), b(count * 4);
    std::vector<int32_t> acc(count * 4);
    for (int32_t y = y0; y < y1; ++y) {
        const std::size_t k = std::size_t(y - y0);
        std::fill(acc.begin(), acc.end(), 0);
        for (uint32_t i = rows.first[k]; i < rows.first[k + 1]; ++i) {
            const TapPair& p = rows.pairs[i];
            resample_row(src.row(p.first), column_taps, columns, count, a.data());
            resample_row(src.row(p.second), column_taps, columns, count, b.data());
            for (std::size_t j = 0; j < count * 4; ++j)
                acc[j] += weight_lo(p.weights) * a[j] + weight_hi(p.weights) * b[j];
        }
        uint8_t* out = reinterpret_cast<uint8_t*>(dst.row(y) + x0);
        for (std::size_t j = 0; j < count * 4; ++j)
            out[j] = static_cast<uint8_t>(
                std::clamp((acc[j] + (1 << (kToByte - 1))) >> kToByte, 0, 255));
    }
}

} // namespace

void stretch(const Surface& dst, RectI dst_rect, const Surface& src, RectI src_rect) {
    const raster::Clip c = raster::clip_of(dst);
    if (c.empty() || src.pixels == nullptr || src.width <= 0 || src.height <= 0) return;
    const int64_t dw = int64_t(dst_rect.x2) - dst_rect.x1 + 1;
    const int64_t dh = int64_t(dst_rect.y2) - dst_rect.y1 + 1;
    const int64_t sw = int64_t(src_rect.x2) - src_rect.x1 + 1;
    const int64_t sh = int64_t(src_rect.y2) - src_rect.y1 + 1;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;

    const int32_t x0 = std::max<int32_t>(dst_rect.x1, c.x0);
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t(dst_rect.x2) + 1, c.x1));
    const int32_t y0 = std::max<int32_t>(dst_rect.y1, c.y0);
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t(dst_rect.y2) + 1, c.y1));
    if (x0 >= x1 || y0 >= y1) return;
    const std::size_t count = std::size_t(x1 - x0);

    // Pixel for pixel from inside the source: a plain copy gives the same result.
    if (sw == dw && sh == dh && src_rect.x1 >= 0 && src_rect.y1 >= 0 && src_rect.x2 < src.width &&
        src_rect.y2 < src.height) {
        for (int32_t y = y0; y < y1; ++y)
            std::memmove(dst.row(y) + x0,
                         src.row(src_rect.y1 + (y - dst_rect.y1)) + src_rect.x1 +
                             (x0 - dst_rect.x1),
                         count * sizeof(uint32_t));
        return;
    }

    const AxisTaps column_taps = axis_taps(dw, sw, src_rect.x1, int64_t(x0) - dst_rect.x1,
                                           int64_t(x1) - dst_rect.x1, src.width);
    const AxisTaps row_taps = axis_taps(dh, sh, src_rect.y1, int64_t(y0) - dst_rect.y1,
                                        int64_t(y1) - dst_rect.y1, src.height);
    const AxisPairs columns = pair_up(column_taps), rows = pair_up(row_taps);

    if (row_taps.widest > kMaxCachedRows) {
        shrink_tall(dst, x0, y0, y1, src, column_taps, columns, rows, count);
        return;
    }

    // Resampled source rows, kept while later destination rows still need
    // them: row r lives in slot r % slots, and no destination row needs more
    // rows than there are slots.
    const std::size_t slots = std::max<std::size_t>(row_taps.widest, 1);
    std::vector<int16_t> cache(slots * count * 4);
    std::vector<int32_t> cached(slots, -1);
    auto resampled = [&](int32_t r) {
        const std::size_t slot = std::size_t(r) % slots;
        int16_t* line = cache.data() + slot * count * 4;
        if (cached[slot] != r) {
            resample_row(src.row(r), column_taps, columns, count, line);
            cached[slot] = r;
        }
        return static_cast<const int16_t*>(line);
    };

    for (int32_t y = y0; y < y1; ++y) {
        const std::size_t k = std::size_t(y - y0);
        const TapPair* t = rows.pairs.data() + rows.first[k];
        const TapPair* end = rows.pairs.data() + rows.first[k + 1];
        RowPair pairs[kMaxCachedRows];
        std::size_t n = 0;
        for (const TapPair* p = t; p < end; ++p)
            pairs[n++] = {resampled(p->first), resampled(p->second), p->weights};
        blend_rows(pairs, n, count, dst.row(y) + x0);
    }
}

} // namespace canvas
