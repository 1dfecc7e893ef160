/*
 * Tests device contexts: pixel surfaces reached through integer handles that can be created,
 * resized and destroyed. Most tests create a context, read its surface with surface_of and check
 * single pixels through pixel. Where a picture has to survive a call, paint_pattern first gives
 * each position its own value, so a shifted row or column shows up. Other tests cover refused
 * sizes, dead handles and handle uniqueness, the last also with several threads at once.
 */
#include <atomic>
#include <climits>
#include <gtest/gtest.h>
#include <kelvra/platform.h>
#include <set>
#include <thread>
#include <vector>

namespace {

// Uses EXPECT rather than ASSERT because an ASSERT can only be used in a function that returns
// void.
kelvra_surface surface_of(uint32_t dc) {
    kelvra_surface s;
    EXPECT_EQ(kelvra_dc_surface(dc, &s), 1);
    return s;
}

// The stride counts bytes, so the address is computed on a char pointer. In a 3x2 surface (2, 1)
// lies at 1 * 12 + 2 * 4 = 20 bytes, which is pixels[5].
uint32_t& pixel(const kelvra_surface& s, int x, int y) {
    return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(s.pixels) +
                                        std::ptrdiff_t(y) * s.stride + std::ptrdiff_t(x) * 4);
}

// A value unique to each position, so a pixel moved anywhere shows.
uint32_t pattern(int x, int y) {
    // x fills the low 12 bits and y the bits from 12 up, so (2, 1) gives 0x00801002. Values stay
    // distinct while x is below 4096 and y below 2048. The fixed high bit keeps (0, 0) apart from
    // black.
    return 0x00800000u | uint32_t(y) << 12 | uint32_t(x);
}

void paint_pattern(const kelvra_surface& s) {
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) pixel(s, x, y) = pattern(x, y);
}

TEST(DeviceContext, SurfaceHasPackedTopDownRowsStartingBlack) {
    const int sizes[][2] = {{1, 1}, {3, 2}, {2, 3}, {640, 480}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const uint32_t dc = kelvra_dc_create(w, h);
        ASSERT_NE(dc, 0u);
        const kelvra_surface s = surface_of(dc);
        ASSERT_NE(s.pixels, nullptr);
        EXPECT_EQ(s.width, w);
        EXPECT_EQ(s.height, h);
        EXPECT_EQ(s.stride, w * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(pixel(s, x, y), 0u);
        paint_pattern(s); // every pixel is writable
        // Plain indexing reaches the last pixel at w * h - 1 only if rows have no padding; for
        // 640x480 that is index 307199.
        EXPECT_EQ(s.pixels[std::size_t(w) * h - 1], pattern(w - 1, h - 1));
        EXPECT_EQ(kelvra_dc_destroy(dc), 1);
    }
}

TEST(DeviceContext, RefusesSizesItCannotHold) {
    // INT32_MAX / 4 + 1 is 536870912, and four bytes for each pixel make 2147483648, one more than
    // an int32 holds.
    const int32_t sizes[][2] = {
        {0, 1},
        {1, 0},
        {-1, 5},
        {5, -1},
        {INT32_MIN, 1},
        {INT32_MAX / 4 + 1, 1},     // the stride would not fit an int32
        {INT32_MAX, INT32_MAX},     // the byte count exceeds any address space
        {INT32_MAX / 4, INT32_MAX}, // more than the machine's memory
        {1 << 20, 1 << 20},         // 4 TiB
    };
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        EXPECT_EQ(kelvra_dc_create(w, h), 0u);
    }
}

TEST(DeviceContext, UnknownAndDestroyedHandlesAreRefused) {
    const uint32_t dc = kelvra_dc_create(4, 4);
    ASSERT_NE(dc, 0u);
    ASSERT_EQ(kelvra_dc_destroy(dc), 1);
    for (uint32_t handle : {0u, dc, dc + 1000, 0xFFFFFFFFu}) {
        SCOPED_TRACE(handle);
        // Starts with non-null, non-zero fields, so the checks below prove that a refused call
        // clears them. The pointer is just some address and is not followed.
        kelvra_surface s{reinterpret_cast<uint32_t*>(&s), 1, 2, 3};
        EXPECT_EQ(kelvra_dc_surface(handle, &s), 0);
        EXPECT_EQ(s.pixels, nullptr);
        // The OR of the three is zero only when each of them is zero.
        EXPECT_EQ(s.width | s.height | s.stride, 0);
        EXPECT_EQ(kelvra_dc_surface(handle, nullptr), 0);
        EXPECT_EQ(kelvra_dc_resize(handle, 8, 8, 0), 0);
        EXPECT_EQ(kelvra_dc_destroy(handle), 0);
    }
}

