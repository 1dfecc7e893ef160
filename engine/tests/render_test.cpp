// stl_Render through the library as a client sees it: pixels of small
// frames, the notifications, the background, and banded drawing against a
// plain serial painter.
#include "canvas.h"
#include "picture_fixtures.h"
#include "temp_folder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int32_t kBG = 13882323, kPointColor = 16711680, kLineColor = 0, kTriangleColor = 128;
// What the target holds before a frame arrives.
constexpr int32_t kUntouched = 0xEFCDAB;

struct Facet {
    float v[3][3];
};

void write_stl(const std::string& path, const std::vector<Facet>& facets) {
    fixtures::Bytes b(80, 0);
    fixtures::put32(b, static_cast<uint32_t>(facets.size()));
    for (const Facet& f : facets) {
        b.insert(b.end(), 12, 0);
        const auto* raw = reinterpret_cast<const uint8_t*>(f.v);
        b.insert(b.end(), raw, raw + 36);
        b.insert(b.end(), 2, 0);
    }
    fixtures::save(path, b);
}

// Replaces the engine's model by these facets, coloured along z.
void load_model(const std::vector<Facet>& facets) {
    TempFolder dir;
    write_stl(dir / "model.stl", facets);
    int32_t dir_z = 3;
    stl_SetGradientDir(&dir_z);
    const std::string path = dir / "model.stl";
    BSTR text = SysAllocStringByteLen(path.c_str(), static_cast<uint32_t>(path.size()));
    stl_LoadObjectFromFile(&text);
    SysFreeString(text);
}

void resize(int32_t w, int32_t h) {
    stl_ResizeImage(&w, &h);
}

// A frame given in frame pixels: model x, y are measured from the centre.
Facet facet_at(float cx, float cy, std::initializer_list<std::array<float, 3>> corners) {
    Facet f{};
    int k = 0;
    for (const auto& c : corners) {
        f.v[k][0] = c[0] - cx, f.v[k][1] = c[1] - cy, f.v[k][2] = c[2];
        ++k;
    }
    return f;
}

struct View {
    PointRecord* points;
    int32_t n;
    TriangleRecord* triangles;
    int32_t m;
};

View data() {
    View v{};
    stl_GetDataPointers(&v.points, &v.n, &v.triangles, &v.m);
    return v;
}

// A client with its own target canvas and the viewer's default settings.
struct Client {
    RenderSettings s{};
    uint32_t target = 0;
    int32_t width, height;

    Client(int32_t w, int32_t h) : width(w), height(h) {
        target = kelvra_dc_create(w, h);
        s.TargetDC = target;
        s.Details = 3;
        s.Gradient = 1;
        s.PointColor = kPointColor;
        s.LineColor = kLineColor;
        s.TriangleColor = kTriangleColor;
        s.BGColor = kBG;
        s.BackFaceCull = 1;
        s.DepthSort = 1;
        s.PointSize = 2;
        s.MoveDistance = 10;
        s.SurfaceLines = 1;
        s.GradientDir = 3;
        s.ShowBGImage = 0;
        s.BGImageFit = 1;
        fill(canvas::pixel_of(kUntouched));
    }
    ~Client() { kelvra_dc_destroy(target); }

    void render() { stl_Render(&s); }

    kelvra_surface surface() const {
        kelvra_surface k{};
        kelvra_dc_surface(target, &k);
        return k;
    }
    void fill(uint32_t pixel) {
        const kelvra_surface k = surface();
        for (int32_t y = 0; y < k.height; ++y)
            std::fill_n(
                reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(k.pixels) + y * k.stride),
                k.width, pixel);
    }
    // The COLORREF shown at (x, y) of the target.
    int32_t at(int32_t x, int32_t y) const {
        const kelvra_surface k = surface();
        const uint32_t px =
            reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(k.pixels) + y * k.stride)[x];
        return static_cast<int32_t>(canvas::colorref_of(px));
    }
    std::set<int32_t> colours() const {
        std::set<int32_t> c;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) c.insert(at(x, y));
        return c;
    }
    bool all(int32_t colour) const { return colours() == std::set<int32_t>{colour}; }
};

// ---- Model pixels ----

TEST(RenderSurfaces, CulledCubeShowsExactlyItsFrontFacesInGradientColours) {
    int32_t dir = 3;
    stl_SetGradientDir(&dir);
    stl_CreateCube();
    Client c(120, 100);
    c.s.SurfaceLines = 0; // outlines in the fill colour: each triangle is one colour
    resize(c.width, c.height);
    stl_SetPointHighLow();
    stl_CenterModel();
    stl_ScaleToFit();
    float turns[] = {3.1415927f, 0.5f, 0.4f};
    stl_RotateAboutXAxis(&turns[0]);
    stl_RotateAboutYAxis(&turns[1]);
    stl_RotateAboutXAxis(&turns[2]);
    c.render();

    const View v = data();
    std::set<int32_t> front, back;
    int facing = 0;
    for (int32_t t = 1; t <= v.m; ++t) {
        const TriangleRecord& tr = v.triangles[t];
        if (tr.Facing > 0) {
            ++facing;
            front.insert(tr.Color);
            // Its centre pixel lies well inside it and shows its own colour.
            float x = 0, y = 0;
            for (int32_t p : {tr.P1, tr.P2, tr.P3})
                x += v.points[p].ScreenX, y += v.points[p].ScreenY;
            EXPECT_EQ(c.at(int(std::lround(60 + x / 3)), int(std::lround(50 + y / 3))), tr.Color)
                << t;
        } else {
            back.insert(tr.Color);
        }
    }
    EXPECT_EQ(facing, 6) << "three faces of two triangles face the viewer";
    std::set<int32_t> allowed = front;
    allowed.insert(kBG);
    EXPECT_EQ(c.colours(), allowed);
    const std::set<int32_t> shown = c.colours();
    for (int32_t b : back) {
        if (!front.count(b)) {
            EXPECT_FALSE(shown.count(b)) << "back-face colour " << b;
        }
    }
}

// Two overlapping triangles, the nearer one first in the file.
std::vector<Facet> near_then_far() {
    return {facet_at(40, 30, {{{10, 10, 50}}, {{50, 10, 50}}, {{10, 50, 50}}}),
            facet_at(40, 30, {{{20, 15, -50}}, {{70, 15, -50}}, {{20, 55, -50}}})};
}

