/*
 * Builds and finishes the one in-memory model: allocates its zeroed record arrays, then derives
 * centres, extremes, markers and colours from the filled coordinates. Allocation comes first, the
 * builder then fills coordinates and corner indices, and finishing comes last. Finishing runs two
 * parallel passes over the same cuts: the first folds extremes piece by piece, and the second
 * colours against the limits joined from those pieces. The join runs serially in piece order, so
 * the result does not depend on the number of threads.
 */
#include "store.h"

#include "gradient.h"
#include "huge_pages.h"
#include "proc_file.h"
#include "report/mesh_job.h"
#include "view.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace engine {

template <class T> bool ZeroedArray<T>::allocate(std::size_t count) {
    // The old block goes before the new one is requested, so both never occupy memory together and
    // a failure leaves the array empty. A count of 0 succeeds with a null data pointer.
    reset();
    if (count == 0) return true;
    // calloc takes blocks of this size straight from mmap, whose pages the
    // kernel zeroes on first touch: no clearing pass over the array.
    void* block = std::calloc(count, sizeof(T));
    if (block == nullptr) return false;
    data_ = static_cast<T*>(block);
    size_ = count;
    // Given before any record is written, while the pages are still untouched.
    advise_huge_pages(block, count * sizeof(T));
    return true;
}

// Can be repeated, since free accepts null. The null pointer left here is also how
// matching_draw_points sees that there is no drawing copy.
template <class T> void ZeroedArray<T>::reset() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

// The member definitions are visible only in this source file, so each record type used elsewhere
// needs its instantiation here or linking fails.
template class ZeroedArray<PointRecord>;
template class ZeroedArray<TriangleRecord>;

Store& store() {
    static Store the_store;
    return the_store;
}

namespace {

uint64_t memory_cap = 0;

// MemAvailable from /proc/meminfo in bytes; unlimited when it cannot be read.
uint64_t available_memory() {
    char text[4096];
    const std::string_view meminfo = read_head("/proc/meminfo", text);
    constexpr std::string_view kField = "MemAvailable:";
    const std::size_t at = meminfo.find(kField);
    if (at == std::string_view::npos) return std::numeric_limits<uint64_t>::max();
    // The kernel states the value in kB, hence the factor 1024. strtoull skips the padding before
    // the digits and stops at the unit after them.
    return std::strtoull(meminfo.data() + at + kField.size(), nullptr, 10) * 1024;
}

} // namespace

// The cap is compared with each request on its own, not with a running total. Available memory is
// read anew on every call, so the answer can change between calls.
bool fits_in_memory(uint64_t bytes) {
    if (memory_cap != 0 && bytes > memory_cap) return false;
    return bytes <= available_memory();
}

uint64_t memory_margin() {
    // Worked out once, on the first call. With 10 GiB of memory the margin is 1 GiB, with 64 GiB
    // the 2 GiB limit applies, and when sysconf fails it is 0.
    static const uint64_t margin = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
        const uint64_t total =
            pages > 0 && page > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) : 0;
        return std::min(total / 10, uint64_t{2} << 30);
    }();
    return margin;
}

namespace {

// Points and triangles are cut into the same number of pieces, so that for
// models whose triangle t uses points near 3t (all read models) a thread
// finds a triangle's corners in the cache it just filled.
struct Pieces {
    int64_t count;
    int64_t points, triangles;

