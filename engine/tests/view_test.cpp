// The view record, the reflection and the whole-model fit, through the
// exports: the map kept beside every transform, setting a view, the parity
// that culling and shading follow, and the fit of a model whose file origin
// lies off its centre.
#include "canvas.h"
#include "store.h"
#include "test_models.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace engine {
namespace {

using testing::build_model;
using testing::Corners;
using testing::make_draw_points;
using testing::same_bytes;
using testing::snapshot;
using testing::Xyz;

kelvra_view view_now() {
    kelvra_view v{};
    kelvra_view_get(&v);
    return v;
}

bool is_identity(const kelvra_view& v) {
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        if (v.linear[k] != id[k]) return false;
    return v.offset[0] == 0 && v.offset[1] == 0 && v.offset[2] == 0;
}

// Where the record puts point i as built.
std::array<double, 3> mapped(const kelvra_view& v, const PointRecord& p) {
    const double b[3] = {p.X0, p.Y0, p.Z0};
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r)
        out[r] = v.linear[3 * r] * b[0] + v.linear[3 * r + 1] * b[1] + v.linear[3 * r + 2] * b[2] +
                 v.offset[r];
    return out;
}

// The largest distance between a point's current place and where the record
// puts it as built.
double record_error() {
    const kelvra_view v = view_now();
    const Store& s = store();
    double worst = 0;
    for (int32_t i = 1; i <= s.point_count; ++i) {
        const PointRecord& p = s.points[i];
        const auto m = mapped(v, p);
        worst =
            std::max({worst, std::fabs(m[0] - p.X), std::fabs(m[1] - p.Y), std::fabs(m[2] - p.Z)});
    }
    return worst;
}

// Points around (500, -200, 50), far from the origin, and triangles of them.
void build_off_centre_model() {
    std::vector<Xyz> points = testing::random_points(60, 100);
    for (Xyz& p : points) p.x += 500, p.y -= 200, p.z += 50;
    std::vector<Corners> triangles;
    for (int32_t t = 0; t < 20; ++t) triangles.push_back({3 * t + 1, 3 * t + 2, 3 * t + 3});
    build_model(points, triangles);
}

void frame(int32_t w, int32_t h) {
    stl_ResizeImage(&w, &h);
}

class ViewRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        store().settings = RenderSettings{};
        store().settings.MoveDistance = 10;
        frame(800, 600);
    }
};

// Each step applied after the ones above it; after each the record maps the
// points as built onto where they are, to within the rounding of the floats.
TEST_F(ViewRecord, EveryTransformKeepsTheMapFromBuiltToCurrent) {
    float a = 0.3f, b = -1.1f, c = 2.5f, size = 0.25f, z = 0.5f, half = std::numbers::pi_v<float>;
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"SetPointHighLow", [] { stl_SetPointHighLow(); }},
        {"CenterModel", [] { stl_CenterModel(); }},
        {"ScaleToFit", [] { stl_ScaleToFit(); }},
        {"kelvra_scale_to_fit", [] { kelvra_scale_to_fit(); }},
        {"RotateAboutXAxis", [&] { stl_RotateAboutXAxis(&a); }},
        {"RotateAboutYAxis", [&] { stl_RotateAboutYAxis(&b); }},
        {"RotateAboutZAxis", [&] { stl_RotateAboutZAxis(&c); }},
        {"ChangeSize", [&] { stl_ChangeSize(&size); }},
        {"ChangeZ", [&] { stl_ChangeZ(&z); }},
        {"MoveUp", [] { stl_MoveUp(); }},
        {"MoveDown", [] { stl_MoveDown(), stl_MoveDown(); }},
        {"MoveLeft", [] { stl_MoveLeft(); }},
        {"MoveRight", [] { stl_MoveRight(), stl_MoveRight(); }},
        {"kelvra_move", [] { kelvra_move(3.5f, -2.25f); }},
        {"kelvra_reflect_y", [] { kelvra_reflect_y(); }},
        {"a half turn", [&] { stl_RotateAboutXAxis(&half); }},
        {"centred again", [] { stl_SetPointHighLow(), stl_CenterModel(); }},
    };
    build_off_centre_model();
    ASSERT_TRUE(is_identity(view_now()));
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        EXPECT_EQ(view_now().known, 1);
        EXPECT_LT(record_error(), 1e-3);
    }
    EXPECT_EQ(view_now().reflected, 1);
    EXPECT_EQ(size, 1.25f); // the export's own answer stays
}

