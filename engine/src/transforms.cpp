#include "transforms.h"

#include "canvas.h"
#include "point_loops.h"
#include "view.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace engine {
namespace {

void scale(Store& s, double m) {
    for_each_point<true>(s, [m](PointRecord& p) {
        p.X = static_cast<float>(p.X * m);
        p.Y = static_cast<float>(p.Y * m);
        p.Z = static_cast<float>(p.Z * m);
    });
    then_scale(s.view, m);
}

// The largest distance of a finite point from the centre of the box of the
// finite points (0 without one), as a float, from squares in double.
float reach_from_box_centre(const Store& s) {
    const int64_t n = s.point_count;
    const PointRecord* p = s.points.data();
    const float inf = std::numeric_limits<float>::infinity();
    float lx = inf, ly = inf, lz = inf, hx = -inf, hy = -inf, hz = -inf;
#pragma omp parallel for schedule(static) if (n >= kParallelMin) reduction(min                     \
                                                                           : lx, ly, lz)           \
    reduction(max                                                                                  \
              : hx, hy, hz)
    for (int64_t i = 1; i <= n; ++i) {
        const PointRecord& q = p[i];
        if (!Extremes::finite(q.X, q.Y, q.Z)) continue;
        lx = std::min(lx, q.X), ly = std::min(ly, q.Y), lz = std::min(lz, q.Z);
        hx = std::max(hx, q.X), hy = std::max(hy, q.Y), hz = std::max(hz, q.Z);
    }
    if (!(lx <= hx)) return 0;
    // As center_model finds the middle: for a box already centred on the
    // origin the reach is the far point's distance, bit for bit.
    const double cx = (static_cast<double>(lx) + hx) / 2;
    const double cy = (static_cast<double>(ly) + hy) / 2;
    const double cz = (static_cast<double>(lz) + hz) / 2;
    double far = 0;
#pragma omp parallel for schedule(static) if (n >= kParallelMin) reduction(max : far)
    for (int64_t i = 1; i <= n; ++i) {
        const PointRecord& q = p[i];
        if (!Extremes::finite(q.X, q.Y, q.Z)) continue;
        const double dx = q.X - cx, dy = q.Y - cy, dz = q.Z - cz;
        far = std::max(far, dx * dx + dy * dy + dz * dz);
    }
    return static_cast<float>(std::sqrt(far));
}

// Scales the model so that a reach of r lies at 0.45 x the frame's smaller
// side; a reach that is 0 or not finite leaves it as it is.
void fit_reach(Store& s, float r) {
    if (!(r > 0) || !std::isfinite(r)) return;
    const int32_t m = std::min(s.image_width, s.image_height);
    const float factor = static_cast<float>(m / (2.0 * r) * static_cast<double>(0.9f));
    // A point very close to the origin can make the factor overflow.
    if (!std::isfinite(factor)) return;
    // Scale by the factor itself. Handing factor - 1 to change_size as a float
    // gives the same multiplier whenever factor >= 0.5, but below that it
    // drops low bits, and below 2^-25 it rounds to -1 and collapses the model
    // into the origin.
    scale(s, factor);
}

} // namespace

void move_up(Store& s, double d) {
    for_each_point<true>(s, [d](PointRecord& p) { p.Y = static_cast<float>(p.Y - d); });
    then_move(s.view, 0, -d, 0);
}

void move_down(Store& s, double d) {
    for_each_point<true>(s, [d](PointRecord& p) { p.Y = static_cast<float>(p.Y + d); });
    then_move(s.view, 0, d, 0);
}

void move_left(Store& s, double d) {
    for_each_point<true>(s, [d](PointRecord& p) { p.X = static_cast<float>(p.X - d); });
    then_move(s.view, -d, 0, 0);
}

void move_right(Store& s, double d) {
    for_each_point<true>(s, [d](PointRecord& p) { p.X = static_cast<float>(p.X + d); });
    then_move(s.view, d, 0, 0);
}

void move_by(Store& s, double dx, double dy) {
    for_each_point<true>(s, [dx, dy](PointRecord& p) {
        p.X = static_cast<float>(p.X + dx);
        p.Y = static_cast<float>(p.Y + dy);
    });
    then_move(s.view, dx, dy, 0);
}

// `step` is both input and output: 0.1 becomes 1.1, and passing the same variable again unchanged
// would scale by 2.1.
void change_size(Store& s, float& step) {
    // The caller sees the multiplier it caused, as a float.
    step = static_cast<float>(1.0 + step);
    scale(s, step);
}

