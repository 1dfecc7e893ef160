// Moves, turns, sizing, centring and fitting of the model, and the frame size.
#include "canvas.h"
#include "gradient.h"
#include "store.h"
#include "test_models.h"
#include "transforms.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace engine {
namespace {

using testing::bits;
using testing::build_model;
using testing::make_draw_points;
using testing::same_bytes;
using testing::snapshot;
using testing::Xyz;

class Transforms : public ::testing::Test {
  protected:
    // As after loading: no render has copied settings in yet (the exports
    // read the distance of the moves from that copy).
    void SetUp() override { store().settings = RenderSettings{}; }
};

// One operation and, worked out by hand, what it makes of the points P and Q,
// and whether it copies its results into DrawPoints.
struct Operation {
    std::string name;
    std::function<void(Store&)> run;
    Xyz p, q;
    bool mirrors;
    float tolerance = 0; // exact unless said
};

constexpr Xyz kP{3, 4, 5}, kQ{-2, 0.5f, 8};

// pi/2 as a float lies 4.4e-8 beyond a quarter turn, which moves P and Q by
// less than 1e-6 from where a true quarter turn puts them.
constexpr float kQuarterTurn = 1.5707963705062866f;
constexpr float kNearQuarter = 1e-6f;

std::vector<Operation> operations() {
    return {
        {"MoveUp", [](Store& s) { move_up(s, 7); }, {3, -3, 5}, {-2, -6.5f, 8}, true},
        {"MoveDown", [](Store& s) { move_down(s, 7); }, {3, 11, 5}, {-2, 7.5f, 8}, true},
        {"MoveLeft", [](Store& s) { move_left(s, 7); }, {-4, 4, 5}, {-9, 0.5f, 8}, true},
        {"MoveRight", [](Store& s) { move_right(s, 7); }, {10, 4, 5}, {5, 0.5f, 8}, true},
        {"ChangeSize",
         [](Store& s) {
             float step = 0.5f; // x 1.5
             change_size(s, step);
         },
         {4.5f, 6, 7.5f},
         {-3, 0.75f, 12},
         true},
        {"ChangeZ", [](Store& s) { change_z(s, 1.5f); }, {3, 4, 7.5f}, {-2, 0.5f, 12}, true},
        // y toward -z, z toward y.
        {"RotateAboutX",
         [](Store& s) { rotate_about_x(s, kQuarterTurn); },
         {3, -5, 4},
         {-2, -8, 0.5f},
         false,
         kNearQuarter},
        // x toward z, z toward -x.
        {"RotateAboutY",
         [](Store& s) { rotate_about_y(s, kQuarterTurn); },
         {5, 4, -3},
         {8, 0.5f, 2},
         false,
         kNearQuarter},
        // x toward -y, y toward x: clockwise on the frame, with y downward.
        {"RotateAboutZ",
         [](Store& s) { rotate_about_z(s, kQuarterTurn); },
         {-4, 3, 5},
         {-0.5f, -2, 8},
         false,
         kNearQuarter},
        // Limits that do not sit around the origin: their centre is (100, -100, -5).
        {"CenterModel",
         [](Store& s) {
             s.point_limits = Limits{300, -100, 50, -250, 10, -20};
             center_model(s);
         },
         {-97, 104, 10},
         {-102, 100.5f, 13},
         true},
        // Away from the built coordinates first, so that Reset shows.
        {"Reset",
         [](Store& s) {
             rotate_about_y(s, 1.0f);
             reset(s);
         },
         kP, kQ, true},
    };
}

// Every operation on a model large enough to be split across threads moves
// every point where it should go, and no point twice: P and Q alternate.
TEST_F(Transforms, EveryOperationMovesEveryPointWhereItShouldGo) {
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        std::vector<Xyz> points(100003);
        for (std::size_t i = 0; i < points.size(); ++i) points[i] = i % 2 ? kQ : kP;
        ASSERT_NO_FATAL_FAILURE(build_model(points));
        Store& s = store();
        ASSERT_NO_FATAL_FAILURE(make_draw_points());
        const auto before = snapshot(s.points);
        const auto drawn_before = snapshot(s.draw_points);
        op.run(s);
        for (std::size_t i = 1; i < before.size(); ++i) {
            const Xyz want = i % 2 ? op.p : op.q; // point i is points[i - 1]
            const PointRecord& p = s.points[i];
            ASSERT_NEAR(p.X, want.x, op.tolerance) << "point " << i;
            ASSERT_NEAR(p.Y, want.y, op.tolerance) << "point " << i;
            ASSERT_NEAR(p.Z, want.z, op.tolerance) << "point " << i;
            // Nothing but X, Y, Z moves.
            ASSERT_EQ(std::memcmp(&p.X0, &before[i].X0, sizeof(PointRecord) - 12), 0);
            const PointRecord& d = s.draw_points[i];
            const PointRecord& d_want = drawn_before[i];
            ASSERT_EQ(bits(d.X), bits(op.mirrors ? p.X : d_want.X)) << "draw point " << i;
            ASSERT_EQ(bits(d.Y), bits(op.mirrors ? p.Y : d_want.Y)) << "draw point " << i;
            ASSERT_EQ(bits(d.Z), bits(op.mirrors ? p.Z : d_want.Z)) << "draw point " << i;
        }
    }
}

