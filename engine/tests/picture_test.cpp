// Picture decoding: every format gives the pixels that were written, in any
// of its layouts, and anything broken, truncated or too large gives nothing.
#include "fifo.h"
#include "picture/picture.h"
#include "picture_fixtures.h"
#include "temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

namespace engine::picture {
namespace {

using fixtures::Bytes;
using fixtures::Image;

// The size is checked before the pixels because a flat index means the same place only at equal
// widths. Rows follow one another from the top: at width 5, index 7 is pixel (2, 1).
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
    // With no alpha channel in the file, the same colours must come back with full alpha and the
    // flag must be off.
    const auto rgb = decode(fixtures::png_of(ref, false));
    expect_pixels(rgb, fixtures::opaque(ref));
    EXPECT_FALSE(rgb->has_alpha);
}

TEST(Jpeg, FlatGreyBlocksDecodeExactly) {
    const Image ref = fixtures::grey_blocks();
    // The comparison allows no tolerance although JPEG is lossy. It relies on flat grey blocks,
    // which hold no detail or colour for the compression to round away.
    for (bool grayscale : {false, true}) {
        SCOPED_TRACE(grayscale ? "grayscale" : "colour");
        const auto p = decode(fixtures::jpeg_of(ref, grayscale));
        expect_pixels(p, ref);
        EXPECT_FALSE(p->has_alpha);
    }
}

TEST(Gif, FirstFrameOnTheLogicalScreen) {
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // The palette holds 0xRRGGBB and decoded pixels 0xAARRGGBB, so entry 0xFF0000 is expected as
    // 0xFFFF0000. A transparent pixel is expected to be 0 in all four channels.
    constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, K = 0xFF000000, T = 0;
    // A 3 x 9 frame at (1, 0) on a 5 x 9 screen: tall enough for all four
    // interlace passes. Index 3 is transparent.
    fixtures::GifFrame first{1, 0, 3, 9, {}, 3};
    for (int y = 0; y < 9; ++y) first.indices.insert(first.indices.end(), {uint8_t(y % 3), 1, 3});
    // This frame fills the whole screen with index 2, so a decoder that took the last frame or
    // drew it over the first would give green everywhere.
    fixtures::GifFrame second{0, 0, 5, 9, std::vector<uint8_t>(45, 2)};
    Image want{5, 9, {}};
    for (int y = 0; y < 9; ++y) {
        // Columns 0 and 4 lie outside the frame and column 3 holds the transparent index. Row 4,
        // for example, has 4 % 3 = 1, so its indices 1, 1, 3 become T, R, R, T, T.
        const uint32_t lead = y % 3 == 0 ? K : y % 3 == 1 ? R : G;
        want.pixels.insert(want.pixels.end(), {T, lead, R, T, T});
    }
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        // Set before the call below, since the braced list there copies the frame. The pixels
        // wanted are the same either way, as only the order of the stored rows differs.
        first.interlaced = interlaced;
        const auto p = decode(fixtures::gif_of(5, 9, palette, {first, second}));
        expect_pixels(p, want);
        EXPECT_TRUE(p->has_alpha);
    }
}

struct BmpCase {
    const char* name;
    // Positional values are the header size, bits per pixel, compression, channel masks in the
    // order red, green, blue, alpha, the top-down flag and the palette count.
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
        // The same source pixels go into each layout. Only those with an alpha mask can bring
        // their alpha back; the others must come out opaque.
        const Image want = c.keeps_alpha ? ref : fixtures::opaque(ref);
        expect_pixels(decode(fixtures::bmp_of(ref, c.layout)), want);
    }
}

TEST(Bmp, SixteenBitChannelsWidenToFullRange) {
    // Channel extremes survive any width: 0 stays 0 and the full mask gives 255.
    Image im{3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFFFF00FF}};
    // A value in between would not survive: 100 becomes 12 in five bits, and 12/31 of 255 is about
    // 99. Three 16-bit pixels also take 6 bytes, so each row is padded to 8.
    expect_pixels(decode(fixtures::bmp_of(im, {40, 16})), im); // 5-5-5
    // Green has six bits here and the other channels five, so each channel must be scaled by its
    // own mask: both 63 and 31 have to reach 255.
    expect_pixels(decode(fixtures::bmp_of(im, {40, 16, 3, {0xF800, 0x07E0, 0x001F}})), im);
}

