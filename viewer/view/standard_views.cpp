#include "view/standard_views.h"

#include <cmath>
#include <kelvra/kelvra.h>
#include <numbers>
#include <utility>

namespace viewer {
namespace {

constexpr float kQuarter = std::numbers::pi_v<float> / 2;
constexpr float kHalf = std::numbers::pi_v<float>;

enum class Axis { X, Y, Z };

struct Turn {
    Axis axis;
    float angle;
};

void turn(Turn t) {
    float angle = t.angle;
    switch (t.axis) {
    case Axis::X:
        stl_RotateAboutXAxis(&angle);
        break;
    case Axis::Y:
        stl_RotateAboutYAxis(&angle);
        break;
    case Axis::Z:
        stl_RotateAboutZAxis(&angle);
        break;
    }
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

void turn_to_view(View view) {
    // A quarter turn about x brings +Z up and the back (+Y) to the viewer;
    // turns about the picture's vertical then bring the other sides round.
    const Turn upright{Axis::X, kQuarter};
    switch (view) {
    case View::Back:
        turn(upright);
        break;
    case View::Front:
        turn(upright), turn({Axis::Y, kHalf});
        break;
    case View::Left:
        turn(upright), turn({Axis::Y, kQuarter});
        break;
    case View::Right:
        turn(upright), turn({Axis::Y, -kQuarter});
        break;
    case View::Top:
        // +Y up, so that the front edge lies at the bottom as it does when
        // the front view is tipped back.
        turn({Axis::Z, kHalf});
        break;
    case View::Bottom:
        turn({Axis::Y, kHalf});
        break;
    case View::Iso: {
        // From the front, an eighth of a turn brings the right side round and
        // the tilt of a cube's space diagonal the top.
        const float tilt = static_cast<float>(std::atan(1 / std::sqrt(2.0)));
        turn(upright), turn({Axis::Y, kHalf + kQuarter / 2}), turn({Axis::X, -tilt});
        break;
    }
    }
}

} // namespace viewer