TEST(RenderSurfaces, WithoutCullingTheDepthOrderDecidesWhatLiesOnTop) {
    Client c(80, 60);
    c.s.BackFaceCull = 0;
    c.s.Gradient = 0;
    c.s.SurfaceLines = 0;
    for (int sort : {1, 0}) {
        SCOPED_TRACE(sort ? "sorted" : "in file order");
        load_model(near_then_far());
        resize(80, 60);
        // Tell the two apart by colour: the far one gets a uniform colour of its own.
        c.s.DepthSort = sort;
        c.s.Gradient = 1;
        View v = data();
        v.triangles[1].Color = 0x0000FF;
        v.triangles[2].Color = 0x00FF00;
        c.render();
        // Where both lie, the near one wins only when sorted (the far one is drawn last otherwise).
        EXPECT_EQ(c.at(30, 25), sort ? 0x0000FF : 0x00FF00);
        EXPECT_EQ(c.at(12, 12), 0x0000FF); // the near one alone
        EXPECT_EQ(c.at(60, 18), 0x00FF00); // the far one alone
        if (sort) {
            // The sort reordered the records in place, smallest depth first.
            v = data();
            EXPECT_EQ(v.triangles[1].Depth, -50);
            EXPECT_EQ(v.triangles[2].Depth, 50);
        }
    }
}

TEST(RenderSurfaces, OutlinesInLineColourOrInTheFill) {
    load_model({facet_at(40, 30, {{{10, 10, 0}}, {{60, 10, 0}}, {{10, 50, 0}}})});
    resize(80, 60);
    Client c(80, 60);
    c.s.Gradient = 0;
    c.s.LineColor = 0x00AA00;
    c.render();
    EXPECT_EQ(c.at(20, 20), kTriangleColor);
    EXPECT_EQ(c.at(10, 10), 0x00AA00);
    EXPECT_EQ(c.at(30, 10), 0x00AA00);
    c.s.SurfaceLines = 0;
    c.render();
    EXPECT_EQ(c.at(10, 10), kTriangleColor);
    EXPECT_EQ(c.at(30, 10), kTriangleColor);
    // Turned the other way round the same triangle faces away and is culled.
    View v = data();
    std::swap(v.triangles[1].P2, v.triangles[1].P3);
    c.render();
    EXPECT_TRUE(c.all(kBG));
    EXPECT_LT(data().triangles[1].Facing, 0);
}