    // The first point and triangle (1-based) of piece k; piece count ends.
    int64_t point_begin(int64_t k) const { return 1 + k * points / count; }
    int64_t triangle_begin(int64_t k) const { return 1 + k * triangles / count; }
};

// The larger count decides the number of pieces. For 10000 points and 20000 triangles, (20000 +
// 8191) / 8192 gives 3 pieces: points start at 1, 3334, 6667 and triangles at 1, 6667, 13334, with
// ends 10001 and 20001. The floor of 1 on `most` keeps the count above zero, which the divisions
// in point_begin and triangle_begin rely on.
Pieces cut(int64_t points, int64_t triangles) {
    constexpr int64_t kItems = 8192;
    const int64_t most = std::max<int64_t>({points, triangles, 1});
    return {(most + kItems - 1) / kItems, std::max<int64_t>(points, 0),
            std::max<int64_t>(triangles, 0)};
}

// Pass 1 of finish_model, or of its single steps: built coordinates, centres
// and the pieces' extremes.
template <bool Built, bool Centres>
std::vector<FinishPiece> fold_pieces(Store& s, PointRecord* draw, bool with_points) {
    PointRecord* points = s.points.data();
    TriangleRecord* triangles = s.triangles.data();
    // Without points the count passed is 0, which makes every point range empty while the
    // triangles are still cut as usual.
    const Pieces pieces = cut(with_points ? s.point_count : 0, s.triangle_count);
    std::vector<FinishPiece> found(pieces.count);
#pragma omp parallel for schedule(static) if (pieces.count > 1)
    for (int64_t k = 0; k < pieces.count; ++k) {
        FinishPiece piece;
        for (int64_t i = pieces.point_begin(k); i < pieces.point_begin(k + 1); ++i) {
            PointRecord& p = points[i];
            if (Built) {
                p.X0 = p.X, p.Y0 = p.Y, p.Z0 = p.Z;
                if (draw) draw[i].X = p.X, draw[i].Y = p.Y, draw[i].Z = p.Z;
            }
            piece.add_point(p.X, p.Y, p.Z, static_cast<int32_t>(i));
        }
        for (int64_t t = pieces.triangle_begin(k); t < pieces.triangle_begin(k + 1); ++t) {
            TriangleRecord& tr = triangles[t];
            // A corner may lie in a piece another thread is working on. That needs no barrier,
            // because this pass writes X0, Y0, Z0 of the points but only reads X, Y, Z.
            if (Centres) set_mid(tr, points[tr.P1], points[tr.P2], points[tr.P3]);
            piece.add_triangle(tr.MidX, tr.MidY, tr.MidZ);
        }
        // Stored by piece number, not by order of completion, because the later folds depend on
        // the pieces being in item order.
        found[k] = piece;
    }
    return found;
}

const Extremes& points_of(const FinishPiece& p) {
    return p.points;
}
const Extremes& mids_of(const FinishPiece& p) {
    return p.mids;
}

// Strictly greater keeps the lowest index among equally far points. A piece that found nothing has
// distance 0 and so never replaces the starting answer, point 1, or 0 without points.
int32_t fold_far_point(int64_t n, const FinishPiece* pieces, std::size_t count) {
    float best = 0;
    int32_t far = n >= 1 ? 1 : 0;
    for (std::size_t k = 0; k < count; ++k)
        if (pieces[k].far_distance > best) best = pieces[k].far_distance, far = pieces[k].far_point;
    return far;
}

} // namespace

void set_store_memory_cap(uint64_t bytes) {
    memory_cap = bytes;
}

bool resize_store(Store& s, int64_t point_count, int64_t triangle_count, uint32_t notify_window) {
    stop_mesh_reports(); // they read the arrays about to go
    // Whatever was derived from the old X0, Y0, Z0 is stale from here on, even if the allocation
    // below fails.
    ++s.built_serial;
    s.points.reset();
    s.draw_points.reset();
    s.triangles.reset();
    // The counts stay at -1 through every early return, so a failed call reads as no model.
    s.point_count = s.triangle_count = -1;
    s.far_point = 0;
    s.view = {};
    s.units = KELVRA_UNITS_UNSTATED;
    s.painted.forget();

    constexpr int64_t kMaxIndex = std::numeric_limits<int32_t>::max();
    if (point_count < 0 || triangle_count < 0 || point_count > kMaxIndex ||
        triangle_count > kMaxIndex)
        return false;
    // Checked before anything is touched: overcommitted memory would let the
    // allocation succeed and the process be killed while filling it.
    const uint64_t bytes = static_cast<uint64_t>(point_count + 1) * sizeof(PointRecord) +
                           static_cast<uint64_t>(triangle_count + 1) * sizeof(TriangleRecord);
    if (!fits_in_memory(bytes) || !s.points.allocate(point_count + 1) ||
        !s.triangles.allocate(triangle_count + 1)) {
        // The points may have been allocated before the triangles failed, so both are released.
        s.points.reset();
        s.triangles.reset();
        return false;
    }
    s.point_count = static_cast<int32_t>(point_count);
    s.triangle_count = static_cast<int32_t>(triangle_count);
    s.far_point = point_count >= 1 ? 1 : 0;
    s.view = identity_view();
    // Sent last, when arrays, counts and view already agree, because the receiver may use the
    // store during the call, for instance to make the drawing copy.
    kelvra_send_message(notify_window, UM_MODEL_CHANGED, 0, 0);
    return true;
}

// Measures the current X, Y, Z and changes nothing but far_point; the extremes each piece also
// gathers are dropped.
void find_far_point(Store& s) {
    if (s.point_count < 0) return;
    const Pieces pieces = cut(s.point_count, 0);
    std::vector<float> best(pieces.count);
    std::vector<int32_t> index(pieces.count);
    const PointRecord* points = s.points.data();
#pragma omp parallel for schedule(static) if (pieces.count > 1)
    for (int64_t k = 0; k < pieces.count; ++k) {
        FinishPiece piece;
        for (int64_t i = pieces.point_begin(k); i < pieces.point_begin(k + 1); ++i)
            piece.add_point(points[i].X, points[i].Y, points[i].Z, static_cast<int32_t>(i));
        best[k] = piece.far_distance, index[k] = piece.far_point;
    }
    float far = 0;
    s.far_point = s.point_count >= 1 ? 1 : 0;
    for (int64_t k = 0; k < pieces.count; ++k)
        if (best[k] > far) far = best[k], s.far_point = index[k];
}

