// Clips, bands and hostile coordinates, for every drawing operation.
#include "test_surface.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace canvas {
namespace {

using testing::TestSurface;

// kWhite doubles as the colour that untouched pixels of a fresh TestSurface are expected to show,
// so finding it means nothing was drawn there.
constexpr Colorref kWhite = 0xFFFFFF, kFill = 0x0000FF, kBorder = 0x00FF00;

using Draw = std::function<void(const Surface&)>;

// A random mix of the primitives the render draws, reaching past the edges
// of a w x h surface.
std::vector<Draw> random_primitives(std::mt19937& rng, int w, int h, int count) {
    // The range is 1.6 times the surface: for w = 53, x runs from -15.9 to 68.9. Shapes therefore
    // cross the edges often, and some miss the surface altogether.
    std::uniform_real_distribution<float> x(-0.3f * w, 1.3f * w), y(-0.3f * h, 1.3f * h);
    std::uniform_int_distribution<int> kind(0, 4), corners(3, 9);
    std::uniform_int_distribution<Colorref> colour(0, 0xFFFFFF);
    std::vector<Draw> out;
    // Random numbers are spent here, not when a primitive is drawn. The lambdas capture their
    // points and colours by copy, so one list can be replayed on several surfaces, or band by
    // band, with identical shapes.
    for (int i = 0; i < count; ++i) {
        const Colorref a = colour(rng), b = colour(rng);
        switch (kind(rng)) {
        case 0: { // triangle, filled
            // Initialisers in braces are evaluated left to right, which fixes the order in which
            // rng is consumed.
            std::vector<PointF> p = {{x(rng), y(rng)}, {x(rng), y(rng)}, {x(rng), y(rng)}};
            out.push_back([p, a, b](const Surface& s) { polygon(s, p, a, b); });
            break;
        }
        case 1: { // polygon, some self-crossing
            std::vector<PointF> p(corners(rng));
            for (PointF& q : p) q = {x(rng), y(rng)};
            // The fill follows the parity of i, so both kinds occur whatever the seed. Without a
            // fill colour, polygon draws the outline alone.
            const bool filled = i % 2 == 0;
            out.push_back([p, a, b, filled](const Surface& s) {
                polygon(s, p, a, filled ? std::optional(b) : std::nullopt);
            });
            break;
        }
        case 2: { // outline-only triangle, as in lines mode
            std::vector<PointF> p = {{x(rng), y(rng)}, {x(rng), y(rng)}, {x(rng), y(rng)}};
            out.push_back([p, a](const Surface& s) { polygon(s, p, a, std::nullopt); });
            break;
        }
        case 3: { // disc, as in points mode
            // The radius cycles through 1 to 20 with the index, while the centre falls anywhere
            // between pixels, so the box edges need rounding.
            const float cx = x(rng), cy = y(rng), r = float(1 + i % 20);
            out.push_back(
                [=](const Surface& s) { ellipse(s, cx - r, cy - r, cx + r, cy + r, a, a); });
            break;
        }
        default: { // any ellipse, with or without fill
            // The two corners come in no particular order; ellipse has to accept x1 > x2 and y1 >
            // y2.
            const float x1 = x(rng), y1 = y(rng), x2 = x(rng), y2 = y(rng);
            const bool filled = i % 2 == 0;
            out.push_back([=](const Surface& s) {
                ellipse(s, x1, y1, x2, y2, a, filled ? std::optional(b) : std::nullopt);
            });
        }
        }
    }
    return out;
}

// Overlapping shapes make the drawing order visible in the final picture, so both surfaces must
// receive the list in the same order.
TEST(Clip, BandsGiveTheWholeSurfacePicture) {
    std::mt19937 rng(17);
    constexpr int kW = 53, kH = 47;
    for (int round = 0; round < 40; ++round) {
        const auto draws = random_primitives(rng, kW, kH, 30);
        TestSurface whole(kW, kH), banded(kW, kH);
        for (const Draw& d : draws) d(whole.s);
        // Random band heights, down to single rows; each primitive goes
        // into every band before the next, as the parallel render does.
        std::vector<int> cuts = {0};
        // Neighbouring bands share a cut, and a band holds rows from its first cut up to but not
        // including the next, so the rows are covered once without gaps. The last cut is held to
        // kH: from 45, a height of 9 gives 47 and a final band of two rows.
        std::uniform_int_distribution<int> height(1, 9);
        while (cuts.back() < kH) cuts.push_back(std::min(kH, cuts.back() + height(rng)));
        for (const Draw& d : draws)
            for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
                d(band(banded.s, cuts[i], cuts[i + 1]));
        ASSERT_TRUE(whole.same_pixels(banded)) << "round " << round;
        ASSERT_TRUE(whole.guard_intact());
        ASSERT_TRUE(banded.guard_intact());
    }
}

// Each primitive crossing each edge and corner of a clip rectangle: nothing
// outside the clip changes, and inside it the picture is the unclipped one.
TEST(Clip, NothingIsWrittenOutsideTheClip) {
    std::mt19937 rng(23);
    constexpr int kW = 40, kH = 36;
    // Bounds are half-open like those of Surface. The list includes a single row (10), a single
    // column (19) and a single pixel (12, 12), where an error of one at either end shows up at
    // once.
    const struct {
        int x0, y0, x1, y1;
    } clips[] = {
        {0, 0, kW, kH},   {7, 5, 31, 29},          {0, 10, kW, 11}, {19, 0, 20, kH},
        {12, 12, 13, 13}, {-4, -4, kW + 4, kH + 4}}; // a careless clip is cut to the surface
    for (const auto& c : clips) {
        for (int round = 0; round < 10; ++round) {
            const auto draws = random_primitives(rng, kW, kH, 40);
            TestSurface free(kW, kH), clipped(kW, kH);
            // Just the clip fields change; size and pixels stay as constructed. The free surface
            // keeps its own clip and serves as the reference picture.
            clipped.s.clip_x0 = c.x0, clipped.s.clip_y0 = c.y0;
            clipped.s.clip_x1 = c.x1, clipped.s.clip_y1 = c.y1;
            for (const Draw& d : draws) {
                d(free.s);
                d(clipped.s);
            }
            ASSERT_TRUE(free.guard_intact());
            ASSERT_TRUE(clipped.guard_intact());
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    // For the clip reaching 4 pixels past the surface this is true at all pixels,
                    // so that picture must equal the free one.
                    const bool in = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                    ASSERT_EQ(clipped.at(x, y), in ? free.at(x, y) : kWhite) << x << "," << y;
                }
        }
    }
}