// Triangles within a couple of pixels are culled by the way their unrounded
// corners turn, which rounding would mostly make 0; a larger one keeps the
// rounded rule, whatever its unrounded corners say.
TEST(RenderSurfaces, SmallTrianglesFaceTheWayTheirCornersTurn) {
    struct Case {
        const char* name;
        std::array<float, 6> xy; // three corners, frame pixels
        int facing;              // the sign of Facing
    } cases[] = {
        {"below a pixel, facing the viewer", {20, 20, 20.4f, 20, 20, 20.4f}, 1},
        {"below a pixel, facing away", {20, 20, 20, 20.4f, 20.4f, 20}, -1},
        {"a point", {20, 20, 20, 20, 20, 20}, 0},
        {"a line", {20, 20, 21, 21, 21.5f, 21.5f}, 0},
        {"long and thin, rounded flat", {10, 20, 30, 20.4f, 20, 20}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto& p = k.xy;
        load_model({facet_at(40, 30, {{{p[0], p[1], 0}}, {{p[2], p[3], 0}}, {{p[4], p[5], 0}}})});
        resize(80, 60);
        Client c(80, 60);
        c.s.Gradient = 0;
        c.render();
        const float facing = data().triangles[1].Facing;
        EXPECT_EQ((facing > 0) - (facing < 0), k.facing) << facing;
        if (k.facing > 0) {
            // One pixel, in the fill colour: an outline would hide the surface.
            EXPECT_EQ(c.colours(), (std::set<int32_t>{kBG, kTriangleColor}));
            EXPECT_EQ(c.at(20, 20), kTriangleColor);
        } else {
            EXPECT_TRUE(c.all(kBG));
        }
    }
}

// An outline is drawn only where the fill still shows between its lines: a
// triangle of a few pixels, whose lines would cover it, shows its fill, as
// it does turned any way; one with an edge of 8 pixels or more keeps its
// outline however thin it is.
TEST(RenderSurfaces, OutlinesOnlyWhereTheFillShowsBetweenThem) {
    struct Case {
        const char* name;
        std::array<float, 6> xy; // three corners, frame pixels
        bool outlined;
    } cases[] = {
        {"three pixels a side", {20, 20, 23, 20, 20, 23}, false},
        {"three pixels a side, turned", {20, 20, 22.2f, 22.2f, 17.8f, 22.2f}, false},
        {"thin and under eight pixels long", {20, 20, 27.5f, 20, 20, 22}, false},
        {"a circle of two pixels inside", {20, 20, 25, 20, 20, 25}, true},
        {"twenty pixels long and two tall", {10, 20, 30, 20, 10, 22}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto& p = k.xy;
        load_model({facet_at(40, 30, {{{p[0], p[1], 0}}, {{p[2], p[3], 0}}, {{p[4], p[5], 0}}})});
        resize(80, 60);
        Client c(80, 60);
        c.s.Gradient = 0;
        c.s.LineColor = 0x00AA00;
        c.render();
        ASSERT_GT(data().triangles[1].Facing, 0);
        if (k.outlined)
            EXPECT_TRUE(c.colours().contains(0x00AA00));
        else
            EXPECT_EQ(c.colours(), (std::set<int32_t>{kBG, kTriangleColor}));
    }
}

TEST(RenderLines, OutlinesEveryTriangleWithoutFill) {
    load_model({facet_at(50, 30, {{{20, 10, 0}}, {{60, 10, 0}}, {{20, 50, 0}}}),
                facet_at(50, 30, {{{90, 50, 0}}, {{70, 50, 0}}, {{90, 20, 0}}})});
    resize(100, 60);
    Client c(100, 60);
    c.s.Details = 2;
    c.s.Gradient = 0;
    c.s.LineColor = 0x00AA00;
    c.render();
    // Corners, the middle of each leg and of the diagonal are on the outline.
    for (auto [x, y] : {std::pair{20, 10},
                        {60, 10},
                        {20, 50},
                        {40, 10},
                        {20, 30},
                        {40, 30},
                        {90, 50},
                        {70, 50},
                        {90, 20},
                        {80, 50},
                        {90, 35}})
        EXPECT_EQ(c.at(x, y), 0x00AA00) << x << ", " << y;
    EXPECT_EQ(c.at(30, 20), kBG) << "no fill";
    EXPECT_EQ(c.at(86, 45), kBG) << "no fill, and culling has no say in lines mode";
    EXPECT_EQ(c.colours(), (std::set<int32_t>{kBG, 0x00AA00}));
    // With the gradient on, each outline takes its triangle's colour.
    c.s.Gradient = 1;
    View v = data();
    v.triangles[1].Color = 0x0000FF;
    v.triangles[2].Color = 0xFF0000;
    c.render();
    v = data(); // the sort may have swapped them
    for (int t = 1; t <= 2; ++t) {
        const PointRecord& p = v.points[v.triangles[t].P1];
        EXPECT_EQ(c.at(int(50 + p.ScreenX), int(30 + p.ScreenY)), v.triangles[t].Color);
    }
}

TEST(RenderPoints, DiscsAndMarkersWhateverTheGradientSays) {
    // One facet: points 1, 2, 3 at x = 30, 50, 70 on the middle row.
    load_model({facet_at(50, 30, {{{30, 30, 0}}, {{50, 30, 1}}, {{70, 30, 2}}})});
    resize(100, 60);
    Client c(100, 60);
    c.s.Details = 1;
    for (int gradient : {0, 1}) {
        SCOPED_TRACE(gradient ? "gradient" : "uniform");
        c.s.Gradient = gradient;
        const int32_t colour2 = gradient ? data().points[2].Color : kPointColor;
        c.s.ShowMarkers = 1;
        c.render();
        EXPECT_EQ(c.at(50, 30), colour2);
        EXPECT_EQ(c.at(51, 30), colour2);
        EXPECT_EQ(c.at(54, 30), kBG) << "radius 2";
        EXPECT_EQ(c.at(30, 30), 0x0000FF);
        EXPECT_EQ(c.at(35, 30), 0x0000FF) << "radius 2 + 4";
        EXPECT_EQ(c.at(30, 38), kBG);
        EXPECT_EQ(c.at(70, 30), 0x00FF00);
        EXPECT_EQ(c.at(70, 42), 0x00FF00) << "radius 2 + 12";
        EXPECT_EQ(c.at(86, 30), kBG);
        c.s.ShowMarkers = 0;
        c.render();
        const int32_t colour1 = gradient ? data().points[1].Color : kPointColor;
        EXPECT_EQ(c.at(30, 30), colour1);
        EXPECT_EQ(c.at(35, 30), kBG);
        EXPECT_EQ(c.at(70, 42), kBG);
    }
}

TEST(RenderPoints, ProjectionGoesToDrawPointsAndPointsKeepTheirOrder) {
    load_model({facet_at(50, 30, {{{30, 30, 5}}, {{50, 30, -5}}, {{70, 30, 0}}})});
    resize(100, 60);
    Client c(100, 60);
    View v = data();
    for (int i = 1; i <= 3; ++i) v.points[i].ScreenX = v.points[i].ScreenY = -1;
    c.s.Details = 1;
    c.render();
    v = data();
    EXPECT_EQ(v.points[1].Z, 5);
    EXPECT_EQ(v.points[1].ScreenX, -1) << "points mode projects into DrawPoints only";
    c.s.Details = 3;
    c.render();
    EXPECT_EQ(data().points[1].ScreenX, -20);
}

TEST(Render, ModesOutsideOneToThreeDrawTheBackgroundOnly) {
    load_model(near_then_far());
    resize(80, 60);
    Client c(80, 60);
    for (int details : {0, 4, -1}) {
        c.s.Details = details;
        c.fill(0);
        c.render();
        EXPECT_TRUE(c.all(kBG)) << details;
    }
}

TEST(Render, OddWidthGivesAHalfPixelCentreRoundedToEven) {
    // From a centre of 50.5, x = 0 lands on 50.5 (drawn at 50) and x = 1 on 51.5 (at 52).
    load_model({facet_at(0, 0, {{{0, -20, 0}}, {{0, 20, 0}}, {{0, 0, 0}}}),
                facet_at(0, 0, {{{1, -20, 0}}, {{1, 20, 0}}, {{1, 0, 0}}})});
    resize(101, 60);
    Client c(101, 60);
    c.s.Details = 2;
    c.s.Gradient = 0;
    c.s.LineColor = 0x00AA00;
    c.render();
    EXPECT_EQ(c.at(50, 30), 0x00AA00);
    EXPECT_EQ(c.at(51, 30), kBG);
    EXPECT_EQ(c.at(52, 30), 0x00AA00);
}

// ---- Notifications and the copy ----

struct Log {
    std::vector<uint32_t> messages;
    std::vector<bool> target_untouched;
    Client* client = nullptr;
};

intptr_t record(uint32_t, uint32_t message, uintptr_t, intptr_t, void* user) {
    auto* log = static_cast<Log*>(user);
    log->messages.push_back(message);
    log->target_untouched.push_back(log->client->all(kUntouched));
    return 0;
}

TEST(RenderMessages, BeginThenEndBothBeforeTheFrameReachesTheTarget) {
    load_model(near_then_far());
    resize(80, 60);
    Client c(80, 60);
    Log log{{}, {}, &c};
    c.s.TargetWindow = kelvra_window_register(record, &log);
    c.render();
    EXPECT_EQ(log.messages, (std::vector<uint32_t>{UM_RENDER_BEGIN, UM_RENDER_END}));
    EXPECT_EQ(log.target_untouched, (std::vector<bool>{true, true}));
    EXPECT_NE(c.at(12, 12), kUntouched) << "the frame arrived after the messages";
    kelvra_window_unregister(c.s.TargetWindow);
}

TEST(RenderMessages, EmptyModelStillSendsBothAndCopiesTheFrame) {
    load_model({});
    ASSERT_EQ(stl_GetTriangleCount(), 0);
    resize(80, 60);
    Client c(80, 60);
    Log log{{}, {}, &c};
    c.s.TargetWindow = kelvra_window_register(record, &log);
    for (int details : {1, 2, 3}) {
        log.messages.clear();
        c.s.Details = details;
        c.fill(0);
        c.render();
        EXPECT_EQ(log.messages, (std::vector<uint32_t>{UM_RENDER_BEGIN, UM_RENDER_END}));
        EXPECT_TRUE(c.all(kBG));
    }
    kelvra_window_unregister(c.s.TargetWindow);
}

// A window procedure that resizes the engine's frame when it sees `when`.
struct Resizer {
    uint32_t when;
    int32_t width, height;
};

intptr_t resize_on(uint32_t, uint32_t message, uintptr_t, intptr_t, void* user) {
    const auto* r = static_cast<Resizer*>(user);
    if (message == r->when) resize(r->width, r->height);
    return 0;
}

// The frame may be replaced while either notification is handled: the frame
// goes on in the new picture (the model, placed for the old size, stays out
// of it) and the copy reads the picture that exists then.
TEST(RenderMessages, AHandlerMayResizeTheFrame) {
    load_model(near_then_far());
    for (const uint32_t when : {UM_RENDER_BEGIN, UM_RENDER_END}) {
        SCOPED_TRACE(when == UM_RENDER_BEGIN ? "on begin" : "on end");
        resize(80, 60);
        Client c(80, 60);
        Resizer r{when, 90, 70};
        c.s.TargetWindow = kelvra_window_register(resize_on, &r);
        c.render();
        if (when == UM_RENDER_BEGIN) {
            EXPECT_TRUE(c.all(kBG));
        }
        kelvra_window_unregister(c.s.TargetWindow);
        c.s.TargetWindow = 0;
        c.render(); // the next frame shows the model again
        EXPECT_FALSE(c.all(kBG));
    }
}

// The library's state is process-wide: these run in a fresh process of their own.
class FreshProcess : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

bool no_model_frame() {
    Client c(40, 30);
    Log log{{}, {}, &c};
    c.s.TargetWindow = kelvra_window_register(record, &log);
    resize(40, 30);
    c.render();
    kelvra_window_unregister(c.s.TargetWindow);
    return stl_GetPointCount() == -1 && log.messages.empty() && c.all(kUntouched);
}

bool frame_before_any_resize() {
    stl_CreateCube();
    Client c(40, 30);
    Log log{{}, {}, &c};
    c.s.TargetWindow = kelvra_window_register(record, &log);
    c.s.MoveDistance = 7;
    c.render();
    kelvra_window_unregister(c.s.TargetWindow);
    // The engine's copy is the one just passed: moves go by its distance.
    const float y = data().points[1].Y;
    stl_MoveUp();
    const bool moved = data().points[1].Y == y - 7;
    return moved && log.messages.empty() && c.all(kUntouched);
}

TEST_F(FreshProcess, NoModelSendsNothingAndCopiesNothing) {
    EXPECT_EXIT(std::exit(no_model_frame() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(FreshProcess, BeforeTheFirstResizeOnlyTheRecordIsCopied) {
    EXPECT_EXIT(std::exit(frame_before_any_resize() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// ---- Background ----

class RenderBackground : public ::testing::Test {
  protected:
    TempFolder dir;
    Client c{80, 60};

    void SetUp() override {
        load_model({});
        resize(80, 60);
        c.s.ShowBGImage = 1;
    }
    void load(const std::string& name, const fixtures::Bytes& bytes) {
        fixtures::save(dir / name, bytes);
        std::string path = dir / name;
        stl_LoadBGImage(path.data());
    }
    // A w x h picture: the left half `left`, the right half `right` (0xAARRGGBB).
    static fixtures::Image halves(uint32_t w, uint32_t h, uint32_t left, uint32_t right) {
        fixtures::Image im{w, h, {}};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) im.pixels.push_back(x < w / 2 ? left : right);
        return im;
    }
};

TEST_F(RenderBackground, ColourWhenThePictureIsOff) {
    load("p.png", fixtures::png_of(halves(4, 2, 0xFFFF0000, 0xFF0000FF)));
    c.s.ShowBGImage = 0;
    c.render();
    EXPECT_TRUE(c.all(kBG));
}

TEST_F(RenderBackground, StretchedOverTheWholeFrame) {
    load("p.png", fixtures::png_of(halves(4, 2, 0xFFFF0000, 0xFF0000FF)));
    c.render();
    EXPECT_EQ(c.at(0, 0), 0x0000FF); // red at the left edge
    EXPECT_EQ(c.at(0, 59), 0x0000FF);
    EXPECT_EQ(c.at(79, 0), 0xFF0000); // blue at the right edge
    EXPECT_EQ(c.at(79, 59), 0xFF0000);
    // A one-colour picture stays that colour wherever it is stretched to.
    load("q.bmp", fixtures::bmp_of(halves(3, 5, 0xFF00FF00, 0xFF00FF00), {40, 24}));
    c.render();
    EXPECT_TRUE(c.all(0x00FF00)) << "the second picture replaced the first";
}

TEST_F(RenderBackground, UnscaledInTheCornerWithTheColourAround) {
    load("p.png", fixtures::png_of(halves(20, 10, 0xFFFF0000, 0xFF0000FF)));
    c.s.BGImageFit = 0;
    c.fill(0);
    c.render();
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            const int32_t want = y >= 10 || x >= 20 ? kBG : x < 10 ? 0x0000FF : 0xFF0000;
            ASSERT_EQ(c.at(x, y), want) << x << ", " << y;
        }
    // Larger than the frame: cut at the right and bottom.
    load("big.png", fixtures::png_of(halves(200, 100, 0xFFFF0000, 0xFF0000FF)));
    c.render();
    EXPECT_TRUE(c.all(0x0000FF));
}

TEST_F(RenderBackground, TransparentPixelsShowTheCurrentColour) {
    // Left half fully transparent, right half opaque blue.
    load("t.png", fixtures::png_of(halves(4, 2, 0x00FF0000, 0xFF0000FF)));
    for (int fit : {1, 0}) {
        SCOPED_TRACE(fit ? "stretched" : "unscaled");
        c.s.BGImageFit = fit;
        for (int32_t colour : {kBG, 0x336699}) {
            c.s.BGColor = colour;
            c.render();
            EXPECT_EQ(c.at(0, 0), colour);
            EXPECT_EQ(c.at(fit ? 79 : 3, 0), 0xFF0000);
        }
    }
    // Half-transparent white over black.
    load("h.png", fixtures::png_of(halves(2, 2, 0x80FFFFFF, 0x80FFFFFF)));
    c.s.BGColor = 0;
    c.s.BGImageFit = 1;
    c.render();
    EXPECT_TRUE(c.all(0x808080));
}

TEST_F(RenderBackground, NothingDecodableLeavesTheColour) {
    load("good.png", fixtures::png_of(halves(4, 2, 0xFFFF0000, 0xFF0000FF)));
    int32_t w = -1, h = -1;
    EXPECT_EQ(kelvra_background_size(&w, &h), 1); // a client can tell
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    for (const char* name : {"bad.png", "missing.jpg"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "bad.png") {
            load(name, {0x89, 'P', 'N', 'G', 1, 2, 3});
        } else {
            std::string path = dir / name;
            stl_LoadBGImage(path.data());
        }
        EXPECT_EQ(kelvra_background_size(&w, &h), 0);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_EQ(kelvra_background_size(nullptr, nullptr), 0);
        for (int fit : {1, 0}) {
            c.s.BGImageFit = fit;
            c.fill(0);
            c.render();
            EXPECT_TRUE(c.all(kBG));
        }
    }
}

TEST_F(RenderBackground, ModelIsDrawnOverThePicture) {
    load_model({facet_at(40, 30, {{{10, 10, 0}}, {{60, 10, 0}}, {{10, 50, 0}}})});
    resize(80, 60);
    load("p.png", fixtures::png_of(halves(4, 2, 0xFF00FF00, 0xFF00FF00)));
    c.s.Gradient = 0;
    c.render();
    EXPECT_EQ(c.at(20, 20), kTriangleColor);
    EXPECT_EQ(c.at(70, 50), 0x00FF00);
}

// ---- Banded drawing against a serial painter ----

std::vector<Facet> random_facets(std::size_t count, float w, float h, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> pos(-0.6f, 0.6f), size(-6, 6), big(-80, 80), z(-100, 100);
    std::vector<Facet> facets(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Mostly small triangles, some large ones across many bands, a few off the frame.
        const float cx = pos(gen) * w, cy = pos(gen) * h;
        auto& d = i % 50 == 0 ? big : size;
        for (auto& v : facets[i].v) v[0] = cx + d(gen), v[1] = cy + d(gen), v[2] = z(gen);
    }
    return facets;
}

// The share of 256 a lit triangle keeps of its colour, as the header states
// it: 0.25 + 0.75 |Nz| / |N|, N from the corners' current X, Y, Z.
uint32_t lit_weight(const PointRecord& a, const PointRecord& b, const PointRecord& c) {
    const double u[3] = {double(b.X) - a.X, double(b.Y) - a.Y, double(b.Z) - a.Z};
    const double v[3] = {double(c.X) - a.X, double(c.Y) - a.Y, double(c.Z) - a.Z};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0)) return 64;
    return uint32_t(
        std::floor(256 * (0.25 + 0.75 * std::min(std::fabs(n[2]) / length, 1.0)) + 0.5));
}

// A COLORREF with each channel c as (c * weight + 128) / 256, rounded down.
uint32_t lit_colour(uint32_t colour, uint32_t weight) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) out |= (((colour >> shift & 0xFF) * weight + 128) >> 8) << shift;
    return out;
}

// Lit shading from here to the end of the scope.
struct Lit {
    Lit() { kelvra_set_shading(KELVRA_SHADING_LIT); }
    ~Lit() { kelvra_set_shading(KELVRA_SHADING_NONE); }
};

// Whether a surface triangle is outlined: not when its rounded corners lie
// within one pixel of each other in x or in y, where the outline would cover
// all of its fill, nor when its edges are all under 8 pixels and its
// inscribed circle under 2 pixels across, where the fill would show a pixel
// or none.
bool fill_shows_inside(const canvas::PointF (&corners)[3]) {
    std::vector<double> x, y;
    for (const canvas::PointF& p : corners)
        x.push_back(std::nearbyint(p.x)), y.push_back(std::nearbyint(p.y));
    if (*std::max_element(x.begin(), x.end()) - *std::min_element(x.begin(), x.end()) < 2 ||
        *std::max_element(y.begin(), y.end()) - *std::min_element(y.begin(), y.end()) < 2)
        return false;
    double perimeter = 0, longest = 0;
    for (int k = 0; k < 3; ++k) {
        const double dx = double{corners[(k + 1) % 3].x} - corners[k].x;
        const double dy = double{corners[(k + 1) % 3].y} - corners[k].y;
        perimeter += std::sqrt(dx * dx + dy * dy);
        longest = std::max(longest, std::sqrt(dx * dx + dy * dy));
    }
    if (longest >= 8) return true;
    const double ux = double{corners[1].x} - corners[0].x, uy = double{corners[1].y} - corners[0].y;
    const double vx = double{corners[2].x} - corners[0].x, vy = double{corners[2].y} - corners[0].y;
    return std::fabs(ux * vy - uy * vx) >= perimeter;
}

// One frame painted the plain way: background, then every primitive of the
// store in array order onto the whole surface; `lit` shades lines and
// surfaces as kelvra_set_shading does.
std::vector<uint32_t> serial_frame(const RenderSettings& s, int32_t w, int32_t h,
                                   bool lit = false) {
    std::vector<uint32_t> pixels(std::size_t(w) * h);
    canvas::Surface f{pixels.data(), w, h, w * 4, 0, 0, w, h};
    canvas::clear(f, static_cast<canvas::Colorref>(s.BGColor));
    const View v = data();
    const float cx = w / 2.0f, cy = h / 2.0f;
    if (s.Details == 1) {
        std::vector<PointRecord> order(v.points + 1, v.points + 1 + v.n);
        if (s.DepthSort)
            std::stable_sort(order.begin(), order.end(),
                             [](const PointRecord& a, const PointRecord& b) { return a.Z < b.Z; });
        for (const PointRecord& p : order) {
            double r = s.PointSize;
            uint32_t colour = s.Gradient ? p.Color : s.PointColor;
            if (s.ShowMarkers && p.Marker == -1) r += 4, colour = 0x0000FF;
            if (s.ShowMarkers && p.Marker == 1) r += 12, colour = 0x00FF00;
            const float x = cx + p.X, y = cy + p.Y;
            canvas::ellipse(f, float(x - r), float(y - r), float(x + r), float(y + r), colour,
                            colour);
        }
    } else {
        for (int32_t t = 1; t <= v.m; ++t) {
            const TriangleRecord& tr = v.triangles[t];
            if (s.Details == 3 && s.BackFaceCull && !(tr.Facing > 0)) continue;
            canvas::PointF corners[3];
            int k = 0;
            for (int32_t p : {tr.P1, tr.P2, tr.P3})
                corners[k++] = {cx + v.points[p].ScreenX, cy + v.points[p].ScreenY};
            const uint32_t weight =
                lit ? lit_weight(v.points[tr.P1], v.points[tr.P2], v.points[tr.P3]) : 256;
            if (s.Details == 2) {
                canvas::polygon(f, corners, lit_colour(s.Gradient ? tr.Color : s.LineColor, weight),
                                std::nullopt);
            } else {
                const uint32_t fill = lit_colour(s.Gradient ? tr.Color : s.TriangleColor, weight);
                canvas::polygon(f, corners,
                                s.SurfaceLines && fill_shows_inside(corners) ? s.LineColor : fill,
                                fill);
            }
        }
    }
    return pixels;
}

// The pixels of the frame in the client's target differing from `want`.
std::size_t differing(const Client& c, const std::vector<uint32_t>& want) {
    const kelvra_surface got = c.surface();
    std::size_t differ = 0;
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
            differ += (reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(got.pixels) +
                                                   y * got.stride)[x] &
                       0xFFFFFF) != want[std::size_t(y) * c.width + x];
    return differ;
}

// A radius beyond the frame's diagonal draws as the diagonal: every disc of a
// point on the frame covers it, where a radius past the pixel range drew none.
TEST(RenderPoints, HugeSizesDrawDiscsAsLargeAsTheDiagonal) {
    // Points 1, 2, 3 at x = 30, 50, 70; drawn in depth order, point 3 last.
    load_model({facet_at(50, 30, {{{30, 30, 0}}, {{50, 30, 1}}, {{70, 30, 2}}})});
    resize(100, 60);
    Client c(100, 60);
    c.s.Details = 1;
    c.s.Gradient = 0;
    const int32_t diagonal = 117; // ceil(sqrt(100^2 + 60^2))
    c.s.PointSize = diagonal;
    c.render();
    ASSERT_TRUE(c.all(kPointColor));
    for (int markers : {0, 1}) {
        SCOPED_TRACE(markers ? "markers" : "plain");
        c.s.ShowMarkers = markers;
        c.s.PointSize = diagonal;
        c.render();
        const std::vector<uint32_t> want = [&] {
            const kelvra_surface k = c.surface();
            std::vector<uint32_t> pixels;
            for (int32_t y = 0; y < k.height; ++y)
                for (int32_t x = 0; x < k.width; ++x)
                    pixels.push_back(reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(k.pixels) +
                                                                 y * k.stride)[x] &
                                     0xFFFFFF);
            return pixels;
        }();
        for (int32_t size : {diagonal + 1, 100000, INT32_MAX - 12, INT32_MAX}) {
            c.fill(0);
            c.s.PointSize = size;
            c.render();
            EXPECT_EQ(differing(c, want), 0u) << size;
        }
    }
}

