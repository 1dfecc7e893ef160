// The commands beyond the toolbar's and settings menu's own: the standard views, the middle-button
// pan, shading and Save Picture, driven through the core against the engine.
#include "core/controls.h"
#include "core/save_picture.h"
#include "guards.h"
#include "view/standard_views.h"
#include "viewer_fixture.h"

#include <array>
#include <cmath>
#include <platform/text_field.h>

namespace viewer_test {
namespace {

namespace id = viewer::id;
using Views = ViewerTest;

struct Normal {
    int x, y, z; // the outward axis of a cube face
    bool operator==(const Normal&) const = default;
};

// The outward axis of a triangle of the cube, from its corners as built.
Normal face_of(const TriangleRecord& t, const PointRecord* p) {
    // The indices go straight into the engine's array without subtracting one, because its points
    // start at slot 1. X0, Y0 and Z0 are the built coordinates, so the result stays the same
    // however the model has been turned or scaled since.
    const PointRecord &a = p[t.P1], &b = p[t.P2], &c = p[t.P3];
    const double ux = b.X0 - a.X0, uy = b.Y0 - a.Y0, uz = b.Z0 - a.Z0;
    const double vx = c.X0 - a.X0, vy = c.Y0 - a.Y0, vz = c.Z0 - a.Z0;
    // The cross product of two edges points along the face's axis, its direction set by the corner
    // order. With edges (1, 0, 0) and (0, 1, 0) it is (0, 0, 1).
    const double n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    // Only the direction matters, so a length is cut down to its sign; the band from -0.5 to 0.5
    // counts as zero and absorbs rounding.
    auto sign = [](double d) { return d > 0.5 ? 1 : d < -0.5 ? -1 : 0; };
    return {sign(n[0]), sign(n[1]), sign(n[2])};
}

// The cube's faces whose triangles the last culled frame drew.
std::vector<Normal> drawn_faces() {
    PointRecord* p = nullptr;
    TriangleRecord* t = nullptr;
    int32_t n = 0, m = 0;
    stl_GetDataPointers(&p, &n, &t, &m);
    std::vector<Normal> faces;
    kelvra_view view{};
    kelvra_view_get(&view);
    for (int32_t i = 1; i <= m; ++i) {
        // With the view's reflection a face toward the viewer has Facing < 0.
        if (!(view.reflected ? t[i].Facing < 0 : t[i].Facing > 0)) continue;
        const Normal f = face_of(t[i], p);
        if (std::find(faces.begin(), faces.end(), f) == faces.end()) faces.push_back(f);
    }
    std::sort(faces.begin(), faces.end(),
              [](Normal a, Normal b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
    return faces;
}

// Each view shows its side of the cube, with the model's axes where the view
// puts them: a corner p as built lies at fit x (right . p) across and fit x
// (up . p) up from the frame's centre, never mirrored.
TEST_F(Views, EachViewShowsItsSideOfTheCubeUprightAndFitted) {
    start();
    viewer::run_command(v, id::kCube);
    v.settings.rs.BackFaceCull = 1;
    const double r2 = 1 / std::sqrt(2.0), r6 = 1 / std::sqrt(6.0);
    const struct {
        int32_t command;
        std::vector<Normal> faces; // in the order drawn_faces gives
        std::array<double, 3> right, up;
    } cases[] = {
        {id::kViewFront, {{0, -1, 0}}, {1, 0, 0}, {0, 0, 1}},
        {id::kViewBack, {{0, 1, 0}}, {-1, 0, 0}, {0, 0, 1}},
        {id::kViewLeft, {{-1, 0, 0}}, {0, -1, 0}, {0, 0, 1}},
        {id::kViewRight, {{1, 0, 0}}, {0, 1, 0}, {0, 0, 1}},
        {id::kViewTop, {{0, 0, 1}}, {1, 0, 0}, {0, 1, 0}},
        {id::kViewBottom, {{0, 0, -1}}, {1, 0, 0}, {0, -1, 0}},
        {id::kViewIso, {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}}, {r2, r2, 0}, {-r6, r6, 2 * r6}},
    };
    for (const auto& c : cases) {
        // Zoomed, moved and turned first: the view starts afresh.
        viewer::wheel(v, 120);
        stl_MoveLeft();
        float turn = 0.3f;
        stl_RotateAboutYAxis(&turn);
        const int renders = rec.repaints;
        viewer::run_command(v, c.command);
        EXPECT_EQ(rec.repaints, renders + 1) << c.command;
        EXPECT_EQ(drawn_faces(), c.faces) << c.command;
        // Fitted as a fresh load fits: every corner (50 x sqrt 3 from the
        // cube's centre) 0.45 x the canvas's smaller side from the frame's.
        const double fit =
            0.45 * std::min(rec.canvas->width, rec.canvas->height) / (50 * std::sqrt(3.0));
        for (const PointRecord& q : points()) {
            const double across = c.right[0] * q.X0 + c.right[1] * q.Y0 + c.right[2] * q.Z0;
            const double up = c.up[0] * q.X0 + c.up[1] * q.Y0 + c.up[2] * q.Z0;
            EXPECT_NEAR(q.X, fit * across, 1e-3) << c.command;
            EXPECT_NEAR(-q.Y, fit * up, 1e-3) << c.command;
        }
    }
}

kelvra_view record() {
    kelvra_view view{};
    EXPECT_EQ(kelvra_view_get(&view), 1);
    return view;
}

// The frame's map of the model as built, up to the fit's scale: rows of
// (x, y, z) for the frame's x (right), y (down) and z (toward the viewer).
void expect_looking(const kelvra_view& view, const std::array<double, 9>& rows) {
    const double scale = std::hypot(view.linear[0], view.linear[3], view.linear[6]);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(view.linear[k] / scale, rows[k], 1e-6) << k;
    EXPECT_EQ(view.reflected, 1);
}

// A new model shows from the top (x right, y up); the half turn shows what
// is shown from the other side: from the top, the bottom (x right, -y up).
TEST_F(Views, ANewModelShowsTheTopAndTheHalfTurnItsUnderside) {
    start();
    expect_looking(record(), {1, 0, 0, 0, -1, 0, 0, 0, 1});
    viewer::run_command(v, id::kHalfTurn);
    expect_looking(record(), {1, 0, 0, 0, 1, 0, 0, 0, -1});
    viewer::run_command(v, id::kReset);
    expect_looking(record(), {1, 0, 0, 0, -1, 0, 0, 0, 1});
}

// Turning by hand acts on the picture, whichever view it shows: a drag
// carries the near side of the model with the pointer, the arrows move the
// picture their way and the wheel away from the user zooms in.
TEST_F(Views, HandTurnsMoveThePictureWithThePointerInEveryView) {
    start();
    v.settings.RotateX = v.settings.RotateY = 1;
    v.settings.rs.MoveDistance = 10;
    for (int32_t command : {id::kViewTop, id::kViewFront, id::kViewIso}) {
        SCOPED_TRACE(command);
        viewer::run_command(v, command);
        // The model's direction that points at the viewer: the frame's z row.
        const kelvra_view before = record();
        const std::array<double, 3> near_side = {before.linear[6], before.linear[7],
                                                 before.linear[8]};
        // Where the point of the model nearest the viewer goes, in the frame.
        auto frame_of = [](const kelvra_view& r, const std::array<double, 3>& p) {
            std::array<double, 3> out{};
            for (int row = 0; row < 3; ++row)
                out[row] = r.linear[3 * row] * p[0] + r.linear[3 * row + 1] * p[1] +
                           r.linear[3 * row + 2] * p[2];
            return out;
        };
        const double start_x = frame_of(before, near_side)[0];
        viewer::left_press(v, true, {50, 50});
        viewer::pointer_move(v, {60, 50});
        EXPECT_GT(frame_of(record(), near_side)[0], start_x + 1) << "dragged right";
        const double start_y = frame_of(record(), near_side)[1];
        viewer::pointer_move(v, {60, 60});
        EXPECT_GT(frame_of(record(), near_side)[1], start_y + 1) << "dragged down";
        viewer::left_release(v);

        const kelvra_view dragged = record();
        viewer::run_command(v, id::kMoveRight);
        EXPECT_NEAR(record().offset[0], dragged.offset[0] + 10, 1e-9);
        viewer::run_command(v, id::kMoveUp);
        EXPECT_NEAR(record().offset[1], dragged.offset[1] - 10, 1e-9);
        const double scale = std::hypot(dragged.linear[0], dragged.linear[3], dragged.linear[6]);
        viewer::wheel(v, 120);
        EXPECT_GT(std::hypot(record().linear[0], record().linear[3], record().linear[6]), scale);
    }
}

TEST_F(Views, ViewsByNameAsTheRendererTakesThem) {
    EXPECT_EQ(viewer::view_named("front"), viewer::View::Front);
    EXPECT_EQ(viewer::view_named("iso"), viewer::View::Iso);
    EXPECT_EQ(viewer::view_named("bottom"), viewer::View::Bottom);
    EXPECT_EQ(viewer::view_named("Front"), std::nullopt);
    EXPECT_EQ(viewer::view_named(""), std::nullopt);
}

TEST_F(Views, TheMiddleButtonDragsTheModelAlongWithThePointer) {
    start();
    const auto before = points();
    viewer::pointer_move(v, {40, 40}); // no button: nothing moves
    EXPECT_TRUE(same_xyz(points(), before));

    // The steps are (5, -3) and (-3, 10), which add up to the (2, 7) checked below, the same as
    // from the press straight to the last point.
    viewer::middle_press(v, {10, 20});
    const int renders = rec.repaints;
    viewer::pointer_move(v, {15, 17});
    viewer::pointer_move(v, {15, 17}); // no step: no render
    viewer::pointer_move(v, {12, 27});
    EXPECT_EQ(rec.repaints, renders + 2);
    viewer::middle_release(v);
    // After the release the pointer no longer carries the model, so this move must leave no trace
    // in the points read next.
    viewer::pointer_move(v, {90, 90});
    const auto after = points();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_FLOAT_EQ(after[i].X, before[i].X + 2);
        EXPECT_FLOAT_EQ(after[i].Y, before[i].Y + 7);
        EXPECT_EQ(after[i].Z, before[i].Z);
    }
    // The left drag keeps turning the model.
    viewer::left_press(v, true, {50, 50});
    viewer::pointer_move(v, {50, 40});
    viewer::left_release(v);
    EXPECT_FALSE(same_xyz(points(), after));
}

TEST_F(Views, ShadingIsASwitchWithItsCheckMark) {
    start();
    const int renders = rec.repaints;
    viewer::run_command(v, id::kShading);
    EXPECT_EQ(v.settings.Shading, 1);
    EXPECT_TRUE(rec.menu_checks[id::kShading]);
    viewer::run_command(v, id::kShading);
    EXPECT_EQ(v.settings.Shading, 0);
    EXPECT_FALSE(rec.menu_checks[id::kShading]);
    EXPECT_EQ(rec.repaints, renders + 2);
}

// The frame's pixels, 0x00RRGGBB, row by row.
std::vector<uint32_t> frame_pixels(uint32_t dc, int32_t& width, int32_t& height) {
    kelvra_surface k{};
    EXPECT_TRUE(kelvra_dc_surface(dc, &k));
    width = k.width, height = k.height;
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < k.height; ++y)
        for (int32_t x = 0; x < k.width; ++x)
            out.push_back(k.pixels[y * k.stride / 4 + x] & 0xFFFFFF);
    return out;
}

// Key A shows the axes in the lower left corner of the frame, which saved and
// copied pictures are taken from: x red to the right, y green up in the top
// view; switched off, the frame is the one without them, pixel for pixel.
TEST_F(Views, TheAxesShowInTheFramesCornerWhileSwitchedOn) {
    start();
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> plain = frame_pixels(v.settings.rs.TargetDC, w, h);
    viewer::run_command(v, id::kShowAxes);
    EXPECT_EQ(v.settings.ShowAxes, 1);
    EXPECT_TRUE(rec.menu_checks[id::kShowAxes]);
    const std::vector<uint32_t> with_axes = frame_pixels(v.settings.rs.TargetDC, w, h);
    int red_right = 0, green_up = 0, blue = 0, changed_elsewhere = 0;
    // The triad's centre: as far from the left and bottom edges as its arms
    // reach, with the letters.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = with_axes[std::size_t(y) * w + x];
            if (p == plain[std::size_t(y) * w + x]) continue;
            if (x > 120 || y < h - 120) ++changed_elsewhere;
            const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
            if (r > 200 && g < 80 && b < 80 && x > 50) ++red_right;
            if (g > 150 && r < 80 && b < 80 && y < h - 50) ++green_up;
            if (b > 200 && r < 100 && g < 100) ++blue;
        }
    EXPECT_GT(red_right, 20);
    EXPECT_GT(green_up, 20);
    EXPECT_GT(blue, 5);
    EXPECT_EQ(changed_elsewhere, 0);
    viewer::run_command(v, id::kShowAxes);
    EXPECT_FALSE(rec.menu_checks[id::kShowAxes]);
    EXPECT_EQ(frame_pixels(v.settings.rs.TargetDC, w, h), plain);
}

