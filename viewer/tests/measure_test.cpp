// Measuring: the readout's figures on points with known answers, and a
// measuring session driven through the viewer's events on the real engine.
#include "core/controls.h"
#include "core/measure.h"
#include "core/measure_overlay.h"
#include "report/mesh_report_text.h"
#include "viewer_fixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace viewer_test {
namespace {

using viewer::Point;
using viewer::Vec3;
namespace id = viewer::id;

struct Three {
    Vec3 a, b, c;
    std::optional<double> angle, diameter;
};

TEST(MeasureFigures, AnglesAndDiametersOfKnownTriangles) {
    const double r = 5, s = std::sqrt(3.0);
    const Three cases[] = {
        // A right angle on a circle's diameter.
        {{-5, 0, 0}, {0, 5, 0}, {5, 0, 0}, 90, 10},
        // Three points on the rim of a hole of radius 5 about (1, 2, 3) in
        // the y-z plane.
        {{1, 2 + r, 3}, {1, 2, 3 + r}, {1, 2 - r * 0.6, 3 - r * 0.8}, std::nullopt, 10},
        // Equilateral, side 2: 60 degrees, circumradius 2 / sqrt 3.
        {{0, 0, 0}, {2, 0, 0}, {1, s, 0}, 60, 4 / s},
        // In a line: a straight angle, no circle.
        {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, 180, std::nullopt},
        // Back along the same line: no angle between, no circle.
        {{2, 0, 0}, {0, 0, 0}, {1, 0, 0}, 0, std::nullopt},
        // A point repeated: neither.
        {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}, std::nullopt, std::nullopt},
    };
    for (const Three& t : cases) {
        const std::optional<double> angle = viewer::angle_at(t.a, t.b, t.c);
        const std::optional<double> diameter = viewer::circle_diameter(t.a, t.b, t.c);
        ASSERT_EQ(diameter.has_value(), t.diameter.has_value()) << t.a.x << " " << t.b.x;
        if (t.diameter) EXPECT_NEAR(*diameter, *t.diameter, 1e-9);
        if (t.angle) {
            ASSERT_TRUE(angle.has_value());
            EXPECT_NEAR(*angle, *t.angle, 1e-9);
        }
    }
    EXPECT_FALSE(viewer::angle_at({1, 2, 3}, {1, 2, 3}, {4, 5, 6}));
    EXPECT_DOUBLE_EQ(viewer::distance({1, 2, 3}, {4, 6, 3}), 5);
}

TEST(MeasureFigures, TheReadoutForOneTwoAndThreePoints) {
    viewer::Measurement m;
    EXPECT_TRUE(viewer::measurement_lines(m).empty());
    EXPECT_EQ(viewer::measurement_text(m), "");
    m.add({{10, 0, 0}, 4});
    m.add({{13, 4, -0.5}, 0});
    using Lines = std::vector<std::pair<std::string, std::string>>;
    const std::string distance = viewer::readable_number(std::sqrt(25.25));
    EXPECT_EQ(viewer::measurement_lines(m),
              (Lines{{"P1", "10, 0, 0"},
                     {"P2", "13, 4, -0.5"},
                     {"Distance", distance + "   (x 3, y 4, z -0.5)"}}));
    EXPECT_EQ(viewer::measurement_text(m), "P1         10, 0, 0\n"
                                           "P2         13, 4, -0.5\n"
                                           "Distance   " +
                                               distance +
                                               "   (x 3, y 4, z -0.5)\n"
                                               "(units as in the file; most STL files use "
                                               "millimetres)\n");
    m.points = {{{-5, 0, 0}}, {{0, 5, 0}}, {{5, 0, 0}}};
    const Lines three = viewer::measurement_lines(m);
    ASSERT_EQ(three.size(), 7u);
    EXPECT_EQ(three[3], (std::pair<std::string, std::string>{"P1 to P2", "7.07107"}));
    EXPECT_EQ(three[4], (std::pair<std::string, std::string>{"P2 to P3", "7.07107"}));
    EXPECT_EQ(three[5], (std::pair<std::string, std::string>{"Angle at P2", "90\u00b0"}));
    EXPECT_EQ(three[6], (std::pair<std::string, std::string>{"Diameter", "10"}));
    m.points[2] = {{10, 0, 0}};
    EXPECT_EQ(viewer::measurement_lines(m)[6].second, "15.8114");
    m.points[2] = m.points[1];
    EXPECT_EQ(viewer::measurement_lines(m)[5].second, "\u2014");
    EXPECT_EQ(viewer::measurement_lines(m)[6].second, "\u2014");
    // A fourth point starts a new measurement.
    m.add({{1, 1, 1}});
    ASSERT_EQ(m.points.size(), 1u);
    EXPECT_EQ(m.points[0].at, (Vec3{1, 1, 1}));
}

using Measuring = ViewerTest;

// Where point p of the measurement shows now, by the engine's view.
Point shown_at(const viewer::MeasuredPoint& p) {
    float x = 0, y = 0;
    EXPECT_EQ(kelvra_project(p.at.x, p.at.y, p.at.z, &x, &y), 1);
    return {static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y))};
}

void click(viewer::Viewer& v, Point at, Point moved = {}) {
    viewer::left_press(v, true, at);
    if (moved != Point{}) viewer::pointer_move(v, {at.x + moved.x, at.y + moved.y});
    viewer::left_release(v);
}

