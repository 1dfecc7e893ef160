#include "view/standard_views.h"

#include <array>
#include <cmath>
#include <utility>

namespace viewer {
namespace {

using Vec = std::array<double, 3>;
using Rows = std::array<double, 9>; // row-major, as the record's linear map

// The map m applied after `v`; a map that reverses handedness flips the
// parity, so that culling stays right.
kelvra_view then(const kelvra_view& v, const Rows& m) {
    kelvra_view out = v;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out.linear[3 * r + c] = m[3 * r] * v.linear[c] + m[3 * r + 1] * v.linear[3 + c] +
                                    m[3 * r + 2] * v.linear[6 + c];
        out.offset[r] =
            m[3 * r] * v.offset[0] + m[3 * r + 1] * v.offset[1] + m[3 * r + 2] * v.offset[2];
    }
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (det < 0) out.reflected ^= 1;
    return out;
}

Vec unit(Vec v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

// The frame's axes in the model's: x along `right`, y down (against `up`),
// z toward the viewer (right x up). The frame is left-handed, so the map is
// a reflection, and the picture the model's own, unmirrored.
Rows looking(Vec right, Vec up) {
    right = unit(right), up = unit(up);
    const Vec toward = {right[1] * up[2] - right[2] * up[1], right[2] * up[0] - right[0] * up[2],
                        right[0] * up[1] - right[1] * up[0]};
    return {right[0], right[1], right[2], -up[0], -up[1], -up[2], toward[0], toward[1], toward[2]};
}

Rows map_of(View view) {
    switch (view) {
    case View::Front:
        return looking({1, 0, 0}, {0, 0, 1});
    case View::Back:
        return looking({-1, 0, 0}, {0, 0, 1});
    case View::Right:
        return looking({0, 1, 0}, {0, 0, 1});
    case View::Left:
        return looking({0, -1, 0}, {0, 0, 1});
    case View::Top:
        return looking({1, 0, 0}, {0, 1, 0});
    case View::Bottom:
        return looking({1, 0, 0}, {0, -1, 0});
    case View::Iso:
        return looking({1, 1, 0}, {-1, 1, 2});
    }
    return looking({1, 0, 0}, {0, 1, 0});
}

} // namespace

std::optional<View> view_named(std::string_view name) {
    constexpr std::pair<std::string_view, View> kNames[] = {
        {"front", View::Front}, {"back", View::Back}, {"left", View::Left},
        {"right", View::Right}, {"top", View::Top},   {"bottom", View::Bottom},
        {"iso", View::Iso},
    };
    for (const auto& [n, view] : kNames)
        if (n == name) return view;
    return std::nullopt;
}

kelvra_view view_record(View view, const kelvra_view& fitted) {
    return then(fitted, map_of(view));
}

void turn_to_view(View view) {
    kelvra_view fitted{};
    kelvra_view_get(&fitted);
    const kelvra_view shown = view_record(view, fitted);
    kelvra_view_set(&shown);
}

kelvra_view turned(const kelvra_view& view, Axis axis, float angle) {
    // As the engine turns: cosine and sine of the float angle, in double.
    const double c = std::cos(static_cast<double>(angle));
    const double n = std::sin(static_cast<double>(angle));
    switch (axis) {
    case Axis::X:
        return then(view, {1, 0, 0, 0, c, -n, 0, n, c});
    case Axis::Y:
        return then(view, {c, 0, n, 0, 1, 0, -n, 0, c});
    case Axis::Z:
        return then(view, {c, -n, 0, n, c, 0, 0, 0, 1});
    }
    return view;
}

} // namespace viewer
