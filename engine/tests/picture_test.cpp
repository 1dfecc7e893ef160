// Picture decoding: every format gives the pixels that were written, in any
// of its layouts, and anything broken, truncated or too large gives nothing.
#include "picture/picture.h"
#include "picture_fixtures.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace engine::picture {
namespace {

using fixtures::Bytes;
using fixtures::Image;

void expect_pixels(const std::optional<Picture>& p, const Image& want) {
    ASSERT_TRUE(p.has_value());
    ASSERT_EQ(p->width, want.width);
    ASSERT_EQ(p->height, want.height);
    for (uint32_t i = 0; i < want.pixels.size(); ++i)
        EXPECT_EQ(p->pixels[i], want.pixels[i])
            << "pixel " << i % want.width << ", " << i / want.width;
}

TEST(Png, DecodesColoursAndStraightAlpha) {
    const Image ref = fixtures::reference_image();
    const auto p = decode(fixtures::png_of(ref));
    expect_pixels(p, ref);
    EXPECT_TRUE(p->has_alpha);
    const auto rgb = decode(fixtures::png_of(ref, false));
    expect_pixels(rgb, fixtures::opaque(ref));
    EXPECT_FALSE(rgb->has_alpha);
}

TEST(Jpeg, FlatGreyBlocksDecodeExactly) {
    const Image ref = fixtures::grey_blocks();
    for (bool grayscale : {false, true}) {
        SCOPED_TRACE(grayscale ? "grayscale" : "colour");
        const auto p = decode(fixtures::jpeg_of(ref, grayscale));
        expect_pixels(p, ref);
        EXPECT_FALSE(p->has_alpha);
    }
}

TEST(Gif, FirstFrameOnTheLogicalScreen) {
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, K = 0xFF000000, T = 0;
    // A 3 x 9 frame at (1, 0) on a 5 x 9 screen: tall enough for all four
    // interlace passes. Index 3 is transparent.
    fixtures::GifFrame first{1, 0, 3, 9, {}, 3};
    for (int y = 0; y < 9; ++y) first.indices.insert(first.indices.end(), {uint8_t(y % 3), 1, 3});
    fixtures::GifFrame second{0, 0, 5, 9, std::vector<uint8_t>(45, 2)};
    Image want{5, 9, {}};
    for (int y = 0; y < 9; ++y) {
        const uint32_t lead = y % 3 == 0 ? K : y % 3 == 1 ? R : G;
        want.pixels.insert(want.pixels.end(), {T, lead, R, T, T});
    }
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        first.interlaced = interlaced;
        const auto p = decode(fixtures::gif_of(5, 9, palette, {first, second}));
        expect_pixels(p, want);
        EXPECT_TRUE(p->has_alpha);
    }
}

struct BmpCase {
    const char* name;
    fixtures::BmpLayout layout;
    bool keeps_alpha;
};

TEST(Bmp, DirectColourLayouts) {
    const Image ref = fixtures::reference_image();
    const BmpCase cases[] = {
        {"24 bits bottom-up", {40, 24}, false},
        {"24 bits top-down", {40, 24, 0, {}, true}, false},
        {"24 bits, core header", {12, 24}, false},
        {"32 bits BI_RGB ignores the spare byte", {40, 32}, false},
        {"32 bits BI_RGB in a V5 header", {124, 32}, false},
        {"32 bits bit fields after the header", {40, 32, 3, {0xFF, 0xFF00, 0xFF0000}}, false},
        {"32 bits bit fields with alpha, V4 top-down",
         {108, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true},
         true},
        {"32 bits bit fields with alpha, V5",
         {124, 32, 3, {0xFF00, 0xFF0000, 0xFF000000, 0xFF}},
         true},
    };
    for (const BmpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Image want = c.keeps_alpha ? ref : fixtures::opaque(ref);
        expect_pixels(decode(fixtures::bmp_of(ref, c.layout)), want);
    }
}

TEST(Bmp, SixteenBitChannelsWidenToFullRange) {
    // Channel extremes survive any width: 0 stays 0 and the full mask gives 255.
    Image im{3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFFFF00FF}};
    expect_pixels(decode(fixtures::bmp_of(im, {40, 16})), im); // 5-5-5
    expect_pixels(decode(fixtures::bmp_of(im, {40, 16, 3, {0xF800, 0x07E0, 0x001F}})), im);
}

