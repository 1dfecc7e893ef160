// Polygons: interiors by scanline spans, outlines by one-pixel lines.
#include "raster.h"

#include <algorithm>
#include <cstdlib>

namespace canvas {
namespace raster {
namespace {

// Where a non-horizontal edge crosses successive rows, kept exactly: `x` is
// the smallest integer at or right of the crossing, so a span [x_left,
// x_right) takes sample points on a left edge and leaves those on a right
// edge. Two polygons sharing an edge compute identical crossings because the
// edge is always walked downwards from the same end.
struct EdgeWalk {
    int64_t x;  // ceil(crossing) on the current row
    int64_t e;  // (x - crossing) * dy, in [0, dy)
    int64_t q;  // floor(dx / dy)
    int64_t r;  // dx - q * dy, in [0, dy)
    int64_t dy; // > 0

    // a above b; y in [a.y, b.y).
    void start(PointI a, PointI b, int32_t y) {
        int64_t dx = int64_t(b.x) - a.x;
        dy = int64_t(b.y) - a.y;
        q = floor_div(dx, dy);
        r = dx - q * dy;
        if (y == a.y) {
            x = a.x;
            e = 0;
            return;
        }
        // (y - a.y) and |dx| are at most 2^31, so the product fits.
        int64_t n = (int64_t(y) - a.y) * dx;
        int64_t k = -floor_div(-n, dy);
        x = a.x + k;
        e = k * dy - n;
    }
    // Branch-free: on small triangles the carry is unpredictable.
    void step() {
        e -= r;
        const int64_t carry = e < 0;
        x += q + carry;
        e += carry * dy;
    }
};

} // namespace

void fill_triangle(const Surface& s, const Clip& c, const PointI p[3], uint32_t pixel) {
    PointI a = p[0], b = p[1], d = p[2];
    if (a.y > b.y) std::swap(a, b);
    if (b.y > d.y) std::swap(b, d);
    if (a.y > b.y) std::swap(a, b);
    int32_t y0 = std::max(a.y, c.y0), y1 = std::min(d.y, c.y1);
    if (y0 >= y1) return;

    // The long edge a-d faces one short edge per row; which side each lies on
    // does not matter, the span runs from the smaller crossing to the larger.
    EdgeWalk along;
    along.start(a, d, y0);
    // Rows from..to-1, against the short edge from `top` to `bottom`.
    auto half = [&](PointI top, PointI bottom, int32_t from, int32_t to) {
        if (from >= to) return;
        EdgeWalk other;
        other.start(top, bottom, from);
        for (int32_t y = from; y < to; ++y) {
            fill_run_clipped(s, c, y, std::min(along.x, other.x), std::max(along.x, other.x),
                             pixel);
            along.step();
            other.step();
        }
    };
    const int32_t ymid = std::clamp(b.y, y0, y1);
    half(a, b, y0, ymid);
    half(b, d, ymid, y1);
}

void fill_polygon(const Surface& s, const Clip& c, std::span<const PointI> points, uint32_t pixel) {
    struct Edge {
        PointI top, bottom;
        int32_t y0, y1; // rows it crosses inside the clip
        int32_t dir;    // +1 drawn downwards, -1 upwards
    };
    struct Active {
        EdgeWalk walk;
        int32_t y1;
        int32_t dir;
    };
    constexpr std::size_t kMax = 1024;
    const std::size_t n = std::min(points.size(), kMax);

    Edge edges[kMax];
    std::size_t edge_count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        PointI a = points[i], b = points[i + 1 == n ? 0 : i + 1];
        if (a.y == b.y) continue; // a horizontal edge crosses no sample row
        int32_t dir = 1;
        if (a.y > b.y) {
            std::swap(a, b);
            dir = -1;
        }
        // Edges wholly above or below the clip never reach a drawn row; those
        // left or right of it still count towards the winding.
        int32_t y0 = std::max(a.y, c.y0), y1 = std::min(b.y, c.y1);
        if (y0 >= y1) continue;
        edges[edge_count++] = {a, b, y0, y1, dir};
    }
    if (edge_count < 2) return;
    std::sort(edges, edges + edge_count, [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });

