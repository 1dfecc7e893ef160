// The five-stop ramp, the limits it is measured against, and the colouring
// of points and triangles in every direction.
#include "gradient.h"
#include "shapes.h"
#include "store.h"
#include "test_models.h"
#include "transforms.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <omp.h>

namespace engine {
namespace {

using testing::build_model;
using testing::make_draw_points;
using testing::Xyz;

constexpr int32_t rgb(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}
constexpr int32_t kBlue = rgb(0, 0, 255), kCyan = rgb(0, 255, 255), kGreen = rgb(0, 255, 0),
                  kYellow = rgb(255, 255, 0), kRed = rgb(255, 0, 0);

TEST(GradientColor, RampStopsAndMidpoints) {
    const struct {
        float t;
        int32_t colour;
    } cases[] = {
        {0, kBlue},
        {0.125f, rgb(0, 198, 255)},
        {0.25f, kCyan},
        {0.375f, rgb(0, 255, 198)},
        {0.5f, kGreen},
        {0.625f, rgb(198, 255, 0)},
        {0.75f, kYellow},
        {0.875f, rgb(255, 198, 0)},
        {1, kRed},
        // 255 * 0.1^0.365 = 110.04; 255 * 0.9^0.365 = 245.3
        {0.025f, rgb(0, 110, 255)},
        {0.275f, rgb(0, 255, 245)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(gradient_color(c.t, 1, 0), c.colour);
        // Measured between other limits, and the other way round.
        EXPECT_EQ(gradient_color(-10 + 40 * c.t, 30, -10), c.colour);
        EXPECT_EQ(gradient_color(1 - c.t, 0, 1), c.colour);
    }
}

TEST(GradientColor, ClampsAndDegenerateLimits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float v, h, l;
        int32_t colour;
    } cases[] = {
        {"beyond the high end", 7, 1, 0, kRed},
        {"beyond the high end, reversed", -3, 0, 1, kRed},
        {"equal limits", 5, 2, 2, kBlue},
        {"equal limits at the value", 2, 2, 2, kBlue},
        {"a NaN value", nan, 1, 0, kBlue},
        {"infinite limits", 0, inf, -inf, kBlue},
        {"limits beyond float range apart", 3e38f, 3e38f, -3e38f, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gradient_color(c.v, c.h, c.l), c.colour);
    }
}

TEST(GradientPointHighLow, NoPointsGiveZeroLimits) {
    ASSERT_NO_FATAL_FAILURE(build_model({{1, 2, 3}}));
    ASSERT_NO_FATAL_FAILURE(build_model({}));
    set_point_high_low(store());
    const Limits zero{};
    EXPECT_EQ(std::memcmp(&store().point_limits, &zero, sizeof zero), 0);
}

// Split across threads, the scan still finds what the serial scan finds:
// the first of equal extremes (so -0 and +0 keep their order), and NaNs
// never, not even first.
TEST(GradientPointHighLow, MatchesTheSerialScanBitForBit) {
    auto points = testing::random_points(200001, 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i % 997 == 5) points[i] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
        if (i % 1009 == 3) points[i] = {0.0f, -0.0f, 1.0f};
        if (i % 1013 == 4) points[i] = {-0.0f, 0.0f, -1.0f};
        // All of z at or below 0 from here on, so that a zero is the high end:
        // -0 first (point 2), then +0 in every thread's range.
        points[i].z = -std::abs(points[i].z);
        if (i % 1013 == 4) points[i].z = 0.0f;
    }
    points[1] = {0.5f, -0.0f, -0.0f};
    points[0].x = NAN; // nor does the first point seed the limits
    // A NaN first in every thread's range, where a range seeded from its own
    // first point would lose its real extremes.
    const int64_t n = static_cast<int64_t>(points.size()), team = omp_get_max_threads();
    for (int64_t t = 1; t < team; ++t)
        points[static_cast<std::size_t>(1 + (n - 1) * t / team)].x = NAN;
    ASSERT_NO_FATAL_FAILURE(build_model(points));
    set_point_high_low(store());
    // Finite points only, from the first.
    const Limits want = testing::serial_limits(n, [&](int64_t i, float& x, float& y, float& z) {
        const Xyz& p = points[static_cast<std::size_t>(i - 1)];
        x = p.x, y = p.y, z = p.z;
    });
    EXPECT_EQ(std::memcmp(&store().point_limits, &want, sizeof want), 0);
}

// Five points whose coordinates take the quarter stops in a different order
// on each axis, and three flat triangles on points 2..4, whose centres span
// only part of that range: triangles are measured against their own limits.
class GradientDirections : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(build_model({{0, 4, 2}, {1, 3, 0}, {2, 2, 4}, {3, 1, 1}, {4, 0, 3}},
                                            {{2, 2, 2}, {3, 3, 3}, {4, 4, 4}}));
        ASSERT_NO_FATAL_FAILURE(make_draw_points());
    }
};

