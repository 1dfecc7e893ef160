// Sections: the figures against answers worked out apart from the engine
// (exact polygons, and a small slicer of its own that sums the cut's area
// from oriented segments without chaining them), and the frames that show
// the cut.
#include "section/section.h"
#include "test_models.h"

#include <canvas.h>
#include <cmath>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <numbers>
#include <vector>

namespace {

using engine::store;
using engine::testing::build_model;
using engine::testing::Corners;
using engine::testing::Xyz;

struct Mesh {
    std::vector<Xyz> points;
    std::vector<Corners> triangles;

    // A quad a-b-c-d as two triangles, wound as given.
    void quad(int32_t a, int32_t b, int32_t c, int32_t d) {
        triangles.push_back({a, b, c});
        triangles.push_back({a, c, d});
    }
    void add(const Mesh& other) {
        const auto base = static_cast<int32_t>(points.size());
        points.insert(points.end(), other.points.begin(), other.points.end());
        for (const Corners& t : other.triangles)
            triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    }
    void build() const { build_model(points, triangles); }
};

// A closed box, wound outwards.
Mesh box(float x0, float y0, float z0, float x1, float y1, float z1) {
    Mesh m;
    for (int i = 0; i < 8; ++i)
        m.points.push_back({i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0});
    // Corner k + 1 is point k: bit 0 x, bit 1 y, bit 2 z.
    m.quad(1, 3, 4, 2), m.quad(5, 6, 8, 7); // z0, z1
    m.quad(1, 2, 6, 5), m.quad(3, 7, 8, 4); // y0, y1
    m.quad(1, 5, 7, 3), m.quad(2, 4, 8, 6); // x0, x1
    return m;
}

// A thick-walled tube along z of `sides`-gon rings, outer radius R, inner r,
// with rings at every z of `levels`, closed by annuli at both ends.
Mesh tube(int sides, double R, double r, const std::vector<float>& levels) {
    Mesh m;
    const int count = static_cast<int>(levels.size());
    auto at = [&](int level, int k, bool outer) {
        return 1 + (level * 2 + (outer ? 0 : 1)) * sides + (k % sides);
    };
    for (int level = 0; level < count; ++level)
        for (int ring = 0; ring < 2; ++ring)
            for (int k = 0; k < sides; ++k) {
                const double a = 2 * std::numbers::pi * k / sides, radius = ring ? r : R;
                m.points.push_back(
                    {float(radius * std::cos(a)), float(radius * std::sin(a)), levels[level]});
            }
    for (int level = 0; level + 1 < count; ++level)
        for (int k = 0; k < sides; ++k) {
            m.quad(at(level, k, true), at(level, k + 1, true), at(level + 1, k + 1, true),
                   at(level + 1, k, true));
            m.quad(at(level, k, false), at(level + 1, k, false), at(level + 1, k + 1, false),
                   at(level, k + 1, false));
        }
    for (int k = 0; k < sides; ++k) {
        const int top = count - 1;
        m.quad(at(0, k, true), at(0, k, false), at(0, k + 1, false), at(0, k + 1, true));
        m.quad(at(top, k, true), at(top, k + 1, true), at(top, k + 1, false), at(top, k, false));
    }
    return m;
}

double polygon_area(int sides, double radius) {
    return sides * radius * radius * std::sin(2 * std::numbers::pi / sides) / 2;
}
double polygon_perimeter(int sides, double radius) {
    return 2 * sides * radius * std::sin(std::numbers::pi / sides);
}

engine::section::Figures figures_at(int32_t axis, double at) {
    const engine::Store& s = store();
    const engine::section::Plane plane{axis, at};
    const auto cuts = engine::section::slice(s.points.data(), s.point_count, s.triangles.data(),
                                             s.triangle_count, plane);
    return engine::section::measure(s.points.data(), engine::section::chain(s.points.data(), cuts),
                                    plane);
}

TEST(SectionFigures, BoxAcrossEachAxisAtItsFacesAndThroughItsEdges) {
    box(0, 0, 0, 20, 10, 4).build();
    struct Case {
        int32_t axis;
        double at, area, perimeter;
        int64_t loops;
    };
    const Case cases[] = {
        {2, 2, 200, 60, 1}, {0, 10, 40, 28, 1}, {1, 2.5, 80, 48, 1},
        {2, 4, 200, 60, 1}, // the top face: its corners count as above the plane
        {2, 0, 0, 0, 0},    // the bottom face: its corners lie above, none below
        {0, 20, 40, 28, 1}, {0, 0, 0, 0, 0},    {2, 4.5, 0, 0, 0},
        {2, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto f = figures_at(c.axis, c.at);
        EXPECT_DOUBLE_EQ(f.area, c.area) << c.axis << " " << c.at;
        EXPECT_DOUBLE_EQ(f.perimeter, c.perimeter) << c.axis << " " << c.at;
        EXPECT_EQ(f.loops, c.loops) << c.axis << " " << c.at;
        EXPECT_EQ(f.open_chains, 0);
        EXPECT_EQ(f.has_box, c.loops > 0);
    }
    const auto f = figures_at(1, 2.5);
    EXPECT_EQ((std::vector<double>(f.min, f.min + 3)), (std::vector<double>{0, 2.5, 0}));
    EXPECT_EQ((std::vector<double>(f.max, f.max + 3)), (std::vector<double>{20, 2.5, 4}));

    // A plane along a diagonal through corners: an octahedron cut at its
    // equator, whose four corners lie on the plane.
    Mesh octahedron;
    octahedron.points = {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}, {0, 0, 10}, {0, 0, -10}};
    for (int k = 0; k < 4; ++k) {
        octahedron.triangles.push_back({1 + k, 1 + (k + 1) % 4, 5});
        octahedron.triangles.push_back({1 + (k + 1) % 4, 1 + k, 6});
    }
    octahedron.build();
    const auto equator = figures_at(2, 0);
    EXPECT_DOUBLE_EQ(equator.area, 200);
    EXPECT_EQ(equator.loops, 1);
    EXPECT_EQ(figures_at(0, 10).loops, 0); // touching a corner is no loop
}

TEST(SectionFigures, TubeWithRingsOnThePlaneHasTwoLoopsAndAnOpenBore) {
    const int sides = 24;
    tube(sides, 30, 18, {-10, 0, 5, 10}).build();
    for (double at : {0.0, 2.5, 5.0}) {
        const auto f = figures_at(2, at);
        EXPECT_EQ(f.loops, 2) << at;
        // The rings' corners are single-precision.
        EXPECT_NEAR(f.area, polygon_area(sides, 30) - polygon_area(sides, 18), 1e-3) << at;
        EXPECT_NEAR(f.perimeter, polygon_perimeter(sides, 30) + polygon_perimeter(sides, 18), 1e-4)
            << at;
    }
}

TEST(SectionFigures, TwoSeparateBoxesAddUp) {
    Mesh two = box(0, 0, 0, 10, 10, 10);
    two.add(box(20, 0, 0, 25, 4, 6));
    two.build();
    const auto f = figures_at(2, 3);
    EXPECT_EQ(f.loops, 2);
    EXPECT_DOUBLE_EQ(f.area, 100 + 20);
    EXPECT_DOUBLE_EQ(f.perimeter, 40 + 18);
    EXPECT_EQ(f.max[0], 25);
    EXPECT_EQ(figures_at(2, 7).loops, 1); // above the small one
}

TEST(SectionFigures, AnOpenMeshGivesOpenChainsAndNoArea) {
    Mesh open = box(0, 0, 0, 10, 10, 10);
    open.triangles.resize(10); // no x1 face
    open.build();
    const auto f = figures_at(2, 5);
    EXPECT_EQ(f.loops, 0);
    EXPECT_EQ(f.open_chains, 1);
    EXPECT_DOUBLE_EQ(f.area, 0);
    EXPECT_DOUBLE_EQ(f.perimeter, 30);
}

// The test's own slicer: each crossing triangle's segment, oriented by the
// triangle's outward normal n as a x n goes (a the plane's normal), adds its
// part of the enclosed area by Green's theorem; holes wind the other way and
// take theirs away. Nothing is chained.
struct Reference {
    double area = 0, perimeter = 0;
};
Reference reference_slice(const Mesh& m, int axis, double at) {
    Reference ref;
    double twice = 0;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (const Corners& t : m.triangles) {
        double p[3][3];
        for (int k = 0; k < 3; ++k) {
            const Xyz& q = m.points[t[k] - 1];
            p[k][0] = q.x, p[k][1] = q.y, p[k][2] = q.z;
        }
        std::vector<std::array<double, 3>> cut;
        for (int k = 0; k < 3; ++k) {
            const double* a = p[k];
            const double* b = p[(k + 1) % 3];
            if ((a[axis] >= at) == (b[axis] >= at)) continue;
            const double s = (at - a[axis]) / (b[axis] - a[axis]);
            cut.push_back(
                {a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]), a[2] + s * (b[2] - a[2])});
        }
        if (cut.size() != 2) continue;
        double e1[3], e2[3], n[3];
        for (int c = 0; c < 3; ++c) e1[c] = p[1][c] - p[0][c], e2[c] = p[2][c] - p[0][c];
        for (int c = 0; c < 3; ++c)
            n[c] = e1[(c + 1) % 3] * e2[(c + 2) % 3] - e1[(c + 2) % 3] * e2[(c + 1) % 3];
        // a x n in the plane's (u, v): a = e_axis.
        const double du = -n[v], dv = n[u];
        auto s = cut[0], e = cut[1];
        if ((e[u] - s[u]) * du + (e[v] - s[v]) * dv < 0) std::swap(s, e);
        twice += s[u] * e[v] - e[u] * s[v];
        ref.perimeter += std::hypot(e[0] - s[0], e[1] - s[1], e[2] - s[2]);
    }
    ref.area = std::fabs(twice) / 2;
    return ref;
}