TEST(Bmp, AlphaMaskWithEveryAlphaZeroIsOpaque) {
    const Image ref = fixtures::opaque(fixtures::reference_image());
    Image clear = ref;
    // Clears the alpha and keeps the colours. The layout below still names an alpha mask, and
    // taking it literally would make the whole picture invisible.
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
            // As 7 is odd, the indices run through the whole palette: with 4 colours they go 1, 0,
            // 3, 2. The second row starts at i = 9 with index 0, not 1, so swapped rows would
            // show.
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
    // The palette below has a single white entry. Index 0 finds it, while index 200 has no entry
    // and must give opaque black, not a read past the table.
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
        // Shows that the fixture itself is good, so the refusals below can only come from the
        // limit or the cut.
        ASSERT_TRUE(decode(bytes).has_value());
        // The 5 x 3 GIF has 15 pixels, just one over this limit.
        EXPECT_FALSE(decode(bytes, 14).has_value()) << "over a 14-pixel limit";
        EXPECT_FALSE(decode({bytes.data(), bytes.size() / 2}).has_value()) << "cut in half";
        // In the BMP, for instance, the 40-byte info header starts at byte 14, so 20 bytes end
        // inside it, before the height.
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
        // Raw bits for fields that may be signed: 0xFFFFFFFB is a width of -5. A negative height
        // means top-down rows, and 0x80000000 is the one height whose negation does not fit in 32
        // bits.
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
        // A fresh copy for each patch, so that one broken field alone has to cause the refusal.
        Bytes c = b;
        // BMP fields are little-endian: 0x80000000 is stored as 00 00 00 80.
        for (int k = 0; k < 4; ++k) c[p.at + k] = uint8_t(p.value >> (8 * k));
        // Byte 28 holds the bit depth. At 24 bits no palette is needed to read the pixels, so the
        // count at 46 matters only once the depth is 8.
        if (std::string(p.name).starts_with("palette")) c[28] = 8; // an 8-bit picture
        EXPECT_FALSE(decode(c).has_value());
    }
}

TEST(LoadFile, FormatComesFromTheBytesNotTheName) {
    const TempFolder dir;
    const Image ref = fixtures::reference_image();
    fixtures::save(dir / "really_png.bmp", fixtures::png_of(ref));
    fixtures::save(dir / "really_bmp.jpg", fixtures::bmp_of(ref, {40, 24}));
    expect_pixels(load_file(dir / "really_png.bmp"), ref);
    expect_pixels(load_file(dir / "really_bmp.jpg"), fixtures::opaque(ref));
    EXPECT_FALSE(load_file(dir / "missing.png").has_value());
    EXPECT_FALSE(load_file(dir.path()).has_value()) << "a folder";
    // This device never reports an end, so a loader that read until the end of the file would not
    // return.
    EXPECT_FALSE(load_file("/dev/zero").has_value()) << "a device";
}

// Decoding from the file gives what decoding its bytes gives, whole, cut or
// broken.
TEST(LoadFile, DecodesAsTheBytesDecode) {
    const TempFolder dir;
    const Image ref = fixtures::reference_image();
    const std::pair<const char*, Bytes> pictures[] = {
        {"png", fixtures::png_of(ref)},
        {"jpeg", fixtures::jpeg_of(fixtures::grey_blocks(), false)},
        {"gif", fixtures::gif_of(5, 3, {0, 0xFFFFFF}, {{0, 0, 5, 3, std::vector<uint8_t>(15, 1)}})},
        {"bmp", fixtures::bmp_of(ref, {40, 24})},
        {"bmp, core header", fixtures::bmp_of(ref, {12, 24})},
    };
    for (const auto& [name, bytes] : pictures) {
        // One byte short is the doubtful case, since a format may end in bytes that hold no
        // pixels. The test does not say whether such a file decodes, only that both ways agree.
        for (const std::size_t size :
             {bytes.size(), bytes.size() - 1, bytes.size() / 2, std::size_t{20}}) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(size) + " bytes");
            const Bytes cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
            fixtures::save(dir / "picture", cut);
            const std::optional<Picture> from_file = load_file(dir / "picture");
            const std::optional<Picture> from_bytes = decode(cut);
            ASSERT_EQ(from_file.has_value(), from_bytes.has_value());
            if (!from_bytes) continue;
            EXPECT_EQ(from_file->width, from_bytes->width);
            EXPECT_EQ(from_file->height, from_bytes->height);
            EXPECT_EQ(from_file->pixels, from_bytes->pixels);
            EXPECT_EQ(from_file->has_alpha, from_bytes->has_alpha);
        }
    }
}

// A field of /proc/self/status or /proc/self/io, in its own unit.
uint64_t proc_value(const char* file, const std::string& field) {
    std::ifstream in(file);
    std::string name;
    uint64_t value = 0;
    // Takes the first word of each line and skips the rest, so the field must be given with its
    // colon. The unit after the number is left unread. A missing file or field gives 0.
    while (in >> name) {
        if (name == field && in >> value) return value;
        in.ignore(1 << 20, '\n');
    }
    return 0;
}