TEST_F(Views, SavePictureProposesTheModelsNameAndRemembersTheFolder) {
    std::vector<viewer::SaveRequest> asked;
    std::optional<std::string> answer;
    std::vector<std::string> written;
    bool writes = true;
    v.ui.save_picture_dialog = [&](const viewer::SaveRequest& r) {
        asked.push_back(r);
        return answer;
    };
    v.ui.write_picture = [&](const std::string& path, viewer::PictureFormat) {
        written.push_back(path);
        return writes;
    };
    start();
    viewer::run_command(v, id::kSavePicture); // cancelled
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].folder, "");
    EXPECT_EQ(asked[0].file_name, "sphere.png");
    EXPECT_EQ(asked[0].default_suffix, "png");
    EXPECT_TRUE(written.empty());

    answer = (root / "shots" / "a.png").string();
    viewer::run_command(v, id::kSavePicture);
    EXPECT_EQ(written, std::vector<std::string>{*answer});
    EXPECT_EQ(std::string(v.settings.PictureFolder), (root / "shots").string() + "/");

    // A picture that could not be written leaves the folder as it was.
    writes = false;
    answer = "/elsewhere/b.png";
    viewer::run_command(v, id::kSavePicture);
    EXPECT_EQ(asked.back().folder, (root / "shots").string() + "/");
    EXPECT_EQ(std::string(v.settings.PictureFolder), (root / "shots").string() + "/");
}

