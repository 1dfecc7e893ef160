/*
 * Turns the faults found in a mesh into a searchable record, and measures which facets overhang
 * the print bed. A mesh run's findings go through report_faults and mark_faults into FaultMarks,
 * stamped with a model serial; marks_of then answers for one triangle at a time. Overhangs take a
 * separate path: overhang_test prepares the limits, caching the bed in the store, and
 * overhang_area sums the facets that fail them. Both the marks and the cached bed count only while
 * their serial equals model_serial().
 */
#include "print_check.h"

#include "report/mesh_job.h"
#include "store.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace engine {

namespace {

// Loops over fewer items than this, points or triangles, stay on one thread.
constexpr int64_t kParallelFrom = 1 << 14;

// The file triangle whose corners these are, or -1.
int64_t file_index(int32_t p1, int32_t p2, int32_t p3, std::size_t point_count) {
    // File triangle k owns points 3k+1, 3k+2 and 3k+3 in that order: corners 7, 8, 9 give k = 2,
    // while the same corners rotated to 8, 9, 7 give -1.
    if (p1 < 1 || (p1 - 1) % 3 != 0 || p2 != p1 + 1 || p3 != p1 + 2) return -1;
    const auto k = static_cast<std::size_t>(p1 - 1) / 3;
    return k < point_count / 3 ? static_cast<int64_t>(k) : -1;
}

// The lowest Z0 of the points and their largest size, over finite points.
void find_bed(const Store& s, double& low, double& size) {
    const PointRecord* p = s.points.data();
    const int64_t n = s.point_count;
    const double inf = std::numeric_limits<double>::infinity();
    double lx = inf, ly = inf, lz = inf, hx = -inf, hy = -inf, hz = -inf;
#pragma omp parallel for reduction(min                                                             \
                                   : lx, ly, lz) reduction(max                                     \
                                                           : hx, hy, hz) if (n >= kParallelFrom)
    for (int64_t i = 1; i <= n; ++i) {
        const PointRecord& r = p[i];
        // One infinite or NaN coordinate drops the whole point, so it cannot stretch the box.
        if (!std::isfinite(r.X0) || !std::isfinite(r.Y0) || !std::isfinite(r.Z0)) continue;
        lx = std::min<double>(lx, r.X0), hx = std::max<double>(hx, r.X0);
        ly = std::min<double>(ly, r.Y0), hy = std::max<double>(hy, r.Y0);
        lz = std::min<double>(lz, r.Z0), hz = std::max<double>(hz, r.Z0);
    }
    // The bounds start inverted, so they are still inverted here when there was no finite point;
    // the bed is then 0 with size 0.
    if (!(lz <= hz)) {
        low = size = 0;
        return;
    }
    low = lz;
    size = std::max({hx - lx, hy - ly, hz - lz});
}

// An index outside 1..point_count falls back to record 0, so a bad corner never reads past the
// array.
const PointRecord& point_of(const Store& s, int32_t index) {
    const bool inside = index >= 1 && index <= s.point_count;
    return s.points[inside ? static_cast<std::size_t>(index) : 0];
}

} // namespace

// A file triangle is looked up by its number and any other by its three corners; 0 means no mark.
// The bit test spares unmarked triangles the binary search: k = 70 is bit 6 of word 1. With no
// marked file triangles file_bits is empty, and the size check answers 0.
uint8_t FaultMarks::marks_of(const TriangleRecord& t, int64_t file_k) const {
    if (file_k >= 0) {
        const auto k = static_cast<uint64_t>(file_k);
        if (k / 64 >= file_bits.size() || !(file_bits[k / 64] >> (k % 64) & 1)) return 0;
        // Mark 0 sorts before or level with any mark of the same k, so the search lands on k's
        // first entry.
        const auto at = std::lower_bound(file_marks.begin(), file_marks.end(),
                                         std::make_pair(static_cast<uint32_t>(k), uint8_t{0}));
        return at != file_marks.end() && at->first == k ? at->second : 0;
    }
    if (others.empty()) return 0;
    const Other key{t.P1, t.P2, t.P3, 0};
    const auto at = std::lower_bound(others.begin(), others.end(), key);
    return at != others.end() && at->p1 == t.P1 && at->p2 == t.P2 && at->p3 == t.P3 ? at->marks : 0;
}