// A huge file is never held whole: no known format is refused after its
// first bytes, a known one is decoded as it is read.
TEST(LoadFile, HugeFilesAreNotReadIntoMemory) {
    const TempFolder dir;
    const Image ref = fixtures::reference_image();
    struct Case {
        const char* what;
        Bytes start;
        // `known` says that the first bytes name a format, which lifts the limit on bytes read
        // below; `decodes` says that a picture must come out.
        bool known, decodes;
    };
    const Case cases[] = {
        {"no known format", {'s', 'o', 'l', 'i', 'd', ' ', 'x'}, false, false},
        {"PNG signature, then zeros", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, true, false},
        {"JPEG start, then zeros", {0xFF, 0xD8, 0xFF}, true, false},
        {"GIF header, then zeros", {'G', 'I', 'F', '8', '9', 'a'}, true, false},
        {"a BMP picture, then zeros", fixtures::bmp_of(ref, {40, 24}), true, true},
    };
    constexpr uint64_t kHugeMiB = 256; // sparse: no disk space
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "huge";
        fixtures::save(path, c.start);
        // Lengthens the file to 256 MiB; everything after the start bytes reads as zeros.
        ASSERT_EQ(::truncate(path.c_str(), off_t(kHugeMiB << 20)), 0);
        // The unnamed stream closes at the end of this statement, so the reset has reached the
        // kernel before the baseline is read.
        std::ofstream("/proc/self/clear_refs") << "5"; // restarts the peak from here
        const uint64_t resident_kib = proc_value("/proc/self/status", "VmRSS:");
        const uint64_t read_before = proc_value("/proc/self/io", "rchar:");
        const std::optional<Picture> p = load_file(path);
        // The bound is 256 / 4 * 1024 = 65536 KiB, a quarter of the file, so holding the file
        // whole would break it.
        EXPECT_LT(proc_value("/proc/self/status", "VmHWM:") - resident_kib, kHugeMiB / 4 * 1024)
            << "peak resident KiB over the start";
        if (!c.known) {
            // This counter also includes the test's own reads from /proc, so the bound is 1 MiB
            // and not a handful of bytes.
            EXPECT_LT(proc_value("/proc/self/io", "rchar:") - read_before, uint64_t{1} << 20);
        }
        EXPECT_EQ(p.has_value(), c.decodes);
        if (c.decodes) expect_pixels(p, fixtures::opaque(ref));
    }
}

// A small file of a picture with more than 64 M pixels (one bit each, all
// black): written row by row, so that the test holds no more than a row.
Bytes black_png(uint32_t width, uint32_t height) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            // A lambda passed as a C callback cannot capture, so the output vector travels through
            // libpng's io pointer.
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rounds up to whole bytes: 8193 one-bit pixels need 1025 bytes, 8192 need 1024.
    std::vector<uint8_t> row((width + 7) / 8, 0);
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Above 64 M pixels a picture is refused from its header, before a pixel is
// held; at the bound it still decodes.
TEST(LoadFile, APictureOfMoreThan64MPixelsIsRefusedBeforeItsPixels) {
    // The sizes below depend on this value: 64 << 20 is 67108864, exactly 8192 * 8192. One more
    // column adds 8192 pixels and goes over.
    EXPECT_EQ(kMaxPixels, uint64_t{64} << 20);
    const TempFolder dir;
    const std::string path = dir / "big.png";
    fixtures::save(path, black_png(8193, 8192));
    std::ofstream("/proc/self/clear_refs") << "5"; // restarts the peak from here
    const uint64_t resident_kib = proc_value("/proc/self/status", "VmRSS:");
    EXPECT_FALSE(load_file(path).has_value());
    // The bound is 16 MiB, while this many pixels at 32 bits each would take about 256 MiB.
    EXPECT_LT(proc_value("/proc/self/status", "VmHWM:") - resident_kib, 16u << 10)
        << "peak resident KiB over the start";
    fixtures::save(path, black_png(8192, 8192));
    const std::optional<Picture> bound = load_file(path);
    ASSERT_TRUE(bound.has_value());
    EXPECT_EQ(bound->pixels.size(), std::size_t{8192} * 8192);
}

TEST(LoadFile, APipeWithoutWriterIsRefusedWithoutWaiting) {
    const TempFolder dir;
    const Fifo fifo(dir / "stars.png");
    // Starts as true, so the last check passes only if the load really finished and gave nothing.
    bool loaded = true;
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here.
    EXPECT_TRUE(fifo.returns([&] { loaded = load_file(fifo.path()).has_value(); }));
    EXPECT_FALSE(loaded);
}

} // namespace
} // namespace engine::picture
