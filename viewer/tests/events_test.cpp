#include "core/controls.h"
#include "viewer_fixture.h"

#include <cmath>
#include <regex>

namespace viewer_test {
namespace {

using Events = ViewerTest;
using viewer::Point;

// The drag's angle for a step of `pixels`: 0.02f times the step, at extended
// precision, rounded once.
float drag_angle(int pixels) {
    // The product is formed in long double and narrowed at the end, so 5 pixels give the float
    // nearest to 5 times 0.02f.
    return static_cast<float>(static_cast<long double>(0.02f) * pixels);
}

// The points as Reset shows them, turned by one direct engine call.
std::vector<PointRecord> turned(viewer::Viewer& v, void (*rotate)(float*), float angle) {
    // Reset comes first so that the rotation starts from the same points as the drag or tick it is
    // compared with. It also discards the view on screen.
    viewer::run_command(v, viewer::id::kReset);
    rotate(&angle);
    PointRecord* p = nullptr;
    TriangleRecord* t = nullptr;
    int32_t n = 0, m = 0;
    // The engine's points are numbered from 1, so the n points copied are p[1] to p[n]. The copy
    // stays as it is when the model later moves.
    stl_GetDataPointers(&p, &n, &t, &m);
    return std::vector<PointRecord>(p + 1, p + 1 + n);
}

TEST_F(Events, WheelZoomsOneStepPerEventWhateverTheDelta) {
    start();
    const auto before = points();
    // A delta of 240 still gives a single factor of 1.05: a coordinate of 100 becomes 105, not
    // 110.25.
    viewer::wheel(v, 240);
    const auto after = points();
    const int renders = rec.repaints;
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_FLOAT_EQ(after[i].X, before[i].X * 1.05f);
        EXPECT_FLOAT_EQ(after[i].Y, before[i].Y * 1.05f);
    }
    // A delta of zero has no direction, so it neither scales nor repaints.
    viewer::wheel(v, 0);
    EXPECT_EQ(rec.repaints, renders);
    EXPECT_TRUE(same_xyz(points(), after));
    // A fresh factor each time: the second step is 0.95 again, not 0.95 of 0.95.
    viewer::wheel(v, -120);
    const auto once = points();
    // The sign alone counts: -1 shrinks by the same 0.95 as -120 did.
    viewer::wheel(v, -1);
    const auto twice = points();
    for (std::size_t i = 0; i < once.size(); ++i) EXPECT_FLOAT_EQ(twice[i].Y, once[i].Y * 0.95f);
}

// Checked against the turn itself, worked out here in double: a vertical
// step turns about the frame's x axis, a horizontal one about its y axis, by
// 0.02 radians a pixel, so that the near side follows the pointer.
TEST_F(Events, DragTurnsByTwoHundredthsOfARadianAPixel) {
    struct Case {
        Point to;
        double about_x, about_y; // radians
    } const cases[] = {
        {{100, 95}, 0.1, 0},   // 5 pixels up
        {{107, 100}, 0, 0.14}, // 7 pixels right
        {{100, 103}, -0.06, 0},
    };
    start();
    for (const Case& c : cases) {
        viewer::run_command(v, viewer::id::kReset);
        const auto before = points();
        viewer::left_press(v, true, Point{100, 100});
        viewer::pointer_move(v, c.to);
        const auto after = points();
        ASSERT_EQ(after.size(), before.size());
        std::size_t nearest = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const double x = before[i].X, y = before[i].Y, z = before[i].Z;
            const double ax = c.about_x, ay = c.about_y;
            const double ex = ay != 0 ? std::cos(ay) * x + std::sin(ay) * z : x;
            const double ey = ax != 0 ? std::cos(ax) * y - std::sin(ax) * z : y;
            const double ez = ax != 0   ? std::sin(ax) * y + std::cos(ax) * z
                              : ay != 0 ? std::cos(ay) * z - std::sin(ay) * x
                                        : z;
            EXPECT_NEAR(after[i].X, ex, 1e-3) << i;
            EXPECT_NEAR(after[i].Y, ey, 1e-3) << i;
            EXPECT_NEAR(after[i].Z, ez, 1e-3) << i;
            if (before[i].Z > before[nearest].Z) nearest = i;
        }
        // The point nearest the viewer moves with the pointer.
        const double moved_x = after[nearest].X - before[nearest].X;
        const double moved_y = after[nearest].Y - before[nearest].Y;
        EXPECT_EQ(moved_x > 0.5, c.to.x > 100);
        EXPECT_EQ(moved_y < -0.5, c.to.y < 100);
        EXPECT_EQ(moved_y > 0.5, c.to.y > 100);
        viewer::left_release(v);
    }
}

