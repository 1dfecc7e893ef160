#include "test_surface.h"

#include <gtest/gtest.h>
#include <random>

namespace canvas {
namespace {

using testing::TestSurface;

// A picture whose pixels are given as stored words (0x00RRGGBB).
TestSurface picture(int w, int h, std::initializer_list<uint32_t> words) {
    TestSurface t(w, h);
    auto it = words.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.s.row(y)[x] = *it++;
    return t;
}

TestSurface noise(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    TestSurface t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.s.row(y)[x] = rng() & 0xFFFFFF;
    return t;
}

RectI whole(const TestSurface& t) {
    return {0, 0, t.s.width - 1, t.s.height - 1};
}

uint8_t channel(uint32_t word, int c) {
    return uint8_t(word >> (8 * c));
}

TEST(Stretch, ConstantPictureStaysConstant) {
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {{1, 1, 9, 7},    {5, 4, 13, 11},     {13, 11, 5, 4},  {7, 3, 2, 19},
                 {100, 3, 7, 70}, {640, 480, 37, 23}, {3, 640, 29, 31}};
    for (auto [sw, sh, dw, dh] : sizes) {
        TestSurface src(sw, sh, 0x8040C1), dst(dw, dh);
        stretch(dst.s, whole(dst), src.s, whole(src));
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x)
                ASSERT_EQ(dst.at(x, y), 0x8040C1u) << sw << "x" << sh << " to " << dw << "x" << dh;
        EXPECT_TRUE(dst.guard_intact());
    }
}

TEST(Stretch, ShrinkingAveragesTheCoveredArea) {
    // 4 x 2 to 2 x 1: each destination pixel is the mean of a 2 x 2 block,
    // per channel, rounded.
    const TestSurface src = picture(4, 2,
                                    {0x000000, 0x0A1420, 0xFFFFFF, 0xFFFFFF, //
                                     0x020406, 0x0C0800, 0x000000, 0x000001});
    TestSurface dst(2, 1);
    stretch(dst.s, whole(dst), src.s, whole(src));
    EXPECT_EQ(dst.s.row(0)[0], 0x06080Au); // red 24/4, green 32/4, blue 38/4 rounded up
    EXPECT_EQ(dst.s.row(0)[1], 0x808080u);
    // 3 to 2 across: the middle source pixel is shared half and half.
    const TestSurface row = picture(3, 1, {0x000000, 0x000060, 0x0000C0});
    TestSurface two(2, 1);
    stretch(two.s, whole(two), row.s, whole(row));
    EXPECT_EQ(two.s.row(0)[0], 0x000020u); // (0 + 0.5 * 0x60) / 1.5
    EXPECT_EQ(two.s.row(0)[1], 0x0000A0u); // (0.5 * 0x60 + 0xC0) / 1.5
    // Many rows into one: 40 grey rows of 0, 6, 12, ... into 2.
    TestSurface column(2, 40), halves(1, 2);
    for (int y = 0; y < 40; ++y)
        column.s.row(y)[0] = column.s.row(y)[1] = 0x010101u * uint32_t(6 * y);
    stretch(halves.s, whole(halves), column.s, whole(column));
    EXPECT_EQ(halves.s.row(0)[0], 0x010101u * 57);  // 6 * 9.5
    EXPECT_EQ(halves.s.row(1)[0], 0x010101u * 177); // 6 * 29.5
}

TEST(Stretch, EnlargingInterpolatesBetweenPixelCentres) {
    const TestSurface src = picture(2, 1, {0x000000, 0x0000C8});
    TestSurface dst(4, 1);
    stretch(dst.s, whole(dst), src.s, whole(src));
    // Destination centres fall at source positions -0.25, 0.25, 0.75, 1.25;
    // beyond the outer centres the edge pixel holds.
    const uint32_t expected[] = {0x00, 0x32, 0x96, 0xC8};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.s.row(0)[x], expected[x]) << x;