TEST(DeviceContext, DestroyedHandlesAreNotHandedOutAgain) {
    std::set<uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const uint32_t dc = kelvra_dc_create(1, 1);
        ASSERT_NE(dc, 0u);
        // insert reports false in second when the handle is already in the set, which keeps every
        // handle seen so far.
        ASSERT_TRUE(seen.insert(dc).second) << "handle " << dc << " came back";
        kelvra_dc_destroy(dc);
    }
}

TEST(DeviceContext, ResizeKeepsHandleAndOldPictureTopLeftOverFill) {
    struct Case {
        int w0, h0, w1, h1;
    };
    const Case cases[] = {
        {4, 3, 7, 5}, // grows both ways
        {7, 5, 4, 3}, // shrinks both ways
        {5, 2, 3, 6}, // narrower and taller
        {3, 6, 5, 2}, // wider and lower
        {4, 4, 4, 4}, // same size
        {1, 1, 9, 1},
    };
    const uint32_t fill = 0x00F0F0F0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w0 << "x" << c.h0 << " -> " << c.w1 << "x" << c.h1);
        const uint32_t dc = kelvra_dc_create(c.w0, c.h0);
        ASSERT_NE(dc, 0u);
        paint_pattern(surface_of(dc));
        ASSERT_EQ(kelvra_dc_resize(dc, c.w1, c.h1, fill), 1);
        const kelvra_surface s = surface_of(dc);
        ASSERT_EQ(s.width, c.w1);
        ASSERT_EQ(s.height, c.h1);
        ASSERT_EQ(s.stride, c.w1 * 4);
        // The overlap of old and new size keeps its picture and the rest is fill. From 5x2 to 3x6,
        // columns 0 to 2 of rows 0 and 1 survive and rows 2 to 5 are filled. The old pixel (0, 1)
        // moves from index 5 to index 3, so copying the memory as one block would fail here.
        for (int y = 0; y < c.h1; ++y)
            for (int x = 0; x < c.w1; ++x)
                ASSERT_EQ(pixel(s, x, y), x < c.w0 && y < c.h0 ? pattern(x, y) : fill)
                    << "at " << x << "," << y;
        kelvra_dc_destroy(dc);
    }
}

TEST(DeviceContext, FailedResizeLeavesContextUnchanged) {
    const uint32_t dc = kelvra_dc_create(3, 2);
    const kelvra_surface before = surface_of(dc);
    paint_pattern(before);
    // The first element names the pair type, from which the type of the whole list is deduced.
    for (const auto& [w, h] : {std::pair{0, 2}, {3, -1}, {INT32_MAX, 1}, {1 << 20, 1 << 20}}) {
        EXPECT_EQ(kelvra_dc_resize(dc, w, h, 0), 0);
        const kelvra_surface after = surface_of(dc);
        // The same pointer must come back, so a surface fetched before a failed resize remains
        // usable.
        EXPECT_EQ(after.pixels, before.pixels);
        EXPECT_EQ(after.width, 3);
        EXPECT_EQ(after.height, 2);
        EXPECT_EQ(pixel(after, 2, 1), pattern(2, 1));
    }
    kelvra_dc_destroy(dc);
}

TEST(DeviceContext, ThreadsCreatingAndDestroyingNeverShareAHandle) {
    constexpr int kThreads = 8, kRounds = 500;
    // Sized before the threads start, and each thread appends only to its own inner list, so no
    // lock is needed. The lists are read after the joins.
    std::vector<std::vector<uint32_t>> handed(kThreads);
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const uint32_t dc = kelvra_dc_create(2, 2);
                kelvra_surface s;
                if (dc == 0 || kelvra_dc_surface(dc, &s) != 1)
                    failed = true;
                else
                    s.pixels[3] = uint32_t(t);
                if (kelvra_dc_resize(dc, 3, 3, 0) != 1 || kelvra_dc_destroy(dc) != 1) failed = true;
                handed[t].push_back(dc);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(failed);
    std::set<uint32_t> all;
    for (const auto& list : handed) all.insert(list.begin(), list.end());
    // 8 threads with 500 rounds must give 4000 different handles; one handed out twice would make
    // the set smaller.
    EXPECT_EQ(all.size(), std::size_t(kThreads) * kRounds);
}

} // namespace
