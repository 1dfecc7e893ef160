// The print check through the library as a client sees it: overhangs and
// the mesh's faults in the pixels of small frames of real STL files.
#include "canvas.h"
#include "temp_folder.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Vec = std::array<float, 3>;
using Facet = std::array<Vec, 3>;

constexpr int32_t kBG = 0xD3D3D3, kTriangleColor = 0x808000, kOverhang = 0x2020E0;
constexpr int32_t kOpen = 0x00E6FF, kNonManifold = 0xFF00FF, kFlipped = 0x008CFF;
constexpr int32_t kSize = 200;

// The box lo..hi, its facets wound outward; corner c of the box is
// (c & 1 ? hi : lo) on x, (c & 2) on y, (c & 4) on z.
std::vector<Facet> box(Vec lo, Vec hi) {
    auto corner = [&](int c) {
        return Vec{c & 1 ? hi[0] : lo[0], c & 2 ? hi[1] : lo[1], c & 4 ? hi[2] : lo[2]};
    };
    const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                              {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    std::vector<Facet> out;
    for (const auto& f : faces) out.push_back({corner(f[0]), corner(f[1]), corner(f[2])});
    return out;
}

void load(const std::vector<Facet>& facets) {
    TempFolder dir;
    const std::string path = dir / "part.stl";
    {
        std::ofstream out(path, std::ios::binary);
        const std::string header(80, '\0');
        out.write(header.data(), 80);
        const auto count = static_cast<uint32_t>(facets.size());
        out.write(reinterpret_cast<const char*>(&count), 4);
        for (const Facet& f : facets) {
            const float normal[3] = {0, 0, 0};
            const uint16_t attributes = 0;
            out.write(reinterpret_cast<const char*>(normal), 12);
            out.write(reinterpret_cast<const char*>(f.data()), 36);
            out.write(reinterpret_cast<const char*>(&attributes), 2);
        }
    }
    BSTR text = SysAllocStringByteLen(path.c_str(), static_cast<uint32_t>(path.size()));
    stl_LoadObjectFromFile(&text);
    SysFreeString(text);
    ASSERT_EQ(stl_GetTriangleCount(), static_cast<int32_t>(facets.size()));
}

void turn_x(float angle) {
    stl_RotateAboutXAxis(&angle);
}

// Surfaces in one colour, culled and sorted, without lines, in a square frame
// whose centre is the model's origin.
struct Frame {
    RenderSettings s{};
    uint32_t target;

    Frame() {
        target = kelvra_dc_create(kSize, kSize);
        int32_t w = kSize, h = kSize;
        stl_ResizeImage(&w, &h);
        s.TargetDC = target;
        s.Details = 3;
        s.TriangleColor = kTriangleColor;
        s.BGColor = kBG;
        s.BackFaceCull = 1;
        s.DepthSort = 1;
        s.PointSize = 1;
    }
    ~Frame() {
        kelvra_dc_destroy(target);
        kelvra_set_overhang(0, kOverhang);
        kelvra_show_faults(0);
    }

    std::vector<int32_t> render() {
        stl_Render(&s);
        kelvra_surface k{};
        kelvra_dc_surface(target, &k);
        std::vector<int32_t> px;
        for (int32_t y = 0; y < k.height; ++y)
            for (int32_t x = 0; x < k.width; ++x)
                px.push_back(static_cast<int32_t>(canvas::colorref_of(reinterpret_cast<uint32_t*>(
                    reinterpret_cast<char*>(k.pixels) + y * k.stride)[x])));
        return px;
    }
};

int32_t at(const std::vector<int32_t>& px, double x, double y) {
    return px[static_cast<std::size_t>(std::lround(y)) * kSize +
              static_cast<std::size_t>(std::lround(x))];
}

int count(const std::vector<int32_t>& px, int32_t colour) {
    return static_cast<int>(std::count(px.begin(), px.end(), colour));
}

// The distance of pixel (x, y) from the frame segment a..b.
double distance_to(double x, double y, std::array<double, 2> a, std::array<double, 2> b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double t =
        std::clamp(((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - a[0] - t * dx, y - a[1] - t * dy);
}

// Every pixel of `colour` lies within two pixels of one of the segments, and
// each segment's middle shows it.
void expect_only_along(const std::vector<int32_t>& px, int32_t colour,
                       const std::vector<std::array<std::array<double, 2>, 2>>& segments) {
    int stray = 0;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x) {
            if (px[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)] != colour)
                continue;
            bool near = false;
            for (const auto& s : segments) near = near || distance_to(x, y, s[0], s[1]) <= 2;
            stray += !near;
        }
    EXPECT_EQ(stray, 0);
    for (const auto& s : segments) {
        bool shown = false;
        const double mx = (s[0][0] + s[1][0]) / 2, my = (s[0][1] + s[1][1]) / 2;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) shown = shown || at(px, mx + dx, my + dy) == colour;
        EXPECT_TRUE(shown) << "segment through " << mx << ", " << my;
    }
}

