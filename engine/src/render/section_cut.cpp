/*
 * Prepares a frame's section, clips triangles that lie across the plane, and draws the clipped
 * parts with four corners. begin_cut fills one state shared by the process before the gather
 * starts; the gather's threads then read it, and clipped_entry appends only to the calling
 * thread's quad list. A band entry refers to its quad by thread and position, and draw_clipped_as
 * looks it up there, so the lists must stand until the frame's last clipped entry is drawn.
 */
#include "render/section_cut.h"

#include "render/parallel.h"
#include "section/report.h"

#include <algorithm>
#include <new>
#include <omp.h>

namespace engine::drawing {
namespace {

using canvas::raster::PointI;
using canvas::raster::round_coord;

// The kept part of a triangle with four corners.
struct Quad {
    PointI p[4];
};

struct CutScratch {
    bool active = false;
    FrameCut cut{};
    section::Outline outline;
    // Whether the model's triangles are a file's alone, for the store's
    // coordinates as built, and by file triangle how many corners lie beyond.
    uint64_t checked_serial = 0;
    // Only compared as an address, never read through.
    const void* checked_triangles = nullptr;
    bool file_only = false;
    Scratch<uint8_t> away;
    std::vector<std::vector<Quad>> quads; // per thread
};

CutScratch& cut_scratch() {
    static CutScratch s;
    return s;
}

} // namespace

const FrameCut* frame_cut() {
    const CutScratch& s = cut_scratch();
    return s.active ? &s.cut : nullptr;
}

const section::Outline& frame_outline() {
    return cut_scratch().outline;
}

void begin_cut(Store& st) {
    CutScratch& s = cut_scratch();
    // Cleared first and set again last: if an allocation below throws, frame_cut() gives null, not
    // a cut with stale pointers.
    s.active = false;
    const kelvra_section& section = st.section;
    if (section.axis == KELVRA_SECTION_OFF || !st.has_model()) {
        section::release_built_coordinates();
        s.away.release();
        s.checked_triangles = nullptr;
        s.outline = {};
        // The swap frees the lists' memory, which clear() would keep.
        std::vector<std::vector<Quad>>().swap(s.quads);
        return;
    }
    const section::Plane plane{section.axis - 1, section.at};
    const int32_t n = st.point_count;
    const float* w = section::built_coordinates(st, plane.axis);
    if (!w) throw std::bad_alloc();
    if (s.checked_serial != st.built_serial || s.checked_triangles != st.triangles.data()) {
        s.file_only = section::file_triangles_only(st.triangles.data(), st.triangle_count, n);
        s.checked_serial = st.built_serial;
        s.checked_triangles = st.triangles.data();
    }
    const bool keep_above = section.keep == KELVRA_KEEP_ABOVE;
    const int threads = engine_team().size();
    uint8_t* away = nullptr;
    if (s.file_only) {
        // One byte for each file triangle; the extra one keeps the request above zero, so that a
        // model of 2 points still gets a table.
        away = s.away.get(static_cast<std::size_t>(n) / 3 + 1);
        s.outline =
            section::chain(st.points.data(),
                           section::slice_file_triangles(w, n, plane, keep_above, away, threads));
    } else {
        // Without the table away stays null, and side_of tests the three corners instead.
        s.away.release();
        s.outline = section::chain(st.points.data(),
                                   section::slice(st.points.data(), n, st.triangles.data(),
                                                  st.triangle_count, plane, w, threads));
    }
    // Sized before the parallel region, since a resize within it would move lists that other
    // threads append to.
    s.quads.resize(static_cast<std::size_t>(std::max(omp_get_max_threads(), 1)));
    for (auto& q : s.quads) q.clear();
    s.cut = {plane, keep_above, w, st.points.data(), n, away};
    s.active = true;
}

bool clipped_entry(const FrameCut& cut, const TriangleRecord& t, Corner p1, Corner p2, Corner p3,
                   float cx, float cy, uint32_t pixel, bool outlined, const Bands& bands,
                   Staged<TriangleEntry>& out) {
    const uint32_t index[3] = {cut.index(t.P1), cut.index(t.P2), cut.index(t.P3)};
    const Corner at[3] = {p1, p2, p3};
    // Around the triangle: each kept corner, and where an edge leaves or
    // enters the kept side.
    PointI p[4];
    // One kept corner gives 3 points (itself and two crossings), two give 4: with corners 0 and 1
    // kept, the loop adds corner 0, corner 1, the crossing of 1-2 and that of 2-0. The triangle
    // must lie across the plane: with no corner kept, p[0] is never filled.
    int count = 0;
    for (int k = 0; k < 3; ++k) {
        const int j = (k + 1) % 3;
        const bool kept_k = !cut.beyond(index[k]);
        const bool kept_j = !cut.beyond(index[j]);
        if (kept_k) {
            if (!round_coord(cx + at[k].x, p[count].x) || !round_coord(cy + at[k].y, p[count].y))
                return false;
            ++count;
        }
        if (kept_k == kept_j) continue;
        // From the minus end toward the plus end, as the cap finds it.
        const bool k_plus = section::plus_side(cut.w[index[k]], cut.plane.at);
        // Triangles that share an edge may walk it in opposite directions; a fixed direction gives
        // both the same rounded pixel, and so no gap.
        const int minus = k_plus ? j : k, plus = k_plus ? k : j;
        const double s =
            section::cut_parameter(cut.w[index[minus]], cut.w[index[plus]], cut.plane.at);
        if (!round_coord(cut_coord(cx, at[minus].x, at[plus].x, s), p[count].x) ||
            !round_coord(cut_coord(cy, at[minus].y, at[plus].y, s), p[count].y))
            return false;
        ++count;
    }
    int32_t x_lo = p[0].x, x_hi = p[0].x, y_lo = p[0].y, y_hi = p[0].y;
    for (int k = 1; k < count; ++k)
        x_lo = std::min(x_lo, p[k].x), x_hi = std::max(x_hi, p[k].x), y_lo = std::min(y_lo, p[k].y),
        y_hi = std::max(y_hi, p[k].y);
    if (x_hi < 0 || x_lo >= bands.width) return false;
    if (!bands.of(y_lo, y_hi, out.lo, out.hi)) return false;
    out.e.pixel = outlined ? pixel | kOutlined : pixel;
    if (count == 3) {
        std::copy(p, p + 3, out.e.p);
        return true;
    }
    const int thread = omp_get_thread_num();
    std::vector<Quad>& quads = cut_scratch().quads[static_cast<std::size_t>(thread)];
    quads.push_back(Quad{{p[0], p[1], p[2], p[3]}}); // may throw: the bins catch it
    // The entry holds the thread, the position in its list and the box's top, right and bottom.
    // The first quad of thread 2, with rows 5 to 40 and right edge 90, becomes {mark, 2}, {0, 5},
    // {90, 40}. A position stays valid when the list grows and moves.
    out.e.p[0] = {kClippedMark, thread};
    out.e.p[1] = {static_cast<int32_t>(quads.size() - 1), y_lo};
    out.e.p[2] = {x_hi, y_hi};
    return true;
}

void draw_clipped(const canvas::Surface& band, const canvas::raster::Clip& c,
                  const TriangleEntry& e, uint32_t line_pixel, bool surfaces) {
    const uint32_t fill = e.pixel & kColourBits;
    draw_clipped_as(band, c, e, 0, 0, surfaces, fill,
                    surfaces && (e.pixel & kOutlined) ? line_pixel : fill);
}

void draw_clipped_as(const canvas::Surface& s, const canvas::raster::Clip& c,
                     const TriangleEntry& e, int32_t dx, int32_t dy, bool filled, uint32_t fill,
                     uint32_t border) {
    using namespace canvas::raster;
    // Widened to 64 bits so that adding the shift cannot overflow. The entry has no left edge, so
    // a quad wholly to the right is not turned away here.
    if (int64_t{e.p[2].x} + dx < c.x0 || int64_t{e.p[2].y} + dy < c.y0 ||
        int64_t{e.p[1].y} + dy >= c.y1)
        return;
    const Quad& q =
        cut_scratch().quads[static_cast<std::size_t>(e.p[0].y)][static_cast<std::size_t>(e.p[1].x)];
    PointI p[4];
    for (int k = 0; k < 4; ++k) p[k] = {q.p[k].x + dx, q.p[k].y + dy};
    if (filled) fill_polygon(s, c, p, fill);
    for (int k = 0; k < 4; ++k) draw_line(s, c, p[k], p[(k + 1) % 4], border);
}

} // namespace engine::drawing
