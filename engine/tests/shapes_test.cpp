// The cube and the sphere: exact float values, winding, and repeatability.
#include "shapes.h"
#include "store.h"
#include "test_models.h"
#include "transforms.h"

#include <cmath>
#include <gtest/gtest.h>

namespace engine {
namespace {

using testing::bits;
using testing::same_bytes;
using testing::snapshot;

// Compares bit patterns, so there is no tolerance and even 0 and -0 count as different. It looks
// at the current coordinates X, Y, Z, not at the built ones in X0, Y0, Z0.
void expect_point(const PointRecord& p, float x, float y, float z) {
    EXPECT_EQ(bits(p.X), bits(x)) << p.X << " vs " << x;
    EXPECT_EQ(bits(p.Y), bits(y)) << p.Y << " vs " << y;
    EXPECT_EQ(bits(p.Z), bits(z)) << p.Z << " vs " << z;
}

// The corners must match place by place. A triangle that starts at another of its corners fails
// here even though its winding is the same.
void expect_corners(const TriangleRecord& t, int32_t p1, int32_t p2, int32_t p3) {
    EXPECT_EQ(t.P1, p1);
    EXPECT_EQ(t.P2, p2);
    EXPECT_EQ(t.P3, p3);
}

TEST(Cube, BuiltUnturnedThenTurnedAQuarterAboutX) {
    create_cube(store(), {});
    const Store& s = store();
    ASSERT_EQ(s.point_count, 8);
    ASSERT_EQ(s.triangle_count, 12);
    // Points 1 to 4 go round the side at z = -50 and points 5 to 8 repeat them at z = 50, so point
    // i + 4 lies straight across from point i.
    const float corners[8][3] = {{-50, -50, -50}, {-50, 50, -50}, {50, 50, -50}, {50, -50, -50},
                                 {-50, -50, 50},  {-50, 50, 50},  {50, 50, 50},  {50, -50, 50}};
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        const PointRecord& p = s.points[i];
        EXPECT_EQ(p.X0, corners[i - 1][0]);
        EXPECT_EQ(p.Y0, corners[i - 1][1]);
        EXPECT_EQ(p.Z0, corners[i - 1][2]);
        EXPECT_EQ(p.Marker, i == 1 ? -1 : i == 8 ? 1 : 0);
        // A turn about x leaves x alone and brings y to where z was.
        EXPECT_EQ(p.X, p.X0);
        // For point 2, built at (-50, 50, -50), this expects Y near 50 and Z near 50.
        EXPECT_NEAR(p.Y, -p.Z0, 1e-5);
        EXPECT_NEAR(p.Z, p.Y0, 1e-5);
    }
    // The turn is by the float nearest pi/2, and each result is rounded once.
    expect_point(s.points[1], -50, 50.000003814697266f, -49.999996185302734f);