TEST_F(ViewRecord, BuildAndResetStartAfreshSetDataAndFlatteningForget) {
    build_off_centre_model();
    float angle = 0.7f;
    stl_RotateAboutZAxis(&angle);
    kelvra_reflect_y();
    stl_Reset();
    kelvra_view v = view_now();
    EXPECT_TRUE(is_identity(v) && v.reflected == 0 && v.known == 1);

    kelvra_reflect_y();
    stl_CreateSphere();
    v = view_now();
    EXPECT_TRUE(is_identity(v) && v.reflected == 0 && v.known == 1);

    // The client's own points: the record cannot say how they lie.
    kelvra_reflect_y();
    std::vector<PointRecord> points(stl_GetPointCount() + 1);
    std::vector<TriangleRecord> triangles(stl_GetTriangleCount() + 1);
    ArrayDescriptor pd{}, td{};
    pd.data = points.data(), td.data = triangles.data();
    stl_GetDataArrays(&pd, &td);
    stl_SetData(&pd, &td);
    EXPECT_EQ(kelvra_view_get(&v), 0);
    EXPECT_EQ(v.reflected, 1); // the parity is the picture's, and stays

    // Flattened, the model cannot be put back from its points.
    stl_Reset();
    float flat = 0, turn = 0.2f;
    stl_ChangeZ(&flat);
    EXPECT_EQ(kelvra_view_get(&v), 0);
    stl_RotateAboutXAxis(&turn);
    EXPECT_EQ(kelvra_view_get(&v), 0);
    stl_Reset();
    EXPECT_EQ(kelvra_view_get(&v), 1);

    // No model: a build that found no memory.
    ASSERT_FALSE(resize_store(store(), -1, 0, 0));
    EXPECT_EQ(kelvra_view_get(&v), 0);
    EXPECT_EQ(v.known, 0);
    kelvra_reflect_y();
    EXPECT_EQ(kelvra_view_set(&v), 0);
}

TEST_F(ViewRecord, SetPlacesTheBuiltPointsUnderTheView) {
    build_off_centre_model();
    make_draw_points();
    kelvra_view v{};
    const double m[9] = {0, -2, 0.5, 1.5, 0, 0, 0, 0.25, -3}, t[3] = {-250.5, 17, 1e3};
    std::copy(m, m + 9, v.linear), std::copy(t, t + 3, v.offset);
    v.reflected = 7, v.known = 0;
    ASSERT_EQ(kelvra_view_set(&v), 1);
    const Store& s = store();
    for (int32_t i = 1; i <= s.point_count; ++i) {
        const PointRecord& p = s.points[i];
        const auto want = mapped(v, p); // each rounded to float once
        ASSERT_EQ(p.X, static_cast<float>(want[0])) << i;
        ASSERT_EQ(p.Y, static_cast<float>(want[1])) << i;
        ASSERT_EQ(p.Z, static_cast<float>(want[2])) << i;
        const PointRecord& d = s.draw_points[i];
        ASSERT_TRUE(d.X == p.X && d.Y == p.Y && d.Z == p.Z) << i;
    }
    const kelvra_view got = view_now();
    EXPECT_EQ(got.known, 1);
    EXPECT_EQ(got.reflected, 1);
    EXPECT_EQ(std::memcmp(got.linear, v.linear, sizeof v.linear), 0);
    EXPECT_EQ(std::memcmp(got.offset, v.offset, sizeof v.offset), 0);

    // A map that is not finite changes nothing.
    const auto before = snapshot(s.points);
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        for (double* entry : {&v.linear[4], &v.offset[2]}) {
            const double kept = *entry;
            *entry = bad;
            EXPECT_EQ(kelvra_view_set(&v), 0);
            *entry = kept;
        }
    }
    EXPECT_TRUE(same_bytes(snapshot(s.points), before));
    EXPECT_EQ(view_now().reflected, 1);

    // A view read, lost and set again puts every point back.
    float a = 1.2f, size = -0.4f;
    stl_RotateAboutYAxis(&a), stl_ChangeSize(&size), kelvra_move(-40, 12.5f);
    const auto placed = snapshot(s.points);
    const kelvra_view kept = view_now();
    stl_Reset();
    ASSERT_EQ(kelvra_view_set(&kept), 1);
    for (int32_t i = 1; i <= s.point_count; ++i) {
        EXPECT_NEAR(s.points[i].X, placed[i].X, 1e-3);
        EXPECT_NEAR(s.points[i].Y, placed[i].Y, 1e-3);
        EXPECT_NEAR(s.points[i].Z, placed[i].Z, 1e-3);
    }
}

