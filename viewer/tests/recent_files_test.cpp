/*
 * Checks the list of recently opened files from the opening of a model to the saved settings and
 * back. Files enter through drop_files or open_recent, which put the path at the front of
 * v.recent_files; save_settings writes the list and load_settings replaces it with what the file
 * holds. The tests that open models call start() first and use real STL files in the fixture's
 * folder, while the one about the saved section fills the list by hand.
 */
#include "core/model_sources.h"
#include "core/recent_files.h"
#include "core/settings_file.h"
#include "viewer_fixture.h"

#include <platform/text_field.h>

namespace {

using viewer_test::ViewerTest;
using viewer_test::write_stl;
using Recent = ViewerTest;

TEST_F(Recent, TheLastTenOpenedNewestFirstEachOnce) {
    start();
    std::vector<std::string> paths;
    // Twelve files for ten places: part0 and part1 fall off the end, so the list runs from part11
    // down to part2.
    for (int i = 0; i < 12; ++i) {
        paths.push_back(root.string() + "/part" + std::to_string(i) + ".stl");
        write_stl(paths.back());
        viewer::drop_files(v, {paths.back()});
    }
    ASSERT_EQ(v.recent_files.size(), 10u);
    EXPECT_EQ(v.recent_files.front(), paths[11]);
    EXPECT_EQ(v.recent_files.back(), paths[2]);
    // Opened again, a file moves to the front, once.
    viewer::drop_files(v, {paths[5]});
    // part5 was seventh in the list. Moving it must neither leave a second entry behind nor push
    // another file out.
    EXPECT_EQ(v.recent_files.front(), paths[5]);
    EXPECT_EQ(std::count(v.recent_files.begin(), v.recent_files.end(), paths[5]), 1);
    EXPECT_EQ(v.recent_files.size(), 10u);
    // The cube and the sphere are no files.
    viewer::set_model_shape(v.settings, viewer::Shape::Cube);
    viewer::load_current_model(v);
    EXPECT_EQ(v.recent_files.front(), paths[5]);
}

TEST_F(Recent, AnEntryOpensItsFileAndOneThatIsGoneIsDropped) {
    start();
    const std::string a = root.string() + "/a.stl", b = root.string() + "/b.stl";
    // Two facets give 6 points and three give 9, so the point count tells which model is loaded.
    write_stl(a, 2);
    write_stl(b, 3);
    viewer::drop_files(v, {a});
    viewer::drop_files(v, {b});
    ASSERT_EQ(v.recent_files, (std::vector<std::string>{b, a}));

    // Indices count from 0 at the newest. Opening entry 1 moves a to the front, which makes b
    // entry 1 for the next step.
    EXPECT_TRUE(viewer::open_recent(v, 1));
    EXPECT_EQ(platform::field_text(v.settings.rs.CFN), a);
    EXPECT_EQ(stl_GetPointCount(), 6);
    EXPECT_EQ(v.recent_files, (std::vector<std::string>{a, b}));

    std::filesystem::remove(b);
    const std::string shown = title();
    // The failed opening removes the entry but leaves the model and the title as they were.
    EXPECT_FALSE(viewer::open_recent(v, 1));
    EXPECT_EQ(v.recent_files, (std::vector<std::string>{a}));
    EXPECT_EQ(title(), shown);
    EXPECT_EQ(stl_GetPointCount(), 6);
    // One entry is left, so index 5 is out of range and is refused.
    EXPECT_FALSE(viewer::open_recent(v, 5));
}

// A path with a line break cannot be saved: it is not listed, and the list
// saved is the one shown, each entry once.
TEST_F(Recent, APathTheFileCannotHoldIsNotListed) {
    start();
    const std::string a = root.string() + "/a.stl", b = root.string() + "/b.stl";
    const std::string odd = root.string() + "/two\nlines.stl";
    write_stl(a);
    write_stl(b);
    write_stl(odd, 1);
    viewer::drop_files(v, {a});
    viewer::drop_files(v, {b});
    // Saved once before the odd path is dropped and once after, so the last check reads a file
    // that has been rewritten.
    ASSERT_TRUE(viewer::save_settings(v));
    viewer::drop_files(v, {odd});
    EXPECT_EQ(stl_GetPointCount(), 3); // it opens
    EXPECT_EQ(v.recent_files, (std::vector<std::string>{b, a}));
    ASSERT_TRUE(viewer::save_settings(v));
    const std::string text = read_text(v.paths.settings_file);
    // Unused places are written as empty entries, hence File3= straight after the two paths.
    EXPECT_NE(text.find("File1=" + b + "\nFile2=" + a + "\nFile3=\n"), std::string::npos) << text;
}

TEST_F(Recent, KeptInTheirOwnSectionAfterTheSettings) {
    start();
    // No file opened yet: no section.
    v.recent_files.clear();
    ASSERT_TRUE(viewer::save_settings(v));
    EXPECT_EQ(read_text(v.paths.settings_file).find("[Recent]"), std::string::npos);

    v.recent_files = {"/models/a.stl", "/models/b & c.stl", "/models/d.stl"};
    ASSERT_TRUE(viewer::save_settings(v));
    std::string text = read_text(v.paths.settings_file);
    const auto all = text.find("[All]"), recent = text.find("[Recent]");
    ASSERT_NE(recent, std::string::npos) << text;
    EXPECT_LT(all, recent);
    EXPECT_NE(
        text.find("[Recent]\nFile1=/models/a.stl\nFile2=/models/b & c.stl\nFile3=/models/d.stl\n"
                  "File4=\n"),
        std::string::npos)
        << text;

    viewer::Viewer next;
    next.paths = v.paths;
    viewer::load_settings(next);
    EXPECT_EQ(next.recent_files, v.recent_files);

    // A shorter list leaves nothing of the longer one behind.
    v.recent_files = {"/models/d.stl"};
    ASSERT_TRUE(viewer::save_settings(v));
    // next still holds three paths from the load before, so this also shows that loading replaces
    // the list and does not add to it.
    viewer::load_settings(next);
    EXPECT_EQ(next.recent_files, v.recent_files);

    // Hand-edited: relative paths and repeats are not taken.
    write_text(v.paths.settings_file, "[All]\n[Recent]\nFile1=/x.stl\nFile2=rel.stl\nFile3=/x.stl\n"
                                      "File9=/y.stl\n");
    // The empty places between File3 and File9 do not end the reading: /y.stl is still found and
    // becomes the second entry.
    viewer::load_settings(next);
    EXPECT_EQ(next.recent_files, (std::vector<std::string>{"/x.stl", "/y.stl"}));
}

} // namespace