TEST(Clip, ClearAndCopyKeepToTheClip) {
    // The source is narrower than the target (4 against 6) but taller (7 against 5), so the copy
    // has to stop at the source's width and at the band's height.
    TestSurface t(6, 5), source(4, 7, 0x123456);
    Surface s = band(t.s, 1, 3);
    // s is a separate Surface value, so narrowing it leaves t.s alone, and the band taken for the
    // copy below starts at column 0 again.
    s.clip_x0 = 2;
    clear(s, kFill);
    copy(band(t.s, 3, 4), source.s);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            // The clear reaches columns 2 to 5 of rows 1 and 2. The copy reaches columns 0 to 3 of
            // row 3, where the source's width ends.
            const Colorref expected = (y == 1 || y == 2) && x >= 2 ? kFill
                                      : y == 3 && x < 4            ? 0x123456
                                                                   : kWhite;
            EXPECT_EQ(t.at(x, y), expected) << x << "," << y;
        }
    EXPECT_TRUE(t.guard_intact());
}

TEST(Clip, HostileCoordinatesDrawSanelyOrNotAtAll) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // 1e9 lies just below 2^30 = 1073741824, so shapes with these corners must still be drawn
    // correctly, whereas the 3e9 case further down must leave the surface blank.
    constexpr float kFar = 1e9f;
    // The surface is expected to be all white, all fill with the border out of sight, or white
    // with a border line across row 5.
    enum Expect { kNothing, kAllFilled, kRow5Border };
    struct Case {
        const char* name;
        Draw draw;
        Expect expect;
    };
    // The point list is captured by value because the returned lambda runs long after the braced
    // list in the table is gone.
    auto poly = [](std::vector<PointF> p, std::optional<Colorref> fill = kFill) {
        return [p, fill](const Surface& s) { polygon(s, p, kBorder, fill); };
    };
    auto oval = [](float x1, float y1, float x2, float y2) {
        return [=](const Surface& s) { ellipse(s, x1, y1, x2, y2, kBorder, kFill); };
    };
    // In the first case the top edge passes x = 0 at y = -5e8, so the whole 16 x 12 surface lies
    // deep inside. The flat oval is one row high: its pixels have nothing covered above or below
    // them, so all of row 5 is border and no fill appears.
    const Case cases[] = {
        {"triangle around the surface", poly({{-kFar, -kFar}, {kFar, 0}, {-kFar, kFar}}),
         kAllFilled},
        {"square around the surface",
         poly({{-kFar, -kFar}, {kFar, -kFar}, {kFar, kFar}, {-kFar, kFar}}), kAllFilled},
        {"long line", poly({{-kFar, 5}, {kFar, 5}}), kRow5Border},
        {"long line, three points", poly({{-kFar, 5}, {kFar, 5}, {0, 5}}, std::nullopt),
         kRow5Border},
        {"far away", poly({{kFar, kFar}, {kFar + 100, kFar}, {kFar, kFar + 100}}), kNothing},
        {"steep line far off", poly({{-kFar, -kFar}, {-kFar + 3, kFar}}), kNothing},
        {"circle around the surface", oval(-kFar, -kFar, kFar, kFar), kAllFilled},
        {"flat oval through row 5", oval(-kFar, 5, kFar, 6), kRow5Border},
        {"ellipse far away", oval(kFar, kFar, -kFar, kFar + 5), kNothing},
        {"NaN corner", poly({{kNaN, 0}, {10, 10}, {0, 10}}), kNothing},
        {"infinite corner", poly({{-kInf, -kInf}, {kInf, 0}, {-kInf, kInf}}), kNothing},
        {"beyond 2^30", poly({{-3e9f, -3e9f}, {3e9f, 0}, {-3e9f, 3e9f}}), kNothing},
        {"largest float", poly({{-3e38f, 0}, {3e38f, 0}, {0, 3e38f}}), kNothing},
        {"NaN ellipse", oval(0, 0, kNaN, 10), kNothing},
        {"infinite ellipse", oval(-kInf, -kInf, kInf, kInf), kNothing},
    };
    for (const Case& k : cases) {
        // The pixel message gives coordinates alone; the trace adds which case failed.
        SCOPED_TRACE(k.name);
        TestSurface t(16, 12);
        k.draw(t.s);
        ASSERT_TRUE(t.guard_intact());
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const Colorref expected = k.expect == kAllFilled              ? kFill
                                          : k.expect == kRow5Border && y == 5 ? kBorder
                                                                              : kWhite;
                ASSERT_EQ(t.at(x, y), expected) << x << "," << y;
            }
    }
}