TEST(RenderBands, ParallelFramesMatchASerialPainterInEveryMode) {
    constexpr int32_t w = 203, h = 157;         // odd: half-pixel centre, a short last band
    load_model(random_facets(20000, w, h, 11)); // enough that every step runs in parallel
    resize(w, h);
    Client c(w, h);
    struct Mode {
        const char* name;
        int details, sort, cull, gradient, lines, markers;
    } modes[] = {
        {"points sorted with markers", 1, 1, 0, 1, 0, 1},
        {"points in order", 1, 0, 0, 0, 0, 0},
        {"lines sorted", 2, 1, 1, 1, 0, 0},
        {"lines in order", 2, 0, 0, 0, 0, 0},
        {"surfaces culled", 3, 1, 1, 1, 1, 0},
        {"surfaces uncull", 3, 1, 0, 1, 0, 0},
        {"surfaces in order", 3, 0, 1, 0, 1, 0},
    };
    float turn = 0.3f;
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        stl_RotateAboutYAxis(&turn); // a new depth order every frame
        c.s.Details = m.details;
        c.s.DepthSort = m.sort;
        c.s.BackFaceCull = m.cull;
        c.s.Gradient = m.gradient;
        c.s.SurfaceLines = m.lines;
        c.s.ShowMarkers = m.markers;
        c.s.PointSize = 3;
        c.s.LineColor = 0x00AA00;
        c.render();
        EXPECT_EQ(differing(c, serial_frame(c.s, w, h)), 0u);
        EXPECT_FALSE(c.all(kBG)) << "the frame shows the model";
    }
}