// Needs the corners as point indices, not merged vertices, because marks_of compares them with the
// triangles' own P1, P2, P3. May throw bad_alloc, which report_faults turns into null.
std::shared_ptr<const FaultMarks> mark_faults(const mesh::MeshFaults& found,
                                              const uint32_t* corners, std::size_t point_count,
                                              uint64_t model) {
    auto marks = std::make_shared<FaultMarks>();
    marks->model = model;
    marks->open_edges = found.open_edges;
    marks->non_manifold_edges = found.non_manifold_edges;
    marks->flipped_facets = found.flipped_facets;
    auto point = [&](uint32_t facet, int slot) {
        return static_cast<int32_t>(
            corners[3 * std::size_t{facet} + static_cast<std::size_t>(slot)]);
    };
    for (const mesh::FaultyFacet& f : found.facets) {
        const uint8_t m = static_cast<uint8_t>(f.edges | (f.flipped ? kFlippedMark : 0));
        const int32_t p1 = point(f.facet, 0), p2 = point(f.facet, 1), p3 = point(f.facet, 2);
        const int64_t k = file_index(p1, p2, p3, point_count);
        if (k >= 0) {
            marks->file_marks.emplace_back(static_cast<uint32_t>(k), m);
        } else {
            marks->others.push_back({p1, p2, p3, m});
        }
    }
    // marks_of searches both lists by bisection, so they must be sorted before the record is
    // handed out as const.
    std::sort(marks->file_marks.begin(), marks->file_marks.end());
    std::sort(marks->others.begin(), marks->others.end());
    if (!marks->file_marks.empty()) {
        // One bit per file triangle, rounded up: 300 points make 100 triangles and 2 words.
        marks->file_bits.assign(point_count / 3 / 64 + 1, 0);
        for (const auto& [k, m] : marks->file_marks)
            marks->file_bits[k / 64] |= uint64_t{1} << (k % 64);
    }
    for (const mesh::FaultPlace& p : found.places) {
        FaultMarks::Place place{p.kind, {point(p.facet, 0), point(p.facet, 1), point(p.facet, 2)}};
        // An edge fault keeps just the edge's two ends, with 0, which is no point's index, in
        // third place. The edge runs from its slot to the next, so slot 2 joins corners 2 and 0.
        if (p.kind != mesh::FaultPlace::Flipped) {
            place.p[0] = point(p.facet, p.slot);
            place.p[1] = point(p.facet, (p.slot + 1) % 3);
            place.p[2] = 0;
        }
        marks->places.push_back(place);
    }
    return marks;
}

std::shared_ptr<const FaultMarks> report_faults(const uint32_t* vertices, const uint32_t* taken,
                                                std::size_t facets, std::size_t vertex_count,
                                                std::size_t point_count, uint64_t model) noexcept {
    try {
        return mark_faults(mesh::find_faults(vertices, facets, vertex_count), taken, point_count,
                           model);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// An empty record says the model was examined and has no faults, unlike null, which report_faults
// returns when memory ran out.
std::shared_ptr<const FaultMarks> no_faults(uint64_t model) noexcept {
    try {
        auto none = std::make_shared<FaultMarks>();
        none->model = model;
        return none;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool overhang_test(Store& s, OverhangTest& out) {
    PrintCheck& pc = s.print_check;
    // Written as a negated comparison so that a NaN angle is refused along with zero and negative
    // ones.
    if (!(pc.overhang > 0) || !s.has_model()) return false;
    const uint64_t model = model_serial();
    // Finding the bed reads every point, so it is done once per model serial; changing only the
    // angle reuses it.
    if (pc.bed_model != model) {
        double size = 0;
        find_bed(s, pc.bed_z, size);
        pc.bed_tolerance = kBedTolerance * size;
        pc.bed_model = model;
    }
    // The angle is in degrees: 60 gives a limit of 0.5, and a larger angle gives a smaller limit.
    out.limit = std::cos(pc.overhang * std::numbers::pi / 180);
    out.bed_z = pc.bed_z;
    out.tolerance = pc.bed_tolerance;
    return true;
}

// Null when display is off, nothing was recorded or the marks belong to an earlier model. The
// pointer is borrowed from the store's shared_ptr and lasts only while something still holds that
// record.
const FaultMarks* shown_faults(const Store& s) {
    const PrintCheck& pc = s.print_check;
    if (!pc.show_faults || !pc.faults || pc.faults->model != model_serial()) return nullptr;
    return pc.faults.get();
}

double overhang_area(Store& s) {
    OverhangTest o;
    // Runs before the parallel loop because it may write the cached bed into the store; the
    // threads then only read.
    if (!overhang_test(s, o) || s.triangle_count < 1) return 0;
    const TriangleRecord* t = s.triangles.data();
    const int64_t m = s.triangle_count;
    double area = 0;
#pragma omp parallel for reduction(+ : area) if (m >= kParallelFrom)
    for (int64_t i = 1; i <= m; ++i) {
        const PointRecord &a = point_of(s, t[i].P1), &b = point_of(s, t[i].P2),
                          &c = point_of(s, t[i].P3);
        if (!overhangs(o, a, b, c)) continue;
        const double ux = double{b.X0} - a.X0, uy = double{b.Y0} - a.Y0, uz = double{b.Z0} - a.Z0;
        const double vx = double{c.X0} - a.X0, vy = double{c.Y0} - a.Y0, vz = double{c.Z0} - a.Z0;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        // The cross product's length is twice the facet's area: legs of 3 and 4 at a right angle
        // give 12, hence 6. A facet with a non-finite result is left out, since adding it would
        // spoil the whole sum.
        const double twice = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (std::isfinite(twice)) area += twice / 2;
    }
    return area;
}

} // namespace engine