// A torus with bumps on its surface, wound outwards.
Mesh bumpy_torus(int around, int tube_sides) {
    Mesh m;
    const double R = 60, r = 20;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube_sides; ++j) {
            const double a = 2 * std::numbers::pi * i / around;
            const double b = 2 * std::numbers::pi * j / tube_sides;
            const double radius = r + 3 * std::sin(5 * a) * std::cos(3 * b);
            m.points.push_back({float((R + radius * std::cos(b)) * std::cos(a)),
                                float((R + radius * std::cos(b)) * std::sin(a)),
                                float(radius * std::sin(b))});
        }
    auto at = [&](int i, int j) { return 1 + (i % around) * tube_sides + (j % tube_sides); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube_sides; ++j)
            m.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return m;
}

TEST(SectionFigures, BumpyTorusAgreesWithASlicerOfItsOwn) {
    const Mesh torus = bumpy_torus(90, 40);
    torus.build();
    struct Case {
        int axis;
        double at;
        int64_t loops;
    };
    for (const Case c : {Case{2, 0.0, 2}, Case{2, 7.3, 2}, Case{2, -15.5, 2}, Case{0, 0.0, 2},
                         Case{1, 61.0, 1}, Case{0, 75.0, 1}}) {
        const auto f = figures_at(c.axis, c.at);
        const Reference ref = reference_slice(torus, c.axis, c.at);
        EXPECT_EQ(f.loops, c.loops) << c.axis << " " << c.at;
        EXPECT_EQ(f.open_chains, 0);
        EXPECT_GT(ref.area, 100);
        EXPECT_NEAR(f.area, ref.area, 1e-9 * ref.area) << c.axis << " " << c.at;
        EXPECT_NEAR(f.perimeter, ref.perimeter, 1e-9 * ref.perimeter) << c.axis << " " << c.at;
    }
}