int32_t stop(double t) {
    const int32_t stops[] = {kBlue, kCyan, kGreen, kYellow, kRed};
    return stops[static_cast<int>(std::lround(t * 4))];
}

TEST_F(GradientDirections, EveryDirectionColoursPointsAndTrianglesAlongItsAxis) {
    const Xyz pts[] = {{0, 4, 2}, {1, 3, 0}, {2, 2, 4}, {3, 1, 1}, {4, 0, 3}};
    for (int32_t dir = 1; dir <= 6; ++dir) {
        SCOPED_TRACE(dir);
        set_point_gradient_colors(store(), dir);
        set_triangle_gradient_colors(store(), dir);
        auto along = [dir](const Xyz& p) { return dir % 3 == 1 ? p.x : dir % 3 == 2 ? p.y : p.z; };
        // t from blue's end: the low end for 1..3, the high end for 4..6.
        auto t_of = [dir](double v, double low, double high) {
            const double t = (v - low) / (high - low);
            return dir <= 3 ? t : 1 - t;
        };
        for (int i = 1; i <= 5; ++i) {
            const int32_t want = stop(t_of(along(pts[i - 1]), 0, 4));
            EXPECT_EQ(store().points[i].Color, want) << "point " << i;
            EXPECT_EQ(store().draw_points[i].Color, want) << "draw point " << i;
        }
        double low = 1e9, high = -1e9;
        for (int i = 2; i <= 4; ++i)
            low = std::min<double>(low, along(pts[i - 1])),
            high = std::max<double>(high, along(pts[i - 1]));
        for (int t = 1; t <= 3; ++t)
            EXPECT_EQ(store().triangles[t].Color, stop(t_of(along(pts[t]), low, high)))
                << "triangle " << t;
    }
}

TEST_F(GradientDirections, OtherDirectionsChangeNoColour) {
    for (int32_t dir : {0, 7, -1, 1000}) {
        SCOPED_TRACE(dir);
        Store& s = store();
        for (int i = 1; i <= 5; ++i) s.points[i].Color = s.draw_points[i].Color = 1234 + i;
        for (int t = 1; t <= 3; ++t) s.triangles[t].Color = 99 + t;
        set_point_gradient_colors(store(), dir);
        set_triangle_gradient_colors(store(), dir);
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(s.points[i].Color, 1234 + i);
            EXPECT_EQ(s.draw_points[i].Color, 1234 + i);
        }
        for (int t = 1; t <= 3; ++t) EXPECT_EQ(s.triangles[t].Color, 99 + t);
    }
}

// After the viewer's fit the stored point limits describe the scaled, turned
// model; the colours still span the whole ramp because they are measured
// against the built coordinates' own limits.
TEST(GradientPointColours, AfterARefitStillSpanTheWholeRamp) {
    create_cube(store(), {});
    Store& s = store();
    float half_turn = 3.14159265f;
    resize_image(s, 800, 600);
    set_point_high_low(store());
    center_model(s);
    scale_to_fit(s);
    rotate_about_x(s, half_turn);
    rotate_about_y(s, 0.7f);
    set_point_high_low(store());
    // The limits are those of the current coordinates...
    float high_x = s.points[1].X;
    for (int i = 2; i <= 8; ++i) high_x = std::max(high_x, s.points[i].X);
    EXPECT_EQ(s.point_limits.high_x, high_x);
    EXPECT_GT(high_x, 100);
    // ...and the colours those of the built cube, corner by corner.
    for (int32_t dir = 1; dir <= 6; ++dir) {
        SCOPED_TRACE(dir);
        set_point_gradient_colors(store(), dir);
        for (int i = 1; i <= 8; ++i) {
            const PointRecord& p = s.points[i];
            const float v = dir % 3 == 1 ? p.X0 : dir % 3 == 2 ? p.Y0 : p.Z0;
            EXPECT_EQ(p.Color, (v > 0) == (dir <= 3) ? kRed : kBlue) << "point " << i;
        }
    }
}

TEST(GradientPointColours, AModelFlatAlongTheAxisIsBlue) {
    ASSERT_NO_FATAL_FAILURE(
        build_model({{3, 0, 0}, {3, 5, 1}, {3, -2, 7}}, {}, {.gradient_dir = 1}));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(store().points[i].Color, 16711680);
}

} // namespace
} // namespace engine
