#include "triangles.h"

#include "parallel.h"
#include "points.h"
#include "prefetch.h"
#include "section_cut.h"
#include "shading.h"
#include "stream_copy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace engine::drawing {

namespace {

using canvas::raster::PointI;

// How far ahead records gathered in a new order are fetched, then what is
// known of their triangles, then the corners those records name (each read
// from what was fetched earlier).
constexpr std::size_t kRecordsAhead = 64, kKnownAhead = 44, kCornersAhead = 24;
// A culled frame packs the corners of all points when more than one of this
// many of its triangles needed corners the frame before: packed, they are
// read from a fifth of the memory, often from the cache.
constexpr std::size_t kCorneredShare = 8;

// What the triangle passes of one frame read and where they write.
struct TrianglePass {
    PointRecord* points;
    TriangleRecord* tris;
    int32_t n;
    std::size_t count, file_triangles;
    bool sort, cull, gradient, lit;
    bool outlines;    // surfaces with their lines
    uint32_t uniform; // the pixel of every triangle when there is no gradient
    float cx, cy;
    const float* z; // Z of the points, or null to read it from the records
    // X, Y of point i at corner_bytes + i * corner_stride: packed, or in the
    // point records themselves (which begin with X and Y).
    const char* corner_bytes;
    std::size_t corner_stride;
    const float* depth_of_file;
    const float* facing_of_file;
    // While the model turns, in place of the two above: what the projection
    // worked out of each triangle of a file; and every record, made ready by
    // the keys pass, for the gather to take to its place (or both null).
    const TriangleFacts* facts;
    MovingRecord* moving;
    const uint8_t* shade_of_file; // with lit shading
    // The print check: overhangs in their colour (surfaces), and the marks
    // of the faults (lines and surfaces); both off by default.
    const OverhangTest* overhang; // null: not shown
    const uint8_t* overhang_of_file;
    uint32_t overhang_pixel;
    const FaultMarks* faults; // null: not shown
    KeyIndex* keys;
    TriangleRecord* sorted;
    KeyIndex* order; // the drawing order, or null for the array's
    const Bands* bands;
    bool reflected;      // the view's parity (faces_viewer)
    const FrameCut* cut; // the section, or null
};

// The pass of a frame of `s`, with the projection it asks for.
TrianglePass plan_pass(Store& st, const RenderSettings& s, const Bands& bands, RenderScratch& sc,
                       Projection& projection) {
    const int32_t n = st.point_count;
    const bool sort = s.DepthSort != 0;
    const bool surfaces = s.Details == KELVRA_DETAILS_SURFACES;
    const bool cull = surfaces && s.BackFaceCull != 0;
    const bool lit = st.shading == KELVRA_SHADING_LIT;
    const std::size_t count = static_cast<std::size_t>(st.triangle_count);
    const std::size_t file_triangles = static_cast<std::size_t>(n) / 3;
    // What the frame cannot do without first: keys for the order, and what
    // the projection works out for the triangles of a file.
    KeyIndex* keys = nullptr;
    if (sort) {
        keys = sc.keys.get(count);
        sc.keys_spare.get(count); // for the sort, asked for before the optional
    }
    if (lit) projection.shade = sc.shade_of_file_triangle.get(file_triangles);
    projection.reflected = st.view.reflected != 0;
    projection.cull = cull;
    if (surfaces && overhang_test(st, sc.overhang_test)) {
        projection.overhang_test = &sc.overhang_test;
        projection.overhang = sc.overhang_of_file_triangle.get(file_triangles);
    }
    // The bins come later, about one entry for each triangle drawn.
    frame_promised() += count / (cull ? 2 : 1) * sizeof(TriangleEntry);
    // While the model turns, the keys pass, which reads the records in
    // order, makes each ready with what its entry needs in one cache line, so
    // that the gather in depth order reads that line alone and writes the
    // record in its place: the projection's facts of a file's triangles in
    // place of their depth and facing. At rest a large model keeps only those.
    MovingRecord* moving = nullptr;
    if (sort && (sc.turning || count * sizeof(TriangleRecord) < kKeptBelow)) {
        moving = sc.moving.try_get(count);
        projection.facts = moving ? sc.facts_of_file_triangle.try_get(file_triangles) : nullptr;
        if (!projection.facts) moving = nullptr, sc.moving.release();
        projection.stream_facts = file_triangles * sizeof(TriangleFacts) > kStreamFrom;
    }
    if (sort && !moving) projection.depth = sc.depth_of_file_triangle.get(file_triangles);
    if (cull && !moving) projection.facing = sc.facing_of_file_triangle.get(file_triangles);
    // Then what only saves time, each read from the records where it does
    // not fit. Packed corners cost every point a write; a culled frame that
    // draws few of its triangles reads those few from the point records
    // instead, and with the facts only the triangles apart from a file's
    // read them, when the last frame met any.
    if ((!cull || sc.corners_wanted) && (!moving || sc.z_wanted))
        projection.corners = sc.corners.try_get(static_cast<std::size_t>(n) + 1);
    // Z one by one only for keys of triangles whose corners lie apart, as the
    // last frame met; a frame that meets one unawares reads it from the point.
    if (sort && sc.z_wanted)
        projection.z = sc.z.try_get(static_cast<std::size_t>(n) + 1);
    else
        sc.z.release();
    static_assert(offsetof(PointRecord, X) == offsetof(Corner, x) &&
                  offsetof(PointRecord, Y) == offsetof(Corner, y));
    PointRecord* points = st.points.data();
    return TrianglePass{
        points,
        st.triangles.data(),
        n,
        count,
        file_triangles,
        sort,
        cull,
        s.Gradient != 0,
        lit,
        surfaces && s.SurfaceLines != 0,
        canvas::pixel_of(static_cast<canvas::Colorref>(surfaces ? s.TriangleColor : s.LineColor)),
        st.center_x,
        st.center_y,
        projection.z,
        projection.corners ? reinterpret_cast<const char*>(projection.corners)
                           : reinterpret_cast<const char*>(points),
        projection.corners ? sizeof(Corner) : sizeof(PointRecord),
        projection.depth,
        projection.facing,
        projection.facts,
        moving,
        projection.shade,
        projection.overhang_test,
        projection.overhang,
        canvas::pixel_of(static_cast<canvas::Colorref>(st.print_check.overhang_color)),
        shown_faults(st),
        keys,
        // Without room for a second copy the records are reordered in place.
        sort && !moving ? sc.sorted.try_get(count) : nullptr,
        nullptr,
        &bands,
        projection.reflected,
        frame_cut(),
    };
}

inline uint32_t index_at(const TrianglePass& f, std::size_t j) {
    return f.order ? f.order[j].index : static_cast<uint32_t>(j + 1);
}

inline Corner corner(const TrianglePass& f, int32_t point) {
    Corner c;
    std::memcpy(&c, f.corner_bytes + corner_index(point, f.n) * f.corner_stride, sizeof c);
    return c;
}

// The records, facings and corners that triangle i's successors read, asked
// for ahead of them.
[[gnu::always_inline]] inline void fetch_ahead(const TrianglePass& f, std::size_t i,
                                               std::size_t end) {
    if (f.order && i + kRecordsAhead < end) {
        const char* ahead = reinterpret_cast<const char*>(f.tris + index_at(f, i + kRecordsAhead));
        prefetch(ahead);
        prefetch(ahead + sizeof(TriangleRecord) - 1);
    }
    // Culled triangles need no corners; for those of a file the facing says
    // so before the corners are asked for.
    if (f.cull && i + kKnownAhead < end) {
        uint32_t k;
        if (file_triangle(f.tris[index_at(f, i + kKnownAhead)], f.file_triangles, k))
            prefetch(f.facing_of_file + k);
    }
    if (i + kCornersAhead < end) {
        const TriangleRecord& next = f.tris[index_at(f, i + kCornersAhead)];
        uint32_t k;
        const bool file = file_triangle(next, f.file_triangles, k);
        if (!f.cull || !file || faces_viewer(f.facing_of_file[k], f.reflected)) {
            prefetch(f.corner_bytes + corner_index(next.P1, f.n) * f.corner_stride);
            prefetch(f.corner_bytes + corner_index(next.P3, f.n) * f.corner_stride);
            if (f.lit && file) prefetch(f.shade_of_file + k);
            if (f.overhang && file) prefetch(f.overhang_of_file + k);
            if (f.cut && f.cut->file_away && file) prefetch(f.cut->file_away + k);
        }
    }
}

// The shade_weight of a triangle: worked out by the projection for those of
// a file, from the corners' records for the others.
inline uint32_t weight_of(const TrianglePass& f, const TriangleRecord& t) {
    uint32_t k;
    if (file_triangle(t, f.file_triangles, k)) return unpacked_weight(f.shade_of_file[k]);
    const PointRecord& a = f.points[corner_index(t.P1, f.n)];
    const PointRecord& b = f.points[corner_index(t.P2, f.n)];
    const PointRecord& c = f.points[corner_index(t.P3, f.n)];
    return shade_weight(a.X, a.Y, a.Z, b.X, b.Y, b.Z, c.X, c.Y, c.Z);
}

// The print check's marks of triangle t, and whether it is an overhang.
inline uint8_t marks_of(const TrianglePass& f, const TriangleRecord& t) {
    uint32_t k;
    return f.faults->marks_of(t, file_triangle(t, f.file_triangles, k) ? int64_t{k} : -1);
}
inline bool overhang_of(const TrianglePass& f, const TriangleRecord& t) {
    uint32_t k;
    if (file_triangle(t, f.file_triangles, k)) return f.overhang_of_file[k] != 0;
    return overhangs(*f.overhang, f.points[corner_index(t.P1, f.n)],
                     f.points[corner_index(t.P2, f.n)], f.points[corner_index(t.P3, f.n)]);
}

// Whether a surface triangle gets its outline: only where its fill still
// shows between the lines.
//  - When its rounded corners lie within one pixel of each other in x or in
//    y, every pixel its fill would set lies on one of its lines.
//  - A small triangle whose inscribed circle is under 2 pixels across shows
//    a pixel of fill or none between one-pixel lines, so that a model of
//    such triangles shows as a speckle of lines. The measure is taken on the
//    unrounded corners and does not change as the triangle turns, so that
//    neighbours of about one size are decided alike and the lines end along
//    a smooth edge.
// A triangle with an edge of kLongFrom pixels, however thin, keeps its
// outline as the rounded rule has it: the lines of a silhouette.
constexpr int32_t kOutlinedFrom = 2;
constexpr double kLongFrom = 8, kInscribedRadiusFrom = 1;

inline bool outlined(const PointI (&p)[3], const Corner (&at)[3]) {
    const int64_t w =
        int64_t{std::max({p[0].x, p[1].x, p[2].x})} - std::min({p[0].x, p[1].x, p[2].x});
    const int64_t h =
        int64_t{std::max({p[0].y, p[1].y, p[2].y})} - std::min({p[0].y, p[1].y, p[2].y});
    if (w < kOutlinedFrom || h < kOutlinedFrom) return false;
    double edge[3];
    for (int k = 0; k < 3; ++k) {
        const double dx = double{at[(k + 1) % 3].x} - at[k].x;
        const double dy = double{at[(k + 1) % 3].y} - at[k].y;
        edge[k] = std::sqrt(dx * dx + dy * dy);
    }
    if (std::max({edge[0], edge[1], edge[2]}) >= kLongFrom) return true;
    // The inscribed circle's radius is twice the area over the perimeter.
    const double ux = double{at[1].x} - at[0].x, uy = double{at[1].y} - at[0].y;
    const double vx = double{at[2].x} - at[0].x, vy = double{at[2].y} - at[0].y;
    return std::fabs(ux * vy - uy * vx) >= kInscribedRadiusFrom * (edge[0] + edge[1] + edge[2]);
}

// A triangle's band entry from its corners; false when it draws nothing: a
// corner that does not round, or a triangle off the frame. Inside the loops
// that call it: as a call of its own, made once for every triangle drawn,
// it cost a dense model's frame some 4 %.
[[gnu::always_inline]] inline bool triangle_entry(Corner a, Corner b, Corner c, float cx, float cy,
                                                  uint32_t pixel, bool outlines, const Bands& bands,
                                                  Staged<TriangleEntry>& out) {
    const float xy[6] = {cx + a.x, cy + a.y, cx + b.x, cy + b.y, cx + c.x, cy + c.y};
    PointI(&p)[3] = out.e.p;
    if (!canvas::raster::round_corners(xy, p)) return false;
    const Corner at[3] = {{xy[0], xy[1]}, {xy[2], xy[3]}, {xy[4], xy[5]}};
    if (std::max({p[0].x, p[1].x, p[2].x}) < 0 || std::min({p[0].x, p[1].x, p[2].x}) >= bands.width)
        return false;
    out.e.pixel = outlines && outlined(out.e.p, at) ? pixel | kOutlined : pixel;
    return bands.of(std::min({p[0].y, p[1].y, p[2].y}), std::max({p[0].y, p[1].y, p[2].y}), out.lo,
                    out.hi);
}

// What triangle t, with this frame's Depth and Facing, draws, staged for the
// bins; corners(p1, p2, p3) reads its corners when they are needed.
template <class Corners>
inline bool entry_of(const TrianglePass& f, const TriangleRecord& t, Corners corners,
                     Staged<TriangleEntry>& staged) {
    bool visible = true;
    const uint8_t marks = f.faults ? marks_of(f, t) : 0;
    if (f.cull) {
        visible = faces_viewer(t.Facing, f.reflected);
        // A facet wound against its shell shows from the side the shell faces.
        if (marks & kFlippedMark) visible = !visible && (t.Facing < 0 || t.Facing > 0);
    }
    const uint32_t edge_faults = uint32_t{marks & 0x3Fu} << kEdgeFaultShift;
    if (!visible && edge_faults == 0) return false;
    const CutSide side = f.cut ? f.cut->side_of(t) : CutSide::Kept;
    if (side == CutSide::Beyond) return false;
    Corner p1, p2, p3;
    corners(p1, p2, p3);
    uint32_t pixel =
        f.gradient ? canvas::pixel_of(static_cast<canvas::Colorref>(t.Color)) : f.uniform;
    if (marks & kFlippedMark)
        pixel = canvas::pixel_of(static_cast<canvas::Colorref>(kFlippedFacetColor));
    else if (f.overhang && visible && overhang_of(f, t))
        pixel = f.overhang_pixel;
    if (f.lit && visible) pixel = shaded(pixel, weight_of(f, t));
    if (side == CutSide::Across) // without its faults' lines
        return visible && clipped_entry(*f.cut, t, p1, p2, p3, f.cx, f.cy, pixel, f.outlines,
                                        *f.bands, staged);
    if (!triangle_entry(p1, p2, p3, f.cx, f.cy, pixel, f.outlines && visible, *f.bands, staged))
        return false;
    if (edge_faults == 0) return true;
    // The faults' lines are two pixels wide, the second row below the first.
    staged.e.pixel |= edge_faults | (visible ? 0 : kUnfilled);
    const PointI* q = staged.e.p;
    return f.bands->of(std::min({q[0].y, q[1].y, q[2].y}),
                       int64_t{std::max({q[0].y, q[1].y, q[2].y})} + 1, staged.lo, staged.hi);
}

// Triangle i of the drawing order: its record with the new Depth and Facing,
// into out[i] or else in place, and what it draws, staged for the bins.
inline bool gather(const TrianglePass& f, std::size_t i, std::size_t end, TriangleRecord* out,
                   Staged<TriangleEntry>& staged) {
    fetch_ahead(f, i, end);
    const uint32_t index = index_at(f, i);
    TriangleRecord t = f.tris[index];
    if (f.sort) t.Depth = float_of_key(f.order ? f.order[i].key : f.keys[i].key); // bit for bit
    Corner p1{}, p2{}, p3{};
    bool have_corners = false;
    auto read_corners = [&] {
        p1 = corner(f, t.P1), p2 = corner(f, t.P2), p3 = corner(f, t.P3);
        have_corners = true;
    };
    if (f.cull) {
        uint32_t k;
        if (file_triangle(t, f.file_triangles, k)) {
            t.Facing = f.facing_of_file[k];
        } else {
            read_corners();
            t.Facing = facing_of(p1, p2, p3);
        }
    }
    if (out) {
        out[i] = t;
    } else {
        // In place, values that did not change are not written, as in the
        // projection.
        TriangleRecord& r = f.tris[index];
        if (f.sort && std::bit_cast<uint32_t>(r.Depth) != std::bit_cast<uint32_t>(t.Depth))
            r.Depth = t.Depth;
        if (f.cull && std::bit_cast<uint32_t>(r.Facing) != std::bit_cast<uint32_t>(t.Facing))
            r.Facing = t.Facing;
    }
    return entry_of(
        f, t,
        [&](Corner& a, Corner& b, Corner& c) {
            if (!have_corners) read_corners();
            a = p1, b = p2, c = p3;
        },
        staged);
}

// Within a parallel region: every triangle of the drawing order gathered,
// into out (or in place), and binned.
void bin_all(const TrianglePass& f, BandBins<TriangleEntry>& bins, TriangleRecord* out) {
    each_piece(f.count, [&](std::size_t begin, std::size_t end, std::size_t p) {
        bins.fill(p, begin, end, [&](std::size_t i, Staged<TriangleEntry>& staged) {
            return gather(f, i, end, out, staged);
        });
    });
}

// The depth key of triangle i + 1, asking ahead for what later keys read;
// with the moving records, triangle i + 1's made ready for the gather.
inline uint32_t depth_key(const TrianglePass& f, std::size_t i, std::size_t end,
                          KeySummary& summary) {
    uint32_t k;
    if (i + kCornersAhead < end) {
        const TriangleRecord& next = f.tris[i + 1 + kCornersAhead];
        if (file_triangle(next, f.file_triangles, k)) {
            prefetch(f.facts ? static_cast<const void*>(f.facts + k) : f.depth_of_file + k);
        } else {
            const float* z = f.moving ? nullptr : f.z; // the moving record needs the corners
            const char* at = z ? reinterpret_cast<const char*>(z) : f.corner_bytes;
            const std::size_t stride = z ? sizeof(float) : f.corner_stride;
            prefetch(at + corner_index(next.P1, f.n) * stride);
            prefetch(at + corner_index(next.P3, f.n) * stride);
        }
    }
    const TriangleRecord& t = f.tris[i + 1];
    MovingRecord m;
    uint32_t key;
    if (file_triangle(t, f.file_triangles, k)) {
        if (!f.moving) return sortable_key(f.depth_of_file[k]);
        const TriangleFacts& facts = f.facts[k];
        key = sortable_key(facts.depth);
        m.t = t;
        if (f.cull) m.t.Facing = facts.facing;
        // Copied whether drawn or culled: a choice by facing would be guessed
        // wrong for every other triangle of a model seen from all sides.
        std::memcpy(m.corner, facts.corner, sizeof m.corner);
    } else {
        summary.corners_apart = true;
        auto z_of = [&](int32_t point) {
            const uint32_t at = corner_index(point, f.n);
            return f.z ? f.z[at] : f.points[at].Z;
        };
        key = sortable_key(depth_of(z_of(t.P1), z_of(t.P2), z_of(t.P3)));
        if (!f.moving) return key;
        m.t = t;
        m.corner[0] = corner(f, t.P1), m.corner[1] = corner(f, t.P2), m.corner[2] = corner(f, t.P3);
        if (f.cull) m.t.Facing = facing_of(m.corner[0], m.corner[1], m.corner[2]);
    }
    m.t.Depth = float_of_key(key); // bit for bit
    m.unused = 0;
    put_record(f.moving + i, m, f.count * sizeof(MovingRecord) > kStreamFrom);
    return key;
}

// Within a parallel region: the depth keys of every triangle.
void make_depth_keys(const TrianglePass& f, std::vector<KeySummary>& summaries) {
    each_piece(f.count, [&](std::size_t begin, std::size_t end, std::size_t p) {
        KeySummary& summary = summaries[p];
        make_keys(f.keys, begin, end, summary,
                  [&](std::size_t i) { return depth_key(f, i, end, summary); });
        stream_fence();
    });
}

// Within a parallel region: the moving record of every triangle of the
// drawing order written to its place and binned. Nothing else reads the
// records meanwhile.
void place_all(const TrianglePass& f, BandBins<TriangleEntry>& bins) {
    each_piece(f.count, [&](std::size_t begin, std::size_t end, std::size_t p) {
        bins.fill(p, begin, end, [&](std::size_t i, Staged<TriangleEntry>& staged) {
            if (f.order && i + kRecordsAhead < end)
                prefetch(f.moving + f.order[i + kRecordsAhead].index - 1);
            const MovingRecord& m = f.moving[index_at(f, i) - 1];
            f.tris[i + 1] = m.t;
            return entry_of(
                f, m.t,
                [&](Corner& a, Corner& b, Corner& c) {
                    a = m.corner[0], b = m.corner[1], c = m.corner[2];
                },
                staged);
        });
    });
}

// Every moving record to its place: after a piece short of memory for its
// bins left some unplaced.
void place_records(const TrianglePass& f) {
    in_parallel(f.count, kParallelFrom, [&] {
        each_piece(f.count, [&](std::size_t begin, std::size_t end, std::size_t) {
            for (std::size_t i = begin; i < end; ++i)
                f.tris[i + 1] = f.moving[index_at(f, i) - 1].t;
        });
    });
}

// Every kStationEvery-th place of the order is a station, where the parallel
// reorder cuts the order's cycles into runs.
constexpr std::size_t kStationEvery = 256;

// Puts record order[i].index at i + 1 for every i, moving each record once
// along the cycles of the order: the way when a second copy of the records
// does not fit. The indices are used up.
//
// A cycle's stations cut it into runs, each moved by one thread from its
// station to the next: a run writes only the places it passes, and reads
// each of them just before it writes it. A station's own record is kept
// aside first, for the run that ends there, which may come after the run
// that starts there has written over it. Cycles that pass no station are
// few and short, and one thread moves them after.
// Moves records along a cycle of the order from place `at`: each place
// takes the record its index names, until closing(index) gives the record to
// put at the last place instead (one kept aside before it was written over).
template <class Closing>
inline void move_along(TriangleRecord* tris, KeyIndex* order, std::size_t at, Closing closing) {
    for (;;) {
        const uint32_t from = order[at].index;
        order[at].index = 0;
        if (const TriangleRecord* last = closing(from)) {
            tris[at + 1] = *last;
            return;
        }
        tris[at + 1] = tris[from];
        at = from - 1;
    }
}

void reorder_in_place(TriangleRecord* tris, KeyIndex* order, std::size_t count) {
    const std::size_t stations = (count + kStationEvery - 1) / kStationEvery;
    const std::unique_ptr<TriangleRecord[], decltype(&std::free)> held(
        count >= kParallelFrom
            ? static_cast<TriangleRecord*>(std::malloc(stations * sizeof(TriangleRecord)))
            : nullptr,
        &std::free);
    if (held) {
        in_parallel(count, kParallelFrom, [&] {
#pragma omp for schedule(static)
            for (std::size_t k = 0; k < stations; ++k) held[k] = tris[k * kStationEvery + 1];
#pragma omp for schedule(monotonic : dynamic, 16)
            for (std::size_t k = 0; k < stations; ++k)
                move_along(tris, order, k * kStationEvery, [&](uint32_t from) {
                    const std::size_t place = from - 1;
                    return place % kStationEvery == 0 ? &held[place / kStationEvery] : nullptr;
                });
        });
    }
    for (std::size_t first = 0; first < count; ++first) {
        if (order[first].index == 0) continue; // moved along an earlier cycle
        const TriangleRecord held_first = tris[first + 1];
        move_along(tris, order, first,
                   [&](uint32_t from) { return from == first + 1 ? &held_first : nullptr; });
    }
}

// Each piece of the final order gathers its records and bins what they
// draw; then the records move back in place. The array holds the last
// frame's order, so most records are met near where they lie. Records small
// enough to stay in cache for the next frame are not streamed past it.
void gather_sorted(TrianglePass& f, RenderScratch& sc) {
    sc.z_wanted = std::any_of(sc.summaries.begin(), sc.summaries.end(),
                              [](const KeySummary& k) { return k.corners_apart; });
    f.order = sort_keys(sc, f.keys, f.count);
    const std::size_t count = f.count;
    const bool streaming = count * sizeof(TriangleRecord) > kStreamFrom;
    BandBins<TriangleEntry>& bins = sc.triangle_bins;
    if (f.moving) {
        in_parallel(count, kParallelFrom, [&] { place_all(f, bins); });
        if (bins.failed()) place_records(f);
        return;
    }
    if (f.order && !f.sorted) {
        // The new Depth and Facing are written into the records where they
        // lie; then the records take the new order.
        in_parallel(count, kParallelFrom, [&] { bin_all(f, bins, nullptr); });
        if (!bins.failed()) reorder_in_place(f.tris, f.order, count);
        return;
    }
    in_parallel(count, kParallelFrom, [&] {
        bin_all(f, bins, f.order ? f.sorted : nullptr);
        // Records a piece short of memory did not gather: the array keeps
        // the order it had.
        if (!f.order || bins.failed()) return;
        each_piece(count, [&](std::size_t begin, std::size_t end, std::size_t) {
            const std::size_t bytes = (end - begin) * sizeof(TriangleRecord);
            if (streaming)
                stream_copy(f.tris + 1 + begin, f.sorted + begin, bytes);
            else
                std::memcpy(f.tris + 1 + begin, f.sorted + begin, bytes);
        });
    });
}

} // namespace