TEST(SectionExports, BadPlanesAreRefusedAndChangeNothing) {
    box(0, 0, 0, 10, 10, 10).build();
    kelvra_section_figures f{};
    f.area = 7;
    EXPECT_EQ(kelvra_measure_section(0, 1, &f), KELVRA_REPORT_BAD_PLANE);
    EXPECT_EQ(f.area, 0);
    EXPECT_EQ(kelvra_measure_section(4, 1, &f), KELVRA_REPORT_BAD_PLANE);
    EXPECT_EQ(kelvra_measure_section(KELVRA_SECTION_Z, NAN, &f), KELVRA_REPORT_BAD_PLANE);
    EXPECT_EQ(kelvra_measure_section(KELVRA_SECTION_Z, INFINITY, &f), KELVRA_REPORT_BAD_PLANE);
    EXPECT_EQ(kelvra_measure_section(KELVRA_SECTION_Z, 5, &f), KELVRA_REPORT_DONE);
    EXPECT_DOUBLE_EQ(f.area, 100);

    const kelvra_section good{KELVRA_SECTION_Z, KELVRA_KEEP_ABOVE, 5, 255, 0};
    ASSERT_EQ(kelvra_set_section(&good), 1);
    for (const kelvra_section bad : {kelvra_section{4, 0, 5, 0, 0}, kelvra_section{-1, 0, 5, 0, 0},
                                     kelvra_section{3, 2, 5, 0, 0}, kelvra_section{3, 0, NAN, 0, 0},
                                     kelvra_section{3, 0, -INFINITY, 0, 0}})
        EXPECT_EQ(kelvra_set_section(&bad), 0);
    EXPECT_EQ(kelvra_set_section(nullptr), 0);
    EXPECT_EQ(store().section.keep, KELVRA_KEEP_ABOVE);
    EXPECT_EQ(store().section.at, 5);
    const kelvra_section off{};
    EXPECT_EQ(kelvra_set_section(&off), 1);
}