// A pillar standing on the bed (z = 0) under a wider slab.
std::vector<Facet> mushroom() {
    std::vector<Facet> f = box({-10, -10, 0}, {10, 10, 40});
    for (const Facet& g : box({-50, -50, 40}, {50, 50, 50})) f.push_back(g);
    return f;
}

TEST(Overhangs, MushroomShowsTheSlabsUndersideFromBelowAndNothingFromTheTop) {
    load(mushroom());
    Frame frame;
    ASSERT_EQ(kelvra_set_overhang(45, kOverhang), 1);
    const std::vector<int32_t> top = frame.render();
    EXPECT_EQ(count(top, kOverhang), 0);
    EXPECT_EQ(at(top, 100, 100), kTriangleColor);

    turn_x(std::numbers::pi_v<float>); // seen from below
    const std::vector<int32_t> below = frame.render();
    EXPECT_EQ(at(below, 100, 100), kTriangleColor); // the pillar's foot, on the bed
    EXPECT_EQ(at(below, 100 + 30, 100 + 30), kOverhang);
    EXPECT_EQ(at(below, 100 - 40, 100 + 20), kOverhang);
    EXPECT_EQ(at(below, 100 + 5, 100 - 5), kTriangleColor);
    // Only the slab's underside: 100 x 100 less the pillar's 20 x 20 in front.
    EXPECT_NEAR(count(below, kOverhang), 100 * 100 - 20 * 20, 450);
    EXPECT_DOUBLE_EQ(kelvra_overhang_area(), 100.0 * 100.0);

    // Off, every pixel is as without it.
    kelvra_set_overhang(0, kOverhang);
    const std::vector<int32_t> off = frame.render();
    EXPECT_EQ(count(off, kOverhang), 0);
    EXPECT_EQ(kelvra_overhang_area(), 0);
}

TEST(Overhangs, SixtyDegreeChamferIsMarkedAtSeventyAndNotAtFortyFive) {
    // A block on the bed whose underside rises at 60 degrees from the horizontal
    // along y: its normal's z part is -cos 60.
    const float s = std::sin(std::numbers::pi_v<float> / 3),
                c = std::cos(std::numbers::pi_v<float> / 3);
    const Vec a{-40, -30, 10}, b{40, -30, 10};
    const Vec d{-40, -30 + 60 * c, 10 + 60 * s}, e{40, -30 + 60 * c, 10 + 60 * s};
    std::vector<Facet> f = {{a, d, e}, {a, e, b}};              // the chamfer, facing down
    f.push_back({Vec{-5, -5, 0}, Vec{5, 5, 0}, Vec{5, -5, 0}}); // the foot on the bed
    load(f);
    Frame frame;
    turn_x(std::numbers::pi_v<float>);
    struct Case {
        double degrees;
        bool marked;
    };
    for (const Case k : {Case{70, true}, Case{45, false}, Case{61, true}, Case{59, false}}) {
        ASSERT_EQ(kelvra_set_overhang(k.degrees, kOverhang), 1);
        const std::vector<int32_t> px = frame.render();
        EXPECT_EQ(at(px, 100 + 20, 100 + 15) == kOverhang, k.marked) << k.degrees;
        EXPECT_EQ(at(px, 100 + 3, 100 + 2), kTriangleColor) << k.degrees; // the foot
    }
}

TEST(Overhangs, AnglesOutsideZeroToNinetyAreRefused) {
    ASSERT_EQ(kelvra_set_overhang(30, kOverhang), 1);
    for (double bad : {-1.0, 90.5, std::nan("")}) EXPECT_EQ(kelvra_set_overhang(bad, 0), 0) << bad;
    EXPECT_EQ(kelvra_set_overhang(90, kOverhang), 1);
    EXPECT_EQ(kelvra_set_overhang(0, kOverhang), 1);
}

// The box -40..40 on every axis, seen from the top.
constexpr Vec kLo{-40, -40, -40}, kHi{40, 40, 40};

// The report's faults kept for the model, as the viewer's report keeps them.
void find_faults() {
    kelvra_mesh_job* job = kelvra_mesh_job_begin();
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(kelvra_mesh_job_find_faults(job), 1);
    kelvra_mesh_report report;
    EXPECT_EQ(kelvra_mesh_job_run(job, &report, nullptr), KELVRA_REPORT_DONE);
    EXPECT_EQ(kelvra_mesh_job_keep_faults(job), 1);
    kelvra_mesh_job_free(job);
}

std::vector<int32_t> with_faults(Frame& frame) {
    find_faults();
    kelvra_show_faults(1);
    return frame.render();
}