// A closed torus as a file leaves it: each facet with its own three corners,
// so that every corner of the surface is six points.
std::vector<Facet> torus_facets(int around, int across, float major, float minor) {
    std::vector<Facet> facets;
    auto at = [&](int i, int j, float* v) {
        const double u = 2 * 3.141592653589793 * (i % around) / around;
        const double t = 2 * 3.141592653589793 * (j % across) / across;
        v[0] = float((major + minor * std::cos(t)) * std::cos(u));
        v[1] = float((major + minor * std::cos(t)) * std::sin(u));
        v[2] = float(minor * std::sin(t));
    };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            Facet a{}, b{};
            at(i, j, a.v[0]), at(i + 1, j, a.v[1]), at(i + 1, j + 1, a.v[2]);
            at(i, j, b.v[0]), at(i + 1, j + 1, b.v[1]), at(i, j + 1, b.v[2]);
            facets.push_back(a);
            facets.push_back(b);
        }
    return facets;
}

// A dense model over a large frame, as the viewer draws it: triangles of a
// pixel or two, repeated corners, discs spanning many bands. Each frame is
// drawn twice, the second time in the order the first one left.
TEST(RenderBands, DenseModelMatchesASerialPainter) {
    constexpr int32_t w = 640, h = 400;
    load_model(torus_facets(400, 150, 150, 50)); // 120 000 facets
    resize(w, h);
    float tilt = 0.9f;
    stl_RotateAboutXAxis(&tilt);
    Client c(w, h);
    struct Mode {
        const char* name;
        int details, sort, cull, lines, size, markers;
    } modes[] = {
        {"surfaces culled", 3, 1, 1, 1, 2, 0}, {"surfaces uncull", 3, 1, 0, 0, 2, 0},
        {"lines sorted", 2, 1, 0, 0, 2, 0},    {"points sorted", 1, 1, 0, 0, 2, 1},
        {"large points", 1, 1, 0, 0, 40, 0},   {"surfaces in order", 3, 0, 1, 1, 2, 0},
        {"points in order", 1, 0, 0, 0, 3, 0},
    };
    float turn = 0.05f;
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        stl_RotateAboutYAxis(&turn);
        c.s.Details = m.details;
        c.s.DepthSort = m.sort;
        c.s.BackFaceCull = m.cull;
        c.s.SurfaceLines = m.lines;
        c.s.PointSize = m.size;
        c.s.ShowMarkers = m.markers;
        c.s.LineColor = 0x00AA00;
        for (int pass = 0; pass < 2; ++pass) {
            c.fill(0);
            c.render();
            EXPECT_EQ(differing(c, serial_frame(c.s, w, h)), 0u) << "pass " << pass;
        }
    }
}

