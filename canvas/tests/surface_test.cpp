// Memory canvases over the platform's device contexts, and the picture export.
#include "test_surface.h"

#include <cstring>
#include <gtest/gtest.h>

namespace canvas {
namespace {

// Copies the four bytes out because the vector gives no uint32_t to read through. The value comes
// out in the host's byte order, and at + 4 must not pass the end of b.
uint32_t read32(const std::vector<uint8_t>& b, std::size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(Canvas, CreateSelectDestroy) {
    const uint32_t dc = create(7, 5);
    ASSERT_NE(dc, 0u);
    const Surface s = select(dc);
    ASSERT_NE(s.pixels, nullptr);
    EXPECT_EQ(s.width, 7);
    EXPECT_EQ(s.height, 5);
    // The stride counts bytes and may include padding, so only its lower bound is fixed.
    EXPECT_GE(s.stride, 7 * 4);
    EXPECT_EQ(s.clip_x0, 0);
    EXPECT_EQ(s.clip_y0, 0);
    EXPECT_EQ(s.clip_x1, 7);
    EXPECT_EQ(s.clip_y1, 5);
    clear(s, 0x0000FF);
    // Selecting the handle again must reach the same pixels: the colour cleared through s shows in
    // the last pixel of the last row.
    EXPECT_EQ(select(dc).row(4)[6], pixel_of(0x0000FF));
    destroy(dc);

    // A destroyed or unknown handle selects an empty surface, which takes
    // drawing without effect.
    for (uint32_t bad : {dc, 0u, 0xFFFFFFFFu}) {
        const Surface gone = select(bad);
        EXPECT_EQ(gone.width, 0);
        EXPECT_EQ(gone.pixels, nullptr);
        clear(gone, 0);
        ellipse(gone, 0, 0, 4, 4, 0, 0);
    }
    EXPECT_EQ(create(0, 5), 0u);
    EXPECT_EQ(create(5, -1), 0u);
}

TEST(Canvas, BandNarrowsTheClipAndNeverWidensIt) {
    testing::TestSurface t(10, 8);
    Surface s = band(t.s, 2, 6);
    EXPECT_EQ(s.clip_y0, 2);
    EXPECT_EQ(s.clip_y1, 6);
    // The new range is intersected with the old one: rows 2 to 6 and 0 to 4 leave 2 to 4, end
    // exclusive.
    s = band(s, 0, 4);
    EXPECT_EQ(s.clip_y0, 2);
    EXPECT_EQ(s.clip_y1, 4);
    // Rows 5 to 9 share nothing with 2 to 4. The clip must then be empty, with equal ends, but
    // where it lies is left open; the columns stay untouched.
    s = band(s, 5, 9);
    EXPECT_EQ(s.clip_y0, s.clip_y1);
    EXPECT_EQ(s.clip_x0, 0);
    EXPECT_EQ(s.clip_x1, 10);
}

TEST(Canvas, ExportsAPackedBottomUpDib) {
    testing::TestSurface t(3, 2);
    // The 0xAA in the unused top byte shows that stored words are exported whole, not masked to
    // their colour.
    const uint32_t words[2][3] = {{0x00112233, 0x00445566, 0xAA778899},
                                  {0x00010203, 0x00040506, 0x00070809}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) t.s.row(y)[x] = words[y][x];
    // A narrower clip does not cut the export.
    const std::vector<uint8_t> dib = export_dib(band(t.s, 0, 1));
    // A 40-byte header, then 3 * 2 pixels of four bytes, 64 in all. This must be an ASSERT, since
    // the reads below rely on the size.
    ASSERT_EQ(dib.size(), 40u + 3 * 2 * 4);
    // The fourth word holds two 16-bit fields: 1 plane in the low half and 0x20 = 32 bits a pixel
    // in the high half. The positive height 2 marks the rows as bottom-up.
    const uint32_t header[10] = {40, 3, 2, 0x00200001, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(read32(dib, 4 * i), header[i]) << "header word " << i;
    // Each word is stored low byte first, so 0x00010203 becomes 03 02 01 00.
    const uint8_t pixels[] = {
        0x03, 0x02, 0x01, 0x00, 0x06, 0x05, 0x04, 0x00, 0x09, 0x08, 0x07, 0x00, // bottom row first
        0x33, 0x22, 0x11, 0x00, 0x66, 0x55, 0x44, 0x00, 0x99, 0x88, 0x77, 0xAA,
    };
    EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 40, dib.end()),
              std::vector<uint8_t>(std::begin(pixels), std::end(pixels)));
}

} // namespace
} // namespace canvas
