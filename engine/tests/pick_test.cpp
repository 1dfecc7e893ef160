// Picking points on the picture through the library as a client sees it,
// checked against a parallel ray cast over the engine's own coordinates: the
// nearest surface under a pixel, snapping only to corners the frame shows,
// nothing over the background, and the same answers with and without the
// per-pixel record.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 160, kHeight = 120;

enum class Model { Sphere, Cube, Ship };

const char* name_of(Model m) {
    switch (m) {
    case Model::Sphere:
        return "sphere";
    case Model::Cube:
        return "cube";
    case Model::Ship:
        return "ship";
    }
    return "";
}

struct Engine {
    PointRecord* points = nullptr;
    int32_t n = 0;
    TriangleRecord* triangles = nullptr;
    int32_t m = 0;
    float cx = kWidth / 2.0f, cy = kHeight / 2.0f;

    void refresh() { stl_GetDataPointers(&points, &n, &triangles, &m); }
    // Where the frame draws point i, in pick positions.
    double fx(int32_t i) const { return double{cx} + points[i].X + 0.5; }
    double fy(int32_t i) const { return double{cy} + points[i].Y + 0.5; }
    // Frame pixels per unit as built: the turns and the fit keep angles.
    double scale() const {
        for (int32_t i = 2; i <= n; ++i) {
            const PointRecord &a = points[1], &b = points[i];
            const double built = std::hypot(b.X0 - a.X0, b.Y0 - a.Y0, b.Z0 - a.Z0);
            if (built > 0) return std::hypot(b.X - a.X, b.Y - a.Y, b.Z - a.Z) / built;
        }
        return 1;
    }
};

RenderSettings surfaces(uint32_t dc) {
    RenderSettings s{};
    s.TargetDC = dc;
    s.Details = 3;
    s.Gradient = 1;
    s.TriangleColor = 128;
    s.BGColor = 13882323;
    s.BackFaceCull = 1;
    s.DepthSort = 1;
    s.PointSize = 2;
    s.SurfaceLines = 1;
    s.GradientDir = 3;
    return s;
}

// Builds the model and fits it as the viewer does, then turns it at random.
void build(Model model, std::mt19937& random) {
    int32_t dir = 3;
    stl_SetGradientDir(&dir);
    switch (model) {
    case Model::Sphere:
        stl_CreateSphere();
        break;
    case Model::Cube:
        stl_CreateCube();
        break;
    case Model::Ship: {
        const std::string path = KELVRA_SHIP;
        BSTR text = SysAllocStringByteLen(path.c_str(), static_cast<uint32_t>(path.size()));
        stl_LoadObjectFromFile(&text);
        SysFreeString(text);
        break;
    }
    }
    int32_t w = kWidth, h = kHeight;
    stl_ResizeImage(&w, &h);
    stl_SetPointHighLow();
    stl_CenterModel();
    stl_ScaleToFit();
    std::uniform_real_distribution<float> turn(-3.14159f, 3.14159f);
    float a = turn(random), b = turn(random), c = turn(random);
    stl_RotateAboutXAxis(&a);
    stl_RotateAboutYAxis(&b);
    stl_RotateAboutZAxis(&c);
}

// The nearest surface along the ray through each pixel centre, parallel to z.
struct Hit {
    bool any = false;
    double z = -std::numeric_limits<double>::infinity();
    double built[3] = {};
};

