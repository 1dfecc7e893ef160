// The loops over the model's points that transforms and colouring share:
// static OpenMP ranges, bodies inlined (a lambda per call site, never a
// function pointer) so that the compiler can vectorise them.
#pragma once

#include "store.h"

#include <cstdint>

namespace engine {

// Below this many items a thread team costs more than it saves.
inline constexpr int64_t kParallelMin = 16384;

// Runs `body` on points 1..N; with Mirror, copies each point's new X, Y, Z into
// the same record of DrawPoints when that exists.
template <bool Mirror, class Body> void for_each_point(Store& s, Body body) {
    const int64_t n = s.point_count;
    if (n < 1) return;
    PointRecord* __restrict p = s.points.data();
    PointRecord* __restrict d = Mirror ? matching_draw_points(s) : nullptr;
    if (d != nullptr) {
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
        for (int64_t i = 1; i <= n; ++i) {
            body(p[i]);
            d[i].X = p[i].X;
            d[i].Y = p[i].Y;
            d[i].Z = p[i].Z;
        }
    } else {
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
        for (int64_t i = 1; i <= n; ++i) body(p[i]);
    }
}

} // namespace engine