BinnedModel prepare_triangles(Store& st, const RenderSettings& s, const Bands& bands) {
    RenderScratch& sc = scratch();
    Projection projection;
    TrianglePass f = plan_pass(st, s, bands, sc, projection);
    const std::size_t pieces = pieces_of(f.count);
    const std::size_t work = std::max(f.count, static_cast<std::size_t>(f.n));
    BandBins<TriangleEntry>& bins = sc.triangle_bins;
    bins.reset(pieces, bands.count, engine_team().most());
    sc.summaries.assign(pieces, {});

    in_parallel(work, kParallelFrom, [&] {
        project_points(f.points, f.n, projection);
        if (f.sort)
            make_depth_keys(f, sc.summaries);
        else
            bin_all(f, bins, nullptr); // array order is drawing order: straight to the bins
    });
    if (f.sort) gather_sorted(f, sc);
    // Unless the model is being turned, a large model's frame keeps only
    // what it draws from; the keys, the copies and the sort's spare half are
    // made again by the next frame that needs them.
    sc.large_model = f.count * sizeof(TriangleRecord) >= kKeptBelow;
    sc.rest();
    // Whether the next frame packs the corners: the triangles drawn are about
    // those that read theirs.
    if (f.cull) sc.corners_wanted = bins.kept() * kCorneredShare > f.count;
    const bool surfaces = s.Details == KELVRA_DETAILS_SURFACES;
    return {surfaces ? ModelKind::Surfaces : ModelKind::Lines, bands.width, bands.height};
}

} // namespace engine::drawing
