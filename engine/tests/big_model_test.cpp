// Models whose triangles are smaller than a pixel, through the library as a
// client sees it: they show as their surface, and a frame that cannot get its
// memory leaves the process running.
#include "temp_folder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kBG = 13882323, kLineColor = 0;

// A closed torus in binary STL, `around` x `across` quads of two facets,
// every facet counter-clockwise seen from outside.
void write_torus(const std::string& path, int around, int across) {
    std::ofstream out(path, std::ios::binary);
    char header[80] = {};
    out.write(header, sizeof header);
    const uint32_t count = 2u * static_cast<uint32_t>(around) * static_cast<uint32_t>(across);
    out.write(reinterpret_cast<const char*>(&count), 4);
    auto at = [&](int i, int j, float* v) {
        const double u = 2 * M_PI * (i % around) / around, t = 2 * M_PI * (j % across) / across;
        v[0] = static_cast<float>((3 + std::cos(t)) * std::cos(u));
        v[1] = static_cast<float>((3 + std::cos(t)) * std::sin(u));
        v[2] = static_cast<float>(std::sin(t));
    };
    std::vector<char> facet(50, 0);
    auto put = [&](int i0, int j0, int i1, int j1, int i2, int j2) {
        float v[9];
        at(i0, j0, v), at(i1, j1, v + 3), at(i2, j2, v + 6);
        std::memcpy(&facet[12], v, sizeof v);
        out.write(facet.data(), 50);
    };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            put(i, j, i + 1, j, i + 1, j + 1);
            put(i, j, i + 1, j + 1, i, j + 1);
        }
}

// Loads the model and places it as the viewer first shows it, tilted a
// little so that its near side hides part of its far side.
void load_and_fit(const std::string& path, int32_t w, int32_t h) {
    int32_t dir = 3;
    stl_SetGradientDir(&dir);
    BSTR text = SysAllocStringByteLen(path.c_str(), static_cast<uint32_t>(path.size()));
    stl_LoadObjectFromFile(&text);
    SysFreeString(text);
    stl_ResizeImage(&w, &h);
    stl_SetPointHighLow();
    stl_CenterModel();
    stl_ScaleToFit();
    float turn = 3.1415927f + 0.7f;
    stl_RotateAboutXAxis(&turn);
}

// A target canvas and the viewer's default settings.
struct Frame {
    RenderSettings s{};
    uint32_t target;
    int32_t width, height;

    Frame(int32_t w, int32_t h) : target(kelvra_dc_create(w, h)), width(w), height(h) {
        s.TargetDC = target;
        s.Details = 3;
        s.Gradient = 1;
        s.PointColor = 16711680;
        s.LineColor = kLineColor;
        s.TriangleColor = 128;
        s.BGColor = kBG;
        s.BackFaceCull = 1;
        s.DepthSort = 1;
        s.PointSize = 2;
        s.SurfaceLines = 1;
        s.GradientDir = 3;
        s.BGImageFit = 1;
    }
    ~Frame() { kelvra_dc_destroy(target); }

    // Calls body(colorref) for every pixel of the frame drawn last, row by
    // row, reading the context in place.
    template <class Body> void each_pixel(Body body) const {
        kelvra_surface k{};
        kelvra_dc_surface(target, &k);
        for (int32_t y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                reinterpret_cast<const char*>(k.pixels) + y * k.stride);
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = row[x]; // 0x00RRGGBB
                body(static_cast<int32_t>((p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16));
            }
        }
    }

    // The COLORREFs of the frame, row by row.
    std::vector<int32_t> render() {
        stl_Render(&s);
        std::vector<int32_t> out;
        each_pixel([&](int32_t p) { out.push_back(p); });
        return out;
    }
};

// Tori ever denser in small frames: from triangles of almost a pixel to
// triangles of a tenth of one. The defaults show the whole silhouette that
// the frame without culling shows, in the surface's colours.
TEST(SubPixelTriangles, TheDefaultsShowTheWholeSurfaceInItsColours) {
    struct Case {
        int around, across;
        int32_t w, h;
    } cases[] = {{120, 40, 48, 36}, {300, 100, 96, 72}, {600, 200, 64, 48}, {800, 250, 40, 30}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(2 * k.around * k.across) + " facets in " + std::to_string(k.w) +
                     " x " + std::to_string(k.h));
        TempFolder dir;
        write_torus(dir / "torus.stl", k.around, k.across);
        load_and_fit(dir / "torus.stl", k.w, k.h);
        Frame f(k.w, k.h);
        const std::vector<int32_t> shown = f.render();
        f.s.BackFaceCull = 0;
        const std::vector<int32_t> unculled = f.render();
        // A pixel of the unculled frame's rim may come from a back face
        // alone; every pixel inside the rim shows the near side.
        auto inside = [&](int32_t x, int32_t y) {
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t u = x + dx, v = y + dy;
                    if (u < 0 || v < 0 || u >= k.w || v >= k.h || unculled[v * k.w + u] == kBG)
                        return false;
                }
            return true;
        };
        std::size_t covered = 0, missing = 0, rim_missing = 0, lines = 0;
        for (int32_t y = 0; y < k.h; ++y)
            for (int32_t x = 0; x < k.w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * k.w + x);
                if (unculled[i] == kBG) continue;
                ++covered;
                if (shown[i] == kBG) ++(inside(x, y) ? missing : rim_missing);
                lines += shown[i] == kLineColor;
            }
        ASSERT_GT(covered, shown.size() / 8) << "the torus fills a good part of the frame";
        EXPECT_EQ(missing, 0u) << "of " << covered << " pixels the unculled frame covers";
        EXPECT_LE(rim_missing * 100, covered) << "of " << covered << " pixels";
        EXPECT_EQ(lines, 0u) << "of " << covered << " pixels";
    }
}