TEST_F(Views, SavePictureWritesWhatTheNameSaysAndRefusesOtherExtensions) {
    std::optional<std::string> answer;
    std::vector<std::pair<std::string, viewer::PictureFormat>> written;
    v.ui.save_picture_dialog = [&](const viewer::SaveRequest&) { return answer; };
    v.ui.write_picture = [&](const std::string& path, viewer::PictureFormat format) {
        written.emplace_back(path, format);
        return true;
    };
    start();
    using F = viewer::PictureFormat;
    const struct {
        std::string answer, path;
        F format;
    } cases[] = {
        {"/p/a.jpg", "/p/a.jpg", F::Jpeg},        {"/p/a.JPEG", "/p/a.JPEG", F::Jpeg},
        {"/p/a.png", "/p/a.png", F::Png},         {"/p/shot", "/p/shot.png", F::Png},
        {"/p/.hidden", "/p/.hidden.png", F::Png},
    };
    for (const auto& c : cases) {
        written.clear();
        answer = c.answer;
        viewer::run_command(v, id::kSavePicture);
        ASSERT_EQ(written.size(), 1u) << c.answer;
        EXPECT_EQ(written[0].first, c.path);
        EXPECT_EQ(written[0].second, c.format) << c.answer;
    }
    MessageBoxRecorder boxes;
    written.clear();
    for (const char* other : {"/p/a.bmp", "/p/a.tiff"}) {
        answer = other;
        viewer::run_command(v, id::kSavePicture);
    }
    EXPECT_TRUE(written.empty());
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], "The picture was not saved as /p/a.bmp: Save Picture writes PNG "
                              "(.png) and JPEG (.jpg, .jpeg) pictures.");
}