    // Each two rows make one side of the cube: rows 1 and 2 use only points 1 to 4, the side at z
    // = -50.
    const int32_t faces[12][3] = {{1, 3, 4}, {1, 2, 3}, {5, 2, 1}, {5, 6, 2}, {8, 6, 5}, {8, 7, 6},
                                  {4, 7, 8}, {4, 3, 7}, {3, 6, 7}, {3, 2, 6}, {4, 5, 1}, {4, 8, 5}};
    for (int t = 1; t <= 12; ++t) {
        SCOPED_TRACE(t);
        expect_corners(s.triangles[t], faces[t - 1][0], faces[t - 1][1], faces[t - 1][2]);
    }
    // Records are numbered from 1, and slot 0 must stay all zero bytes. The array is sized for a
    // PointRecord and also serves the triangle comparison, so a TriangleRecord must not be larger
    // than a PointRecord.
    const char zero[sizeof(PointRecord)] = {};
    EXPECT_EQ(std::memcmp(&s.points[0], zero, sizeof(PointRecord)), 0);
    EXPECT_EQ(std::memcmp(&s.triangles[0], zero, sizeof(TriangleRecord)), 0);
}

TEST(Cube, ResetReturnsToTheUnturnedCube) {
    create_cube(store(), {});
    // Creation leaves the cube turned, with point 1 near (-50, 50, -50), so the exact corners
    // below can only come from putting the built coordinates back.
    reset(store());
    expect_point(store().points[1], -50, -50, -50);
    expect_point(store().points[7], 50, 50, 50);
}

TEST(Sphere, ValuesOfThePoles_RingsAndExamplePoints) {
    create_sphere(store(), {});
    const Store& s = store();
    // The count is 2 poles plus 20 rings of 20 points, with ring r starting at point 2 + 20 * (r -
    // 1). The triangles are 20 at each pole and 40 in each of the 19 bands between rings: 40 + 760
    // = 800.
    ASSERT_EQ(s.point_count, 402);
    ASSERT_EQ(s.triangle_count, 800);
    expect_point(s.points[1], 0, 0, 100);
    expect_point(s.points[402], 0, 0, -100);
    expect_point(s.points[2], 0, 42.591773986816406f, 90.47618865966797f);
    expect_point(s.points[3], 13.155130386352539f, 40.509281158447266f, 90.47618865966797f);
    // 10 steps of 0.314 fall short of pi: slightly off the negative y axis.
    expect_point(s.points[12], 0.0678294450044632f, -42.59172058105469f, 90.47618865966797f);
    expect_point(s.points[21], -13.284090042114258f, 40.4671745300293f, 90.47618865966797f);
    // Ring 10 (k = 0) holds the widest radius; ring 20 mirrors ring 1's height.
    expect_point(s.points[182], 0, 99.88655853271484f, s.points[182].Z);
    EXPECT_EQ(bits(s.points[382].Z), bits(-90.47618865966797f));

    // The extremes stay inside -100 and 100 because no ring lies on the equator. They also differ
    // from each other, because the steps round a ring do not quite close the circle.
    float high_x = s.points[1].X, low_x = s.points[1].X;
    for (int i = 2; i <= 402; ++i) {
        high_x = std::max(high_x, s.points[i].X);
        low_x = std::min(low_x, s.points[i].X);
    }
    EXPECT_EQ(bits(high_x), bits(99.88652801513672f));
    EXPECT_EQ(bits(low_x), bits(-99.88627624511719f));
}

TEST(Sphere, TrianglesInTheirOrder) {
    create_sphere(store(), {});
    const Store& s = store();
    // The cases sit at the ends of each run: 1 to 20 round the first pole, 21 to 40 round the
    // last, then the bands from 41. Triangles 20, 40, 799 and 800 close a ring, where the next
    // point is the ring's first again: triangle 20 joins point 21 back to point 2.
    const struct {
        int t;
        int32_t p1, p2, p3;
    } cases[] = {{1, 1, 3, 2},    {20, 1, 2, 21}, {21, 402, 382, 383},  {40, 402, 401, 382},
                 {41, 2, 23, 22}, {42, 2, 3, 23}, {799, 381, 382, 401}, {800, 381, 362, 382}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        expect_corners(s.triangles[c.t], c.p1, c.p2, c.p3);
    }
}

// Every corner is a real point, no triangle repeats one, and every normal by
// the right-hand rule points away from the centre (the back-face test needs
// it). Measured on the built coordinates: the cube has been turned since.
TEST(Shapes, EveryTriangleIsProperAndFacesOutward) {
    for (auto build : {create_cube, create_sphere}) {
        build(store(), {});
        const Store& s = store();
        for (int t = 1; t <= s.triangle_count; ++t) {
            SCOPED_TRACE(t);
            const TriangleRecord& tr = s.triangles[t];
            for (int32_t c : {tr.P1, tr.P2, tr.P3}) {
                // These must be fatal checks, because the corners are used as indexes into the
                // points further down.
                ASSERT_GE(c, 1);
                ASSERT_LE(c, s.point_count);
            }
            EXPECT_NE(tr.P1, tr.P2);
            EXPECT_NE(tr.P2, tr.P3);
            EXPECT_NE(tr.P1, tr.P3);
            const PointRecord &a = s.points[tr.P1], &b = s.points[tr.P2], &c = s.points[tr.P3];
            const double ux = b.X0 - a.X0, uy = b.Y0 - a.Y0, uz = b.Z0 - a.Z0;
            const double vx = c.X0 - a.X0, vy = c.Y0 - a.Y0, vz = c.Z0 - a.Z0;
            // For the cube's triangle 1, with corners 1, 3, 4, u is (100, 100, 0) and v is (100,
            // 0, 0), so the normal is (0, 0, -10000).
            const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            // The sum of the corners points from the origin towards the triangle's middle. Only
            // its direction matters, so it is not divided by 3. For the cube's triangle 1 it is
            // (50, -50, -150), and the product below is 1500000.
            const double mx = a.X0 + b.X0 + c.X0, my = a.Y0 + b.Y0 + c.Y0, mz = a.Z0 + b.Z0 + c.Z0;
            // Zero fails as well, so a triangle without area is caught along with one that is
            // wound the wrong way.
            EXPECT_GT(nx * mx + ny * my + nz * mz, 0);
        }
    }
}

TEST(Sphere, TwoBuildsAreBitIdentical) {
    create_sphere(store(), {});
    // Everything to be compared is copied out first, because the second build goes into the same
    // store.
    const auto points = snapshot(store().points);
    const auto triangles = snapshot(store().triangles);
    const Limits point_limits = store().point_limits, triangle_limits = store().triangle_limits;
    const int32_t far_point = store().far_point;
    create_sphere(store(), {});
    EXPECT_TRUE(same_bytes(points, snapshot(store().points)));
    EXPECT_TRUE(same_bytes(triangles, snapshot(store().triangles)));
    EXPECT_EQ(std::memcmp(&point_limits, &store().point_limits, sizeof(Limits)), 0);
    EXPECT_EQ(std::memcmp(&triangle_limits, &store().triangle_limits, sizeof(Limits)), 0);
    EXPECT_EQ(far_point, store().far_point);
}

} // namespace
} // namespace engine
