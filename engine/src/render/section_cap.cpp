// The cap and the outline of a frame's section, drawn after the model.
#include "render/section_cut.h"

#include "render/shading.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::drawing {
namespace {

using canvas::raster::Clip;
using canvas::raster::PointI;

struct Edge {
    PointI top, bottom; // top.y < bottom.y
};

// The pixels inside the polygons by the even-odd rule, sample points on the
// pixel grid: a row's crossings are the smallest columns at or right of where
// each edge crosses it, and the spans run between them in pairs. So a loop
// inside a loop is a hole, however the loops wind.
void fill_even_odd(const canvas::Surface& s, const Clip& c,
                   const std::vector<std::vector<PointI>>& polygons, uint32_t pixel) {
    using canvas::raster::fill_run_clipped;
    using canvas::raster::floor_div;
    std::vector<Edge> edges;
    for (const auto& polygon : polygons)
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            PointI a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            if (a.y == b.y) continue; // meets no sample row
            if (a.y > b.y) std::swap(a, b);
            if (b.y <= c.y0 || a.y >= c.y1) continue;
            edges.push_back({a, b});
        }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& l, const Edge& r) { return l.top.y < r.top.y; });
    std::vector<const Edge*> active;
    std::vector<int64_t> xs;
    std::size_t next = 0;
    const int32_t first = edges.empty() ? c.y1 : std::max(edges.front().top.y, c.y0);
    for (int32_t y = first; y < c.y1 && (next < edges.size() || !active.empty()); ++y) {
        for (; next < edges.size() && edges[next].top.y <= y; ++next)
            active.push_back(&edges[next]);
        std::erase_if(active, [y](const Edge* e) { return e->bottom.y <= y; });
        xs.clear();
        for (const Edge* e : active) {
            const int64_t dx = int64_t{e->bottom.x} - e->top.x,
                          dy = int64_t{e->bottom.y} - e->top.y;
            xs.push_back(e->top.x - floor_div(-(int64_t{y} - e->top.y) * dx, dy));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
            fill_run_clipped(s, c, y, xs[k], xs[k + 1], pixel);
    }
}

// A loop's area in the plane and its normal on the current coordinates.
struct LoopShape {
    double plane_area = 0; // twice, signed, in (u, v)
    double normal[3] = {0, 0, 0};
};

LoopShape shape_of(const PointRecord* points, const section::Outline& o,
                   const std::vector<uint32_t>& loop, int32_t axis) {
    LoopShape shape;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const section::Cut &a = o.nodes[loop[i]], &b = o.nodes[loop[(i + 1) % loop.size()]];
        const section::Point2 pa = section::in_plane(section::built_point(points, a), axis);
        const section::Point2 pb = section::in_plane(section::built_point(points, b), axis);
        shape.plane_area += pa.u * pb.v - pb.u * pa.v;
        // Newell's normal: its z is twice the signed area seen on the frame.
        const section::Point3 ca = section::current_point(points, a);
        const section::Point3 cb = section::current_point(points, b);
        shape.normal[0] += (ca.y - cb.y) * (ca.z + cb.z);
        shape.normal[1] += (ca.z - cb.z) * (ca.x + cb.x);
        shape.normal[2] += (ca.x - cb.x) * (ca.y + cb.y);
    }
    return shape;
}

} // namespace

void draw_cut(const canvas::Surface& frame, const RenderSettings& s, const Store& st,
              ModelKind kind) {
    const FrameCut* cut = frame_cut();
    if (!cut || kind == ModelKind::None) return;
    const Clip c = canvas::raster::clip_of(frame);
    if (c.empty()) return;
    const section::Outline& o = frame_outline();
    const PointRecord* points = cut->points;
    auto frame_path = [&](const std::vector<uint32_t>& path, std::vector<PointI>& out) {
        out.clear();
        for (uint32_t node : path) {
            const section::Cut& k = o.nodes[node];
            const PointRecord &a = points[k.minus], &b = points[k.plus];
            PointI p;
            if (!canvas::raster::round_coord(cut_coord(st.center_x, a.X, b.X, k.t), p.x) ||
                !canvas::raster::round_coord(cut_coord(st.center_y, a.Y, b.Y, k.t), p.y))
                return false;
            if (out.empty() || p.x != out.back().x || p.y != out.back().y) out.push_back(p);
        }
        return true;
    };
    std::vector<std::vector<PointI>> loops;
    for (const auto& loop : o.loops) {
        std::vector<PointI> path;
        if (frame_path(loop, path)) loops.push_back(std::move(path));
    }

    // The cap faces the viewer when the normal out of the kept side points
    // toward larger current Z: from the loop of largest area, the map from
    // the plane to the frame and the reflection parity tell which way that is.
    bool facing = false;
    uint32_t weight = kFullWeight;
    if (kind == ModelKind::Surfaces && o.chains.empty() && !o.loops.empty()) {
        LoopShape largest;
        for (const auto& loop : o.loops) {
            const LoopShape shape = shape_of(points, o, loop, cut->plane.axis);
            if (std::fabs(shape.plane_area) > std::fabs(largest.plane_area)) largest = shape;
        }
        const double out_of_kept = cut->keep_above ? -1 : 1;
        const double parity = st.view.reflected != 0 ? -1 : 1;
        facing = out_of_kept * parity * largest.plane_area * largest.normal[2] > 0;
        const double* n = largest.normal;
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (st.shading == KELVRA_SHADING_LIT && length > 0 && std::isfinite(length))
            weight = static_cast<uint32_t>(
                kFullWeight *
                    (kAmbient + (1 - kAmbient) * std::fmin(std::fabs(n[2]) / length, 1.0)) +
                0.5);
    }
    if (facing) {
        const uint32_t pixel = canvas::pixel_of(static_cast<canvas::Colorref>(st.section.color));
        fill_even_odd(frame, c, loops, weight == kFullWeight ? pixel : shaded(pixel, weight));
    }
    const uint32_t line = canvas::pixel_of(static_cast<canvas::Colorref>(s.LineColor));
    auto draw_path = [&](const std::vector<PointI>& path, bool closed) {
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
            canvas::raster::draw_line(frame, c, path[i], path[i + 1], line);
        if (closed && path.size() > 2)
            canvas::raster::draw_line(frame, c, path.back(), path[0], line);
    };
    // A cap that faces away lies behind the model, and so does its outline.
    if (kind != ModelKind::Surfaces || facing)
        for (const auto& loop : loops) draw_path(loop, true);
    std::vector<PointI> path;
    for (const auto& chain : o.chains)
        if (frame_path(chain, path)) draw_path(path, false);
}

} // namespace engine::drawing