std::vector<Hit> ray_cast(const Engine& e) {
    std::vector<Hit> hits(static_cast<std::size_t>(kWidth) * kHeight);
    for (int32_t t = 1; t <= e.m; ++t) {
        const PointRecord* p[3] = {&e.points[e.triangles[t].P1], &e.points[e.triangles[t].P2],
                                   &e.points[e.triangles[t].P3]};
        double x[3], y[3];
        for (int k = 0; k < 3; ++k) x[k] = e.cx + p[k]->X, y[k] = e.cy + p[k]->Y;
        const double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        if (area == 0) continue;
        const int32_t i0 =
            std::max(0, static_cast<int32_t>(std::floor(std::min({x[0], x[1], x[2]}))));
        const int32_t i1 =
            std::min(kWidth - 1, static_cast<int32_t>(std::ceil(std::max({x[0], x[1], x[2]}))));
        const int32_t j0 =
            std::max(0, static_cast<int32_t>(std::floor(std::min({y[0], y[1], y[2]}))));
        const int32_t j1 =
            std::min(kHeight - 1, static_cast<int32_t>(std::ceil(std::max({y[0], y[1], y[2]}))));
        for (int32_t j = j0; j <= j1; ++j)
            for (int32_t i = i0; i <= i1; ++i) {
                double w[3];
                for (int k = 0; k < 3; ++k) {
                    const int a = (k + 1) % 3, b = (k + 2) % 3;
                    w[k] = ((x[a] - i) * (y[b] - j) - (y[a] - j) * (x[b] - i)) / area;
                }
                if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
                const double z = w[0] * p[0]->Z + w[1] * p[1]->Z + w[2] * p[2]->Z;
                Hit& h = hits[static_cast<std::size_t>(j) * kWidth + i];
                if (z <= h.z) continue;
                h.any = true, h.z = z;
                for (int a = 0; a < 3; ++a)
                    h.built[a] =
                        w[0] * (&p[0]->X0)[a] + w[1] * (&p[1]->X0)[a] + w[2] * (&p[2]->X0)[a];
            }
    }
    return hits;
}

const Hit* hit_at(const std::vector<Hit>& hits, int32_t i, int32_t j) {
    if (i < 0 || j < 0 || i >= kWidth || j >= kHeight) return nullptr;
    return &hits[static_cast<std::size_t>(j) * kWidth + i];
}

// Every pixel within `r` of (i, j) hit, or none of them.
bool all_within(const std::vector<Hit>& hits, int32_t i, int32_t j, int32_t r, bool any) {
    for (int32_t dj = -r; dj <= r; ++dj)
        for (int32_t di = -r; di <= r; ++di) {
            const Hit* h = hit_at(hits, i + di, j + dj);
            if ((h && h->any) != any) return false;
        }
    return true;
}

// The largest Z of the surface along the ray through model position (x, y),
// or -infinity where it meets none.
double surface_z(const Engine& e, double x, double y) {
    double best = -std::numeric_limits<double>::infinity();
    for (int32_t t = 1; t <= e.m; ++t) {
        const PointRecord* p[3] = {&e.points[e.triangles[t].P1], &e.points[e.triangles[t].P2],
                                   &e.points[e.triangles[t].P3]};
        const double area =
            (p[1]->X - p[0]->X) * (p[2]->Y - p[0]->Y) - (p[1]->Y - p[0]->Y) * (p[2]->X - p[0]->X);
        if (area == 0) continue;
        double w[3];
        for (int k = 0; k < 3; ++k) {
            const PointRecord &a = *p[(k + 1) % 3], &b = *p[(k + 2) % 3];
            w[k] = ((a.X - x) * (b.Y - y) - (a.Y - y) * (b.X - x)) / area;
        }
        if (w[0] < -1e-6 || w[1] < -1e-6 || w[2] < -1e-6) continue;
        best = std::max(best, w[0] * p[0]->Z + w[1] * p[1]->Z + w[2] * p[2]->Z);
    }
    return best;
}

// Corners as a ray cast sees them: plainly in sight (nothing in front, and
// the surface all around, away from the outline), plainly hidden (surface
// well in front of it and of all around it), or near an outline, where a
// frame of whole pixels may show it or not.
enum class Sight { Seen, Hidden, Outline };

std::vector<Sight> sight_of_corners(const Engine& e, const std::vector<Hit>& hits) {
    std::vector<Sight> sight(static_cast<std::size_t>(e.n) + 1, Sight::Outline);
    for (int32_t i = 1; i <= e.n; ++i) {
        const PointRecord& p = e.points[i];
        const double x = p.X, y = p.Y;
        const auto pi = static_cast<int32_t>(std::nearbyint(e.cx + x));
        const auto pj = static_cast<int32_t>(std::nearbyint(e.cy + y));
        if (surface_z(e, x, y) <= p.Z + 0.5 && all_within(hits, pi, pj, 1, true)) {
            sight[i] = Sight::Seen;
            continue;
        }
        bool hidden = true;
        for (int dj = -1; dj <= 1 && hidden; ++dj)
            for (int di = -1; di <= 1 && hidden; ++di)
                hidden = surface_z(e, x + di, y + dj) > p.Z + 2;
        if (hidden) sight[i] = Sight::Hidden;
    }
    return sight;
}