// ---- Frames ----

constexpr int32_t kBG = 0xD3D3D3, kCap = 0x0080FF, kLine = 0;

// A client's frame of the model as built, seen from +z.
struct Frame {
    RenderSettings s{};
    uint32_t dc;
    int32_t width, height;

    Frame(int32_t w, int32_t h) : dc(kelvra_dc_create(w, h)), width(w), height(h) {
        s.TargetDC = dc;
        s.Details = KELVRA_DETAILS_SURFACES;
        s.Gradient = 1;
        s.LineColor = kLine;
        s.TriangleColor = 128;
        s.PointColor = 0xFF0000;
        s.PointSize = 2;
        s.BGColor = kBG;
        s.BackFaceCull = 1;
        s.DepthSort = 1;
        s.SurfaceLines = 1;
        s.GradientDir = 3;
        stl_ResizeImage(&width, &height);
    }
    ~Frame() {
        const kelvra_section off{};
        kelvra_set_section(&off);
        kelvra_dc_destroy(dc);
    }
    void cut(int32_t axis, double at, int32_t keep) {
        const kelvra_section section{axis, keep, at, kCap, 0};
        ASSERT_EQ(kelvra_set_section(&section), 1);
    }
    std::vector<int32_t> render() {
        stl_Render(&s);
        kelvra_surface k{};
        kelvra_dc_surface(dc, &k);
        std::vector<int32_t> out;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                out.push_back(static_cast<int32_t>(canvas::colorref_of(reinterpret_cast<uint32_t*>(
                    reinterpret_cast<char*>(k.pixels) + y * k.stride)[x])));
        return out;
    }
    int32_t at(const std::vector<int32_t>& picture, int32_t x, int32_t y) const {
        return picture[static_cast<std::size_t>((height / 2 + y) * width + width / 2 + x)];
    }
};

// The same facets with three points of their own each, as a file's.
Mesh unshared(const Mesh& m) {
    Mesh out;
    for (const Corners& t : m.triangles) {
        const auto base = static_cast<int32_t>(out.points.size());
        for (int32_t c : t) out.points.push_back(m.points[static_cast<std::size_t>(c - 1)]);
        out.triangles.push_back({base + 1, base + 2, base + 3});
    }
    return out;
}

class SectionFrames : public ::testing::TestWithParam<bool> {};

