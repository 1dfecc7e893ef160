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
    const PointRecord &a = p[t.P1], &b = p[t.P2], &c = p[t.P3];
    const double ux = b.X0 - a.X0, uy = b.Y0 - a.Y0, uz = b.Z0 - a.Z0;
    const double vx = c.X0 - a.X0, vy = c.Y0 - a.Y0, vz = c.Z0 - a.Z0;
    const double n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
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
    for (int32_t i = 1; i <= m; ++i) {
        if (!(t[i].Facing > 0)) continue;
        const Normal f = face_of(t[i], p);
        if (std::find(faces.begin(), faces.end(), f) == faces.end()) faces.push_back(f);
    }
    std::sort(faces.begin(), faces.end(),
              [](Normal a, Normal b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
    return faces;
}

TEST_F(Views, EachViewShowsItsSideOfTheCubeUprightAndFitted) {
    start();
    viewer::run_command(v, id::kCube);
    v.settings.rs.BackFaceCull = 1;
    const struct {
        int32_t command;
        std::vector<Normal> faces; // in the order drawn_faces gives
        bool z_up;
    } cases[] = {
        {id::kViewFront, {{0, -1, 0}}, true},
        {id::kViewBack, {{0, 1, 0}}, true},
        {id::kViewLeft, {{-1, 0, 0}}, true},
        {id::kViewRight, {{1, 0, 0}}, true},
        {id::kViewTop, {{0, 0, 1}}, false},
        {id::kViewBottom, {{0, 0, -1}}, false},
        {id::kViewIso, {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}}, true},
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
        const std::vector<PointRecord> p = points();
        // Fitted as a fresh load fits: every corner 0.45 x the canvas's
        // smaller side from the frame centre.
        const double fit = 0.45 * std::min(rec.canvas->width, rec.canvas->height);
        for (const PointRecord& q : p)
            EXPECT_NEAR(std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z), fit, 1e-3) << c.command;
        if (c.z_up) {
            // A top corner lies higher in the picture (smaller y) than the
            // bottom corner below it.
            for (const PointRecord& q : p) {
                if (q.Z0 < 0) continue;
                for (const PointRecord& r : p) {
                    if (r.X0 == q.X0 && r.Y0 == q.Y0 && r.Z0 < 0) {
                        EXPECT_LT(q.Y, r.Y - 100) << c.command;
                    }
                }
            }
        }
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

    viewer::middle_press(v, {10, 20});
    const int renders = rec.repaints;
    viewer::pointer_move(v, {15, 17});
    viewer::pointer_move(v, {15, 17}); // no step: no render
    viewer::pointer_move(v, {12, 27});
    EXPECT_EQ(rec.repaints, renders + 2);
    viewer::middle_release(v);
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
        platform::copy_to_field(s.rs.CFN, c.cfn);
        EXPECT_EQ(viewer::picture_name(s), c.name) << c.cfn;
    }
}

TEST(MoreCommands, ShortcutsClashWithNoneOfTheNineAndEachEntryHasItsTooltip) {
    for (const viewer::Shortcut& more : viewer::more_shortcuts())
        for (const viewer::Shortcut& own : viewer::shortcuts())
            EXPECT_FALSE(more.key == own.key && more.ctrl == own.ctrl) << more.command;
    for (const viewer::CommandEntry& e : viewer::more_commands()) {
        if (e.id == id::kMenuSeparator) continue;
        EXPECT_FALSE(e.tooltip.empty()) << e.caption;
        // The looks have no key of their own.
        if (e.submenu != "Appearance")
            EXPECT_FALSE(viewer::shortcut_text(e.id).empty()) << e.caption;
    }
    EXPECT_EQ(viewer::shortcut_text(id::kSavePicture), "Ctrl+S");
    EXPECT_EQ(viewer::shortcut_text(id::kViewBack), "Ctrl+1");
    EXPECT_EQ(viewer::shortcut_text(id::kViewIso), "0");
    EXPECT_EQ(viewer::shortcut_text(id::kOpen), "Ctrl+O");
    EXPECT_EQ(viewer::shortcut_text(id::kCopy), "Ctrl+C");
    EXPECT_EQ(viewer::shortcut_text(id::kMeshReport), "Ctrl+I");
}

} // namespace
} // namespace viewer_test
