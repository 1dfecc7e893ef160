/*
 * Checks the polygon, triangle and line drawing and the rounding of corners by looking at finished
 * surfaces. Small shapes are compared with pictures or pixel lists written out by hand. Random
 * shapes are compared with slow reference rules worked out here pixel by pixel, or with a second
 * drawing that must agree, such as a triangle fill against the polygon fill or a line drawn from
 * its other end. Some tests call the raster functions directly with integer points and ready pixel
 * values, while others go through polygon(), which takes float points and colours and so covers
 * rounding and the limits on point counts. The random generators have fixed seeds, so a failing
 * round comes back on the next run.
 */
#include "raster.h"
#include "test_surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace canvas {
namespace {

using raster::PointI;
using testing::rows;
using testing::TestSurface;

// The three colours must differ, because the tests tell fill, outline and untouched background
// apart by colour alone.
constexpr Colorref kWhite = 0xFFFFFF, kFill = 0x0000FF, kBorder = 0x00FF00;

// Any colour outside the three becomes '?', so a wrongly converted or blended pixel shows up in
// the picture instead of passing as background.
char mark(Colorref c) {
    return c == kFill ? '#' : c == kBorder ? 'o' : c == kWhite ? '.' : '?';
}

raster::Clip whole(const Surface& s) {
    return raster::clip_of(s);
}

// Winding number of sample point (x, y), counting an edge when the point lies
// on or right of its crossing with the row (rows half-open at the bottom).
int winding(const std::vector<PointI>& p, int x, int y) {
    // The edges form a closed loop, the last point joining back to the first. Each edge adds its
    // direction to w when it lies at or left of the sample, so outside the polygon the
    // contributions cancel to zero.
    int w = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        PointI a = p[i], b = p[(i + 1) % p.size()];
        int dir = 1;
        // Turning the edge to run downwards keeps b.y - a.y from being negative, and dir remembers
        // which way it ran originally.
        if (a.y > b.y) {
            std::swap(a, b);
            dir = -1;
        }
        // Taking the top row and leaving the bottom one counts a vertex between two descending
        // edges once. A horizontal edge has a.y == b.y and is always skipped, so past this line
        // the height is positive.
        if (y < a.y || y >= b.y) continue;
        // The crossing test is multiplied out by the positive height, so nothing is rounded. For
        // the edge (6,2)-(2,6) on row 3 the crossing is at x = 5: x = 5 gives -4 >= -4 and counts,
        // x = 4 gives -8 and does not. That is why a pixel exactly on a left edge is filled and
        // one exactly on a right edge is not.
        if (int64_t(x - a.x) * (b.y - a.y) >= int64_t(y - a.y) * (b.x - a.x)) w += dir;
    }
    return w;
}

// Goes through the general polygon fill even for three points, which lets the tests hold
// fill_triangle against it.
TestSurface filled(int w, int h, const std::vector<PointI>& p) {
    TestSurface t(w, h);
    raster::fill_polygon(t.s, whole(t.s), p, pixel_of(kFill));
    return t;
}

TEST(PolygonFill, TriangleTakesLeftAndTopEdges) {
    // Row 0 is empty although (0,0) is a corner: both edges cross there at x = 0 and cancel. On
    // row 2 the right edge crosses at x = 6, so the run stops at 5, and row 6 is left out as the
    // bottom row.
    const std::string expected = rows({
        "........",
        ".##.....",
        ".#####..",
        ".####...",
        "..##....",
        "..#.....",
        "........",
    });
    std::array<PointI, 3> p = {{{0, 0}, {6, 2}, {2, 6}}};
    // next_permutation stops after the last order, so the loop has to begin with the first one to
    // visit all six. Comparing x alone is enough because the three x values differ.
    std::sort(p.begin(), p.end(), [](PointI a, PointI b) { return a.x < b.x; });
    do { // every order and so both windings
        TestSurface fast(8, 7), general(8, 7);
        raster::fill_triangle(fast.s, whole(fast.s), p.data(), pixel_of(kFill));
        raster::fill_polygon(general.s, whole(general.s), p, pixel_of(kFill));
        EXPECT_EQ(fast.art(mark), expected);
        EXPECT_EQ(general.art(mark), expected);
    } while (
        std::next_permutation(p.begin(), p.end(), [](PointI a, PointI b) { return a.x < b.x; }));
}

