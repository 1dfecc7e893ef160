#include "gradient.h"

#include "point_loops.h"
#include "store.h"

#include <algorithm>
#include <cmath>
#include <omp.h>
#include <vector>

namespace engine {
namespace {

struct Triple {
    float x, y, z;
};

// The limits of `get` over points 1..n (n >= 1), exactly as the serial scan
// finds them (see fold_limits), the points cut into a piece a thread.
template <class Get> Limits scan_limits(const PointRecord* p, int64_t n, Get get) {
    const bool parallel = n >= kParallelMin;
    std::vector<Extremes> pieces(parallel ? static_cast<std::size_t>(omp_get_max_threads()) : 1);
#pragma omp parallel if (parallel)
    {
        const int64_t team = omp_get_num_threads(), t = omp_get_thread_num();
        Extremes e;
        for (int64_t i = 1 + n * t / team; i < 1 + n * (t + 1) / team; ++i) {
            const Triple v = get(p[i]);
            e.widen(v.x, v.y, v.z);
        }
        pieces[static_cast<std::size_t>(t)] = e;
    }
    const Triple first = get(p[1]);
    return fold_limits(first.x, first.y, first.z, pieces.data(), pieces.size(),
                       [](const Extremes& e) -> const Extremes& { return e; });
}

// round(255 * x^0.365), halves to even; 0 for 0.
int32_t ramp(double x) {
    return static_cast<int32_t>(std::nearbyint(255.0 * std::pow(x, static_cast<double>(0.365f))));
}

} // namespace

GradientEnds gradient_ends(const Limits& limits, int32_t direction) {
    const int axis = (direction - 1) % 3;
    const float high = axis == 0 ? limits.high_x : axis == 1 ? limits.high_y : limits.high_z;
    const float low = axis == 0 ? limits.low_x : axis == 1 ? limits.low_y : limits.low_z;
    return direction <= 3 ? GradientEnds{high, low} : GradientEnds{low, high};
}

void GradientMemo::start(float h, float l) {
    h_ = h, l_ = l;
    entries_.assign(std::size_t{1} << kBits, {0, gradient_color(0.0f, h, l)}); // true of +0
}

int32_t gradient_color(float v, float h, float l) {
    double t = 0;
    if (h != l) t = std::fabs((static_cast<double>(v) - l) / (static_cast<double>(h) - l));
    if (t > 1) t = 1;
    // Also catches a NaN (a NaN coordinate or infinite limits), which has no
    // place on the ramp and would make the channels undefined.
    if (!(t >= 0)) t = 0;
    int32_t r, g, b;
    if (t < 0.25) {
        r = 0, g = ramp(4 * t), b = 255;
    } else if (t < 0.5) {
        r = 0, g = 255, b = ramp(1 - 4 * (t - 0.25));
    } else if (t < 0.75) {
        r = ramp(4 * (t - 0.5)), g = 255, b = 0;
    } else {
        r = 255, g = ramp(1 - 4 * (t - 0.75)), b = 0;
    }
    r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255);
    return r + 256 * g + 65536 * b;
}

void set_point_high_low(Store& s) {
    if (s.point_count < 1) {
        s.point_limits = Limits{};
        return;
    }
    s.point_limits = scan_limits(s.points.data(), s.point_count, [](const PointRecord& p) {
        return Triple{p.X, p.Y, p.Z};
    });
}

void set_point_gradient_colors(Store& s, int32_t direction) {
    const int64_t n = s.point_count;
    if (!ModelColors::active_for(direction) || n < 1) return;
    // Against the limits of the built coordinates, not the stored limits of
    // the current ones: after a refit those no longer span X0..Z0, and most
    // points would take an end colour.
    PointRecord* __restrict p = s.points.data();
    PointRecord* __restrict d = matching_draw_points(s);
    const Limits built = scan_limits(p, n, [](const PointRecord& q) {
        return Triple{q.X0, q.Y0, q.Z0};
    });
    const GradientEnds e = gradient_ends(built, direction);
    const int axis = (direction - 1) % 3;
#pragma omp parallel if (n >= kParallelMin)
    {
        GradientMemo memo;
        memo.start(e.h, e.l);
#pragma omp for schedule(static)
        for (int64_t i = 1; i <= n; ++i) {
            const float v = axis == 0 ? p[i].X0 : axis == 1 ? p[i].Y0 : p[i].Z0;
            const int32_t c = memo.color(v);
            p[i].Color = c;
            if (d != nullptr) d[i].Color = c;
        }
    }
}

void set_triangle_gradient_colors(Store& s, int32_t direction) {
    const int64_t m = s.triangle_count;
    if (!ModelColors::active_for(direction) || m < 1) return;
    TriangleRecord* t = s.triangles.data();
    const GradientEnds e = gradient_ends(s.triangle_limits, direction);
    const int axis = (direction - 1) % 3;
#pragma omp parallel if (m >= kParallelMin)
    {
        GradientMemo memo;
        memo.start(e.h, e.l);
#pragma omp for schedule(static)
        for (int64_t i = 1; i <= m; ++i) {
            const float v = axis == 0 ? t[i].MidX : axis == 1 ? t[i].MidY : t[i].MidZ;
            t[i].Color = memo.color(v);
        }
    }
}

} // namespace engine