TEST(Bmp, AlphaMaskWithEveryAlphaZeroIsOpaque) {
    const Image ref = fixtures::opaque(fixtures::reference_image());
    Image clear = ref;
    for (uint32_t& p : clear.pixels) p &= 0xFFFFFF;
    const auto p =
        decode(fixtures::bmp_of(clear, {124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}));
    expect_pixels(p, ref);
    EXPECT_FALSE(p->has_alpha);
}

TEST(Bmp, PalettedLayouts) {
    const std::vector<uint32_t> palette = {0x102030, 0xFFFFFF, 0x00FF00, 0x800000};
    // 9 pixels a row: one bit per pixel leaves a partly filled byte and padding.
    const uint32_t w = 9, h = 2;
    struct Case {
        uint32_t bits;
        uint32_t colours;
        bool top_down;
    } cases[] = {{1, 2, false}, {4, 4, true}, {8, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        std::vector<uint8_t> idx;
        Image want{w, h, {}};
        for (uint32_t i = 0; i < w * h; ++i) {
            const uint8_t k = uint8_t((i * 7 + 1) % c.colours);
            idx.push_back(k);
            want.pixels.push_back(0xFF000000u | palette[k]);
        }
        const std::vector<uint32_t> pal(palette.begin(), palette.begin() + c.colours);
        fixtures::BmpLayout l{40, c.bits, 0, {}, c.top_down, c.colours};
        expect_pixels(decode(fixtures::bmp_of(want, l, idx, pal)), want);
    }
}

TEST(Bmp, IndexPastAShortPaletteIsBlack) {
    Image want{2, 1, {0xFFFFFFFF, 0xFF000000}};
    fixtures::BmpLayout l{40, 8, 0, {}, false, 1};
    expect_pixels(decode(fixtures::bmp_of(want, l, {0, 200}, {0xFFFFFF})), want);
}

// Every decoder refuses what it cannot read and anything over the pixel limit.
TEST(Decode, RefusesBrokenTruncatedAndOversizedPictures) {
    const Image ref = fixtures::reference_image();
    const std::pair<const char*, Bytes> good[] = {
        {"png", fixtures::png_of(ref)},
        {"jpeg", fixtures::jpeg_of(fixtures::grey_blocks(), false)},
        {"gif", fixtures::gif_of(5, 3, {0, 0xFFFFFF}, {{0, 0, 5, 3, std::vector<uint8_t>(15, 1)}})},
        {"bmp", fixtures::bmp_of(ref, {40, 24})},
    };
    for (const auto& [name, bytes] : good) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(decode(bytes).has_value());
        EXPECT_FALSE(decode(bytes, 14).has_value()) << "over a 14-pixel limit";
        EXPECT_FALSE(decode({bytes.data(), bytes.size() / 2}).has_value()) << "cut in half";
        EXPECT_FALSE(decode({bytes.data(), 20}).has_value()) << "header only";
    }
    EXPECT_FALSE(decode({}).has_value());
    const Bytes junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    EXPECT_FALSE(decode(junk).has_value());
}

TEST(Bmp, RefusesHeadersThatPointOutsideTheFile) {
    Bytes b = fixtures::bmp_of(fixtures::reference_image(), {40, 24});
    struct Patch {
        const char* name;
        std::size_t at;
        uint32_t value;
    } patches[] = {
        {"pixel data offset past the end", 10, 0xFFFFFF00u},
        {"header size past the end", 14, 0x7FFFFFFFu},
        {"height beyond the data", 22, 1u << 20},
        {"height of INT32_MIN", 22, 0x80000000u},
        {"width of zero", 18, 0},
        {"negative width", 18, 0xFFFFFFFBu},
        {"run-length compression", 30, 1},
        {"palette count past the end", 46, 0xFFFFFFFFu},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.name);
        Bytes c = b;
        for (int k = 0; k < 4; ++k) c[p.at + k] = uint8_t(p.value >> (8 * k));
        if (std::string(p.name).starts_with("palette")) c[28] = 8; // an 8-bit picture
        EXPECT_FALSE(decode(c).has_value());
    }
}

TEST(LoadFile, FormatComesFromTheBytesNotTheName) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("kelvra-picture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Image ref = fixtures::reference_image();
    fixtures::save(dir / "really_png.bmp", fixtures::png_of(ref));
    fixtures::save(dir / "really_bmp.jpg", fixtures::bmp_of(ref, {40, 24}));
    expect_pixels(load_file(dir / "really_png.bmp"), ref);
    expect_pixels(load_file(dir / "really_bmp.jpg"), fixtures::opaque(ref));
    EXPECT_FALSE(load_file(dir / "missing.png").has_value());
    EXPECT_FALSE(load_file(dir.string()).has_value()) << "a folder";
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace engine::picture
