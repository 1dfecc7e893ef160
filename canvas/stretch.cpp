// Halftone stretching: per axis, a box filter over the covered source area
// when shrinking and linear interpolation between pixel centres when
// enlarging. Both passes are separable: each needed source row is resampled
// across once, then the rows are blended down.
#include "raster.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

__int128 floor_div128(__int128 n, __int128 d) {
    return raster::floor_div(n, d);
}

// dn destination pixels showing sn source pixels that start at s0; reads
// beyond the source's `limit` pixels repeat its edge pixel.
AxisTaps axis_taps(int64_t dn, int64_t sn, int64_t s0, int64_t i0, int64_t i1, int32_t limit) {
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
            const __int128 lo = __int128(i) * sn, hi = lo + sn;
            int64_t k0 = static_cast<int64_t>(lo / dn), k1 = static_cast<int64_t>((hi - 1) / dn);
            // Pixels wholly off the surface collapse into the edge pixel's tap.
            const int64_t k_min = -s0, k_max = int64_t(limit) - 1 - s0;
            k0 = std::clamp(k0, k_min, k_max);
            k1 = std::clamp(k1, k_min, k_max);
            __int128 covered = 0;
            int32_t given = 0;
            for (int64_t k = k0; k <= k1; ++k) {
                const __int128 from = k == k0 ? lo : std::max(lo, __int128(k) * dn);
                const __int128 to = k == k1 ? hi : std::min(hi, __int128(k + 1) * dn);
                covered += to - from;
                // Rounding the running total keeps the weights summing to one.
                const int32_t total = static_cast<int32_t>((covered * kOne + sn / 2) / sn);
                push(k, total - given);
                given = total;
            }
        } else {
            // Enlarging: the centre of position i falls at source position
            // ((2i+1) sn - dn) / (2 dn), between pixels k and k+1.
            const __int128 num = __int128(2 * i + 1) * sn - dn, den = __int128(2) * dn;
            const int64_t k = static_cast<int64_t>(floor_div128(num, den));
            const int32_t w1 =
                static_cast<int32_t>(((num - __int128(k) * den) * kOne + den / 2) / den);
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

// One source row resampled across, each channel scaled by 256.
void resample_row(const uint32_t* row, const AxisTaps& columns, std::size_t count, uint16_t* out) {
    if (columns.identity) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(row + columns.taps[0].index);
        for (std::size_t i = 0; i < count * 4; ++i) out[i] = static_cast<uint16_t>(p[i] << 8);
        return;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row);
    for (std::size_t c = 0; c < count; ++c) {
        uint32_t acc[4] = {0, 0, 0, 0};
        for (const Tap* t = columns.begin(c); t != columns.end(c); ++t) {
            const uint8_t* p = bytes + std::size_t(t->index) * 4;
            for (int ch = 0; ch < 4; ++ch) acc[ch] += uint32_t(t->weight) * p[ch];
        }
        for (int ch = 0; ch < 4; ++ch)
            out[c * 4 + ch] = static_cast<uint16_t>((acc[ch] + 32) >> (kWeightBits - 8));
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

    const AxisTaps columns = axis_taps(dw, sw, src_rect.x1, int64_t(x0) - dst_rect.x1,
                                       int64_t(x1) - dst_rect.x1, src.width);
    const AxisTaps rows = axis_taps(dh, sh, src_rect.y1, int64_t(y0) - dst_rect.y1,
                                    int64_t(y1) - dst_rect.y1, src.height);

    // Resampled source rows, kept while later destination rows still need
    // them: row r lives in slot r % slots.
    const std::size_t slots = std::clamp<std::size_t>(rows.widest, 1, 8);
    std::vector<uint16_t> cache(slots * count * 4);
    std::vector<int32_t> cached(slots, -1);
    auto resampled = [&](int32_t r) {
        const std::size_t slot = std::size_t(r) % slots;
        uint16_t* line = cache.data() + slot * count * 4;
        if (cached[slot] != r) {
            resample_row(src.row(r), columns, count, line);
            cached[slot] = r;
        }
        return static_cast<const uint16_t*>(line);
    };

    std::vector<uint32_t> acc(count * 4);
    for (int32_t y = y0; y < y1; ++y) {
        const std::size_t k = std::size_t(y - y0);
        uint8_t* out = reinterpret_cast<uint8_t*>(dst.row(y) + x0);
        const Tap* t = rows.begin(k);
        if (rows.end(k) - t == 1) {
            const uint16_t* line = resampled(t->index);
            for (std::size_t i = 0; i < count * 4; ++i)
                out[i] = static_cast<uint8_t>((line[i] + 128) >> 8);
            continue;
        }
        std::fill(acc.begin(), acc.end(), 0u);
        for (; t != rows.end(k); ++t) {
            const uint16_t* line = resampled(t->index);
            const uint32_t w = uint32_t(t->weight);
            for (std::size_t i = 0; i < count * 4; ++i) acc[i] += w * line[i];
        }
        constexpr uint32_t kHalf = 1u << (kWeightBits + 7);
        for (std::size_t i = 0; i < count * 4; ++i)
            out[i] = static_cast<uint8_t>((acc[i] + kHalf) >> (kWeightBits + 8));
    }
}

} // namespace canvas