TEST_F(Transforms, MovesUseTheDistanceOfTheLastRender) {
    ASSERT_NO_FATAL_FAILURE(build_model({{10, 20, 30}}));
    Store& s = store();
    // Before any render the copy is all zeros: the moves move by 0.
    stl_MoveUp(), stl_MoveRight();
    EXPECT_EQ(s.points[1].X, 10);
    EXPECT_EQ(s.points[1].Y, 20);

    RenderSettings viewer{};
    viewer.MoveDistance = 5;
    resize_image(s, 16, 16); // a client sizes the frame before its first render
    stl_Render(&viewer);
    viewer.MoveDistance = 100; // not rendered: the engine still moves by 5
    stl_MoveUp(), stl_MoveLeft();
    EXPECT_EQ(s.points[1].X, 5);
    EXPECT_EQ(s.points[1].Y, 15);
    stl_MoveDown(), stl_MoveDown(), stl_MoveRight();
    EXPECT_EQ(s.points[1].X, 10);
    EXPECT_EQ(s.points[1].Y, 25);
    EXPECT_EQ(s.points[1].Z, 30);
}

TEST_F(Transforms, ChangeSizeHandsBackItsMultiplier) {
    const struct {
        float step, written_back;
        Xyz result;
    } cases[] = {
        {0.5f, 1.5f, {3, -6, 0.75f}},
        {0, 1, {2, -4, 0.5f}}, // changes nothing
        {-1, 0, {0, 0, 0}},    // collapses into the origin
        {-1.5f, -0.5f, {-1, 2, -0.25f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_NO_FATAL_FAILURE(build_model({{2, -4, 0.5f}}));
        float step = c.step;
        change_size(store(), step);
        EXPECT_EQ(step, c.written_back);
        EXPECT_EQ(store().points[1].X, c.result.x);
        EXPECT_EQ(store().points[1].Y, c.result.y);
        EXPECT_EQ(store().points[1].Z, c.result.z);
    }
}

TEST_F(Transforms, HalfTurnAboutXFlipsYAndZ) {
    const auto points = testing::random_points(50, 100);
    ASSERT_NO_FATAL_FAILURE(build_model(points));
    rotate_about_x(store(), 3.14159265f);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PointRecord& p = store().points[i + 1];
        EXPECT_EQ(p.X, points[i].x);
        EXPECT_NEAR(p.Y, -points[i].y, 1e-4);
        EXPECT_NEAR(p.Z, -points[i].z, 1e-4);
    }
}

TEST_F(Transforms, CenterModelUsesTheLimitsLastComputed) {
    ASSERT_NO_FATAL_FAILURE(build_model({{10, 0, 0}, {30, 4, -2}}));
    Store& s = store();
    move_right(s, 10);
    // Limits from before the move: the model ends 10 right of the centre.
    center_model(s);
    EXPECT_EQ(s.points[1].X, 0);
    EXPECT_EQ(s.points[2].X, 20);
    EXPECT_EQ(s.points[1].Y, -2);
    EXPECT_EQ(s.points[2].Z, -1);
    set_point_high_low(store());
    center_model(s);
    EXPECT_EQ(s.points[1].X, -10);
    EXPECT_EQ(s.points[2].X, 10);
}

float distance(const PointRecord& p) {
    return static_cast<float>(std::sqrt(double(p.X) * p.X + double(p.Y) * p.Y + double(p.Z) * p.Z));
}

TEST_F(Transforms, ScaleToFitPutsTheFarPointAt045OfTheSmallerSide) {
    const struct {
        std::vector<Xyz> points;
        int32_t width, height;
    } cases[] = {
        {{{3, 4, 0}, {1, 1, 1}, {-2, 0, 1}}, 800, 600},
        {{{0, 0, 0}, {0, 120, -50}}, 301, 1000},
        // Far larger than the frame: the factor is about 1e-10.
        {{{1e12f, 0, 0}, {-5e11f, 3e11f, 0}}, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_NO_FATAL_FAILURE(build_model(c.points));
        Store& s = store();
        resize_image(s, c.width, c.height);
        const float r = distance(s.points[s.far_point]);
        scale_to_fit(s);
        const float m = static_cast<float>(std::min(c.width, c.height));
        EXPECT_NEAR(distance(s.points[s.far_point]), 0.45f * m, 0.45f * m * 1e-6f);
        // Every point scaled by the same factor.
        const double k = 0.45 * m / r;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const PointRecord& p = s.points[i + 1];
            EXPECT_NEAR(p.X, c.points[i].x * k, 1e-6 * 0.45 * m);
            EXPECT_NEAR(p.Y, c.points[i].y * k, 1e-6 * 0.45 * m);
            EXPECT_NEAR(p.Z, c.points[i].z * k, 1e-6 * 0.45 * m);
        }
    }
}

TEST_F(Transforms, ScaleToFitLeavesAModelItCannotFitAlone) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<Xyz> points;
        Xyz far;    // what the far point holds when fitting
        bool frame; // whether the frame exists
    } cases[] = {
        {"no points", {}, {}, true},
        {"all at the origin", {{0, 0, 0}, {0, 0, 0}}, {0, 0, 0}, true},
        {"infinitely far", {{1, 2, 3}, {4, 5, 6}}, {inf, 0, 0}, true},
        {"NaN", {{1, 2, 3}, {4, 5, 6}}, {nan, 1, 1}, true},
        {"so close the factor overflows", {{1, 2, 3}, {4, 5, 6}}, {1e-45f, 0, 0}, true},
        {"no frame", {{1, 2, 3}, {4, 5, 6}}, {4, 5, 6}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(build_model(c.points));
        Store& s = store();
        if (s.point_count > 0) {
            PointRecord& far = s.points[s.far_point];
            far.X = c.far.x, far.Y = c.far.y, far.Z = c.far.z;
        }
        resize_image(s, 640, 480);
        if (!c.frame) s.image_width = s.image_height = 0; // as before the first resize
        const auto before = snapshot(s.points);
        scale_to_fit(s);
        EXPECT_TRUE(same_bytes(before, snapshot(s.points)));
    }
}

TEST_F(Transforms, ResizeImageMakesAFrameOfAtLeastOnePixel) {
    const struct {
        int32_t width, height;
        int32_t want_width, want_height;
        float center_x, center_y;
    } cases[] = {
        {301, 200, 301, 200, 150.5f, 100},
        {1, 7, 1, 7, 0.5f, 3.5f},
        {0, 5, 1, 5, 0.5f, 2.5f},
        {-3, -1, 1, 1, 0.5f, 0.5f},
    };
    Store& s = store();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const uint32_t old_dc = s.image_dc;
        resize_image(s, c.width, c.height);
        EXPECT_EQ(s.image_width, c.want_width);
        EXPECT_EQ(s.image_height, c.want_height);
        EXPECT_EQ(s.center_x, c.center_x);
        EXPECT_EQ(s.center_y, c.center_y);
        const canvas::Surface frame = canvas::select(s.image_dc);
        EXPECT_EQ(frame.width, c.want_width);
        EXPECT_EQ(frame.height, c.want_height);
        if (old_dc != 0 && old_dc != s.image_dc) {
            EXPECT_EQ(canvas::select(old_dc).pixels, nullptr) << "the old frame is released";
        }
    }
}

} // namespace
} // namespace engine