// Most triangles below a pixel, so that culling leaves few to draw: the
// frames after the first then read the corners of those few from the point
// records rather than from a packed copy. Some triangles' corners are
// changed through the data pointers so that both kinds of triangle are met.
TEST(RenderBands, FramesThatDrawFewTrianglesMatchASerialPainter) {
    constexpr int32_t w = 240, h = 180;
    std::vector<Facet> facets = random_facets(40000, w, h, 21);
    std::mt19937 gen(4);
    for (std::size_t i = 0; i < facets.size(); ++i) {
        if (i % 25 == 0) continue; // a few of every size stay
        for (auto& v : facets[i].v)
            v[0] = facets[i].v[0][0] + float(gen() % 100) / 400,
            v[1] = facets[i].v[0][1] + float(gen() % 100) / 400;
    }
    load_model(facets);
    resize(w, h);
    View v = data();
    for (int32_t t = 1; t <= v.m; t += 13) v.triangles[t].P2 = 1 + int32_t(gen() % uint32_t(v.n));
    Client c(w, h);
    c.s.Details = 3;
    c.s.DepthSort = 1;
    c.s.BackFaceCull = 1;
    c.s.SurfaceLines = 1;
    c.s.LineColor = 0x00AA00;
    float turn = 0.2f;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        stl_RotateAboutXAxis(&turn);
        c.render();
        EXPECT_EQ(differing(c, serial_frame(c.s, w, h)), 0u);
        EXPECT_FALSE(c.all(kBG)) << "the frame shows the model";
    }
}

