// The print check's extension exports: overhangs and the mesh's faults.
#include "guarded.h"
#include "print_check.h"
#include "report/mesh_job.h"
#include "store.h"

#include <kelvra/kelvra.h>

#include <algorithm>
#include <cmath>

namespace {

// Gives the kept faults only while their serial matches the current model's, so marks found on an
// earlier model never reach the exports. The pointer is borrowed from the store's shared_ptr and
// must not outlive it.
const engine::FaultMarks* kept_faults() {
    const engine::PrintCheck& pc = engine::store().print_check;
    return pc.faults && pc.faults->model == engine::model_serial() ? pc.faults.get() : nullptr;
}

// Points count from 1; any index outside 1..point_count, 0 included, reads record 0 rather than
// memory past the array.
const PointRecord& point_of(const engine::Store& s, int32_t index) {
    const bool inside = index >= 1 && index <= s.point_count;
    return s.points[inside ? static_cast<std::size_t>(index) : 0];
}

int32_t get_fault_place(int64_t index, kelvra_fault_place* place) {
    const engine::FaultMarks* f = kept_faults();
    // The sign is tested before the cast, so a negative index cannot wrap into a huge unsigned
    // one. On refusal `place` is left unwritten.
    if (!f || index < 0 || static_cast<uint64_t>(index) >= f->places.size() || !place) return 0;
    const engine::FaultMarks::Place& p = f->places[static_cast<std::size_t>(index)];
    const engine::Store& s = engine::store();
    const bool facet = p.kind == engine::mesh::FaultPlace::Flipped;
    // An edge leaves p[2] unused, so only a flipped facet may read three.
    const int corners = facet ? 3 : 2;
    *place = {};
    place->kind = facet                                      ? KELVRA_FAULT_FLIPPED_FACET
                  : p.kind == engine::mesh::FaultPlace::Open ? KELVRA_FAULT_OPEN_EDGE
                                                             : KELVRA_FAULT_NON_MANIFOLD_EDGE;
    // Sums into the zeroed `place`: the center is the mean of the corners, the size the longest
    // side, both from X, Y, Z, which the projection also reads, not X0, Y0, Z0. An edge from (0,
    // 0, 0) to (3, 4, 0) gives center (1.5, 2, 0) and size 5, measured once each way.
    for (int k = 0; k < corners; ++k) {
        const PointRecord& r = point_of(s, p.p[k]);
        place->center[0] += double{r.X} / corners;
        place->center[1] += double{r.Y} / corners;
        place->center[2] += double{r.Z} / corners;
        const PointRecord& next = point_of(s, p.p[(k + 1) % corners]);
        const double dx = double{next.X} - r.X, dy = double{next.Y} - r.Y,
                     dz = double{next.Z} - r.Z;
        place->size = std::max(place->size, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return 1;
}

} // namespace

extern "C" {

KELVRA_API int32_t kelvra_set_overhang(double degrees, int32_t color) {
    return engine::guarded_or(0, [&] {
        // Written as a negated range so that NaN is refused too; a refused call changes neither
        // angle nor colour.
        if (!(degrees >= 0 && degrees <= 90)) return 0;
        engine::PrintCheck& pc = engine::store().print_check;
        pc.overhang = degrees;
        pc.overhang_color = color;
        return 1;
    });
}

KELVRA_API double kelvra_overhang_area(void) {
    double area = 0;
    engine::guarded([&] { area = engine::overhang_area(engine::store()); });
    return area;
}

// Returns the previous state as 0 or 1, so a caller can put it back.
KELVRA_API int32_t kelvra_show_faults(int32_t show) {
    return engine::guarded_or(0, [&] {
        engine::PrintCheck& pc = engine::store().print_check;
        const int32_t before = pc.show_faults ? 1 : 0;
        pc.show_faults = show != 0;
        return before;
    });
}

// Each out pointer may be null. The result is the bound for kelvra_get_fault_place's index; 0
// means either a sound model or no faults kept for this one.
KELVRA_API int64_t kelvra_fault_places(int64_t* open_edges, int64_t* non_manifold_edges,
                                       int64_t* flipped_facets) {
    return engine::guarded_or(int64_t{0}, [&] {
        const engine::FaultMarks* f = kept_faults();
        if (open_edges) *open_edges = f ? f->open_edges : 0;
        if (non_manifold_edges) *non_manifold_edges = f ? f->non_manifold_edges : 0;
        if (flipped_facets) *flipped_facets = f ? f->flipped_facets : 0;
        return f ? static_cast<int64_t>(f->places.size()) : 0;
    });
}

KELVRA_API int32_t kelvra_get_fault_place(int64_t index, kelvra_fault_place* place) {
    return engine::guarded_or(0, [&] { return get_fault_place(index, place); });
}

} // extern "C"