TEST(Polygon, OutlineIsDrawnOverTheFill) {
    TestSurface t(8, 7);
    const PointF p[] = {{0, 0}, {6, 2}, {2, 6}};
    // The corners (0,0), (6,2) and (2,6) show as outline here, though the fill rule by itself
    // leaves all three out.
    polygon(t.s, p, kBorder, kFill);
    EXPECT_EQ(t.art(mark), rows({
                               "oo......",
                               "o#ooo...",
                               ".o###oo.",
                               ".o###o..",
                               ".o##o...",
                               "..oo....",
                               "..o.....",
                           }));
    // Without a fill only the outline is drawn.
    TestSurface u(8, 7);
    polygon(u.s, p, kBorder, std::nullopt);
    EXPECT_EQ(u.art(mark), rows({
                               "oo......",
                               "o.ooo...",
                               ".o...oo.",
                               ".o...o..",
                               ".o..o...",
                               "..oo....",
                               "..o.....",
                           }));
}

TEST(PolygonFill, MatchesTheWindingRuleForRandomPolygons) {
    std::mt19937 rng(7);
    // Coordinates reach past the 24 pixel surface on every side, so the clipping of rows and runs
    // is tested along with the winding rule.
    std::uniform_int_distribution<int> coord(-6, 30), count(3, 12);
    for (int round = 0; round < 600; ++round) {
        // The first 200 rounds are triangles, so that fill_triangle gets a good share; later
        // rounds may draw three points as well.
        std::vector<PointI> p(round < 200 ? 3 : count(rng));
        for (PointI& q : p) q = {coord(rng), coord(rng)};
        TestSurface t = filled(24, 24, p);
        TestSurface fast(24, 24);
        if (p.size() == 3) raster::fill_triangle(fast.s, whole(fast.s), p.data(), pixel_of(kFill));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool inside = winding(p, x, y) != 0;
                ASSERT_EQ(t.at(x, y) == kFill, inside)
                    << "round " << round << " at " << x << "," << y;
                if (p.size() == 3) {
                    ASSERT_EQ(fast.at(x, y) == kFill, inside) << "round " << round;
                }
            }
    }
}

TEST(PolygonFill, OverlapsCountOnceByWinding) {
    // A pentagram: its centre has winding number 2 and is filled.
    std::vector<PointI> star;
    for (int i = 0; i < 5; ++i) {
        // Each step turns by 144 degrees, so five steps go round the centre twice. An even-odd
        // rule would leave the centre empty.
        const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        star.push_back(
            {int(std::lround(20 + 18 * std::cos(a))), int(std::lround(20 + 18 * std::sin(a)))});
    }
    EXPECT_EQ(filled(40, 40, star).at(20, 20), kFill);
}

// Triangles a-b-c and b-a-d with c and d on opposite sides of a-b: their fills
// must not overlap, and together they must give exactly the fill of the
// quadrilateral a-d-b-c, whose interior holds the shared edge.
TEST(PolygonFill, TrianglesSharingAnEdgeLeaveNoGapAndNoOverlap) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-8, 40);
    constexpr int kSize = 32;
    int tested = 0;
    while (tested < 2000) {
        PointI a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)}, c{coord(rng), coord(rng)},
            d{coord(rng), coord(rng)};
        // The counter moves only when a set of points is accepted, so a rejected one is retried
        // with the same kind of edge. Of the 2000 accepted sets, 500 have a horizontal shared edge
        // and 500 a vertical one.
        if (tested % 4 == 1) b.y = a.y; // horizontal and vertical shared edges too
        if (tested % 4 == 2) b.x = a.x;
        // Twice the signed area of a, b, p: its sign tells the side of a-b, and zero means p lies
        // on that line.
        auto side = [&](PointI p) {
            return int64_t(b.x - a.x) * (p.y - a.y) - int64_t(b.y - a.y) * (p.x - a.x);
        };
        if ((a.x == b.x && a.y == b.y) || side(c) == 0 || side(d) == 0 ||
            (side(c) > 0) == (side(d) > 0))
            continue;
        ++tested;
        const PointI first[3] = {a, b, c};
        // The shared edge runs b to a here and a to b in the first triangle. With c and d on
        // opposite sides, both triangles then wind the same way, and in the sum the shared edge
        // cancels, which leaves the loop a, d, b, c.
        const PointI second[3] = {b, a, d};
        TestSurface one(kSize, kSize), two(kSize, kSize);
        raster::fill_triangle(one.s, whole(one.s), first, pixel_of(kFill));
        raster::fill_triangle(two.s, whole(two.s), second, pixel_of(kFill));
        const TestSurface quad = filled(kSize, kSize, {a, d, b, c});
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool in_one = one.at(x, y) == kFill, in_two = two.at(x, y) == kFill;
                ASSERT_FALSE(in_one && in_two) << "overlap at " << x << "," << y;
                ASSERT_EQ(in_one || in_two, quad.at(x, y) == kFill) << "gap at " << x << "," << y;
            }
    }
}

