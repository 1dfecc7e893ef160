// Internal pieces of the rasteriser shared by the drawing operations and
// their tests. Everything here works on rounded integer coordinates and an
// already-computed clip.
#pragma once

#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The nearest integer to v, halves to even, for |v| < 2^51: adding and
// removing 1.5 * 2^52 rounds in the current (nearest-even) mode without a
// library call. A result of zero may lose v's sign.
inline double round_even_small(double v) {
    constexpr double kMagic = 6755399441055744.0;
    return (v + kMagic) - kMagic;
}

// The nearest integer, halves to even, as std::nearbyint in the default
// rounding mode, signed zeros included.
inline double round_even(double v) {
    if (!(std::fabs(v) < 0x1p51)) return std::nearbyint(v);
    return std::copysign(round_even_small(v), v);
}

// Rounds to the nearest integer, halves to even. False for NaN, infinities and
// values beyond kCoordLimit.
inline bool round_coord(float v, int32_t& out) {
    double d = v;
    if (!(std::fabs(d) <= kCoordLimit)) return false;
    out = static_cast<int32_t>(round_even_small(d));
    return true;
}

// round_coord of a triangle's three corners, x0 y0 x1 y1 x2 y2; false when
// any of them does not round. One conversion rounds four coordinates: it
// rounds halves to even, as round_coord, in the same (default) mode.
inline bool round_corners(const float (&xy)[6], PointI (&p)[3]) {
#if defined(__SSE2__)
    const __m128 limit = _mm_set1_ps(static_cast<float>(kCoordLimit));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 first = _mm_loadu_ps(xy);
    const __m128 last = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(xy + 4)));
    // NaNs compare false and fail the test.
    const int in_range = _mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(first, magnitude), limit)) &
                         (_mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(last, magnitude), limit)) | 0xC);
    if (in_range != 0xF) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&p[0]), _mm_cvtps_epi32(first));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&p[2]), _mm_cvtps_epi32(last));
    return true;
#else
    for (int k = 0; k < 3; ++k)
        if (!round_coord(xy[2 * k], p[k].x) || !round_coord(xy[2 * k + 1], p[k].y)) return false;
    return true;
#endif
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

// Writes pixel p when it lies inside the clip.
inline void plot(const Surface& s, const Clip& c, PointI p, uint32_t pixel) {
    if (p.x >= c.x0 && p.x < c.x1 && p.y >= c.y0 && p.y < c.y1) s.row(p.y)[p.x] = pixel;
}

// Polygon interiors: the pixels whose sample points have a nonzero winding
// number, with the top-left rule on edges. `points` holds 2 to 1024 points.
void fill_triangle(const Surface& s, const Clip& c, const PointI p[3], uint32_t pixel);
void fill_polygon(const Surface& s, const Clip& c, std::span<const PointI> points, uint32_t pixel);

// The one-pixel line from a to b, both ends included; the same pixels
// whichever end comes first.
void draw_line(const Surface& s, const Clip& c, PointI a, PointI b, uint32_t pixel);

// ---- Whole primitives on rounded coordinates ----
//
// What polygon() and ellipse() draw once their coordinates are rounded. The
// render calls these directly with corners it rounded itself, so both paths
// share every pixel rule.

// Fill (when `filled`), then the three outline lines.
void draw_triangle_lines(const Surface& s, const Clip& c, const PointI p[3], uint32_t border,
                         bool filled, uint32_t fill);

// A triangle as a polygon of three points.
inline void draw_triangle(const Surface& s, const Clip& c, const PointI p[3], uint32_t border,
                          bool filled, uint32_t fill) {
    const int64_t x_min = std::min({p[0].x, p[1].x, p[2].x});
    const int64_t x_max = std::max({p[0].x, p[1].x, p[2].x});
    const int64_t y_min = std::min({p[0].y, p[1].y, p[2].y});
    const int64_t y_max = std::max({p[0].y, p[1].y, p[2].y});
    if (x_max < c.x0 || x_min >= c.x1 || y_max < c.y0 || y_min >= c.y1) return;
    if (x_max - x_min <= 1 && y_max - y_min <= 1) {
        // Within one pixel step every line is just its two ends, and the fill
        // has no sample point that is not a corner (the fourth point of the
        // 2 x 2 block lies outside any triangle of the other three): the
        // picture is the three corners in the outline colour. Dense models
        // are mostly made of these.
        plot(s, c, p[0], border);
        plot(s, c, p[1], border);
        plot(s, c, p[2], border);
        return;
    }
    draw_triangle_lines(s, c, p, border, filled, fill);
}

// The largest u on doubled row v (see ellipse.cpp) of the ellipse in a w x h
// pixel box, with the parity of w + 1; negative when the row is empty.
int64_t ellipse_half_width(int64_t w, int64_t h, int64_t v);

// The half widths of every row of one box size. Whoever draws many ellipses
// of one size keeps one of these and so computes each row once.
struct EllipseRows {
    static constexpr int64_t kMaxRows = 128;
    static constexpr int64_t kMaxWidth = 1 << 15;
    int64_t w = 0, h = 0; // the box size held; 0 x 0 holds nothing
    int32_t half_width[kMaxRows];

    // Holds rows for a w x h box; false when the box is too large for a table.
    bool hold(int64_t bw, int64_t bh) {
        if (bw == w && bh == h) return true;
        if (bh > kMaxRows || bw > kMaxWidth) return false;
        fill(bw, bh);
        return true;
    }
    void fill(int64_t bw, int64_t bh);
};

// The ellipse in the pixel box x1..x2-1 by y1..y2-1, given x1 < x2 and
// y1 < y2: its outline in `border`, the inside in `fill` when `filled`.
void draw_ellipse_box(const Surface& s, const Clip& c, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, uint32_t border, bool filled, uint32_t fill, EllipseRows& rows);

// The same box with outline and fill in one colour: each row's whole run.
inline void draw_solid_ellipse_box(const Surface& s, const Clip& c, int32_t x1, int32_t y1,
                                   int32_t x2, int32_t y2, uint32_t pixel, EllipseRows& rows) {
    if (x2 <= c.x0 || x1 >= c.x1) return;
    const int32_t y_start = std::max(y1, c.y0), y_end = std::min(y2, c.y1);
    if (y_start >= y_end) return;
    const int64_t w = int64_t(x2) - x1, h = int64_t(y2) - y1;
    if (!rows.hold(w, h)) {
        draw_ellipse_box(s, c, x1, y1, x2, y2, pixel, true, pixel, rows);
        return;
    }
    // Run [l, r] of a row: l = (2 x1 + w - 1 - u) / 2, r = (2 x1 + w - 1 + u) / 2, exact.
    const int64_t twice_centre = 2 * int64_t(x1) + w - 1;
    for (int32_t y = y_start; y < y_end; ++y) {
        const int64_t u = rows.half_width[y - y1];
        if (u >= 0)
            fill_run_clipped(s, c, y, (twice_centre - u) / 2, (twice_centre + u) / 2 + 1, pixel);
    }
}

} // namespace canvas::raster