TEST_F(ViewRecord, ReflectionNegatesYAndTwiceComesBack) {
    build_off_centre_model();
    make_draw_points();
    const auto before = snapshot(store().points);
    kelvra_reflect_y();
    const Store& s = store();
    for (int32_t i = 1; i <= s.point_count; ++i) {
        ASSERT_EQ(s.points[i].X, before[i].X);
        ASSERT_EQ(s.points[i].Y, -before[i].Y);
        ASSERT_EQ(s.points[i].Z, before[i].Z);
        ASSERT_EQ(s.draw_points[i].Y, -before[i].Y);
    }
    EXPECT_EQ(view_now().reflected, 1);
    kelvra_reflect_y();
    EXPECT_TRUE(same_bytes(snapshot(s.points), before));
    EXPECT_EQ(view_now().reflected, 0);
}

// ---- The parity in the picture ----

constexpr int32_t kW = 80, kH = 60, kBG = 0xD3D3D3, kFill = 0x336699;

// A frame of surfaces in one colour, culled.
struct Frame {
    RenderSettings s{};
    Frame() {
        s.TargetDC = kelvra_dc_create(kW, kH);
        s.Details = KELVRA_DETAILS_SURFACES;
        s.TriangleColor = kFill;
        s.BGColor = kBG;
        s.BackFaceCull = 1;
        s.DepthSort = 1;
    }
    ~Frame() { kelvra_dc_destroy(s.TargetDC); }
    // The pixels of each colour other than the background's.
    std::map<int32_t, int> render() {
        stl_Render(&s);
        kelvra_surface k{};
        kelvra_dc_surface(s.TargetDC, &k);
        std::map<int32_t, int> seen;
        for (int32_t y = 0; y < k.height; ++y)
            for (int32_t x = 0; x < k.width; ++x) {
                const uint32_t px = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(k.pixels) +
                                                                y * k.stride)[x];
                const auto c = static_cast<int32_t>(canvas::colorref_of(px));
                if (c != kBG) ++seen[c];
            }
        return seen;
    }
};

// A plate of 20 x 20 frame pixels about the origin at z = 0, cut into
// triangles of `cell` pixels that face the viewer as built; each triangle
// with corners of its own (as a file gives them) or sharing a grid's.
void build_plate(float cell, bool shared) {
    const int n = static_cast<int>(20 / cell);
    std::vector<Xyz> points;
    std::vector<Corners> triangles;
    auto at = [&](int i, int j) { return Xyz{-10 + i * cell, -10 + j * cell, 0}; };
    if (shared) {
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) points.push_back(at(i, j));
        auto id = [&](int i, int j) { return j * (n + 1) + i + 1; };
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                triangles.push_back({id(i, j), id(i + 1, j), id(i, j + 1)});
                triangles.push_back({id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
            }
    } else {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                for (const Xyz& p : {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j),
                                     at(i + 1, j + 1), at(i, j + 1)}) {
                    points.push_back(p);
                    const auto k = static_cast<int32_t>(points.size());
                    if (k % 3 == 0) triangles.push_back({k - 2, k - 1, k});
                }
    }
    build_model(points, triangles);
    frame(kW, kH);
}

int drawn(const std::map<int32_t, int>& seen) {
    int sum = 0;
    for (const auto& [colour, count] : seen) sum += count;
    return sum;
}

