// Internal pieces of the rasteriser shared by the drawing operations and
// their tests. Everything here works on rounded integer coordinates and an
// already-computed clip.
#pragma once

#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace canvas::raster {

// The rows and columns an operation may write, half-open, always inside the
// surface.
struct Clip {
    int32_t x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The surface's clip cut to its own area, so that a careless clip can never
// send a write outside the pixel buffer.
inline Clip clip_of(const Surface& s) {
    if (s.pixels == nullptr || s.width <= 0 || s.height <= 0) return {0, 0, 0, 0};
    return {std::max(s.clip_x0, 0), std::max(s.clip_y0, 0), std::min(s.clip_x1, s.width),
            std::min(s.clip_y1, s.height)};
}

struct PointI {
    int32_t x, y;
};

// Rounded coordinates beyond this magnitude make a primitive draw nothing; it
// keeps every edge and ellipse product inside 64 (or 128) bits.
inline constexpr double kCoordLimit = 1 << 30;

// Rounds to the nearest integer, halves to even. False for NaN, infinities and
// values beyond kCoordLimit.
inline bool round_coord(float v, int32_t& out) {
    double d = v;
    if (!(std::fabs(d) <= kCoordLimit)) return false;
    // Adding and removing 1.5 * 2^52 rounds in the current (nearest-even) mode
    // without a library call; exact for every value this small.
    constexpr double kMagic = 6755399441055744.0;
    out = static_cast<int32_t>((d + kMagic) - kMagic);
    return true;
}

inline int64_t floor_div(int64_t n, int64_t d) { // d > 0
    int64_t q = n / d;
    return q - ((n % d) < 0);
}
inline __int128 floor_div(__int128 n, __int128 d) { // d > 0
    __int128 q = n / d;
    return q - ((n % d) < 0);
}

// Writes pixels [x0, x1) of row y; the caller has clipped the run.
inline void fill_run(const Surface& s, int32_t y, int32_t x0, int32_t x1, uint32_t pixel) {
    uint32_t* p = s.row(y);
    for (int32_t x = x0; x < x1; ++x) p[x] = pixel;
}

// Writes the part of [x0, x1) of row y inside the clip's columns.
inline void fill_run_clipped(const Surface& s, const Clip& c, int32_t y, int64_t x0, int64_t x1,
                             uint32_t pixel) {
    int32_t a = static_cast<int32_t>(std::max<int64_t>(x0, c.x0));
    int32_t b = static_cast<int32_t>(std::min<int64_t>(x1, c.x1));
    if (a < b) fill_run(s, y, a, b, pixel);
}

// Polygon interiors: the pixels whose sample points have a nonzero winding
// number, with the top-left rule on edges. `points` holds 2 to 1024 points.
void fill_triangle(const Surface& s, const Clip& c, const PointI p[3], uint32_t pixel);
void fill_polygon(const Surface& s, const Clip& c, std::span<const PointI> points, uint32_t pixel);

// The one-pixel line from a to b, both ends included; the same pixels
// whichever end comes first.
void draw_line(const Surface& s, const Clip& c, PointI a, PointI b, uint32_t pixel);

} // namespace canvas::raster