TEST(SavePicture, TheProposedNameFollowsTheModel) {
    viewer::Settings s = viewer::default_settings();
    const struct {
        viewer::Shape shape;
        const char* cfn;
        const char* name;
    } cases[] = {
        {viewer::Shape::Cube, "x/part.stl", "cube.png"},
        {viewer::Shape::File, "models/engine head.stl", "engine head.png"},
        {viewer::Shape::File, "models/v1.2.part.stlb", "v1.2.part.png"},
        {viewer::Shape::File, "models/.hidden", ".hidden.png"},
        {viewer::Shape::File, "", "picture.png"},
    };
    for (const auto& c : cases) {
        viewer::set_model_shape(s, c.shape);
        // One settings object serves all cases, so the shape and the path are both set each time.
        // Only the last suffix goes, as in v1.2.part.stlb, a leading dot starts no suffix, and the
        // cube ignores the path.
        platform::copy_to_field(s.rs.CFN, c.cfn);
        EXPECT_EQ(viewer::picture_name(s), c.name) << c.cfn;
    }
}

TEST(MoreCommands, ShortcutsClashWithNoneOfTheNineAndEachEntryHasItsTooltip) {
    for (const viewer::Shortcut& more : viewer::more_shortcuts())
        for (const viewer::Shortcut& own : viewer::shortcuts())
            EXPECT_FALSE(more.key == own.key && more.ctrl == own.ctrl && more.shift == own.shift)
                << more.command;
    for (const viewer::CommandEntry& e : viewer::more_commands()) {
        if (e.id == id::kMenuSeparator) continue;
        EXPECT_FALSE(e.tooltip.empty()) << e.caption;
        // The looks and Copy Measurements have no key of their own.
        if (e.submenu != "Appearance" && e.id != id::kCopyMeasurements)
            EXPECT_FALSE(viewer::shortcut_text(e.id).empty()) << e.caption;
    }
    EXPECT_EQ(viewer::shortcut_text(id::kSavePicture), "Ctrl+S");
    EXPECT_EQ(viewer::shortcut_text(id::kViewBack), "Ctrl+1");
    EXPECT_EQ(viewer::shortcut_text(id::kViewIso), "0");
    EXPECT_EQ(viewer::shortcut_text(id::kOpen), "Ctrl+O");
    EXPECT_EQ(viewer::shortcut_text(id::kCopy), "Ctrl+C");
    EXPECT_EQ(viewer::shortcut_text(id::kMeshReport), "Ctrl+I");
    EXPECT_EQ(viewer::shortcut_text(id::kMeasure), "M");
    EXPECT_EQ(viewer::shortcut_text(id::kDimensions), "D");
    EXPECT_EQ(viewer::shortcut_text(id::kClearMeasurements), "Esc");
}

} // namespace
} // namespace viewer_test