// Reflected, the plate still turns its face to the viewer and shows whole, in
// its full lit colour; a half turn of the reflected plate, or of the plate as
// built, turns it away and nothing shows. Triangles of a pixel and less
// follow the parity as larger ones do.
TEST(ViewParity, CullingAndShadingFollowTheReflection) {
    struct Case {
        const char* name;
        float cell;
        bool shared;
    } cases[] = {{"file triangles", 5, false},
                 {"shared corners", 5, true},
                 {"below a pixel", 0.5f, false},
                 {"below a pixel, shared", 0.5f, true}};
    kelvra_set_shading(KELVRA_SHADING_LIT);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        build_plate(k.cell, k.shared);
        Frame f;
        const std::map<int32_t, int> as_built = f.render();
        ASSERT_EQ(as_built.size(), 1u);
        EXPECT_EQ(as_built.begin()->first, kFill);
        EXPECT_GE(as_built.begin()->second, 400);

        // Tilted, the plate is shaded darker; reflected face-on again it must
        // have its shade worked out anew, not kept from the tilted frame.
        float tilt = 1;
        stl_RotateAboutXAxis(&tilt);
        EXPECT_NE(f.render().count(kFill), 1u);
        stl_Reset();
        kelvra_reflect_y();
        EXPECT_EQ(f.render(), as_built); // the plate is symmetric in y about the centre row
        EXPECT_LT(store().triangles[1].Facing, 0) << "Facing keeps its formula";
        float half = std::numbers::pi_v<float>;
        stl_RotateAboutYAxis(&half);
        EXPECT_EQ(drawn(f.render()), 0);

        stl_Reset();
        stl_RotateAboutYAxis(&half);
        EXPECT_EQ(drawn(f.render()), 0);
    }
    kelvra_set_shading(KELVRA_SHADING_NONE);
}

// ---- The fit ----

TEST_F(ViewRecord, FitMeasuresTheReachFromTheBoxCentre) {
    // The point farthest from the file's origin, (0, 0, 150), lies 75 from
    // the box's centre; the corners at x = +-100 lie 125 from it.
    build_model({{-100, 0, 0}, {100, 0, 0}, {0, 0, 150}, {0, 10, 0}}, {{1, 2, 3}, {1, 4, 2}});
    stl_SetPointHighLow(), stl_CenterModel();
    kelvra_scale_to_fit();
    double reach = 0;
    const Store& s = store();
    for (int32_t i = 1; i <= s.point_count; ++i) {
        const PointRecord& p = s.points[i];
        reach = std::max(reach, std::hypot(double{p.X}, double{p.Y}, double{p.Z}));
        EXPECT_LT(std::fabs(p.X), 400.0f);
        EXPECT_LT(std::fabs(p.Y), 300.0f);
    }
    EXPECT_NEAR(reach, 0.45 * 600, 1e-3);
    EXPECT_LT(record_error(), 1e-3);

    // A model centred on its file's origin fits as stl_ScaleToFit fits it, bit
    // for bit; the sphere, whose box is off by a few millionths, all but so.
    std::vector<Xyz> symmetric = testing::random_points(40, 300);
    for (std::size_t i = 0; i < 20; ++i)
        symmetric[20 + i] = {-symmetric[i].x, -symmetric[i].y, -symmetric[i].z};
    const std::vector<std::pair<std::string, std::function<void()>>> models = {
        {"cube", stl_CreateCube},
        {"symmetric points", [&] { build_model(symmetric); }},
        {"sphere", stl_CreateSphere},
    };
    for (const auto& [name, make] : models) {
        SCOPED_TRACE(name);
        make();
        stl_Reset(), stl_SetPointHighLow(), stl_CenterModel(), stl_ScaleToFit();
        const auto want = snapshot(s.points);
        stl_Reset(), stl_SetPointHighLow(), stl_CenterModel(), kelvra_scale_to_fit();
        if (name != "sphere") {
            EXPECT_TRUE(same_bytes(snapshot(s.points), want));
            continue;
        }
        for (int32_t i = 1; i <= s.point_count; ++i) EXPECT_NEAR(s.points[i].X, want[i].X, 1e-3);
    }
}

TEST_F(ViewRecord, FitLeavesAModelWithoutReachAsItIs) {
    build_model({{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, {{1, 2, 3}});
    const auto before = snapshot(store().points);
    kelvra_scale_to_fit();
    EXPECT_TRUE(same_bytes(snapshot(store().points), before));
    build_model({{std::numeric_limits<float>::quiet_NaN(), 0, 0}});
    kelvra_scale_to_fit();
    EXPECT_TRUE(std::isnan(store().points[1].X));
}

} // namespace
} // namespace engine