    Active active[kMax];
    std::size_t active_count = 0, next = 0;
    int32_t y = edges[0].y0;
    while (active_count > 0 || next < edge_count) {
        if (active_count == 0) y = edges[next].y0;
        for (; next < edge_count && edges[next].y0 == y; ++next) {
            Active& a = active[active_count++];
            a.walk.start(edges[next].top, edges[next].bottom, y);
            a.y1 = edges[next].y1;
            a.dir = edges[next].dir;
        }
        // Crossings move little from row to row, so insertion sort is cheap.
        for (std::size_t i = 1; i < active_count; ++i) {
            Active moving = active[i];
            std::size_t j = i;
            for (; j > 0 && active[j - 1].walk.x > moving.walk.x; --j) active[j] = active[j - 1];
            active[j] = moving;
        }
        int32_t winding = 0;
        int64_t span_start = 0;
        for (std::size_t i = 0; i < active_count; ++i) {
            int32_t after = winding + active[i].dir;
            if (winding == 0)
                span_start = active[i].walk.x;
            else if (after == 0)
                fill_run_clipped(s, c, y, span_start, active[i].walk.x, pixel);
            winding = after;
        }
        ++y;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < active_count; ++i) {
            if (active[i].y1 <= y) continue;
            active[i].walk.step();
            active[kept++] = active[i];
        }
        active_count = kept;
    }
}

void draw_triangle_lines(const Surface& s, const Clip& c, const PointI p[3], uint32_t border,
                         bool filled, uint32_t fill) {
    if (filled) fill_triangle(s, c, p, fill);
    draw_line(s, c, p[0], p[1], border);
    draw_line(s, c, p[1], p[2], border);
    draw_line(s, c, p[2], p[0], border);
}

} // namespace raster

namespace {

// Rounds the points into `out`; false when a coordinate is unusable or the
// points' bounding box, which holds everything drawn, misses the clip.
bool round_points(std::span<const PointF> points, raster::PointI* out, const raster::Clip& c) {
    int32_t x_min = INT32_MAX, x_max = INT32_MIN, y_min = INT32_MAX, y_max = INT32_MIN;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!raster::round_coord(points[i].x, out[i].x) ||
            !raster::round_coord(points[i].y, out[i].y))
            return false;
        x_min = std::min(x_min, out[i].x);
        x_max = std::max(x_max, out[i].x);
        y_min = std::min(y_min, out[i].y);
        y_max = std::max(y_max, out[i].y);
    }
    return x_max >= c.x0 && x_min < c.x1 && y_max >= c.y0 && y_min < c.y1;
}

} // namespace

void polygon(const Surface& s, std::span<const PointF> points, Colorref border,
             std::optional<Colorref> fill) {
    const std::size_t n = points.size();
    if (n < 2 || n > 1024) return;
    const raster::Clip c = raster::clip_of(s);
    if (c.empty()) return;
    const uint32_t border_pixel = pixel_of(border);
    const uint32_t fill_pixel = fill ? pixel_of(*fill) : 0;
    // Triangles, by far the most common, keep to a small stack frame.
    if (n == 3) {
        raster::PointI p[3];
        if (round_points(points, p, c))
            raster::draw_triangle(s, c, p, border_pixel, fill.has_value(), fill_pixel);
        return;
    }
    raster::PointI p[1024];
    if (!round_points(points, p, c)) return;
    if (fill) raster::fill_polygon(s, c, std::span<const raster::PointI>(p, n), fill_pixel);
    // Two points make one line; drawing it back again would change nothing.
    const std::size_t lines = n == 2 ? 1 : n;
    for (std::size_t i = 0; i < lines; ++i)
        raster::draw_line(s, c, p[i], p[i + 1 == n ? 0 : i + 1], border_pixel);
}

} // namespace canvas