    // A gradient grows smoothly: every channel moves monotonically, by at
    // most one source step between neighbours.
    const TestSurface ramp = picture(
        3, 3,
        {0x000000, 0x404040, 0x808080, 0x101010, 0x505050, 0x909090, 0x202020, 0x606060, 0xA0A0A0});
    TestSurface big(17, 11);
    stretch(big.s, whole(big), ramp.s, whole(ramp));
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 17; ++x)
            for (int c = 0; c < 3; ++c) {
                const int here = channel(big.s.row(y)[x], c);
                if (x > 0) {
                    EXPECT_GE(here, channel(big.s.row(y)[x - 1], c));
                    EXPECT_LE(here - channel(big.s.row(y)[x - 1], c), 0x40);
                }
                if (y > 0) {
                    EXPECT_GE(here, channel(big.s.row(y - 1)[x], c));
                }
            }
    EXPECT_EQ(big.s.row(0)[0], 0x000000u);
    EXPECT_EQ(big.s.row(10)[16], 0xA0A0A0u);
}

TEST(Stretch, OneToOneCopiesExactly) {
    const TestSurface src = noise(23, 17, 1);
    // Whole, from an inner rectangle to an offset one, and with the source
    // rectangle reaching past the picture (edge pixels repeat).
    TestSurface dst(23, 17);
    stretch(dst.s, whole(dst), src.s, whole(src));
    EXPECT_TRUE(dst.same_pixels(src));

    TestSurface part(20, 20);
    stretch(part.s, {5, 6, 14, 12}, src.s, {3, 2, 12, 8});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool in = x >= 5 && x <= 14 && y >= 6 && y <= 12;
            EXPECT_EQ(part.s.row(y)[x], in ? src.s.row(y - 4)[x - 2] : pixel_of(0xFFFFFF));
        }

    TestSurface over(6, 3);
    stretch(over.s, whole(over), src.s, {20, 15, 25, 17});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(over.s.row(y)[x], src.s.row(std::min(15 + y, 16))[std::min(20 + x, 22)]);
}

TEST(Stretch, KeepsToTheClipAndGivesTheSamePixelsInBands) {
    const TestSurface src = noise(37, 29, 2);
    const RectI targets[] = {
        {0, 0, 63, 47}, {-20, -9, 80, 30}, {10, 5, 30, 40}, {50, 40, 100, 100}};
    for (const RectI& r : targets) {
        TestSurface whole_pass(64, 48), banded(64, 48);
        stretch(whole_pass.s, r, src.s, {1, 2, 35, 27});
        for (int y0 = 0; y0 < 48; y0 += 7)
            stretch(band(banded.s, y0, y0 + 7), r, src.s, {1, 2, 35, 27});
        EXPECT_TRUE(whole_pass.same_pixels(banded));
        EXPECT_TRUE(whole_pass.guard_intact());
        TestSurface clipped(64, 48);
        clipped.s.clip_x0 = 9, clipped.s.clip_y0 = 4, clipped.s.clip_x1 = 52,
        clipped.s.clip_y1 = 41;
        stretch(clipped.s, r, src.s, {1, 2, 35, 27});
        EXPECT_TRUE(clipped.guard_intact());
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                if (x < r.x1 || x > r.x2 || y < r.y1 || y > r.y2) {
                    ASSERT_EQ(whole_pass.at(x, y), 0xFFFFFFu);
                }
                const bool in_clip = x >= 9 && x < 52 && y >= 4 && y < 41;
                ASSERT_EQ(clipped.at(x, y), in_clip ? whole_pass.at(x, y) : 0xFFFFFFu);
            }
    }
}

TEST(Stretch, HugeRectanglesScaleLikeSmallOnes) {
    // Twice enlarged, over rectangles as wide as 32 bits reach: the visible
    // corner is the same picture as a plain 4 x 4 to 8 x 8 enlargement.
    const TestSurface src = noise(4, 4, 4);
    TestSurface huge(8, 8), plain(8, 8);
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX, kHalf = 1 << 30;
    stretch(huge.s, {kMin, kMin, kMax, kMax}, src.s, {-kHalf, -kHalf, kHalf - 1, kHalf - 1});
    stretch(plain.s, whole(plain), src.s, whole(src));
    EXPECT_TRUE(huge.same_pixels(plain));
}

TEST(Stretch, EmptyRectanglesDrawNothing) {
    const TestSurface src = noise(8, 8, 3);
    for (auto [d, s] : {std::pair<RectI, RectI>{{0, 0, -1, 7}, {0, 0, 7, 7}},
                        {{0, 0, 7, 7}, {3, 0, 2, 7}},
                        {{7, 0, 0, 7}, {0, 0, 7, 7}}}) {
        TestSurface dst(8, 8);
        stretch(dst.s, d, src.s, s);
        EXPECT_TRUE(dst.same_pixels(TestSurface(8, 8)));
    }
}

} // namespace
} // namespace canvas
