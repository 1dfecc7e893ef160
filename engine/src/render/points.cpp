#include "points.h"

#include "parallel.h"
#include "prefetch.h"
#include "section_cut.h"
#include "shading.h"
#include "stream_copy.h"
#include "triangles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

namespace engine::drawing {

namespace {

// How far ahead records gathered in a new order are fetched.
constexpr std::size_t kRecordsAhead = 64;

// Points 3k + 1 .. 3k + 3 (those of them up to `count`) projected, and what
// `out` asks for of them and of file triangle k.
inline void project_triangle_of_points(PointRecord* points, std::size_t count, std::size_t k,
                                       const Projection& out) {
    const std::size_t first = 3 * k + 1, last = std::min(3 * k + 3, count);
    for (std::size_t i = first; i <= last; ++i) {
        PointRecord& p = points[i];
        // A point that has not moved since the last frame keeps its record
        // clean: a frame of an unturned model (a resized window, a changed
        // colour) writes none of them back.
        if (std::bit_cast<uint64_t>(Corner{p.ScreenX, p.ScreenY}) !=
            std::bit_cast<uint64_t>(Corner{p.X, p.Y})) {
            p.ScreenX = p.X;
            p.ScreenY = p.Y;
        }
        if (out.z) out.z[i] = p.Z;
        if (out.corners) out.corners[i] = {p.X, p.Y};
    }
    if (last != 3 * k + 3) return;
    const PointRecord &a = points[first], &b = points[first + 1], &c = points[first + 2];
    if (out.depth) out.depth[k] = depth_of(a.Z, b.Z, c.Z);
    bool drawn = true;
    if (out.facing || out.facts) {
        const float facing = facing_of({a.X, a.Y}, {b.X, b.Y}, {c.X, c.Y});
        if (out.facing) out.facing[k] = facing;
        if (out.facts) {
            const TriangleFacts facts{
                depth_of(a.Z, b.Z, c.Z), facing, {{a.X, a.Y}, {b.X, b.Y}, {c.X, c.Y}}};
            put_record(out.facts + k, facts, out.stream_facts);
        }
        if (out.cull) drawn = faces_viewer(facing, out.reflected);
    }
    // A culled triangle is never drawn: its shade is not needed.
    if (out.shade && drawn)
        out.shade[k] = packed_weight(shade_weight(a.X, a.Y, a.Z, b.X, b.Y, b.Z, c.X, c.Y, c.Z));
    if (out.overhang && drawn) out.overhang[k] = overhangs(*out.overhang_test, a, b, c);
}

// The order DrawPoints takes: the sorted pairs, or nullptr for the model's.
const KeyIndex* point_order(const PointRecord* points, std::size_t count, RenderScratch& sc) {
    KeyIndex* keys = sc.keys.get(count);
    sc.summaries.assign(pieces_of(count), {});
    in_parallel(count, kParallelFrom, [&] {
        each_piece(count, [&](std::size_t begin, std::size_t end, std::size_t p) {
            make_keys(keys, begin, end, sc.summaries[p],
                      [&](std::size_t i) { return sortable_key(points[i + 1].Z); });
        });
    });
    return sort_keys(sc, keys, count);
}

// How a frame draws its points.
struct DiscStyle {
    bool gradient, markers;
    uint32_t uniform;
    int64_t size;
    // Beyond the frame's diagonal a disc grows no more: one of that radius
    // about a point on the frame covers it, and one far larger would not
    // reach the pixel range at all.
    int64_t largest_radius;
    float cx, cy;
};

// The disc of point record r, into `out`; false when it draws nothing.
inline bool disc_entry(const PointRecord& r, const DiscStyle& style, const Bands& bands,
                       Staged<DiscEntry>& out) {
    int64_t radius = style.size;
    uint32_t pixel =
        style.gradient ? canvas::pixel_of(static_cast<canvas::Colorref>(r.Color)) : style.uniform;
    if (style.markers && r.Marker == -1)
        radius = style.size + 4, pixel = canvas::pixel_of(0x0000FF);
    if (style.markers && r.Marker == 1)
        radius = style.size + 12, pixel = canvas::pixel_of(0x00FF00);
    radius = std::clamp(radius, -style.largest_radius, style.largest_radius);
    const float x = style.cx + r.ScreenX, y = style.cy + r.ScreenY;
    const double rad = static_cast<double>(radius);
    using canvas::raster::round_coord;
    DiscEntry& d = out.e;
    if (!round_coord(static_cast<float>(x - rad), d.x1) ||
        !round_coord(static_cast<float>(y - rad), d.y1) ||
        !round_coord(static_cast<float>(x + rad), d.x2) ||
        !round_coord(static_cast<float>(y + rad), d.y2))
        return false;
    if (d.x1 > d.x2) std::swap(d.x1, d.x2);
    if (d.y1 > d.y2) std::swap(d.y1, d.y2);
    // The box's right column and bottom row stay outside it.
    if (d.x1 == d.x2 || d.y1 == d.y2 || d.x2 <= 0 || d.x1 >= bands.width) return false;
    d.pixel = pixel;
    return bands.of(d.y1, int64_t{d.y2} - 1, out.lo, out.hi);
}

int64_t diagonal(int64_t width, int64_t height) {
    return static_cast<int64_t>(
        std::ceil(std::sqrt(static_cast<double>(width * width + height * height))));
}

} // namespace

void project_points(PointRecord* points, int32_t n, const Projection& out) {
    const PointRecord& zero = points[0];
#pragma omp single nowait
    {
        if (out.z) out.z[0] = zero.Z;
        if (out.corners) out.corners[0] = {zero.X, zero.Y};
    }
    const auto count = static_cast<std::size_t>(n);
    each_piece((count + 2) / 3, [&](std::size_t begin, std::size_t end, std::size_t) {
        for (std::size_t k = begin; k < end; ++k) project_triangle_of_points(points, count, k, out);
        if (out.stream_facts) stream_fence();
    });
}

BinnedModel prepare_points(Store& st, const RenderSettings& s, const Bands& bands) {
    const int32_t n = st.point_count;
    const std::size_t count = static_cast<std::size_t>(n);
    if (!matching_draw_points(st) && !st.draw_points.allocate(count + 1)) throw std::bad_alloc();
    const PointRecord* points = st.points.data();
    PointRecord* draw_points = st.draw_points.data();
    RenderScratch& sc = scratch();
    const KeyIndex* order = s.DepthSort ? point_order(points, count, sc) : nullptr;
    sc.draw_point_order = order, sc.point_order_lost = false;

    const DiscStyle style{s.Gradient != 0,
                          s.ShowMarkers != 0,
                          canvas::pixel_of(static_cast<canvas::Colorref>(s.PointColor)),
                          s.PointSize,
                          diagonal(bands.width, bands.height),
                          st.center_x,
                          st.center_y};
    BandBins<DiscEntry>& bins = sc.disc_bins;
    bins.reset(pieces_of(count), bands.count, engine_team().most());
    const FrameCut* cut = frame_cut();
    auto disc = [&](std::size_t i, std::size_t end, Staged<DiscEntry>& out) {
        if (order && i + kRecordsAhead < end) {
            const char* ahead =
                reinterpret_cast<const char*>(points + order[i + kRecordsAhead].index);
            prefetch(ahead);
            prefetch(ahead + sizeof(PointRecord) - 1);
        }
        PointRecord r = points[order ? order[i].index : i + 1];
        r.ScreenX = r.X;
        r.ScreenY = r.Y;
        draw_points[i + 1] = r;
        if (cut && cut->beyond_point(r)) return false;
        return disc_entry(r, style, bands, out);
    };
    in_parallel(count, kParallelFrom, [&] {
        each_piece(count, [&](std::size_t begin, std::size_t end, std::size_t p) {
            bins.fill(p, begin, end,
                      [&](std::size_t i, Staged<DiscEntry>& out) { return disc(i, end, out); });
        });
    });
    return {ModelKind::Points, bands.width, bands.height};
}

} // namespace engine::drawing
