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

// One operation, how the serial definition changes one point, and whether it
// copies its results into DrawPoints.
struct Operation {
    std::string name;
    std::function<void(Store&)> run;
    std::function<Xyz(const PointRecord&)> expected;
    bool mirrors;
};

float f(double v) {
    return static_cast<float>(v);
}

std::vector<Operation> operations() {
    // The turns' sines and cosines, in double of the float angle.
    static const double c = std::cos(double(0.3f)), n = std::sin(double(0.3f));
    return {
        {"MoveUp", [](Store& s) { move_up(s, 7); },
         [](const PointRecord& p) {
             return Xyz{p.X, f(p.Y - 7.0), p.Z};
         },
         true},
        {"MoveDown", [](Store& s) { move_down(s, 7); },
         [](const PointRecord& p) {
             return Xyz{p.X, f(p.Y + 7.0), p.Z};
         },
         true},
        {"MoveLeft", [](Store& s) { move_left(s, 7); },
         [](const PointRecord& p) {
             return Xyz{f(p.X - 7.0), p.Y, p.Z};
         },
         true},
        {"MoveRight", [](Store& s) { move_right(s, 7); },
         [](const PointRecord& p) {
             return Xyz{f(p.X + 7.0), p.Y, p.Z};
         },
         true},
        {"ChangeSize",
         [](Store& s) {
             float step = 0.05f;
             change_size(s, step);
         },
         [](const PointRecord& p) {
             const double m = f(1.0 + 0.05f);
             return Xyz{f(p.X * m), f(p.Y * m), f(p.Z * m)};
         },
         true},
        {"ChangeZ", [](Store& s) { change_z(s, 1.5f); },
         [](const PointRecord& p) {
             return Xyz{p.X, p.Y, f(p.Z * 1.5)};
         },
         true},
        {"RotateAboutX", [](Store& s) { rotate_about_x(s, 0.3f); },
         [](const PointRecord& p) {
             return Xyz{p.X, f(c * p.Y - n * p.Z), f(n * p.Y + c * p.Z)};
         },
         false},
        {"RotateAboutY", [](Store& s) { rotate_about_y(s, 0.3f); },
         [](const PointRecord& p) {
             return Xyz{f(c * p.X + n * p.Z), p.Y, f(c * p.Z - n * p.X)};
         },
         false},
        {"RotateAboutZ", [](Store& s) { rotate_about_z(s, 0.3f); },
         [](const PointRecord& p) {
             return Xyz{f(c * p.X - n * p.Y), f(n * p.X + c * p.Y), p.Z};
         },
         false},
        {"CenterModel", center_model,
         [](const PointRecord& p) {
             const Limits& l = store().point_limits;
             return Xyz{f(p.X - (double(l.low_x) + l.high_x) / 2),
                        f(p.Y - (double(l.low_y) + l.high_y) / 2),
                        f(p.Z - (double(l.low_z) + l.high_z) / 2)};
         },
         true},
        {"Reset", reset,
         [](const PointRecord& p) {
             return Xyz{p.X0, p.Y0, p.Z0};
         },
         true},
    };
}

// Every operation on a model large enough to be split across threads gives,
// point for point and bit for bit, what the serial definition gives: results
// rounded once from double, no point missed or done twice.
TEST_F(Transforms, EveryOperationMatchesItsSerialDefinition) {
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        auto points = testing::random_points(100003);
        ASSERT_NO_FATAL_FAILURE(build_model(points));
        Store& s = store();
        // Move the model away from its built position, so that Reset shows.
        rotate_about_y(s, 1.0f);
        // Limits that do not sit around the origin, so that centring shows.
        s.point_limits = Limits{300, -100, 50, -250, 10, -20};
        ASSERT_NO_FATAL_FAILURE(make_draw_points());
        const auto before = snapshot(s.points);
        const auto drawn_before = snapshot(s.draw_points);
        op.run(s);
        for (std::size_t i = 1; i < before.size(); ++i) {
            const Xyz want = op.expected(before[i]);
            const PointRecord& p = s.points[i];
            ASSERT_EQ(bits(p.X), bits(want.x)) << "point " << i;
            ASSERT_EQ(bits(p.Y), bits(want.y)) << "point " << i;
            ASSERT_EQ(bits(p.Z), bits(want.z)) << "point " << i;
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
    set_point_high_low();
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