struct PickTest : ::testing::TestWithParam<Model> {
    uint32_t dc = kelvra_dc_create(kWidth, kHeight);
    RenderSettings s = surfaces(dc);
    Engine e;
    ~PickTest() override {
        kelvra_set_pick_record(0);
        kelvra_dc_destroy(dc);
    }
    void render() {
        stl_Render(&s);
        e.refresh();
    }
};

kelvra_pick pick(float x, float y, float snap, int32_t* found = nullptr) {
    kelvra_pick p;
    std::memset(&p, 0x5A, sizeof p);
    const int32_t r = kelvra_pick_at(x, y, snap, &p);
    if (found) *found = r;
    return p;
}

bool same(const kelvra_pick& a, const kelvra_pick& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Where a picked point lies now, from its weights on the built corners of its
// triangle.
std::array<double, 3> now(const Engine& e, const kelvra_pick& p) {
    const TriangleRecord& t = e.triangles[p.triangle];
    const PointRecord* c[3] = {&e.points[t.P1], &e.points[t.P2], &e.points[t.P3]};
    double u[3], v[3], q[3];
    for (int a = 0; a < 3; ++a) {
        u[a] = (&c[1]->X0)[a] - (&c[0]->X0)[a];
        v[a] = (&c[2]->X0)[a] - (&c[0]->X0)[a];
        q[a] = (&p.x)[a] - (&c[0]->X0)[a];
    }
    auto dot = [](const double* a, const double* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    const double uu = dot(u, u), uv = dot(u, v), vv = dot(v, v), qu = dot(q, u), qv = dot(q, v);
    const double det = uu * vv - uv * uv;
    const double wb = det != 0 ? (qu * vv - qv * uv) / det : 0,
                 wc = det != 0 ? (qv * uu - qu * uv) / det : 0;
    std::array<double, 3> r;
    for (int a = 0; a < 3; ++a)
        r[a] = (&c[0]->X)[a] + wb * ((&c[1]->X)[a] - (&c[0]->X)[a]) +
               wc * ((&c[2]->X)[a] - (&c[0]->X)[a]);
    return r;
}

// Pixels near a triangle's box, where outlines may be drawn.
std::vector<bool> near_model(const Engine& e) {
    std::vector<bool> near(static_cast<std::size_t>(kWidth) * kHeight, false);
    for (int32_t t = 1; t <= e.m; ++t) {
        const int32_t c[3] = {e.triangles[t].P1, e.triangles[t].P2, e.triangles[t].P3};
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (int32_t k : c) {
            x0 = std::min(x0, e.fx(k)), x1 = std::max(x1, e.fx(k));
            y0 = std::min(y0, e.fy(k)), y1 = std::max(y1, e.fy(k));
        }
        for (int32_t j = std::max(0, static_cast<int32_t>(y0) - 2);
             j <= std::min(kHeight - 1, static_cast<int32_t>(y1) + 2); ++j)
            for (int32_t i = std::max(0, static_cast<int32_t>(x0) - 2);
                 i <= std::min(kWidth - 1, static_cast<int32_t>(x1) + 2); ++i)
                near[static_cast<std::size_t>(j) * kWidth + i] = true;
    }
    return near;
}

TEST_P(PickTest, SurfacePointsAreTheNearestSurfaceAndTheBackgroundIsNothing) {
    std::mt19937 random(7 + static_cast<int>(GetParam()));
    for (int turn = 0; turn < 4; ++turn) {
        build(GetParam(), random);
        kelvra_set_pick_record(1);
        render();
        const std::vector<Hit> hits = ray_cast(e);
        const std::vector<bool> near = near_model(e);
        int inside = 0, agreed = 0, background = 0;
        for (int32_t j = 0; j < kHeight; ++j)
            for (int32_t i = 0; i < kWidth; ++i) {
                int32_t found = 0;
                const kelvra_pick p = pick(i + 0.5f, j + 0.5f, 0, &found);
                if (!near[static_cast<std::size_t>(j) * kWidth + i]) {
                    ++background;
                    EXPECT_EQ(found, 0) << name_of(GetParam()) << " at " << i << ", " << j;
                    EXPECT_TRUE(same(p, kelvra_pick{}));
                }
                if (!all_within(hits, i, j, 1, true)) continue;
                ++inside;
                if (found != 1 || p.point != 0 || p.triangle < 1 || p.triangle > e.m) continue;
                // On the surface the ray meets, within what a pixel's lines
                // and the slope about it allow.
                const Hit& h = *hit_at(hits, i, j);
                double slope = 0;
                for (int32_t dj = -1; dj <= 1; ++dj)
                    for (int32_t di = -1; di <= 1; ++di)
                        slope = std::max(slope, std::fabs(hit_at(hits, i + di, j + dj)->z - h.z));
                const std::array<double, 3> at = now(e, p);
                if (std::hypot(e.cx + at[0] - i, e.cy + at[1] - j) <= 1.5 &&
                    at[2] >= h.z - 1.5 * slope - 0.5)
                    ++agreed;
            }
        ASSERT_GT(inside, 200) << name_of(GetParam());
        ASSERT_GT(background, 1000) << name_of(GetParam());
        // The frame paints in depth order rather than by depth per pixel: on
        // a part that is not convex a few pixels may show what lies behind.
        const double share = GetParam() == Model::Ship ? 0.98 : 1.0;
        EXPECT_GE(agreed, share * inside) << name_of(GetParam()) << ", turn " << turn;
    }
}

TEST_P(PickTest, SnapsToTheNearestCornerInSightOnly) {
    std::mt19937 random(31 + static_cast<int>(GetParam()));
    std::uniform_real_distribution<float> across(0, kWidth), down(0, kHeight);
    constexpr float kSnap = 8;
    int asked = 0, wrong = 0;
    for (int turn = 0; turn < 4; ++turn) {
        build(GetParam(), random);
        kelvra_set_pick_record(1);
        render();
        const std::vector<Sight> sight = sight_of_corners(e, ray_cast(e));
        int snapped = 0;
        for (int k = 0; k < 400; ++k, ++asked) {
            const float x = across(random), y = down(random);
            int32_t found = 0;
            const kelvra_pick p = pick(x, y, kSnap, &found);
            double nearest = std::numeric_limits<double>::infinity();
            for (int32_t i = 1; i <= e.n; ++i)
                if (sight[i] == Sight::Seen)
                    nearest = std::min(nearest, std::hypot(e.fx(i) - x, e.fy(i) - y));
            if (p.point == 0) {
                wrong += nearest <= kSnap;
                continue;
            }
            ++snapped;
            ASSERT_EQ(found, 1);
            ASSERT_GE(p.point, 1);
            ASSERT_LE(p.point, e.n);
            const PointRecord& c = e.points[p.point];
            EXPECT_EQ(p.x, c.X0);
            EXPECT_EQ(p.y, c.Y0);
            EXPECT_EQ(p.z, c.Z0);
            const double d = std::hypot(e.fx(p.point) - x, e.fy(p.point) - y);
            EXPECT_LE(d, kSnap);
            wrong += sight[p.point] == Sight::Hidden || d > nearest + 0.01;
        }
        EXPECT_GT(snapped, 0);
    }
    // Thin parts of the ship are drawn as lines a ray between pixel centres
    // misses, and depth order shows a little of what lies behind.
    const double share = GetParam() == Model::Ship ? 0.02 : 0;
    EXPECT_LE(wrong, share * asked) << name_of(GetParam());
}

TEST_P(PickTest, WithoutTheRecordEveryAnswerIsTheSame) {
    std::mt19937 random(55 + static_cast<int>(GetParam()));
    std::uniform_real_distribution<float> across(-10, kWidth + 10), down(-10, kHeight + 10);
    for (int32_t details : {3, 2, 1}) {
        build(GetParam(), random);
        s.Details = details;
        std::vector<std::array<float, 3>> asked;
        for (int k = 0; k < 600; ++k) asked.push_back({across(random), down(random), k % 3 * 4.0f});
        std::vector<kelvra_pick> with, without;
        kelvra_set_pick_record(1);
        render();
        for (const auto& a : asked) with.push_back(pick(a[0], a[1], a[2]));
        kelvra_set_pick_record(0);
        render();
        int found = 0;
        for (std::size_t k = 0; k < asked.size(); ++k) {
            const kelvra_pick p = pick(asked[k][0], asked[k][1], asked[k][2]);
            EXPECT_TRUE(same(p, with[k]))
                << name_of(GetParam()) << ", mode " << details << " at " << asked[k][0] << ", "
                << asked[k][1] << ": " << p.point << "/" << p.triangle << " against "
                << with[k].point << "/" << with[k].triangle;
            found += p.point != 0 || p.triangle != 0;
        }
        EXPECT_GT(found, 10) << name_of(GetParam()) << ", mode " << details;
    }
}

// Something is picked at a pixel exactly where the picture shows the model.
TEST_P(PickTest, PicksWhereThePictureShowsTheModel) {
    std::mt19937 random(91 + static_cast<int>(GetParam()));
    kelvra_surface k{};
    for (int32_t details : {3, 2, 1}) {
        build(GetParam(), random);
        s.Details = details;
        kelvra_set_pick_record(details != 2);
        render();
        ASSERT_TRUE(kelvra_dc_surface(dc, &k));
        const uint32_t background =
            (s.BGColor & 0xFF) << 16 | (s.BGColor & 0xFF00) | (s.BGColor >> 16 & 0xFF);
        int shown = 0;
        for (int32_t j = 0; j < kHeight; ++j)
            for (int32_t i = 0; i < kWidth; ++i) {
                const uint32_t pixel =
                    reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(k.pixels) +
                                                      j * k.stride)[i] &
                    0xFFFFFF;
                const bool model = pixel != background;
                shown += model;
                ASSERT_EQ(kelvra_pick_at(i + 0.5f, j + 0.5f, 0, nullptr), model ? 1 : 0)
                    << name_of(GetParam()) << ", mode " << details << " at " << i << ", " << j;
            }
        EXPECT_GT(shown, 50);
    }
}

// A built point projected where the frame drew it: ScreenX, ScreenY as the
// frame wrote them, after turns, a zoom, a move and a reflection.
TEST_P(PickTest, ProjectsWhereTheFrameDrewThePoint) {
    std::mt19937 random(77 + static_cast<int>(GetParam()));
    for (int turn = 0; turn < 3; ++turn) {
        build(GetParam(), random);
        float zoom = 0.3f;
        stl_ChangeSize(&zoom);
        kelvra_move(7.25f, -3.5f);
        if (turn == 2) kelvra_reflect_y();
        render();
        double worst = 0;
        for (int32_t i = 1; i <= e.n; ++i) {
            const PointRecord& p = e.points[i];
            float fx = -1, fy = -1;
            ASSERT_EQ(kelvra_project(p.X0, p.Y0, p.Z0, &fx, &fy), 1);
            worst = std::max({worst, std::fabs(fx - (e.cx + double{p.ScreenX} + 0.5)),
                              std::fabs(fy - (e.cy + double{p.ScreenY} + 0.5))});
        }
        EXPECT_LE(worst, 0.05) << name_of(GetParam()) << ", turn " << turn;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PickTest,
                         ::testing::Values(Model::Sphere, Model::Cube, Model::Ship),
                         [](const auto& info) { return std::string(name_of(info.param)); });

// The cube's corners one by one: those its near faces hide are never snapped
// to, those in sight are, from just off the model's edge as well.
TEST(Pick, CubeCornersSnapWhenInSightOnly) {
    const uint32_t dc = kelvra_dc_create(kWidth, kHeight);
    RenderSettings s = surfaces(dc);
    std::mt19937 random(3);
    int hidden = 0, seen = 0;
    for (int turn = 0; turn < 3; ++turn) {
        build(Model::Cube, random);
        stl_Render(&s);
        Engine e;
        e.refresh();
        const std::vector<Sight> sight = sight_of_corners(e, ray_cast(e));
        for (int32_t i = 1; i <= e.n; ++i) {
            const kelvra_pick p = pick(static_cast<float>(e.fx(i)), static_cast<float>(e.fy(i)), 8);
            if (sight[i] == Sight::Hidden) {
                ++hidden;
                EXPECT_NE(p.point, i);
                continue;
            }
            // Nothing in front: in sight, on the outline or not.
            if (surface_z(e, e.points[i].X, e.points[i].Y) > e.points[i].Z + 0.5) continue;
            ++seen;
            EXPECT_EQ(p.point, i) << "turn " << turn;
            // From 3 pixels outward of the centre: past the model's edge for
            // a corner on its outline.
            const double ox = e.fx(i) - kWidth / 2.0, oy = e.fy(i) - kHeight / 2.0;
            const double r = std::hypot(ox, oy);
            const kelvra_pick off = pick(static_cast<float>(e.fx(i) + 3 * ox / r),
                                         static_cast<float>(e.fy(i) + 3 * oy / r), 8);
            EXPECT_EQ(off.point, i);
        }
    }
    EXPECT_GT(hidden, 0);
    EXPECT_GT(seen, 8);
    kelvra_dc_destroy(dc);
}

// Lines and points show no surface: a pick there finds the corner or the
// disc drawn under the pointer.
TEST(Pick, PointsAndLinesFindWhatIsDrawn) {
    const uint32_t dc = kelvra_dc_create(kWidth, kHeight);
    RenderSettings s = surfaces(dc);
    std::mt19937 random(11);
    build(Model::Cube, random);
    Engine e;
    for (int32_t details : {1, 2}) {
        s.Details = details;
        stl_Render(&s);
        e.refresh();
        // The point nearest the viewer is drawn last, over any other.
        int32_t front = 1;
        for (int32_t i = 2; i <= e.n; ++i)
            if (e.points[i].Z > e.points[front].Z) front = i;
        const kelvra_pick p =
            pick(static_cast<float>(e.fx(front) + 1), static_cast<float>(e.fy(front)), 4);
        EXPECT_EQ(p.point, front) << "mode " << details;
        EXPECT_EQ(p.z, e.points[front].Z0);
        EXPECT_EQ(p.triangle == 0, details == 1);
        // Far from every corner, over nothing.
        EXPECT_EQ(kelvra_pick_at(0.5f, 0.5f, 4, nullptr), 0);
    }
    kelvra_dc_destroy(dc);
}

// Nothing to pick before a frame, or once the model that was drawn is gone.
TEST(Pick, NothingWithoutTheFrameItWasDrawnFrom) {
    const uint32_t dc = kelvra_dc_create(kWidth, kHeight);
    RenderSettings s = surfaces(dc);
    std::mt19937 random(5);
    build(Model::Sphere, random);
    stl_Render(&s);
    int32_t found = 0;
    pick(kWidth / 2.0f, kHeight / 2.0f, 0, &found);
    EXPECT_EQ(found, 1);
    build(Model::Sphere, random); // a new store, not drawn yet
    const kelvra_pick p = pick(kWidth / 2.0f, kHeight / 2.0f, 8, &found);
    EXPECT_EQ(found, 0);
    EXPECT_TRUE(same(p, kelvra_pick{}));
    stl_Render(&s);
    EXPECT_EQ(kelvra_pick_at(NAN, 3, 8, nullptr), 0);
    EXPECT_EQ(kelvra_pick_at(-1e30f, 3, 8, nullptr), 0);
    EXPECT_EQ(kelvra_pick_at(kWidth / 2.0f, kHeight / 2.0f, INFINITY, nullptr), 1);
    // A client's own points: the view they lie under is not known.
    PointRecord* points;
    TriangleRecord* triangles;
    int32_t n, m;
    stl_GetDataPointers(&points, &n, &triangles, &m);
    ArrayDescriptor pd{}, td{};
    pd.data = points, td.data = triangles;
    stl_SetData(&pd, &td);
    float fx = 5, fy = 6;
    EXPECT_EQ(kelvra_project(0, 0, 0, &fx, &fy), 0);
    EXPECT_EQ(fx, 5);
    EXPECT_EQ(kelvra_pick_at(kWidth / 2.0f, kHeight / 2.0f, 8, nullptr), 0);
    kelvra_dc_destroy(dc);
}

} // namespace
