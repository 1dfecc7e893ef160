/*
 * Writes whole, cut short and broken model files and checks how the viewer tells them apart and
 * how it reloads a file it follows. A table of cases first tries the check for half-written files
 * by itself. The fixture then opens a small binary STL through the viewer and records the calls
 * that come back; its tests go on to overwrite, break or delete files and ask for a reload.
 * Reloads are judged by their outcome, by the points or counts the engine then holds and, where
 * one fails, by the reason given and the absence of message boxes.
 */
#include "core/follow_file.h"
#include "core/model_sources.h"
#include "model_writers.h"
#include "viewer_fixture.h"

#include <cmath>
#include <cstring>
#include <kelvra/platform.h>
#include <platform/text_field.h>

namespace {

using viewer::FollowOutcome;
using viewer_test::ViewerTest;

// A binary STL: a lopsided solid (no turn maps it onto itself), scaled and
// moved, so that its fit differs from the original's.
std::string lopsided_stl(float scale = 1, float shift = 0, int facets_written = -1) {
    const float corners[][3] = {{0, 0, 0}, {9, 1, 0}, {2, 5, 1}, {1, 2, 7}, {6, 6, 3}};
    const int faces[][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 4}, {1, 3, 4}, {2, 3, 4}};
    std::string out(80, ' ');
    // The count stays 6 even when fewer facets are written; that mismatch is what makes the file
    // look half saved. Written whole, the file has 80 + 4 + 6 * 50 = 384 bytes.
    const uint32_t count = 6;
    out.append(reinterpret_cast<const char*>(&count), 4);
    // Any negative number means all six facets, while 0 would leave just the header and the count.
    const int written = facets_written < 0 ? 6 : facets_written;
    for (int f = 0; f < written; ++f) {
        // The first three floats, the normal, stay 0 and the corners fill the other nine. These 48
        // bytes and the 2 appended after them make the 50 bytes of a binary facet.
        float record[12] = {};
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                record[3 + 3 * c + k] = corners[faces[f][c]][k] * scale + shift;
        out.append(reinterpret_cast<const char*>(record), sizeof record);
        out.append(2, '\0');
    }
    return out;
}

// One triangle. Without `closed` only the last line is left out, so the facet itself is still
// complete. The closing line ends in CR LF, so the check has to accept a carriage return there.
std::string ascii_stl(bool closed) {
    std::string text = "solid part\n";
    text += "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
            "endloop\nendfacet\n";
    if (closed) text += "endsolid part\r\n";
    return text;
}

TEST(IncompleteModel, TellsAHalfWrittenSaveFromAWholeOne) {
    TempFolder temp;
    std::string solid_header = lopsided_stl();
    solid_header.replace(0, 5, "SOLID"); // a binary file whose header begins like ASCII
    const struct {
        const char* name;
        std::string bytes;
        std::string why; // "" for whole
    } cases[] = {
        {"whole binary", lopsided_stl(), ""},
        {"binary with a solid header", solid_header, ""},
        {"closed ASCII", ascii_stl(true), ""},
        {"empty", "", "The file is empty"},
        {"inside the header", lopsided_stl().substr(0, 40),
         "The file ends inside its 84-byte header"},
        {"facets missing", lopsided_stl(1, 0, 2),
         "The file holds 2 of the 6 facets its header announces"},
        {"facet cut", lopsided_stl().substr(0, 84 + 50 * 3 + 20),
         "The file holds 3 of the 6 facets its header announces"},
        {"text", std::string(200, '\n'), "Not an STL file"},
        {"ASCII without its end", ascii_stl(false),
         "The file ends before its closing endsolid line"},
    };
    // Each case overwrites the same file. The "facet cut" case keeps 84 + 50 * 3 + 20 = 254 bytes:
    // three whole facets and 20 bytes of a fourth, which must be reported as 3 and not rounded up.
    for (const auto& c : cases) {
        const std::string path = temp / "part.stl";
        write_text(path, c.bytes);
        EXPECT_EQ(viewer::incomplete_model_reason(path), c.why) << c.name;
        // A first open says the same of the file (an ASCII file without its
        // last line reads whole).
        kelvra_load_result opened;
        kelvra_load_file(path.c_str(), &opened);
        // The comparison is case-sensitive, so the binary file with the SOLID header is still
        // checked here; only the two ASCII cases are passed over.
        if (c.bytes.rfind("solid", 0) != 0) EXPECT_EQ(opened.message, c.why) << c.name;
    }
    // A missing file gets no reason, just as a whole one does; a reload reports it by the outcome
    // Gone instead.
    EXPECT_EQ(viewer::incomplete_model_reason(temp / "missing.stl"), "");
}

