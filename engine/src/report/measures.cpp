#include "report/measures.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace engine::report {

namespace {

constexpr int64_t kFacetsPerBlock = 65536; // sums are made block by block, in order

struct Sums {
    double area = 0, volume6 = 0, moment[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    int64_t degenerate = 0;
    void add(const Sums& s) {
        area += s.area, volume6 += s.volume6, degenerate += s.degenerate;
        for (int a = 0; a < 3; ++a) moment[a] += s.moment[a], normal[a] += s.normal[a];
    }
};

// Facets with a corner without vertex lose their other corners too; the
// vertices of the others are marked in `used`.
void leave_out_nan_facets(IndexedMesh& mesh, uint8_t* used, Measures& out) {
    uint32_t* corners = mesh.corners.get();
    const int64_t facets = mesh.facets;
    int64_t nan_corners = 0, nan_facets = 0;
#pragma omp parallel for schedule(static) reduction(+ : nan_corners, nan_facets) if (facets >= kParallelMin)
    for (int64_t f = 0; f < facets; ++f) {
        uint32_t* c = corners + 3 * f;
        const int bad = (c[0] == kNone) + (c[1] == kNone) + (c[2] == kNone);
        if (bad > 0) {
            nan_corners += bad, ++nan_facets;
            c[0] = c[1] = c[2] = kNone;
            continue;
        }
        for (int k = 0; k < 3; ++k)
            std::atomic_ref<uint8_t>(used[c[k]]).store(1, std::memory_order_relaxed);
    }
    out.nan_corners = nan_corners, out.nan_facets = nan_facets;
}

// The number of used vertices and the box around them.
void count_vertices(const IndexedMesh& mesh, const uint8_t* used, Measures& out) {
    const Position* p = mesh.positions.get();
    const int64_t ids = mesh.vertex_ids;
    int64_t vertices = 0;
    float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
#pragma omp parallel for schedule(static) reduction(+ : vertices) reduction(min : low[:3]) reduction(max : high[:3]) if (ids >= kParallelMin)
    for (int64_t v = 0; v < ids; ++v) {
        if (!used[v]) continue;
        ++vertices;
        const float q[3] = {p[v].x, p[v].y, p[v].z};
        for (int a = 0; a < 3; ++a)
            low[a] = std::min(low[a], q[a]), high[a] = std::max(high[a], q[a]);
    }
    out.vertices = vertices;
    out.any = vertices > 0;
    for (int a = 0; a < 3; ++a) {
        out.low[a] = out.any ? low[a] : 0;
        out.high[a] = out.any ? high[a] : 0;
    }
}

// Area, volume and degenerate facets, summed block by block in facet order
// so that the result is the same on any number of cores. Each facet's edge
// vectors come from its own corners, so that a small facet keeps its digits
// wherever the others lie. Volumes are taken from the box's centre, near the
// model, so that a part far from the origin keeps its precision; a surface
// that is not closed encloses nothing, and its estimate is the usual one
// from the origin, which differs by origin . (sum of the facets' doubled
// area vectors), zero when closed.
Sums sum_facets(const IndexedMesh& mesh, const double (&origin)[3], const Stop& stop) {
    const uint32_t* corners = mesh.corners.get();
    const Position* points = mesh.positions.get();
    const int64_t blocks = (mesh.facets + kFacetsPerBlock - 1) / kFacetsPerBlock;
    std::vector<Sums> found(static_cast<std::size_t>(blocks));
#pragma omp parallel for schedule(monotonic : dynamic) if (blocks > 1)
    for (int64_t k = 0; k < blocks; ++k) {
        if (cancelled(stop)) continue;
        Sums s;
        const int64_t end = std::min(mesh.facets, (k + 1) * kFacetsPerBlock);
        for (int64_t f = k * kFacetsPerBlock; f < end; ++f) {
            const uint32_t* c = corners + 3 * f;
            if (c[0] == kNone) continue;
            const Position& a = points[c[0]];
            const Position& b = points[c[1]];
            const Position& d = points[c[2]];
            const double u[3] = {double{b.x} - a.x, double{b.y} - a.y, double{b.z} - a.z};
            const double v[3] = {double{d.x} - a.x, double{d.y} - a.y, double{d.z} - a.z};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
            const double square = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
            if (square == 0) ++s.degenerate;
            s.area += 0.5 * std::sqrt(square);
            // Six times the tetrahedron the facet makes with the origin:
            // q0 . (q1 x q2) = q0 . ((q1 - q0) x (q2 - q0)).
            const double q0[3] = {a.x - origin[0], a.y - origin[1], a.z - origin[2]};
            const double v6 = q0[0] * n[0] + q0[1] * n[1] + q0[2] * n[2];
            s.volume6 += v6;
            for (int i = 0; i < 3; ++i) {
                s.normal[i] += n[i];
                // q0 + q1 + q2, from q0 and the edges.
                s.moment[i] += v6 * (3 * q0[i] + u[i] + v[i]);
            }
        }
        found[static_cast<std::size_t>(k)] = s;
    }
    Sums total;
    for (const Sums& s : found) total.add(s);
    return total;
}

} // namespace

bool measure(IndexedMesh& mesh, Measures& out, const Stop& stop) {
    out = {};
    {
        std::vector<uint8_t> used;
        try {
            used.assign(static_cast<std::size_t>(mesh.vertex_ids), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        leave_out_nan_facets(mesh, used.data(), out);
        count_vertices(mesh, used.data(), out);
    }
    for (int a = 0; a < 3; ++a)
        out.origin[a] = out.any ? 0.5 * (double{out.low[a]} + out.high[a]) : 0;
    // The centre of the box, in floats: the volumes then start from a
    // point every corner's difference to keeps exactly where it can.
    for (int a = 0; a < 3; ++a) out.origin[a] = static_cast<float>(out.origin[a]);
    if (cancelled(stop)) return true;
    const Sums s = sum_facets(mesh, out.origin, stop);
    out.area = s.area, out.volume6 = s.volume6, out.degenerate = s.degenerate;
    for (int a = 0; a < 3; ++a) out.moment[a] = s.moment[a], out.normal[a] = s.normal[a];
    return true;
}

} // namespace engine::report
