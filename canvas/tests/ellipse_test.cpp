#include "test_surface.h"

#include <gtest/gtest.h>
#include <random>

namespace canvas {
namespace {

using testing::rows;
using testing::TestSurface;

constexpr Colorref kWhite = 0xFFFFFF, kFill = 0x0000FF, kBorder = 0x00FF00;

char mark(Colorref c) {
    return c == kFill ? '#' : c == kBorder ? 'o' : c == kWhite ? '.' : '?';
}

// Pixel (x, y) against the ellipse through the outer edges of pixels
// x1..x2-1, y1..y2-1, tested at its centre: ((x - cx) / a)^2 + ((y - cy) / b)^2 <= 1
// in exact integers.
bool inside(int x1, int y1, int x2, int y2, int x, int y) {
    const int64_t w = x2 - x1, h = y2 - y1;
    const int64_t u = 2 * x - (x1 + x2 - 1), v = 2 * y - (y1 + y2 - 1);
    return x >= x1 && x < x2 && y >= y1 && y < y2 && u * u * h * h + v * v * w * w <= w * w * h * h;
}

TEST(Ellipse, SmallDiscsAndOvals) {
    struct Case {
        float x1, y1, x2, y2;
        std::string art;
    };
    const Case cases[] = {
        {0, 0, 4, 4, rows({".##.", "####", "####", ".##."})},
        {0, 0, 5, 5, rows({".ooo.", "o###o", "o###o", "o###o", ".ooo."})},
        {0, 0, 6, 6, rows({".oooo.", "o####o", "o####o", "o####o", "o####o", ".oooo."})},
        {0, 0, 8, 4, rows({".oooooo.", "o######o", "o######o", ".oooooo."})},
        // Corners in either order; halves round to even (0.5 -> 0, 3.5 -> 4).
        {3.5f, 3.5f, 0.5f, 0.5f, rows({".##.", "####", "####", ".##."})},
        {0, 0, 2, 2, rows({"##", "##"})},
        {0, 0, 1, 3, rows({"o", "o", "o"})},
    };
    for (const Case& k : cases) {
        const std::size_t w = k.art.find('\n');
        const int h = int(k.art.size() / (w + 1));
        TestSurface t(int(w), h);
        // Outline and fill in one colour for the 4-pixel discs, so that the
        // small shapes show their coverage.
        const bool solid = k.art.find('o') == std::string::npos;
        ellipse(t.s, k.x1, k.y1, k.x2, k.y2, solid ? kFill : kBorder, kFill);
        EXPECT_EQ(t.art(mark), k.art) << k.x1 << "," << k.y1 << " " << k.x2 << "," << k.y2;
        EXPECT_TRUE(t.guard_intact());
    }
}

TEST(Ellipse, BoxWithoutWidthOrHeightDrawsNothing) {
    for (auto [x1, y1, x2, y2] :
         {std::array{2.f, 2.f, 2.f, 6.f}, {2, 2, 6, 2}, {3, 3, 3, 3}, {2.4f, 2, 1.6f, 6}}) {
        TestSurface t(8, 8), blank(8, 8);
        ellipse(t.s, x1, y1, x2, y2, kBorder, kFill);
        EXPECT_TRUE(t.same_pixels(blank));
    }
}

// Discs as the render draws them, radius r about a centre that may sit on a
// half pixel: the covered set is the exact inside set, spans the whole box
// and is mirror-symmetric about the box's centre on both axes.
TEST(Ellipse, DiscsAreSymmetricAndFillTheirBox) {
    for (int r = 1; r <= 20; ++r) {
        for (float centre : {30.0f, 30.5f}) {
            const float x1 = centre - r, y1 = centre - r - 1, x2 = centre + r, y2 = centre + r + 1;
            TestSurface t(64, 64);
            ellipse(t.s, x1, y1, x2, y2, kFill, kFill);
            const int bx1 = int(std::nearbyint(x1)), by1 = int(std::nearbyint(y1));
            const int bx2 = int(std::nearbyint(x2)), by2 = int(std::nearbyint(y2));
            int min_x = 64, max_x = -1, min_y = 64, max_y = -1;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const bool on = t.at(x, y) == kFill;
                    ASSERT_EQ(on, inside(bx1, by1, bx2, by2, x, y))
                        << "r " << r << " at " << x << "," << y;
                    if (!on) continue;
                    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
                    ASSERT_EQ(t.at(bx1 + bx2 - 1 - x, y), kFill);
                    ASSERT_EQ(t.at(x, by1 + by2 - 1 - y), kFill);
                }
            EXPECT_EQ(min_x, bx1);
            EXPECT_EQ(max_x, bx2 - 1);
            EXPECT_EQ(min_y, by1);
            EXPECT_EQ(max_y, by2 - 1);
        }
    }
}

// For random boxes, many reaching past the surface: the outline is the covered
// pixels with a 4-neighbour outside, the fill the rest; without a fill the
// inside keeps its pixels.
TEST(Ellipse, OutlineIsTheBoundaryRing) {
    std::mt19937 rng(5);
    // Mostly small boxes; some far taller and wider than the surface.
    std::uniform_int_distribution<int> coord(-6, 36), far(-300, 330);
    for (int round = 0; round < 400; ++round) {
        auto pick = [&] { return round % 8 == 7 ? far(rng) : coord(rng); };
        const int a = pick(), b = pick(), c = pick(), d = pick();
        const int x1 = std::min(a, c), x2 = std::max(a, c), y1 = std::min(b, d),
                  y2 = std::max(b, d);
        const bool with_fill = round % 2 == 0;
        TestSurface t(30, 30);
        ellipse(t.s, float(a), float(b), float(c), float(d), kBorder,
                with_fill ? std::optional<Colorref>(kFill) : std::nullopt);
        ASSERT_TRUE(t.guard_intact());
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                Colorref expected = kWhite;
                if (inside(x1, y1, x2, y2, x, y)) {
                    const bool ring =
                        !inside(x1, y1, x2, y2, x - 1, y) || !inside(x1, y1, x2, y2, x + 1, y) ||
                        !inside(x1, y1, x2, y2, x, y - 1) || !inside(x1, y1, x2, y2, x, y + 1);
                    expected = ring ? kBorder : with_fill ? kFill : kWhite;
                }
                ASSERT_EQ(t.at(x, y), expected)
                    << "box " << a << "," << b << " " << c << "," << d << " at " << x << "," << y;
            }
    }
}

} // namespace
} // namespace canvas