// Lists pixels row by row from the top and left to right within a row. Expected lists are compared
// as whole vectors, so they must be in this order too.
std::vector<std::pair<int, int>> painted(const TestSurface& t, Colorref c) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < t.s.height; ++y)
        for (int x = 0; x < t.s.width; ++x)
            if (t.at(x, y) == c) out.push_back({x, y});
    return out;
}

TEST(Polygon, DegenerateShapes) {
    using Pixels = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        std::vector<PointF> points;
        Pixels border; // empty: check only that no fill shows
    };
    // In the rounding case 4.5 goes to the even 4, while 3.6 goes up and 4.4 down to 4; all three
    // y values round to 5, so one pixel remains.
    const Case cases[] = {
        {"three equal points", {{4, 5}, {4, 5}, {4, 5}}, {{4, 5}}},
        {"five equal points", {{4, 5}, {4, 5}, {4, 5}, {4, 5}, {4, 5}}, {{4, 5}}},
        {"points equal after rounding", {{4.5f, 5.4f}, {3.6f, 4.6f}, {4.4f, 5.0f}}, {{4, 5}}},
        {"collinear, horizontal",
         {{1, 2}, {8, 2}, {5, 2}},
         {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}}},
        {"collinear, vertical", {{3, 1}, {3, 4}, {3, 2}}, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {"collinear, slanted", {{1, 1}, {5, 3}, {3, 2}, {7, 4}}, {}},
        {"two points", {{1, 1}, {5, 3}}, {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}}},
        {"one point", {{4, 4}}, {}},
        {"no points", {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestSurface t(10, 8);
        polygon(t.s, k.points, kBorder, kFill);
        // A shape without area may not show a single fill pixel beside its outline, even though a
        // fill colour is passed each time.
        EXPECT_TRUE(painted(t, kFill).empty());
        const Pixels border = painted(t, kBorder);
        if (!k.border.empty()) {
            EXPECT_EQ(border, k.border);
        }
        // Fewer than two points draw nothing at all, whereas two points still give a line.
        if (k.points.size() < 2) {
            EXPECT_TRUE(border.empty());
        }
    }
    // The slanted collinear case draws its line through every point.
    TestSurface t(10, 8);
    const PointF slanted[] = {{1, 1}, {5, 3}, {3, 2}, {7, 4}};
    polygon(t.s, slanted, kBorder, kFill);
    for (auto [x, y] : {std::pair{1, 1}, {3, 2}, {5, 3}, {7, 4}}) EXPECT_EQ(t.at(x, y), kBorder);
}