TEST(Faults, ClosedBoxDrawsTheSameWithFaultsShown) {
    load(box(kLo, kHi));
    Frame frame;
    turn_x(-0.5f);
    const std::vector<int32_t> plain = frame.render();
    EXPECT_EQ(with_faults(frame), plain);
    EXPECT_EQ(kelvra_fault_places(nullptr, nullptr, nullptr), 0);
    frame.s.Details = 2;
    kelvra_show_faults(0);
    const std::vector<int32_t> lines = frame.render();
    kelvra_show_faults(1);
    EXPECT_EQ(frame.render(), lines);
}

TEST(Faults, BoxWithAFacetMissingMarksTheHolesThreeEdgesOnly) {
    std::vector<Facet> f = box(kLo, kHi);
    f.erase(f.begin() + 2); // corners 4, 5, 7 of the top
    load(f);
    Frame frame;
    const std::vector<int32_t> px = with_faults(frame);
    // Corners 4 (-40, -40), 5 (40, -40) and 7 (40, 40) on the frame.
    expect_only_along(
        px, kOpen, {{{{60, 60}, {140, 60}}}, {{{140, 60}, {140, 140}}}, {{{60, 60}, {140, 140}}}});
    EXPECT_EQ(count(px, kNonManifold) + count(px, kFlipped), 0);
    int64_t open = 0, nm = 0, flipped = 0;
    EXPECT_EQ(kelvra_fault_places(&open, &nm, &flipped), 3);
    EXPECT_EQ(open, 3);
    // In lines mode as well, and not in points mode.
    frame.s.Details = 2;
    expect_only_along(
        frame.render(), kOpen,
        {{{{60, 60}, {140, 60}}}, {{{140, 60}, {140, 140}}}, {{{60, 60}, {140, 140}}}});
    frame.s.Details = 1;
    EXPECT_EQ(count(frame.render(), kOpen), 0);
}

TEST(Faults, TwoBoxesSharingAnEdgeMarkItNonManifold) {
    // A step: the upper box stands on the lower's far half, touching it along
    // the edge y = z = 0 only.
    std::vector<Facet> f = box({-40, -40, -40}, {40, 0, 0});
    for (const Facet& g : box({-40, 0, 0}, {40, 40, 40})) f.push_back(g);
    load(f);
    Frame frame;
    turn_x(-0.5f);
    const std::vector<int32_t> px = with_faults(frame);
    // Where the edge's ends lie now.
    std::array<std::array<double, 2>, 2> edge{};
    PointRecord* points;
    TriangleRecord* triangles;
    int32_t n, m;
    stl_GetDataPointers(&points, &n, &triangles, &m);
    for (int32_t i = 1; i <= n; ++i)
        if (points[i].Y0 == 0 && points[i].Z0 == 0)
            edge[points[i].X0 > 0] = {100.0 + points[i].X, 100.0 + points[i].Y};
    expect_only_along(px, kNonManifold, {edge});
    EXPECT_EQ(count(px, kOpen) + count(px, kFlipped), 0);
    kelvra_fault_place place{};
    ASSERT_EQ(kelvra_get_fault_place(0, &place), 1);
    EXPECT_EQ(place.kind, KELVRA_FAULT_NON_MANIFOLD_EDGE);
    EXPECT_NEAR(place.size, 80, 1e-4);
    EXPECT_NEAR(place.center[0], 0, 1e-4);
    EXPECT_EQ(kelvra_get_fault_place(1, &place), 0);
}

TEST(Faults, BoxWithAFacetFlippedMarksThatFacet) {
    std::vector<Facet> f = box(kLo, kHi);
    std::swap(f[2][1], f[2][2]); // the top's facet on corners 4, 5, 7
    load(f);
    Frame frame;
    const std::vector<int32_t> plain = frame.render();
    EXPECT_EQ(at(plain, 100 + 20, 100 - 20), kBG); // culled: a hole to the background
    const std::vector<int32_t> px = with_faults(frame);
    EXPECT_EQ(at(px, 100 + 20, 100 - 20), kFlipped); // inside the flipped facet
    EXPECT_EQ(at(px, 100 - 20, 100 + 20), kTriangleColor);
    EXPECT_EQ(count(px, kOpen) + count(px, kNonManifold), 0);
    EXPECT_NEAR(count(px, kFlipped), 80 * 80 / 2, 120);
    int64_t flipped = 0;
    EXPECT_EQ(kelvra_fault_places(nullptr, nullptr, &flipped), 1);
    EXPECT_EQ(flipped, 1);
    // A new model keeps none of them.
    stl_CreateCube();
    EXPECT_EQ(kelvra_fault_places(nullptr, nullptr, nullptr), 0);
}

} // namespace