// A viewer that has already loaded the lopsided STL from `path`. Calls to follow a file and the
// texts of message boxes are collected in vectors, so that a test can check both what was asked
// for and that no box came up.
class FollowFile : public ViewerTest {
  protected:
    // The file, the settings and the callbacks must be in place before start(), because start()
    // does the first load and that load already reports which file to follow.
    void SetUp() override {
        ViewerTest::SetUp();
        path = root.string() + "/part.stl";
        write_text(path, lopsided_stl());
        platform::copy_to_field(v.settings.rs.CFN, path);
        viewer::set_model_shape(v.settings, viewer::Shape::File);
        ui_follows = [this](const std::string& p) { followed.push_back(p); };
        v.ui.follow_file = ui_follows;
        v.ui.show_follow_problem = [this](const std::string& why) { problems.push_back(why); };
        kelvra_set_message_box_hook(
            [](const char* text, const char*, uint32_t, void* user) {
                // The hook is a plain function pointer and can't capture, so the fixture comes in
                // through the user pointer.
                static_cast<FollowFile*>(user)->boxes.emplace_back(text);
                return 1;
            },
            this);
        start();
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        kelvra_set_message_box_hook(nullptr, nullptr);
        ViewerTest::TearDown();
    }
    // The user's view: turned about every axis, zoomed in twice and moved
    // with the middle button.
    void turn_and_zoom() {
        // Nine turns in all. With the two wheel steps and a middle drag of 37 pixels right and 25
        // up, the view ends far from a fresh fit, so a reload that lost it would show in the
        // points.
        for (float a : {0.3f, -0.7f, 1.1f}) {
            stl_RotateAboutXAxis(&a);
            stl_RotateAboutYAxis(&a);
            stl_RotateAboutZAxis(&a);
        }
        viewer::wheel(v, 120);
        viewer::wheel(v, 120);
        viewer::middle_press(v, {10, 20});
        viewer::pointer_move(v, {47, -5});
        viewer::middle_release(v);
    }
    static void expect_near(const std::vector<PointRecord>& got,
                            const std::vector<PointRecord>& want, float tolerance) {
        // A failed ASSERT leaves only this helper, not the test that called it; it keeps the loop
        // from reading past the shorter vector. The messages count points from 1, as the engine's
        // arrays do.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].X, want[i].X, tolerance) << "point " << i + 1;
            EXPECT_NEAR(got[i].Y, want[i].Y, tolerance) << "point " << i + 1;
            EXPECT_NEAR(got[i].Z, want[i].Z, tolerance) << "point " << i + 1;
        }
    }

    std::string path;
    std::function<void(const std::string&)> ui_follows;
    std::vector<std::string> followed, problems, boxes;
};

// An empty path passed to follow_file means that no file is to be followed. It is sent both when
// the setting is off and when the shape is not a file.
TEST_F(FollowFile, ALoadFollowsTheFileUnlessTheSettingIsOff) {
    ASSERT_FALSE(followed.empty());
    EXPECT_EQ(followed.back(), path);
    v.settings.FollowFile = 0;
    viewer::load_current_model(v);
    EXPECT_EQ(followed.back(), "");
    EXPECT_EQ(viewer::reload_followed_file(v).outcome, FollowOutcome::NotFollowed);
    v.settings.FollowFile = 1;
    viewer::set_model_shape(v.settings, viewer::Shape::Sphere);
    viewer::load_current_model(v);
    EXPECT_EQ(followed.back(), "");
}

TEST_F(FollowFile, TheSameSaveAgainShowsTheSameView) {
    turn_and_zoom();
    const std::vector<PointRecord> before = points();
    write_text(path, lopsided_stl());
    const viewer::FollowResult result = viewer::reload_followed_file(v);
    EXPECT_EQ(result.outcome, FollowOutcome::Loaded) << result.why;
    // The points are compared as turned, zoomed and moved, so this fails if the reload fits the
    // model anew.
    expect_near(points(), before, 0.05f);
    EXPECT_EQ(title().substr(title().size() - path.size()), path);
    EXPECT_TRUE(boxes.empty());
}

// An edit that changes the model keeps the view as it is, not its fit: the
// parts that stayed stay where they were on screen, and what grew shows
// grown.
TEST_F(FollowFile, AChangedModelIsShownUnderTheSameView) {
    turn_and_zoom();
    const std::vector<PointRecord> before = points();
    kelvra_view kept{};
    ASSERT_EQ(kelvra_view_get(&kept), 1);
    // Three times the size about the file's origin.
    write_text(path, lopsided_stl(3));
    ASSERT_EQ(viewer::reload_followed_file(v).outcome, FollowOutcome::Loaded);
    kelvra_view now{};
    ASSERT_EQ(kelvra_view_get(&now), 1);
    // Compared byte for byte: the view has to be carried over as it was, not worked out again from
    // the new model.
    EXPECT_EQ(std::memcmp(now.linear, kept.linear, sizeof kept.linear), 0);
    EXPECT_EQ(std::memcmp(now.offset, kept.offset, sizeof kept.offset), 0);
    EXPECT_EQ(now.reflected, kept.reflected);
    const std::vector<PointRecord> after = points();
    ASSERT_EQ(after.size(), before.size());
    // For example, a point shown 10 to the right of the offset before the save must now show 30 to
    // the right of it.
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The map is affine: three times as far from where the origin shows.
        EXPECT_NEAR(after[i].X - kept.offset[0], 3 * (before[i].X - kept.offset[0]), 0.05);
        EXPECT_NEAR(after[i].Y - kept.offset[1], 3 * (before[i].Y - kept.offset[1]), 0.05);
    }
}

