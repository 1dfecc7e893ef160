/*
 * Rewrites the points' X, Y, Z in place, one small lambda per view change handed to
 * for_each_point, and replaces the frame canvas when its size changes. No function here refreshes
 * the stored limits or far point. Fitting a model therefore relies on order: resize_image supplies
 * the frame size, center_model shifts by the limits as last settled, and scale_to_fit then
 * measures the far point's current distance from the origin.
 */
#include "transforms.h"

#include "canvas.h"
#include "point_loops.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// A multiplier of 0 puts every point on the origin, and no later scaling can undo that; reset can,
// because it reads X0, Y0, Z0.
void scale(Store& s, double m) {
    for_each_point<true>(s, [m](PointRecord& p) {
        p.X = static_cast<float>(p.X * m);
        p.Y = static_cast<float>(p.Y * m);
        p.Z = static_cast<float>(p.Z * m);
    });
}

} // namespace

// Y grows downward, so moving up subtracts: a point at Y = 5 moved up by 10 lands at -5.
void move_up(Store& s, double d) {
    for_each_point<true>(s, [d](PointRecord& p) { p.Y = static_cast<float>(p.Y - d); });
}

void move_down(Store& s, double d) {
    for_each_point<true>(s, [d](PointRecord& p) { p.Y = static_cast<float>(p.Y + d); });
}

void move_left(Store& s, double d) {
    for_each_point<true>(s, [d](PointRecord& p) { p.X = static_cast<float>(p.X - d); });
}

void move_right(Store& s, double d) {
    for_each_point<true>(s, [d](PointRecord& p) { p.X = static_cast<float>(p.X + d); });
}

void move_by(Store& s, double dx, double dy) {
    for_each_point<true>(s, [dx, dy](PointRecord& p) {
        p.X = static_cast<float>(p.X + dx);
        p.Y = static_cast<float>(p.Y + dy);
    });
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
}

void rotate_about_x(Store& s, float angle) {
    const double c = std::cos(static_cast<double>(angle));
    const double n = std::sin(static_cast<double>(angle));
    for_each_point<false>(s, [c, n](PointRecord& p) {
        // Both old values are read before either is written. A quarter turn takes (Y, Z) = (1, 0)
        // to (0, 1); using the new Y for Z would give 0 instead.
        const double y = p.Y, z = p.Z;
        p.Y = static_cast<float>(c * y - n * z);
        p.Z = static_cast<float>(n * y + c * z);
    });
}

void rotate_about_y(Store& s, float angle) {
    const double c = std::cos(static_cast<double>(angle));
    const double n = std::sin(static_cast<double>(angle));
    for_each_point<false>(s, [c, n](PointRecord& p) {
        const double x = p.X, z = p.Z;
        p.X = static_cast<float>(c * x + n * z);
        p.Z = static_cast<float>(c * z - n * x);
    });
}

void rotate_about_z(Store& s, float angle) {
    const double c = std::cos(static_cast<double>(angle));
    const double n = std::sin(static_cast<double>(angle));
    for_each_point<false>(s, [c, n](PointRecord& p) {
        const double x = p.X, y = p.Y;
        p.X = static_cast<float>(c * x - n * y);
        p.Y = static_cast<float>(n * x + c * y);
    });
}

// With X limits -10 and 30 the midpoint is 10, so the points end up spanning -20 to 20. The limits
// keep their old values, so a second call without settling them again shifts by 10 once more.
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
}

void scale_to_fit(Store& s) {
    if (s.far_point < 1 || s.far_point > s.point_count) return;
    if (s.image_width < 1 || s.image_height < 1) return;
    const PointRecord& far = s.points[static_cast<std::size_t>(s.far_point)];
    const double x = far.X, y = far.Y, z = far.Z;
    const float r = static_cast<float>(std::sqrt(x * x + y * y + z * z));
    // The negated comparison also turns away a NaN distance, which `r <= 0` would let through.
    if (!(r > 0) || !std::isfinite(r)) return;
    const int32_t m = std::min(s.image_width, s.image_height);
    // In a 400 x 300 frame with the far point at 100, this is 300 / 200 * 0.9 = 1.35, which puts
    // that point at 135.
    const float factor = static_cast<float>(m / (2.0 * r) * static_cast<double>(0.9f));
    // A point very close to the origin can make the factor overflow.
    if (!std::isfinite(factor)) return;
    // Scale by the factor itself. Handing factor - 1 to change_size as a float
    // gives the same multiplier whenever factor >= 0.5, but below that it
    // drops low bits, and below 2^-25 it rounds to -1 and collapses the model
    // into the origin.
    scale(s, factor);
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
}

} // namespace engine