void change_z(Store& s, float factor) {
    const double f = factor;
    for_each_point<true>(s, [f](PointRecord& p) { p.Z = static_cast<float>(p.Z * f); });
    then_scale_row(s.view, 2, f);
}

void rotate_about_x(Store& s, float angle) {
    const double c = std::cos(static_cast<double>(angle));
    const double n = std::sin(static_cast<double>(angle));
    for_each_point<false>(s, [c, n](PointRecord& p) {
        const double y = p.Y, z = p.Z;
        p.Y = static_cast<float>(c * y - n * z);
        p.Z = static_cast<float>(n * y + c * z);
    });
    then_turn(s.view, 1, 2, c, n);
}

void rotate_about_y(Store& s, float angle) {
    const double c = std::cos(static_cast<double>(angle));
    const double n = std::sin(static_cast<double>(angle));
    for_each_point<false>(s, [c, n](PointRecord& p) {
        const double x = p.X, z = p.Z;
        p.X = static_cast<float>(c * x + n * z);
        p.Z = static_cast<float>(c * z - n * x);
    });
    then_turn(s.view, 2, 0, c, n);
}

void rotate_about_z(Store& s, float angle) {
    const double c = std::cos(static_cast<double>(angle));
    const double n = std::sin(static_cast<double>(angle));
    for_each_point<false>(s, [c, n](PointRecord& p) {
        const double x = p.X, y = p.Y;
        p.X = static_cast<float>(c * x - n * y);
        p.Y = static_cast<float>(n * x + c * y);
    });
    then_turn(s.view, 0, 1, c, n);
}

void center_model(Store& s) {
    const Limits& l = s.point_limits;
    const double mx = (static_cast<double>(l.low_x) + l.high_x) / 2;
    const double my = (static_cast<double>(l.low_y) + l.high_y) / 2;
    const double mz = (static_cast<double>(l.low_z) + l.high_z) / 2;
    for_each_point<true>(s, [mx, my, mz](PointRecord& p) {
        p.X = static_cast<float>(p.X - mx);
        p.Y = static_cast<float>(p.Y - my);
        p.Z = static_cast<float>(p.Z - mz);
    });
    then_move(s.view, -mx, -my, -mz);
}

void scale_to_fit(Store& s) {
    if (s.far_point < 1 || s.far_point > s.point_count) return;
    if (s.image_width < 1 || s.image_height < 1) return;
    const PointRecord& far = s.points[static_cast<std::size_t>(s.far_point)];
    const double x = far.X, y = far.Y, z = far.Z;
    fit_reach(s, static_cast<float>(std::sqrt(x * x + y * y + z * z)));
}

void scale_to_fit_whole(Store& s) {
    if (s.point_count < 1 || s.image_width < 1 || s.image_height < 1) return;
    fit_reach(s, reach_from_box_centre(s));
}

void reflect_y(Store& s) {
    if (!s.has_model()) return;
    for_each_point<true>(s, [](PointRecord& p) { p.Y = -p.Y; });
    then_scale_row(s.view, 1, -1);
    s.view.reflected ^= 1;
}

bool set_view(Store& s, const kelvra_view& view) {
    if (!s.has_model() || !finite_view(view)) return false;
    struct Map {
        double m[9], t[3];
    } map;
    std::copy(std::begin(view.linear), std::end(view.linear), map.m);
    std::copy(std::begin(view.offset), std::end(view.offset), map.t);
    for_each_point<true>(s, [map](PointRecord& p) {
        const double x = p.X0, y = p.Y0, z = p.Z0;
        const double* m = map.m;
        p.X = static_cast<float>(m[0] * x + m[1] * y + m[2] * z + map.t[0]);
        p.Y = static_cast<float>(m[3] * x + m[4] * y + m[5] * z + map.t[1]);
        p.Z = static_cast<float>(m[6] * x + m[7] * y + m[8] * z + map.t[2]);
    });
    s.view = view;
    s.view.reflected = view.reflected != 0 ? 1 : 0;
    s.view.known = 1;
    return true;
}

void resize_image(Store& s, int32_t width, int32_t height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    s.image_width = width;
    s.image_height = height;
    // The old frame goes first, so that two big frames never live at once.
    if (s.image_dc != 0) canvas::destroy(s.image_dc);
    s.image_dc = canvas::create(width, height);
    s.center_x = static_cast<float>(width / 2.0);
    s.center_y = static_cast<float>(height / 2.0);
}

void reset(Store& s) {
    for_each_point<true>(s, [](PointRecord& p) {
        p.X = p.X0;
        p.Y = p.Y0;
        p.Z = p.Z0;
    });
    if (s.has_model()) s.view = identity_view();
}

} // namespace engine