// Data set by hand leaves no view to keep: the new model is shown as new.
TEST_F(FollowFile, AnUnknownViewGivesAFreshFit) {
    turn_and_zoom();
    PointRecord* p = nullptr;
    TriangleRecord* t = nullptr;
    int32_t n = 0, m = 0;
    stl_GetDataPointers(&p, &n, &t, &m);
    // The engine's arrays start at index 1, so n + 1 records are copied to take in the last one;
    // slot 0 only goes along.
    std::vector<PointRecord> points_copy(p, p + n + 1);
    std::vector<TriangleRecord> triangles_copy(t, t + m + 1);
    ArrayDescriptor pd{}, td{};
    pd.data = points_copy.data(), td.data = triangles_copy.data();
    stl_SetData(&pd, &td);
    ASSERT_EQ(viewer::reload_followed_file(v).outcome, FollowOutcome::Loaded);
    // Taken before the next load replaces the engine's points. The tolerance of 0 below asks for
    // exactly the points an ordinary load gives.
    const std::vector<PointRecord> reloaded = points();
    viewer::load_current_model(v);
    expect_near(reloaded, points(), 0);
}

TEST_F(FollowFile, AHalfWrittenSaveLeavesTheModelAndSaysWhyWithoutABox) {
    turn_and_zoom();
    const std::vector<PointRecord> before = points();
    // The size is doubled as well, so that if any of the three facets were taken over, the points
    // would differ.
    write_text(path, lopsided_stl(2, 0, 3));
    viewer::FollowResult result = viewer::reload_followed_file(v);
    EXPECT_EQ(result.outcome, FollowOutcome::Incomplete);
    EXPECT_EQ(result.why, "The file holds 3 of the 6 facets its header announces");
    EXPECT_TRUE(viewer_test::same_xyz(points(), before));

    // What the engine itself cannot read is reported back, not in a box.
    write_text(path, "solid x\nfacet normal 0 0 1\nouter loop\nendfacet\nendsolid x\n");
    // This text has its endsolid line and so passes the check for half-written files; the engine
    // then finds a loop without vertices. Hence the outcome is Failed and not Incomplete.
    result = viewer::reload_followed_file(v);
    EXPECT_EQ(result.outcome, FollowOutcome::Failed);
    EXPECT_NE(result.why.find("STLA Error"), std::string::npos) << result.why;
    EXPECT_TRUE(boxes.empty());

    // The next good save shows the model.
    write_text(path, lopsided_stl());
    EXPECT_EQ(viewer::reload_followed_file(v).outcome, FollowOutcome::Loaded);
    // Six facets with three corners each; corners are not shared between facets here.
    EXPECT_EQ(stl_GetPointCount(), 18);
}

// Deleting the file must not clear the picture: the outcome is Gone and the points stay as they
// were.
TEST_F(FollowFile, ADeletedFileLeavesTheLastModel) {
    const std::vector<PointRecord> before = points();
    std::filesystem::remove(path);
    EXPECT_EQ(viewer::reload_followed_file(v).outcome, FollowOutcome::Gone);
    EXPECT_TRUE(viewer_test::same_xyz(points(), before));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FollowFile, AnObjFileIsFollowedAndABrokenSaveSaysWhere) {
    using namespace writers;
    const std::string obj_path = root.string() + "/part.obj";
    write_file(obj_path, obj(l_prism()));
    EXPECT_EQ(viewer::incomplete_model_reason(obj_path), "");
    platform::copy_to_field(v.settings.rs.CFN, obj_path);
    viewer::load_current_model(v);
    ASSERT_EQ(stl_GetTriangleCount(), 20);
    write_file(obj_path, obj(joined(l_prism(), l_prism({30, 0, 0}))));
    EXPECT_EQ(viewer::reload_followed_file(v).outcome, FollowOutcome::Loaded);
    // Two prisms of 20 triangles each. The count must still be 40 after the broken save, which
    // shows that a failed read leaves the loaded model alone.
    EXPECT_EQ(stl_GetTriangleCount(), 40);
    write_file(obj_path, "v 0 0 0\nv 1 0 0\nf 1 2 3\n");
    const viewer::FollowResult result = viewer::reload_followed_file(v);
    EXPECT_EQ(result.outcome, FollowOutcome::Failed);
    EXPECT_EQ(result.why, "line 3: a face names vertex 3, but the file has 2 vertices");
    EXPECT_EQ(stl_GetTriangleCount(), 40);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
