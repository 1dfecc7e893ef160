/*
 * Checks how the viewer decides that a path is a model, finds the neighbouring model in a folder,
 * and loads one by command, drop or dialog. The first tests call plain functions; the stepping
 * tests add real files under a temporary root. The loading tests drive a whole viewer: files are
 * written, start() runs before the first command or drop, and the outcome is read from the shared
 * settings, the point count, the title and what the recorder noted. Shape 2 is the sphere shown at
 * the start, and shape 3 means a model file.
 */
#include "core/controls.h"
#include "core/model_sources.h"
#include "guards.h"
#include "model_writers.h"
#include "viewer_fixture.h"

#include <algorithm>

#include <platform/text_field.h>

namespace viewer_test {
namespace {

namespace id = viewer::id;

// The extension, from its last dot on, passes if it is a piece of the list, whatever its case. So
// ".st" and even "." pass as parts of ".stl", while ".tl" and ".stlx" do not occur there. A dot in
// a folder's name does not count, and "a.stl.txt" is judged by ".txt".
TEST(ModelExtension, PassesWhenTheExtensionOccursInTheList) {
    const struct {
        const char* path;
        bool passes;
    } cases[] = {
        {"a.stl", true},   {"a.STL", true},          {"dir/b.Stla", true},
        {"c.stlb", true},  {"d.st", true},           {"e.", true},
        {"f.s", true},     {"g.obj", true},          {"h.3MF", true},
        {"i.ply", true},   {"j.off", true},          {"k.zip", false},
        {"noext", false},  {"dir.stl/noext", false}, {"", false},
        {".stl", true},    {"a.stl.txt", false},     {"a.tl", false},
        {"a.stlx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(viewer::has_model_extension(c.path), c.passes) << c.path;
    EXPECT_FALSE(viewer::has_model_extension(std::string(258, 'a') + ".stl")); // over 260
    // 256 + 4 = 260 characters is exactly the limit and still passes; the 262 above do not.
    EXPECT_TRUE(viewer::has_model_extension(std::string(256, 'a') + ".stl"));
}

TEST(StandardTitle, NamesTheModel) {
    viewer::Settings s = viewer::default_settings();
    const struct {
        int32_t shape;
        const char* ending;
    } cases[] = {{1, "<Cube>"}, {2, "<Sphere>"}, {3, "stl_models/ship.stla"}, {0, ""}, {4, ""}};
    // Shape alone changes between cases, so the path shown for shape 3 comes from the default
    // settings. Shapes 0 and 4 name no model and leave the title ending in its spaces.
    for (const auto& c : cases) {
        s.rs.Shape = c.shape;
        EXPECT_EQ(viewer::standard_title(s, "2.0"),
                  std::string("Kelvra Demo  v2.0   DLL v2.0     ") + c.ending);
    }
}

class StepModelFile : public ViewerTest {
  protected:
    std::string step(int direction, const std::string& current) {
        return viewer::step_model_file(direction, current, viewer::kModelExtensions, v.paths);
    }
    // Ends in a slash so that tests can append a name and compare whole paths as strings.
    std::string dir() const { return root.string() + "/"; }
};

// The order ignores case: a.stl, B.stl, c.stlb, where plain byte order would put B.stl first. The
// text file, the hidden file and the folder named like a model are passed over.
TEST_F(StepModelFile, StepsThroughModelFilesInOrderAndWraps) {
    for (const char* name : {"c.stlb", "a.stl", "B.stl", "notes.txt", ".hidden.stl"})
        touch(root / name);
    fs::create_directory(root / "sub.stl");
    EXPECT_EQ(step(+1, dir() + "B.stl"), dir() + "c.stlb");
    EXPECT_EQ(step(+1, dir() + "c.stlb"), dir() + "a.stl");
    EXPECT_EQ(step(-1, dir() + "a.stl"), dir() + "c.stlb");
    EXPECT_EQ(step(-1, dir() + "c.stlb"), dir() + "B.stl");
    // Matched without regard to case, returned as the file system spells it.
    EXPECT_EQ(step(+1, dir() + "b.STL"), dir() + "c.stlb");
}

// x.txt is treated as if it were a.stl, at index 0. One step forward gives b.stl, and one step
// back wraps round to the last entry, which with two files is b.stl as well.
TEST_F(StepModelFile, AFileOutsideTheListCountsAsTheFirst) {
    for (const char* name : {"a.stl", "b.stl", "x.txt"}) touch(root / name);
    EXPECT_EQ(step(+1, dir() + "x.txt"), dir() + "b.stl");
    EXPECT_EQ(step(-1, dir() + "x.txt"), dir() + "b.stl");
}

TEST_F(StepModelFile, StepsThroughEveryKindTheEngineReads) {
    for (const char* name : {"a.stl", "b.3MF", "c.obj", "d.ply", "e.off", "f.txt", "g.zip"})
        touch(root / name);
    std::string at = dir() + "a.stl";
    std::vector<std::string> seen;
    // The full path goes back in for the next step, while the list keeps the bare name. Five steps
    // over five models end on the one it started from, which shows the wrap.
    for (int i = 0; i < 5; ++i) seen.push_back((at = step(+1, at)).substr(dir().size()));
    EXPECT_EQ(seen, (std::vector<std::string>{"b.3MF", "c.obj", "d.ply", "e.off", "a.stl"}));
}

TEST_F(StepModelFile, FewerThanTwoModelFilesGiveTheCurrentPathBack) {
    touch(root / "only.STL");
    touch(root / "notes.txt");
    EXPECT_EQ(step(+1, dir() + "only.STL"), dir() + "only.STL");
    // The path comes back unchanged even though gone.stl does not exist and only.STL does.
    EXPECT_EQ(step(-1, dir() + "gone.stl"), dir() + "gone.stl");
}

// The relative path is looked up under the root, yet the result stays relative, so a stored
// relative path does not become absolute by stepping.
TEST_F(StepModelFile, ARelativePathStepsInTheDataFolder) {
    fs::create_directory(root / "stl_models");
    touch(root / "stl_models" / "a.stl");
    touch(root / "stl_models" / "ship.stla");
    EXPECT_EQ(step(+1, "stl_models/ship.stla"), "stl_models/a.stl");
}

using Sources = ViewerTest;

TEST_F(Sources, NextAndPreviousLoadTheNeighbouringFile) {
    write_stl(root / "a.stl", 1);
    write_stl(root / "b.stl", 2);
    write_stl(root / "c.stl", 3);
    platform::copy_to_field(v.settings.rs.CFN, (root / "a.stl").string());
    start();
    viewer::run_command(v, id::kNextFile);
    EXPECT_EQ(v.settings.rs.Shape, 3);
    EXPECT_EQ(std::string(v.settings.rs.CFN), (root / "b.stl").string());
    // Three points to a facet: b.stl was written with 2 facets, c.stl below with 3, giving 9.
    EXPECT_EQ(v.point_count, 6);
    EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     " + (root / "b.stl").string());
    EXPECT_EQ(rec.captions[id::kFile], "File:  b.stl");
    viewer::run_command(v, id::kPreviousFile);
    // The first step back goes from b.stl to a.stl, the second wraps round to c.stl.
    viewer::run_command(v, id::kPreviousFile);
    EXPECT_EQ(std::string(v.settings.rs.CFN), (root / "c.stl").string());
    EXPECT_EQ(v.point_count, 9);
}

TEST_F(Sources, NextWithoutACurrentFileStartsFromTheModelsFolder) {
    start(); // creates stl_models/, empty
    viewer::run_command(v, id::kNextFile);
    EXPECT_EQ(std::string(v.settings.rs.CFN), root.string() + "/stl_models/");
    EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     " + root.string() + "/stl_models/");

    // The step before left the folder itself as the current path, so it is emptied to begin again
    // without a file. This time the folder holds one file, and it is taken although its extension
    // is not a model's.
    platform::copy_to_field(v.settings.rs.CFN, "");
    touch(root / "stl_models" / "notes.txt", "solid x\nendsolid x\n");
    viewer::run_command(v, id::kNextFile);
    EXPECT_EQ(std::string(v.settings.rs.CFN), root.string() + "/stl_models/notes.txt");
}

TEST_F(Sources, ADropLoadsOnlyTheFirstModelFile) {
    write_stl(root / "one.stl", 1);
    write_stl(root / "two.stl", 2);
    write_stl(root / "three.STL", 3);
    start();
    // The order of the drop decides, not the names: two.stl comes first in the list, and its 2
    // facets make 6 points.
    viewer::drop_files(v, {(root / "two.stl").string(), (root / "one.stl").string(),
                           (root / "three.STL").string()});
    EXPECT_EQ(std::string(v.settings.rs.CFN), (root / "two.stl").string());
    EXPECT_EQ(v.point_count, 6);
    viewer::drop_files(v, {(root / "three.STL").string()});
    EXPECT_EQ(v.point_count, 9);
}

TEST_F(Sources, DropsThatAreNotModelFilesAreIgnored) {
    write_stl(root / "model", 1);
    write_stl(root / "model.txt", 1);
    fs::create_directory(root / "folder.stl");
    write_stl(root / "short.st", 2);
    start();
    for (const char* name : {"model", "model.txt", "folder.stl", "missing.stl"}) {
        viewer::drop_files(v, {(root / name).string()});
        // Still the sphere, so a rejected drop leaves the model on screen alone.
        EXPECT_EQ(v.settings.rs.Shape, 2) << name;
    }
    // Accepted through the same partial match that lets ".st" pass as an extension.
    viewer::drop_files(v, {(root / "short.st").string()});
    EXPECT_EQ(v.settings.rs.Shape, 3);
    EXPECT_EQ(v.point_count, 6);
}

TEST_F(Sources, OpenDialogStartsInTheModelsFolderAndLoadsTheChoice) {
    start();
    viewer::run_command(v, id::kOpen); // cancelled
    ASSERT_EQ(rec.open_requests.size(), 1u);
    // A reference into the recorded requests, read only before the next Open adds another one,
    // which may move those already stored.
    const viewer::OpenRequest& first = rec.open_requests[0];
    EXPECT_EQ(first.folder, root.string() + "/stl_models");
    EXPECT_EQ(first.file_name, "");
    EXPECT_EQ(first.filter_name, "3D Models");
    EXPECT_EQ(first.patterns, "*.stl;*.stla;*.stlb;*.3mf;*.obj;*.ply;*.off");
    ASSERT_EQ(first.more_filters.size(), 5u);
    EXPECT_EQ(first.more_filters[0],
              (std::pair<std::string, std::string>{"STL Files", "*.stl;*.stla;*.stlb"}));
    EXPECT_EQ(first.more_filters[4], (std::pair<std::string, std::string>{"OFF Files", "*.off"}));
    EXPECT_EQ(first.default_suffix, "stl");
    EXPECT_EQ(first.offset_x, 100);
    EXPECT_EQ(v.settings.rs.Shape, 2);

    fs::create_directory(root / "parts");
    write_stl(root / "parts" / "gear.stl", 2);
    rec.open_answer = (root / "parts" / "gear.stl").string();
    viewer::run_command(v, id::kOpen);
    EXPECT_EQ(v.settings.rs.Shape, 3);
    EXPECT_EQ(v.point_count, 6);
    // With a file loaded, the dialog starts in that file's folder and proposes its name; the
    // answer set above is still in force.
    viewer::run_command(v, id::kOpen);
    EXPECT_EQ(rec.open_requests.back().folder, (root / "parts").string() + "/");
    EXPECT_EQ(rec.open_requests.back().file_name, "gear.stl");
}

// A file that holds no model says so in one note (the engine's box where it
// speaks, and then no note), and does not join the recent files.
TEST_F(Sources, AFileThatShowsNoModelSaysSoOnceAndIsNotRemembered) {
    fs::create_directory(root / "m");
    touch(root / "m" / "notes.stl", "these are notes, not a model\n");
    touch(root / "m" / "empty.stl", "");
    write_stl(root / "m" / "good.stl", 2);
    MessageBoxRecorder boxes;
    start();
    for (const char* name : {"notes.stl", "empty.stl"}) {
        const std::string path = (root / "m" / name).string();
        // Set back to zero for each file, so that the 1 expected below belongs to this drop alone.
        rec.open_problems = 0;
        viewer::drop_files(v, {path});
        EXPECT_EQ(rec.open_problems, 1) << name;
        EXPECT_FALSE(rec.open_problem.first.empty()) << name;
        EXPECT_EQ(rec.open_problem.second, path);
        // The streamed front() is evaluated only if the check fails, and then the list is not
        // empty.
        EXPECT_TRUE(boxes.texts.empty()) << name << ": " << boxes.texts.front();
        EXPECT_TRUE(std::find(v.recent_files.begin(), v.recent_files.end(), path) ==
                    v.recent_files.end())
            << name;
    }
    // A whole file takes the note away and is remembered.
    viewer::drop_files(v, {(root / "m" / "good.stl").string()});
    EXPECT_EQ(rec.open_problem.first, "");
    EXPECT_EQ(v.recent_files.front(), (root / "m" / "good.stl").string());
    // Where the engine's box speaks (a file gone by the time it is read), no note.
    rec.open_problems = 0;
    // A drop of a missing file would be ignored before the engine saw it, so the path is put in
    // the settings and loaded by the File command.
    platform::copy_to_field(v.settings.rs.CFN, (root / "m" / "gone.stl").string());
    viewer::run_command(v, viewer::id::kFile);
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(rec.open_problems, 0);
}

TEST_F(Sources, AChosenPathIsKeptTo259Bytes) {
    // Each turn of the loop adds 14 characters until the folder has at least 250. The 22 of the
    // slash and file name then make 272 or more, well past the 259 that are kept.
    std::string folder = root.string();
    while (folder.size() < 250) folder += "/deeper_folder";
    fs::create_directories(folder);
    const std::string path = folder + "/a_long_model_name.stl";
    write_stl(path, 1);
    start();
    rec.open_answer = path;
    viewer::run_command(v, id::kOpen);
    EXPECT_EQ(std::string(v.settings.rs.CFN), path.substr(0, 259));
    EXPECT_EQ(v.settings.rs.Shape, 3);
}

TEST_F(Sources, TheFileCommandWithNoFileKeepsTheProgramGoing) {
    start();
    const auto before = points();
    viewer::run_command(v, id::kFile); // CFN empty: the engine reports it, the view turns
    EXPECT_EQ(v.settings.rs.Shape, 3);
    EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     ");
    EXPECT_EQ(rec.captions[id::kFile], "File:  ");
}

TEST_F(Sources, EveryKindOpensAndABrokenFileSaysWhatAndWhere) {
    using namespace writers;
    const PolyMesh prism = l_prism();
    write_file(root / "prism.obj", obj(prism));
    write_file(root / "prism.ply", ply(prism, PlyForm::little_endian));
    write_file(root / "prism.off", off(prism));
    // The build item must name object 1, the id the prism is written under.
    ASSERT_TRUE(
        write_3mf(root / "prism.3mf", mf_model(mf_object(1, prism), "<item objectid=\"1\"/>")));
    write_file(root / "broken.obj", "v 0 0 0\nf 1 2 3\n");
    start();
    for (const char* name : {"prism.obj", "prism.ply", "prism.off", "prism.3mf"}) {
        viewer::drop_files(v, {(root / name).string()});
        // 20 is the count for a closed prism on a six-cornered L: 2 x 4 triangles for the ends and
        // 6 x 2 for the sides.
        EXPECT_EQ(stl_GetTriangleCount(), 20) << name;
        EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     " + (root / name).string());
    }
    // No note after four whole files, so the single one counted next comes from the broken file.
    EXPECT_EQ(rec.open_problems, 0);
    const std::string broken = (root / "broken.obj").string();
    viewer::drop_files(v, {broken});
    EXPECT_EQ(rec.open_problems, 1);
    EXPECT_EQ(rec.open_problem.first, "line 2: a face names vertex 2, but the file has 1 vertices");
    EXPECT_EQ(rec.open_problem.second, broken);
    EXPECT_EQ(stl_GetTriangleCount(), 20); // the model before it stays
}

} // namespace
} // namespace viewer_test
