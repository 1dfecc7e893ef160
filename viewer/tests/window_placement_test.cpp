#include "core/window_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaceBeside, RightOfTheWindowThenLeftThenCentredOverIt) {
    const viewer::Rect screen{0, 0, 1920, 1080};
    const viewer::Size report{600, 500};
    const struct {
        viewer::Rect owner;
        viewer::Point at;
    } cases[] = {
        {{300, 300, 750, 600}, {1058, 300}},  // room on the right
        {{1000, 100, 750, 600}, {392, 100}},  // none there, room on the left
        {{200, 100, 1500, 600}, {650, 100}},  // room on neither side: centred over it
        {{300, 800, 750, 600}, {1058, 580}},  // kept on the screen downward
        {{300, -40, 750, 600}, {1058, 0}},    // and upward
        {{-300, 100, 2600, 900}, {700, 100}}, // wider than the screen: centred over it
        {{-1000, 100, 2500, 600}, {0, 100}},  // centred would leave the screen: at its edge
    };
    for (const auto& c : cases) {
        const viewer::Point at = viewer::place_beside(c.owner, report, screen);
        EXPECT_EQ(at, c.at) << c.owner.x << "," << c.owner.y << " " << c.owner.width;
    }
    // A second screen to the right keeps its own origin.
    EXPECT_EQ(viewer::place_beside({2000, 50, 750, 600}, report, {1920, 0, 1920, 1080}),
              (viewer::Point{2758, 50}));
}

} // namespace
