// Ellipses: each row's run from the exact inside test, the outline as the
// run's ends not covered by the rows above and below.
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace canvas {
namespace raster {
namespace {

// The largest u >= 0 meeting the inside test on row v of a w x h box (parity
// ignored).
template <class Wide> int64_t max_u(int64_t w, int64_t h, int64_t v) {
    const Wide hh = Wide(h) * h;
    const Wide room = Wide(w) * w * (hh - Wide(v) * v);
    const double ratio = double(v) / double(h);
    int64_t u = static_cast<int64_t>(double(w) * std::sqrt(std::max(0.0, 1.0 - ratio * ratio)));
    u = std::clamp<int64_t>(u, 0, w);
    // The estimate is off by at most a step or two; settle it exactly.
    while (u > 0 && Wide(u) * u * hh > room) --u;
    while (u < w && Wide(u + 1) * (u + 1) * hh <= room) ++u;
    return u;
}

// The ellipse filling the pixels x1..x1+w-1, y1..y1+h-1. In doubled
// coordinates about the centre, u = 2x - (2 x1 + w - 1) and likewise v, a
// pixel is inside when u^2 h^2 + v^2 w^2 <= w^2 h^2: the ellipse touching the
// box's outer pixel edges, tested at pixel centres. Depending on u^2 and v^2
// only, it is symmetric about the centre by construction.
struct EllipseBox {
    int64_t x1, y1, w, h;
    const int32_t* table = nullptr; // ellipse_half_width() of every row, when at hand

    // Inclusive run [l, r] of row y; l > r when empty.
    void row(int64_t y, int64_t& l, int64_t& r) const {
        l = 1;
        r = 0;
        if (y < y1 || y >= y1 + h) return;
        const int64_t u =
            table ? table[y - y1] : ellipse_half_width(w, h, 2 * y - (2 * y1 + h - 1));
        if (u < 0) return;
        const int64_t twice_centre = 2 * x1 + w - 1;
        l = (twice_centre - u) / 2;
        r = (twice_centre + u) / 2;
    }
};

} // namespace

int64_t ellipse_half_width(int64_t w, int64_t h, int64_t v) {
    // Past 2^15 the products outgrow 64 bits.
    int64_t u =
        (w <= (1 << 15) && h <= (1 << 15)) ? max_u<int64_t>(w, h, v) : max_u<__int128>(w, h, v);
    // u takes the parity of w + 1 (it is odd exactly when w is even).
    if ((u - w - 1) & 1) --u;
    return u;
}

void EllipseRows::fill(int64_t bw, int64_t bh) {
    for (int64_t i = 0; i < (bh + 1) / 2; ++i) {
        const auto u = static_cast<int32_t>(ellipse_half_width(bw, bh, 2 * i - (bh - 1)));
        half_width[i] = half_width[bh - 1 - i] = u;
    }
    w = bw;
    h = bh;
}

void draw_ellipse_box(const Surface& s, const Clip& c, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, uint32_t border, bool filled, uint32_t fill, EllipseRows& rows) {
    if (x2 <= c.x0 || x1 >= c.x1) return;
    const int32_t y_start = std::max(y1, c.y0), y_end = std::min(y2, c.y1);
    if (y_start >= y_end) return;

    EllipseBox box{x1, y1, int64_t(x2) - x1, int64_t(y2) - y1};
    if (rows.hold(box.w, box.h)) box.table = rows.half_width;

    if (filled && fill == border) {
        // Outline and fill alike: the whole run in one colour.
        for (int32_t y = y_start; y < y_end; ++y) {
            int64_t l, r;
            box.row(y, l, r);
            fill_run_clipped(s, c, y, l, r + 1, border);
        }
        return;
    }

    // A pixel is interior when its row's run holds its two side neighbours
    // and the runs above and below hold it; the rest of the run is outline.
    int64_t above_l, above_r, l, r, below_l, below_r;
    box.row(y_start - 1, above_l, above_r);
    box.row(y_start, l, r);
    for (int32_t y = y_start; y < y_end; ++y) {
        box.row(y + 1, below_l, below_r);
        const int64_t in_l = std::max({l + 1, above_l, below_l});
        const int64_t in_r = std::min({r - 1, above_r, below_r});
        if (in_l > in_r) {
            fill_run_clipped(s, c, y, l, r + 1, border);
        } else {
            fill_run_clipped(s, c, y, l, in_l, border);
            fill_run_clipped(s, c, y, in_r + 1, r + 1, border);
            if (filled) fill_run_clipped(s, c, y, in_l, in_r + 1, fill);
        }
        above_l = l;
        above_r = r;
        l = below_l;
        r = below_r;
    }
}

} // namespace raster

namespace {
// The rows of the last box size drawn on this thread.
thread_local raster::EllipseRows last_rows;
} // namespace

void ellipse(const Surface& s, float fx1, float fy1, float fx2, float fy2, Colorref border,
             std::optional<Colorref> fill) {
    using namespace raster;
    int32_t x1, y1, x2, y2;
    if (!round_coord(fx1, x1) || !round_coord(fy1, y1) || !round_coord(fx2, x2) ||
        !round_coord(fy2, y2))
        return;
    const Clip c = clip_of(s);
    if (c.empty()) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The box's right column and bottom row stay outside, so an empty box
    // has no pixels at all.
    if (x1 == x2 || y1 == y2) return;
    const uint32_t border_pixel = pixel_of(border);
    if (fill && pixel_of(*fill) == border_pixel)
        draw_solid_ellipse_box(s, c, x1, y1, x2, y2, border_pixel, last_rows);
    else
        draw_ellipse_box(s, c, x1, y1, x2, y2, border_pixel, fill.has_value(),
                         fill ? pixel_of(*fill) : 0, last_rows);
}

} // namespace canvas