TEST(Clip, OnePixelSurface) {
    struct Case {
        const char* name;
        Draw draw;
        Colorref expected;
    };
    // The cases below capture these arrays by reference, so they must live until the loop has run.
    // At y = 0 the sides of the first triangle are at x = -2.5 and 2.5, which leaves pixel (0, 0)
    // to the fill.
    const PointF around[] = {{-5, -5}, {5, -5}, {0, 5}};
    const PointF through[] = {{-5, 0}, {5, 0}};
    const PointF beside[] = {{1, 0}, {4, 0}, {1, 3}};
    // A box of one pixel is all outline, hence border for its own disc. The box from -4 to 5
    // covers pixels -4 to 4, putting pixel 0 in the middle, and shapes starting at x = 1 must not
    // touch it.
    const Case cases[] = {
        {"clear", [](const Surface& s) { clear(s, kFill); }, kFill},
        {"triangle around it", [&](const Surface& s) { polygon(s, around, kBorder, kFill); },
         kFill},
        {"line through it", [&](const Surface& s) { polygon(s, through, kBorder, kFill); },
         kBorder},
        {"triangle beside it", [&](const Surface& s) { polygon(s, beside, kBorder, kFill); },
         kWhite},
        {"its own disc", [](const Surface& s) { ellipse(s, 0, 0, 1, 1, kBorder, kFill); }, kBorder},
        {"a large disc", [](const Surface& s) { ellipse(s, -4, -4, 5, 5, kBorder, kFill); }, kFill},
        {"a disc beside it", [](const Surface& s) { ellipse(s, 1, 0, 3, 2, kBorder, kFill); },
         kWhite},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestSurface t(1, 1);
        k.draw(t.s);
        EXPECT_EQ(t.at(0, 0), k.expected);
        EXPECT_TRUE(t.guard_intact());
    }
}

TEST(Clip, EmptySurfacesTakeNoDrawing) {
    TestSurface t(4, 4);
    const PointF p[] = {{0, 0}, {4, 0}, {0, 4}};
    // The bands are empty in different ways: equal bounds, reversed bounds, rows wholly above the
    // surface, and rows starting just past the last one, 3.
    for (Surface s :
         {Surface{}, band(t.s, 2, 2), band(t.s, 3, 1), band(t.s, -5, 0), band(t.s, 4, 9)}) {
        clear(s, kFill);
        polygon(s, p, kBorder, kFill);
        ellipse(s, 0, 0, 4, 4, kBorder, kFill);
        copy(s, t.s);
        stretch(s, {0, 0, 3, 3}, t.s, {0, 0, 1, 1});
    }
    // The bands share the pixels of t, so one comparison with a blank surface after the loop
    // covers them all.
    EXPECT_TRUE(t.same_pixels(TestSurface(4, 4)));
    EXPECT_TRUE(t.guard_intact());
    EXPECT_TRUE(export_dib(Surface{}).empty());
}

} // namespace
} // namespace canvas