TEST_F(Events, TheXSwitchGovernsHorizontalAndTheYSwitchVerticalDragging) {
    start();
    // The switch is named for the direction of the pointer, not the axis: with RotateX off, the 10
    // pixels to the right, which would turn about Y, are dropped. The 10 pixels up still turn
    // about X by 0.2, and that one turn makes one repaint.
    v.settings.RotateX = 0;
    viewer::run_command(v, viewer::id::kReset);
    viewer::left_press(v, true, Point{50, 50});
    const int renders = rec.repaints;
    viewer::pointer_move(v, Point{60, 40}); // diagonal
    EXPECT_EQ(rec.repaints, renders + 1);
    EXPECT_TRUE(same_xyz(points(), turned(v, stl_RotateAboutXAxis, drag_angle(10))));
}

TEST_F(Events, MovesWithoutADragStartedOnTheCanvasDoNothing) {
    start();
    const auto still = points();
    const int renders = rec.repaints;
    viewer::left_press(v, false, Point{10, 10}); // over the toolbar
    viewer::pointer_move(v, Point{40, 40});
    viewer::left_press(v, true, Point{10, 10});
    viewer::pointer_move(v, Point{10, 10}); // back where it started: both steps 0
    viewer::left_release(v);
    viewer::pointer_move(v, Point{90, 90}); // the release ended the drag
    EXPECT_EQ(rec.repaints, renders);
    EXPECT_TRUE(same_xyz(points(), still));
    EXPECT_FALSE(v.dragging);
    EXPECT_EQ(rec.focus_toolbar, 1);
}

TEST_F(Events, ADragStepRedrawsTheDataListOnlyWhileItIsShown) {
    start();
    viewer::left_press(v, true, Point{0, 0});
    viewer::pointer_move(v, Point{3, 4});
    EXPECT_EQ(rec.list_refreshes, 0);
    v.settings.ShowData = 1;
    // From (3, 4) to (5, 9) both steps are nonzero, 2 across and 5 down, so the model turns twice
    // and the list is refreshed after each turn.
    viewer::pointer_move(v, Point{5, 9});
    EXPECT_EQ(rec.list_refreshes, 2); // one per turn
}

TEST_F(Events, SpinTickTurnsAboutEachSwitchedOnAxisAndAlwaysRenders) {
    start();
    v.settings.RotateY = v.settings.RotateZ = 0;
    v.settings.Angle = 0.3f;
    viewer::run_command(v, viewer::id::kReset);
    viewer::spin_tick(v);
    EXPECT_TRUE(same_xyz(points(), turned(v, stl_RotateAboutXAxis, 0.3f)));

    // With the three switches off the tick turns nothing, yet it must still draw one frame.
    v.settings.RotateX = 0;
    const auto still = points();
    const int renders = rec.repaints;
    viewer::spin_tick(v);
    EXPECT_EQ(rec.repaints, renders + 1);
    EXPECT_TRUE(same_xyz(points(), still));
}

TEST_F(Events, ShowTimePutsTheFrameTimeInTheTitle) {
    start();
    v.settings.ShowTime = 1;
    viewer::render_now(v);
    // The match covers the whole title, and the digits before the point may be absent, as in
    // ".01667 seconds".
    EXPECT_TRUE(std::regex_match(title(), std::regex(R"(\d*\.\d{5} seconds)"))) << title();
}

TEST_F(Events, RefitLaysOutTheCanvasAndTheList) {
    start();
    v.settings.ShowData = 1;
    viewer::resized(v);
    // Rectangles are x, y, width, height. The list ends at 205 and the canvas starts 5 further on,
    // at 210.
    EXPECT_EQ(rec.list, (viewer::Rect{5, 60, 200, 535}));
    EXPECT_EQ(rec.canvas, (viewer::Rect{210, 60, 535, 535}));

    v.settings.ShowData = 0;
    client = {400, 300};
    viewer::resized(v);
    EXPECT_EQ(rec.list, (viewer::Rect{-500, 60, 200, 535})); // parked, its size kept
    // With the list hidden the canvas takes its place: 400 less 5 on both sides is 390, and 300
    // less 60 above and 5 below is 235.
    EXPECT_EQ(rec.canvas, (viewer::Rect{5, 60, 390, 235}));

    // The same sums would give 8 - 10 = -2 and 20 - 65 = -45, so both are held at 1.
    client = {8, 20}; // smaller than the margins: the canvas stays 1 x 1
    viewer::resized(v);
    EXPECT_EQ(rec.canvas, (viewer::Rect{5, 60, 1, 1}));

    minimised = true;
    // Emptied so that a rectangle left from the earlier layouts can't pass for a new one: a
    // minimised window is repainted but not laid out.
    rec.canvas.reset();
    const int renders = rec.repaints;
    viewer::resized(v);
    EXPECT_FALSE(rec.canvas.has_value());
    EXPECT_EQ(rec.repaints, renders + 1);
}

TEST_F(Events, ModelChangedGivesTheListItsRowCount) {
    start();
    viewer::run_command(v, viewer::id::kCube);
    EXPECT_EQ(v.point_count, 8);
    EXPECT_EQ(v.triangle_count, 12);
    // One row for each point and each triangle: 8 + 12.
    EXPECT_EQ(rec.row_count, 20);
}

} // namespace
} // namespace viewer_test