void set_triangle_high_low(Store& s) {
    if (s.triangle_count < 1) {
        s.triangle_limits = {};
        return;
    }
    const std::vector<FinishPiece> pieces = fold_pieces<false, true>(s, nullptr, false);
    // Read after the pass above, which has just rewritten the centre of triangle 1 that the fold
    // starts from.
    const TriangleRecord& first = s.triangles[1];
    s.triangle_limits =
        fold_limits(first.MidX, first.MidY, first.MidZ, pieces.data(), pieces.size(), mids_of);
}

void finish_model(Store& s, int32_t gradient_dir) {
    if (s.point_count < 0) return;
    // The drawing copy is looked up now rather than before the build, since it may have been
    // created while resize_store was notifying. This pass must reach every point before colouring
    // starts, as colours are taken from X0, Y0, Z0.
    const std::vector<FinishPiece> pieces =
        fold_pieces<true, true>(s, matching_draw_points(s), true);
    finish_filled_model(s, pieces.data(), pieces.size(), gradient_dir);
}

void settle_extremes(Store& s, const FinishPiece* pieces, std::size_t count,
                     const float first_point[3], const float first_mid[3]) {
    s.far_point = fold_far_point(s.point_count, pieces, count);
    s.point_limits = {};
    if (s.point_count >= 1)
        s.point_limits =
            fold_limits(first_point[0], first_point[1], first_point[2], pieces, count, points_of);
    s.triangle_limits = {};
    if (s.triangle_count >= 1)
        s.triangle_limits =
            fold_limits(first_mid[0], first_mid[1], first_mid[2], pieces, count, mids_of);
}

void set_markers(Store& s) {
    // The order matters for a model of one point: both writes hit the same record, and it ends
    // with 1.
    if (s.point_count >= 1) s.points[1].Marker = -1, s.points[s.point_count].Marker = 1;
}

ModelColors::ModelColors(int32_t direction, const Limits& point_limits,
                         const Limits& triangle_limits) {
    if (!active_for(direction)) return;
    // Directions three apart share an axis: 2 and 5 both give 1, the y axis, and differ only in
    // which end gradient_ends puts first. An inactive direction returns earlier and leaves axis_
    // at -1.
    axis_ = (direction - 1) % 3;
    const GradientEnds for_points = gradient_ends(point_limits, direction);
    const GradientEnds for_triangles = gradient_ends(triangle_limits, direction);
    points_.start(for_points.h, for_points.l);
    triangles_.start(for_triangles.h, for_triangles.l);
}

void finish_filled_model(Store& s, const FinishPiece* pieces, std::size_t count,
                         int32_t gradient_dir) {
    const int64_t n = s.point_count, m = s.triangle_count;
    if (n < 0) return;
    ++s.built_serial; // X0, Y0, Z0 are filled now
    PointRecord* points = s.points.data();
    TriangleRecord* triangles = s.triangles.data();
    // Record 1 is read only when it exists; an empty model passes zeros, which settle_extremes
    // ignores.
    const float first_point[3] = {n >= 1 ? points[1].X : 0, n >= 1 ? points[1].Y : 0,
                                  n >= 1 ? points[1].Z : 0};
    const float first_mid[3] = {m >= 1 ? triangles[1].MidX : 0, m >= 1 ? triangles[1].MidY : 0,
                                m >= 1 ? triangles[1].MidZ : 0};
    set_markers(s);
    // Must precede the colouring, which scales against the limits set here.
    settle_extremes(s, pieces, count, first_point, first_mid);

    // Colours. Right after a build the built and the current coordinates
    // agree, so the point limits are those of the built ones.
    if (!ModelColors::active_for(gradient_dir)) return;
    PointRecord* draw = matching_draw_points(s);
    const Pieces cuts = cut(n, m);
#pragma omp parallel if (cuts.count > 1)
    {
        // Built inside the parallel region so that each thread has its own, because the colour
        // memo changes with every lookup.
        ModelColors colors(gradient_dir, s.point_limits, s.triangle_limits);
#pragma omp for schedule(static)
        for (int64_t k = 0; k < cuts.count; ++k) {
            for (int64_t i = cuts.point_begin(k); i < cuts.point_begin(k + 1); ++i) {
                PointRecord& p = points[i];
                p.Color = colors.of_point(p.X0, p.Y0, p.Z0);
                // The drawing copy holds the same points in the same order, so the colour is
                // copied instead of worked out twice.
                if (draw) draw[i].Color = p.Color;
            }
            for (int64_t t = cuts.triangle_begin(k); t < cuts.triangle_begin(k + 1); ++t) {
                TriangleRecord& tr = triangles[t];
                tr.Color = colors.of_triangle(tr.MidX, tr.MidY, tr.MidZ);
            }
        }
    }
}

} // namespace engine