TEST_P(SectionFrames, TheCutTubeFromTheTopShowsTheRingAndTheOpenBore) {
    const Mesh model = tube(48, 60, 30, {-40, -10, 10, 40});
    (GetParam() ? unshared(model) : model).build();
    Frame frame(200, 200);
    const std::vector<int32_t> whole = frame.render();
    EXPECT_NE(frame.at(whole, 45, 0), kCap);

    frame.cut(KELVRA_SECTION_Z, 0, KELVRA_KEEP_BELOW); // the cap faces the viewer
    std::vector<int32_t> cut = frame.render();
    for (auto [x, y] : {std::pair{45, 0}, {-45, 0}, {0, 45}, {0, -45}, {32, 32}}) {
        EXPECT_EQ(frame.at(cut, x, y), kCap) << x << " " << y;
    }
    EXPECT_EQ(frame.at(cut, 0, 0), kBG);    // down the bore
    EXPECT_EQ(frame.at(cut, 70, 0), kBG);   // beside the tube
    EXPECT_EQ(frame.at(cut, 60, 0), kLine); // the cap's outline

    // The other side's cap faces away: what shows is the tube's top.
    frame.cut(KELVRA_SECTION_Z, 0, KELVRA_KEEP_ABOVE);
    cut = frame.render();
    EXPECT_NE(frame.at(cut, 45, 0), kCap);
    EXPECT_NE(frame.at(cut, 45, 0), kBG);
    EXPECT_EQ(frame.at(cut, 0, 0), kBG);

    // Mirrored in y the cap still faces +z: the parity keeps it so.
    kelvra_reflect_y();
    frame.cut(KELVRA_SECTION_Z, 0, KELVRA_KEEP_BELOW);
    cut = frame.render();
    EXPECT_EQ(frame.at(cut, 45, 3), kCap);
    frame.cut(KELVRA_SECTION_Z, 0, KELVRA_KEEP_ABOVE);
    EXPECT_NE(frame.at(frame.render(), 45, 3), kCap);
    kelvra_reflect_y();

    // Lit, the cap seen square on keeps its colour.
    kelvra_set_shading(KELVRA_SHADING_LIT);
    frame.cut(KELVRA_SECTION_Z, 0, KELVRA_KEEP_BELOW);
    EXPECT_EQ(frame.at(frame.render(), 45, 0), kCap);
    kelvra_set_shading(KELVRA_SHADING_NONE);

    // Off again, every pixel is as before any section.
    const kelvra_section off{};
    kelvra_set_section(&off);
    EXPECT_EQ(frame.render(), whole);
}

TEST_P(SectionFrames, NothingBeyondThePlaneIsDrawnInAnyMode) {
    const Mesh model = box(-50, -40, -30, 50, 40, 30);
    (GetParam() ? unshared(model) : model).build();
    for (int32_t details : {KELVRA_DETAILS_POINTS, KELVRA_DETAILS_LINES, KELVRA_DETAILS_SURFACES}) {
        Frame frame(160, 120);
        frame.s.Details = details;
        frame.s.PointSize = 1;
        // Across x at 10 and seen from +z: the plane is edge-on, a line.
        frame.cut(KELVRA_SECTION_X, 10, KELVRA_KEEP_BELOW);
        const std::vector<int32_t> picture = frame.render();
        for (int32_t y = -60; y < 60; ++y)
            for (int32_t x = 14; x < 80; ++x)
                ASSERT_EQ(frame.at(picture, x, y), kBG) << details << ": " << x << " " << y;
        if (details == KELVRA_DETAILS_SURFACES) EXPECT_NE(frame.at(picture, 5, 10), kBG);
        if (details == KELVRA_DETAILS_LINES) EXPECT_EQ(frame.at(picture, 10, 10), kLine);
        EXPECT_NE(frame.at(picture, -50, -40), kBG) << details;
    }
}

INSTANTIATE_TEST_SUITE_P(SharedOrAFilesPoints, SectionFrames, ::testing::Bool());

} // namespace