// A triangle within one pixel step in x and y is drawn as its three corners;
// that shortcut must give exactly what the fill and the three lines give, for
// every choice of corners in a 2 x 2 block, also where the block is cut by
// the surface's edges.
TEST(Polygon, TinyTrianglesMatchTheFullDrawing) {
    const PointI block[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // On the 6 x 5 surface these put the block fully inside, over the top left corner, over the
    // bottom right corner, across the left edge and across the bottom edge.
    const PointI places[] = {{3, 2}, {-1, -1}, {5, 4}, {-1, 2}, {3, 4}};
    for (const PointI at : places)
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                for (int c = 0; c < 4; ++c)
                    for (bool filled : {true, false}) {
                        const PointI p[3] = {{at.x + block[a].x, at.y + block[a].y},
                                             {at.x + block[b].x, at.y + block[b].y},
                                             {at.x + block[c].x, at.y + block[c].y}};
                        TestSurface shortcut(6, 5), full(6, 5);
                        // Every span here is at most one pixel, so draw_triangle never reaches
                        // draw_triangle_lines, and the two surfaces come from separate code.
                        // Repeated corners are included, which reduces the triangle to a line or a
                        // point.
                        raster::draw_triangle(shortcut.s, whole(shortcut.s), p, pixel_of(kBorder),
                                              filled, pixel_of(kFill));
                        raster::draw_triangle_lines(full.s, whole(full.s), p, pixel_of(kBorder),
                                                    filled, pixel_of(kFill));
                        ASSERT_TRUE(shortcut.same_pixels(full))
                            << at.x << "," << at.y << " corners " << a << b << c;
                        ASSERT_TRUE(shortcut.guard_intact());
                    }
}

TEST(Polygon, TakesUpTo1024Points) {
    auto ring = [](std::size_t n) {
        std::vector<PointF> p(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * double(i) / double(n);
            // Point 0 is exactly (55, 30), the outline pixel checked below. With a radius of 25,
            // many of the neighbouring points round to the same pixel, so edges of zero length
            // occur as well.
            p[i] = {float(30 + 25 * std::cos(a)), float(30 + 25 * std::sin(a))};
        }
        return p;
    };
    TestSurface most(60, 60), too_many(60, 60);
    polygon(most.s, ring(1024), kBorder, kFill);
    // One point over the limit must drop the whole polygon, outline included, rather than draw its
    // first 1024 points.
    polygon(too_many.s, ring(1025), kBorder, kFill);
    EXPECT_EQ(most.at(30, 30), kFill);
    EXPECT_EQ(most.at(55, 30), kBorder);
    EXPECT_TRUE(painted(too_many, kFill).empty());
    EXPECT_TRUE(painted(too_many, kBorder).empty());
}

TEST(Line, ExactPixels) {
    using Pixels = std::vector<std::pair<int, int>>;
    struct Case {
        PointI a, b;
        Pixels expected;
    };
    // For (0,0)-(4,1) the line is at y = 0.5 when x = 2, and floor((2 * 2 * 1 + 4) / 8) = 1 puts
    // that pixel on row 1.
    const Case cases[] = {
        // The minor coordinate rounds half-way steps upwards.
        {{0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {{0, 0}, {1, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {{0, 3}, {3, 0}, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {{5, 2}, {5, 2}, {{5, 2}}},
    };
    for (const Case& k : cases) {
        for (bool reversed : {false, true}) {
            TestSurface t(8, 8);
            raster::draw_line(t.s, whole(t.s), reversed ? k.b : k.a, reversed ? k.a : k.b,
                              pixel_of(kBorder));
            Pixels expected = k.expected;
            // Brings the list into the order painted() returns, row first, so that a case may name
            // its pixels in any order.
            std::sort(expected.begin(), expected.end(), [](auto l, auto r) {
                return std::pair(l.second, l.first) < std::pair(r.second, r.first);
            });
            EXPECT_EQ(painted(t, kBorder), expected);
        }
    }
}

// Lines from far off the surface into a small clip: each pixel of the clip
// is checked against the line's rule evaluated at its own step, so that the
// clipped walk must start and stop exactly where the full walk would pass.
TEST(Line, ClippedLinesFollowTheRuleFromFarAway) {
    std::mt19937_64 rng(9);
    constexpr int kW = 24, kH = 20;
    for (int round = 0; round < 3000; ++round) {
        // Ends near the surface, far away, or at the coordinate limit.
        const int64_t reach = round % 3 == 0 ? 40 : round % 3 == 1 ? 5000 : int64_t{1} << 30;
        // The largest reach is 2^30, the same as kCoordLimit, so differences between ends can come
        // to 2^31 and need 64 bits.
        std::uniform_int_distribution<int64_t> coord(-reach, reach);
        const PointI a{int32_t(coord(rng)), int32_t(coord(rng))};
        const PointI b{int32_t(coord(rng)), int32_t(coord(rng))};
        std::uniform_int_distribution<int> x(0, kW), y(0, kH);
        // The upper bounds kW and kH are allowed because the clip is half-open. Equal values give
        // an empty clip, in which no pixel may be painted.
        int x0 = x(rng), x1 = x(rng), y0 = y(rng), y1 = y(rng);
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
        TestSurface t(kW, kH);
        raster::draw_line(t.s, {x0, y0, x1, y1}, a, b, pixel_of(kBorder));
        ASSERT_TRUE(t.guard_intact());
        // From the end with the smaller major coordinate, minor = m0 +
        // floor((2 t dmin + dmaj) / (2 dmaj)) at step t.
        const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
        // An exact diagonal counts as x-major.
        const bool x_major = std::llabs(dx) >= std::llabs(dy);
        const PointI from = (x_major ? dx : dy) < 0 ? b : a;
        const int64_t dmaj = std::max(std::llabs(dx), std::llabs(dy));
        // The sign flips when the walk starts from b, so dmin is the minor change in the direction
        // walked and may be negative.
        const int64_t dmin = (x_major ? dy : dx) * ((x_major ? dx : dy) < 0 ? -1 : 1);
        for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px) {
                const int64_t step = x_major ? px - int64_t(from.x) : py - int64_t(from.y);
                bool on = px >= x0 && px < x1 && py >= y0 && py < y1 && step >= 0 && step <= dmaj;
                if (on && dmaj > 0) {
                    // Step and dmin can both reach 2^31, so the doubled product can reach 2^63,
                    // one more than a signed 64-bit value holds.
                    const __int128 n = __int128(2) * step * dmin + dmaj, d = __int128(2) * dmaj;
                    // Division truncates towards zero, so a negative remainder takes one off to
                    // give the floor. With dmaj = 4, dmin = -1 and step 3, n = -2 and d = 8: the
                    // quotient 0 becomes -1.
                    const int64_t minor =
                        (x_major ? from.y : from.x) + int64_t(n / d - (n % d < 0 ? 1 : 0));
                    on = minor == (x_major ? py : px);
                } else if (on) {
                    // When both ends are the same point, step only checked x, so y has to be
                    // compared as well.
                    on = px == from.x && py == from.y;
                }
                ASSERT_EQ(t.at(px, py) == kBorder, on) << "(" << a.x << "," << a.y << ")-(" << b.x
                                                       << "," << b.y << ") at " << px << "," << py;
            }
    }
}

TEST(Line, RandomLinesAreThinConnectedAndReversible) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(0, 39);
    for (int round = 0; round < 500; ++round) {
        const PointI a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
        TestSurface forward(40, 40), backward(40, 40);
        raster::draw_line(forward.s, whole(forward.s), a, b, pixel_of(kBorder));
        raster::draw_line(backward.s, whole(backward.s), b, a, pixel_of(kBorder));
        ASSERT_TRUE(forward.same_pixels(backward));
        const auto pixels = painted(forward, kBorder);
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        // One pixel for each step along the longer axis plus the starting one; a doubled or
        // missing pixel changes the count.
        ASSERT_EQ(int(pixels.size()), steps + 1);
        ASSERT_EQ(forward.at(a.x, a.y), kBorder);
        ASSERT_EQ(forward.at(b.x, b.y), kBorder);
        // Each pixel but the far end has a neighbour one step further along.
        for (auto [x, y] : pixels) {
            // The far end has nothing beyond it to lead to.
            if (x == b.x && y == b.y) continue;
            bool next = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // Neighbours off the surface are dropped before at() is asked for them.
                    if (nx < 0 || ny < 0 || nx >= 40 || ny >= 40 || forward.at(nx, ny) != kBorder)
                        continue;
                    // Distance here is the larger of the x and y differences, which falls by
                    // exactly one with each step towards b. The pixel itself keeps its distance
                    // and so cannot count as its own neighbour.
                    if (std::max(std::abs(nx - b.x), std::abs(ny - b.y)) ==
                        std::max(std::abs(x - b.x), std::abs(y - b.y)) - 1)
                        next = true;
                }
            ASSERT_TRUE(next) << "break at " << x << "," << y;
        }
    }
}

// The corners rounded at once agree with round_coord one by one: halves to
// even either way, and any corner that does not round fails the triangle.
TEST(RoundCorners, AgreesWithRoundCoordOneByOne) {
    const float limit = static_cast<float>(raster::kCoordLimit);
    // 0.49999997 is the float just below a half, which adding 0.5 and truncating would wrongly
    // turn into 1. 8388607.5 is the largest float with a fractional half. The limit itself still
    // rounds, while the next float above it, infinity and NaN must be refused.
    const float cases[] = {0.5f,     1.5f,        2.5f,   -0.5f,  -1.5f,
                           -2.5f,    0.49999997f, 1e-30f, -0.0f,  1023.5f,
                           -4096.5f, 8388607.5f,  limit,  -limit, std::nextafter(limit, 2 * limit),
                           INFINITY, NAN};
    for (float v : cases)
        for (int slot = 0; slot < 6; ++slot) {
            // The other five values all round, so v alone decides the outcome. Trying it in every
            // slot matters because the SSE2 path tests the first four values in one vector and the
            // last two in another.
            float xy[6] = {3.25f, -7.5f, 12.5f, 0.75f, -1.5f, 100.5f};
            xy[slot] = v;
            PointI together[3], alone[3];
            bool rounds = true;
            for (int k = 0; k < 3; ++k)
                rounds = raster::round_coord(xy[2 * k], alone[k].x) &&
                         raster::round_coord(xy[2 * k + 1], alone[k].y) && rounds;
            SCOPED_TRACE(::testing::Message() << "value " << v << " in slot " << slot);
            ASSERT_EQ(raster::round_corners(xy, together), rounds);
            // After a failure the points may never have been written, so they are not read.
            if (!rounds) continue;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(together[k].x, alone[k].x);
                EXPECT_EQ(together[k].y, alone[k].y);
            }
        }
}

} // namespace
} // namespace canvas