uint32_t bits_of(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// After a sorted, culled frame every triangle record is one of the model's,
// holding the depth and facing of its corners bit for bit, and the records
// ascend by depth (-0 before +0). Triangles as a file gives them (three
// points of their own, in order) are worked out apart from the others, so
// frames mix both kinds: a file's model, then some corners changed by a
// client through the data pointers, then frames after that.
TEST(RenderSurfaces, SortedRecordsHoldTheirExactDepthAndFacing) {
    load_model(random_facets(30000, 203, 157, 5));
    resize(203, 157);
    float turn = 0.7f;
    stl_RotateAboutXAxis(&turn);
    auto identity = [](const TriangleRecord& t) {
        return std::array<int32_t, 7>{t.P1,
                                      t.P2,
                                      t.P3,
                                      t.Color,
                                      int32_t(bits_of(t.MidX)),
                                      int32_t(bits_of(t.MidY)),
                                      int32_t(bits_of(t.MidZ))};
    };
    auto order_of = [](float f) { // the float order on the bits, -0 below +0
        const uint32_t u = bits_of(f);
        return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
    };
    Client c(203, 157);
    auto check_frame = [&](const char* name) {
        SCOPED_TRACE(name);
        View v = data();
        std::vector<std::array<int32_t, 7>> before;
        for (int32_t t = 1; t <= v.m; ++t) before.push_back(identity(v.triangles[t]));
        c.render();
        v = data();
        std::vector<std::array<int32_t, 7>> after;
        for (int32_t t = 1; t <= v.m; ++t) {
            const TriangleRecord& r = v.triangles[t];
            after.push_back(identity(r));
            const PointRecord &a = v.points[r.P1], &b = v.points[r.P2], &d = v.points[r.P3];
            const float depth = float((double{a.Z} + b.Z + d.Z) / 3);
            const double p = double{d.X} - a.X, q = double{d.Y} - a.Y;
            const double e = double{d.X} - b.X, g = double{d.Y} - b.Y;
            const double rp = std::nearbyint(p), rq = std::nearbyint(q);
            const double re = std::nearbyint(e), rg = std::nearbyint(g);
            // Rounded, or unrounded where that gives 0 within two pixels.
            const double rounded = rp * rg - rq * re;
            const bool small =
                std::max({std::fabs(rp), std::fabs(rq), std::fabs(re), std::fabs(rg)}) <= 2;
            const float facing = float(rounded == 0 && small ? p * g - q * e : rounded);
            ASSERT_EQ(bits_of(r.Depth), bits_of(depth)) << t;
            ASSERT_EQ(bits_of(r.Facing), bits_of(facing)) << t;
            if (t > 1) {
                ASSERT_LE(order_of(v.triangles[t - 1].Depth), order_of(r.Depth)) << t;
            }
        }
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after);
        for (int32_t i = 1; i <= v.n; ++i) {
            ASSERT_EQ(bits_of(v.points[i].ScreenX), bits_of(v.points[i].X)) << i;
            ASSERT_EQ(bits_of(v.points[i].ScreenY), bits_of(v.points[i].Y)) << i;
        }
    };
    check_frame("as the file gave it");
    // Corners in another order, and corners shared with other triangles.
    View v = data();
    std::mt19937 gen(9);
    for (int32_t t = 1; t <= v.m; t += 7) {
        TriangleRecord& r = v.triangles[t];
        if (t % 2)
            std::tie(r.P1, r.P2, r.P3) = std::make_tuple(r.P2, r.P3, r.P1);
        else
            r.P2 = 1 + int32_t(gen() % uint32_t(v.n));
    }
    check_frame("corners changed since the last frame");
    stl_RotateAboutYAxis(&turn);
    check_frame("the frame after");
    // The same view again, the depth order standing, over values a client
    // wrote: some wrong, some zeros of the other sign (equal as floats).
    auto stale = [](float& f, float now, int32_t i) { f = i % 2 ? now + 1 : -now; };
    v = data();
    for (int32_t t = 1; t <= v.m; t += 5) {
        TriangleRecord& r = v.triangles[t];
        stale(r.Depth, r.Depth, t), stale(r.Facing, r.Facing, t);
    }
    for (int32_t i = 1; i <= v.n; i += 3) {
        PointRecord& p = v.points[i];
        if (i % 2 == 0) p.X = 0, p.Y = 0;
        stale(p.ScreenX, p.X, i), stale(p.ScreenY, p.Y, i);
    }
    check_frame("the same view over stale values");
}