TEST_F(Measuring, ClicksPickPointsADragTurnsAndTheMarkersFollow) {
    start();
    viewer::run_command(v, id::kCube); // seen from the top: one face, no corner near its middle
    std::string copied;
    v.ui.copy_text = [&](const std::string& text) { copied = text; };
    const Point centre{370, 267}; // of the 740 x 535 canvas
    // Outside measure mode a click picks nothing and draws nothing over the frame.
    click(v, centre);
    EXPECT_TRUE(v.measurement.points.empty());
    EXPECT_TRUE(viewer::overlay_of(v).empty());

    viewer::run_command(v, id::kMeasure);
    EXPECT_TRUE(rec.menu_checks[id::kMeasure]);
    EXPECT_FALSE(viewer::overlay_of(v).note.empty()); // how to measure
    const auto before = points();
    click(v, centre);
    // Moved less than 4 pixels: still a click, at the press.
    click(v, {centre.x + 60, centre.y}, {3, 0});
    EXPECT_TRUE(same_xyz(points(), before));
    ASSERT_EQ(v.measurement.points.size(), 2u);
    EXPECT_EQ(shown_at(v.measurement.points[0]), centre);
    EXPECT_EQ(shown_at(v.measurement.points[1]), (Point{centre.x + 60, centre.y}));
    // 60 pixels across a face that faces the viewer.
    kelvra_view view;
    ASSERT_EQ(kelvra_view_get(&view), 1);
    const double scale = std::hypot(view.linear[0], view.linear[1], view.linear[2]);
    const double across = viewer::distance(v.measurement.points[0].at, v.measurement.points[1].at);
    EXPECT_NEAR(across, 60 / scale, 1e-4 * across);
    // Over the background: nothing.
    click(v, {3, 3});
    EXPECT_EQ(v.measurement.points.size(), 2u);

    // A longer drag turns the model and picks nothing; the markers stay on
    // the points of the model they were picked on.
    viewer::left_press(v, true, {centre.x, centre.y + 40});
    viewer::pointer_move(v, {centre.x, centre.y + 10});
    EXPECT_TRUE(v.turning); // the engine is told, as for any drag
    viewer::left_release(v);
    EXPECT_FALSE(v.turning);
    EXPECT_FALSE(same_xyz(points(), before));
    ASSERT_EQ(v.measurement.points.size(), 2u);
    const viewer::Overlay overlay = viewer::overlay_of(v);
    ASSERT_EQ(overlay.markers.size(), 2u);
    ASSERT_EQ(overlay.lines.size(), 1u);
    EXPECT_NE(shown_at(v.measurement.points[0]), centre);
    for (int k = 0; k < 2; ++k) {
        const Point at = shown_at(v.measurement.points[k]);
        EXPECT_EQ(static_cast<int32_t>(std::floor(overlay.markers[k].at.x)), at.x);
        EXPECT_EQ(static_cast<int32_t>(std::floor(overlay.markers[k].at.y)), at.y);
    }
    EXPECT_EQ(overlay.readout[2].first, "Distance");

    // Copied as the readout shows it; a third point, then a fourth begins anew.
    viewer::run_command(v, id::kCopyMeasurements);
    EXPECT_EQ(copied, viewer::measurement_text(v.measurement));
    EXPECT_NE(copied.find("Distance"), std::string::npos);
    const Point first = shown_at(v.measurement.points[0]);
    click(v, {first.x, first.y + 30});
    EXPECT_EQ(v.measurement.points.size(), 3u);
    click(v, first);
    ASSERT_EQ(v.measurement.points.size(), 1u);
    viewer::run_command(v, id::kClearMeasurements);
    EXPECT_TRUE(v.measurement.points.empty());

    // Leaving measure mode: nothing over the picture, clicks pick nothing.
    click(v, first);
    viewer::run_command(v, id::kMeasure);
    EXPECT_FALSE(rec.menu_checks[id::kMeasure]);
    EXPECT_TRUE(v.measurement.points.empty());
    EXPECT_TRUE(viewer::overlay_of(v).empty());
}

TEST_F(Measuring, DimensionsAreTheBoxAsBuiltWithItsSizes) {
    start(); // the sphere
    viewer::run_command(v, id::kDimensions);
    EXPECT_TRUE(rec.menu_checks[id::kDimensions]);
    const auto box = viewer::built_box(v.points, v.point_count);
    ASSERT_TRUE(box);
    float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
    for (const PointRecord& p : points())
        for (int a = 0; a < 3; ++a)
            low[a] = std::min(low[a], (&p.X0)[a]), high[a] = std::max(high[a], (&p.X0)[a]);
    EXPECT_EQ(box->low, (Vec3{low[0], low[1], low[2]}));
    EXPECT_EQ(box->high, (Vec3{high[0], high[1], high[2]}));
    const viewer::Overlay sphere = viewer::overlay_of(v);
    EXPECT_EQ(sphere.box.size(), 12u);
    ASSERT_EQ(sphere.sizes.size(), 3u);
    EXPECT_EQ(sphere.sizes[0].text, "X " + viewer::readable_number(high[0] - double{low[0]}));
    EXPECT_EQ(sphere.sizes[2].text, "Z 200");
    EXPECT_TRUE(sphere.markers.empty());
    EXPECT_TRUE(sphere.note.empty()); // no readout without measure mode
    // Its corners where the model's would be.
    float x = 0, y = 0;
    kelvra_project(low[0], low[1], low[2], &x, &y);
    EXPECT_EQ(sphere.box[0].from.x, x);
    EXPECT_EQ(sphere.box[0].from.y, y);
    viewer::run_command(v, id::kDimensions);
    EXPECT_TRUE(viewer::overlay_of(v).empty());
}

} // namespace
} // namespace viewer_test