// ---- Frames without the memory they need ----

std::vector<std::string> boxes;

int32_t keep_box(const char* text, const char*, uint32_t, void*) {
    boxes.emplace_back(text);
    return 1;
}

// What the process has mapped, in bytes.
uint64_t address_space() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The triangles' identities, in array order, into `out`, which takes no
// memory when its capacity suffices.
void triangles_now(std::vector<std::array<int32_t, 4>>& out) {
    PointRecord* points;
    TriangleRecord* tris;
    int32_t n, m;
    stl_GetDataPointers(&points, &n, &tris, &m);
    out.clear();
    for (int32_t t = 1; t <= m; ++t)
        out.push_back({tris[t].P1, tris[t].P2, tris[t].P3, tris[t].Color});
}

bool ascending_by_depth() {
    PointRecord* points;
    TriangleRecord* tris;
    int32_t n, m;
    stl_GetDataPointers(&points, &n, &tris, &m);
    for (int32_t t = 2; t <= m; ++t)
        if (tris[t - 1].Depth > tris[t].Depth) return false;
    return true;
}

// In a process of its own: a model that loads, then an address space that
// leaves its frames `room` bytes to spare. Every frame arrives, showing the
// background or the model; "Out of memory" is said at most once; the
// triangles stay the model's, and in depth order when the frame drew them.
int frame_with_room(uint64_t room) {
    TempFolder dir;
    write_torus(dir / "torus.stl", 500, 300); // 300 000 facets
    Frame f(320, 240);
    load_and_fit(dir / "torus.stl", f.width, f.height);
    // A frame of points first, under no limit: the frame's threads start, as
    // they would have long before in any program, and the buffers that
    // triangles need are yet to come.
    f.s.Details = 1;
    f.render();
    f.s.Details = 3;
    // The test's own memory is all taken before the limit, so that the room
    // is the frame's alone (a process of one or two cores has few malloc
    // arenas with free space to spare).
    std::vector<std::array<int32_t, 4>> model, now;
    triangles_now(model);
    now.reserve(model.size());
    boxes.reserve(8);
    std::sort(model.begin(), model.end());
    kelvra_set_message_box_hook(keep_box, nullptr);
    const rlimit limit{address_space() + room, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
    for (int frame = 0; frame < 3; ++frame) {
        float turn = 0.1f;
        stl_RotateAboutYAxis(&turn);
        const std::size_t boxes_before = boxes.size();
        stl_Render(&f.s);
        int32_t first = -1, last = -1;
        bool drawn = false;
        f.each_pixel([&](int32_t p) {
            if (first < 0) first = p;
            last = p;
            drawn = drawn || p != kBG;
        });
        if (first != kBG || last != kBG) return 3;          // no frame arrived
        if (drawn && boxes.size() > boxes_before) return 6; // said, yet drawn
        if (drawn && !ascending_by_depth()) return 7;
        triangles_now(now);
        std::sort(now.begin(), now.end());
        if (now != model) return 8;
    }
    if (boxes.size() > 1) return 4;
    if (!boxes.empty() && boxes.front() != "Out of memory") return 5;
    return 0;
}

// A model whose records pass 16 MB keeps its frame buffers only while it is
// being turned: the frames are the same either way, and every switch of the
// mark, on or off, before, between or after frames, leaves them alone.
TEST(Turning, KeptBuffersDrawTheSameFrames) {
    TempFolder dir;
    write_torus(dir / "torus.stl", 600, 400); // 480 000 facets, 17 MB of records
    Frame f(320, 240);
    std::vector<std::vector<int32_t>> frames[2];
    for (int turning : {0, 1}) {
        load_and_fit(dir / "torus.stl", f.width, f.height);
        kelvra_set_turning(turning);
        for (int frame = 0; frame < 3; ++frame) {
            float turn = 0.05f;
            stl_RotateAboutYAxis(&turn);
            frames[turning].push_back(f.render());
        }
        kelvra_set_turning(0);
        frames[turning].push_back(f.render()); // at rest again
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    for (std::size_t i = 0; i < frames[0].size(); ++i)
        EXPECT_TRUE(frames[0][i] == frames[1][i]) << "frame " << i;
    EXPECT_NE(std::count(frames[0][0].begin(), frames[0][0].end(), kBG),
              static_cast<std::ptrdiff_t>(frames[0][0].size()));
}

TEST(OutOfMemory, AFrameWithoutRoomShowsTheBackgroundOrTheModel) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#endif
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's threads come and go as its team resizes; small stacks let
    // them start within the limit, so that only the frame's own memory runs
    // short.
    setenv("OMP_STACKSIZE", "256K", 1);
    // Too little for any frame of triangles; enough for one without a second
    // copy of the records; enough for all.
    for (const uint64_t mb : {8, 16, 64}) {
        SCOPED_TRACE(std::to_string(mb) + " MB to spare");
        EXPECT_EXIT(std::exit(frame_with_room(mb << 20)), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