// ---- Lit shading ----

TEST(RenderShading, CubeFacesKeepTheShareOfTheirCosine) {
    stl_CreateCube();
    stl_Reset(); // as built: the +Z face turned straight to the viewer
    resize(200, 200);
    Client c(200, 200);
    c.s.Gradient = 0;
    c.s.SurfaceLines = 0;
    c.s.TriangleColor = 0x0080FF; // red 255, green 128
    const Lit lit;
    c.render();
    EXPECT_EQ(c.at(100, 100), 0x0080FF) << "straight to the viewer: the full colour";

    // A sixth of a turn about y: the +Z face at 60 degrees to the viewer keeps
    // 0.25 + 0.75 / 2 (160 / 256), the -X face at 30 degrees
    // 0.25 + 0.75 cos 30 (230 / 256).
    float turn = 1.0471976f;
    stl_RotateAboutYAxis(&turn);
    c.render();
    EXPECT_EQ(c.at(143, 100), 159 + 256 * 80) << "(255 * 160 + 128) / 256, (128 * 160 + 128) / 256";
    EXPECT_EQ(c.at(75, 100), 229 + 256 * 115) << "(255 * 230 + 128) / 256, (128 * 230 + 128) / 256";
    EXPECT_EQ(c.colours(), (std::set<int32_t>{kBG, 159 + 256 * 80, 229 + 256 * 115}));

    // Off again: each triangle in its own colour, unlit, pixel for pixel.
    kelvra_set_shading(KELVRA_SHADING_NONE);
    c.render();
    EXPECT_EQ(c.colours(), (std::set<int32_t>{kBG, 0x0080FF}));
}

TEST(RenderShading, TrianglesWithoutAreaTakeTheAmbientShare) {
    // A line of three corners and a point of three; each draws its outline.
    load_model({facet_at(50, 25, {{{20, 10, 0}}, {{50, 10, 0}}, {{80, 10, 0}}}),
                facet_at(50, 25, {{{50, 40, 5}}, {{50, 40, 5}}, {{50, 40, 5}}})});
    resize(100, 50);
    Client c(100, 50);
    c.s.Gradient = 0;
    c.s.SurfaceLines = 0;
    c.s.BackFaceCull = 0;
    c.s.TriangleColor = 0x0080FF;
    const Lit lit;
    c.render();
    const int32_t ambient = 64 + 256 * 32; // 64 / 256 of red 255, green 128
    EXPECT_EQ(c.at(50, 10), ambient);
    EXPECT_EQ(c.at(50, 40), ambient);
    EXPECT_EQ(c.colours(), (std::set<int32_t>{kBG, ambient}));
}

TEST(RenderShading, SphereDarkensTowardsItsRimAndMatchesTheSerialPainter) {
    stl_CreateSphere();
    stl_Reset(); // a pole toward the viewer
    constexpr int32_t w = 240, h = 240;
    resize(w, h);
    stl_SetPointHighLow();
    stl_CenterModel();
    stl_ScaleToFit();
    Client c(w, h);
    c.s.Gradient = 0;
    c.s.SurfaceLines = 0;
    c.s.TriangleColor = 0xFFFFFF;
    const Lit lit;
    c.render();
    EXPECT_EQ(differing(c, serial_frame(c.s, w, h, true)), 0u);
    // Grey levels along a radius: from nearly full at the pole down toward
    // the ambient share at the rim, never below it.
    std::vector<int32_t> levels;
    for (int32_t x = 120; x <= 120 + 104; x += 13) levels.push_back(c.at(x, 120) & 0xFF);
    EXPECT_GE(levels.front(), 250);
    EXPECT_LT(levels.back(), 150);
    EXPECT_TRUE(std::is_sorted(levels.rbegin(), levels.rend()));
    for (int32_t level : levels) EXPECT_GE(level, 64);
}

TEST(RenderShading, ParallelFramesMatchASerialPainterInEveryMode) {
    constexpr int32_t w = 203, h = 157;
    // Triangles of a file, and some whose corners a client moved elsewhere:
    // both ways to a triangle's shade are met.
    load_model(random_facets(20000, w, h, 12));
    resize(w, h);
    View v = data();
    std::mt19937 gen(5);
    for (int32_t t = 1; t <= v.m; t += 9) v.triangles[t].P3 = 1 + int32_t(gen() % uint32_t(v.n));
    Client c(w, h);
    struct Mode {
        const char* name;
        int details, sort, cull, gradient, lines;
    } modes[] = {
        {"lines sorted", 2, 1, 0, 1, 0},      {"lines in order", 2, 0, 0, 0, 0},
        {"surfaces culled", 3, 1, 1, 1, 1},   {"surfaces uncull", 3, 1, 0, 1, 0},
        {"surfaces in order", 3, 0, 1, 0, 0}, {"surfaces uniform", 3, 1, 1, 0, 0},
    };
    const Lit lit;
    float turn = 0.3f;
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        stl_RotateAboutYAxis(&turn);
        c.s.Details = m.details;
        c.s.DepthSort = m.sort;
        c.s.BackFaceCull = m.cull;
        c.s.Gradient = m.gradient;
        c.s.SurfaceLines = m.lines;
        c.s.LineColor = 0x00AA00;
        c.s.TriangleColor = 0x3080C0;
        c.render();
        EXPECT_EQ(differing(c, serial_frame(c.s, w, h, true)), 0u);
        EXPECT_GT(differing(c, serial_frame(c.s, w, h, false)), 0u) << "the shading shows";
    }
}

} // namespace
