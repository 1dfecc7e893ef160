/*
 * Runs the viewer's start-up through ViewerTest and checks what it leaves behind: folders, the
 * model in view, the title, the timer and the first frame. A test first prepares files, settings
 * and arguments, then calls start(), which also delivers the posted messages, and then reads the
 * viewer and the Recorder. Two tests need no running viewer: they pass argument lists straight to
 * command_line_reply and model_argument.
 */
#include "core/command_line.h"
#include "core/controls.h"
#include "core/model_sources.h"
#include "core/settings_file.h"
#include "guards.h"
#include "viewer_fixture.h"

#include <fstream>
#include <platform/text_field.h>
#include <png.h>
#include <vector>

namespace viewer_test {
namespace {

using StartUp = ViewerTest;

TEST_F(StartUp, FirstStartShowsTheSphereInALaidOutWindow) {
    start();
    EXPECT_TRUE(fs::is_directory(root / "stl_models"));
    EXPECT_TRUE(fs::is_directory(root / "bgimages"));
    EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     <Sphere>");
    EXPECT_EQ(v.settings.rs.Shape, 2);
    // The default CFN is stl_models/ship.stla, as a later test shows. It is not in this new
    // folder, so start-up clears the name.
    EXPECT_STREQ(v.settings.rs.CFN, "");
    EXPECT_TRUE(rec.timer_starts.empty());
    EXPECT_EQ(v.settings.rs.TargetWindow, window);
    // The canvas starts at (5, 60) and is 10 narrower and 65 lower than the client area: 750 x 600
    // gives 740 x 535.
    EXPECT_EQ(rec.canvas, (viewer::Rect{5, 60, 740, 535}));
    EXPECT_EQ(rec.list_visible, false);
    EXPECT_EQ(rec.repaints, 1); // laid out and drawn once
    // The posted UM_MODEL_CHANGED gave the list its rows.
    EXPECT_GT(v.point_count, 0);
    // The list has one row for each point and one for each triangle.
    EXPECT_EQ(rec.row_count, v.point_count + v.triangle_count);
    EXPECT_TRUE(v.ready);
}

// A model comes into view one way: the viewer's first frame is, pixel for
// pixel, the one kelvra-render draws of the same model at the same size.
TEST_F(StartUp, TheFirstFrameIsTheOneKelvraRenderDraws) {
    png_image golden{};
    golden.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&golden, RENDER_GOLDEN));
    golden.format = PNG_FORMAT_BGRA;
    // PNG_IMAGE_SIZE counts bytes, and a BGRA pixel takes four, hence one uint32_t for each pixel.
    std::vector<uint32_t> want(PNG_IMAGE_SIZE(golden) / 4);
    ASSERT_TRUE(png_image_finish_read(&golden, nullptr, want.data(), 0, nullptr));

    // Adds back the 10 and 65 that the layout takes, so the canvas comes out at the picture's own
    // size: 170 x 185 gives 160 x 120. It must be set before start(), which lays the window out.
    client = {static_cast<int32_t>(golden.width) + 10, static_cast<int32_t>(golden.height) + 65};
    start();
    ASSERT_EQ(rec.canvas, (viewer::Rect{5, 60, 160, 120}));
    kelvra_surface frame{};
    ASSERT_TRUE(kelvra_dc_surface(v.settings.rs.TargetDC, &frame));
    ASSERT_EQ(frame.width * frame.height, static_cast<int32_t>(want.size()));
    // Counts differing pixels, so a failure shows how many there are. The stride is in bytes and
    // is divided by 4 to step in pixels, while the PNG rows are packed without gaps. The mask
    // leaves out the top byte, so only the colours are compared.
    std::size_t differ = 0;
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x)
            differ += ((frame.pixels[y * frame.stride / 4 + x] ^ want[y * frame.width + x]) &
                       0xFFFFFFu) != 0;
    EXPECT_EQ(differ, 0u);
}

// Shape is set to 1 first, so the 2 found afterwards comes from the fallback and not from the
// default.
TEST_F(StartUp, AMissingModelFileFallsBackToTheSphereWhateverTheShape) {
    v.settings.rs.Shape = 1;
    platform::copy_to_field(v.settings.rs.CFN, "stl_models/deleted.stl");
    start();
    EXPECT_EQ(v.settings.rs.Shape, 2);
    EXPECT_STREQ(v.settings.rs.CFN, "");
}

TEST_F(StartUp, AStoredRelativeModelFileLoadsFromTheDataFolder) {
    fs::create_directory(root / "stl_models");
    // Three facets that share no corner give the 9 points checked below.
    write_stl(root / "stl_models" / "ship.stla", 3);
    start();
    EXPECT_EQ(v.settings.rs.Shape, 2); // the default Shape stays the sphere
    EXPECT_STREQ(v.settings.rs.CFN, "stl_models/ship.stla");
    // Start-up kept the file's name but showed the sphere; this command brings the file into view.
    viewer::run_command(v, viewer::id::kFile);
    EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     stl_models/ship.stla");
    EXPECT_EQ(v.point_count, 9);
}

TEST_F(StartUp, SpinStartsTheTimerAtTheStoredInterval) {
    v.settings.Spin = 1;
    v.settings.Interval = 75;
    start();
    EXPECT_EQ(rec.timer_starts, std::vector<int32_t>{75});
}

TEST_F(StartUp, AFileInThePlaceOfAFolderIsNoError) {
    // A regular file now holds the name start-up wants for a folder. It must stay as it is, and
    // the other folder must still be made.
    touch(root / "stl_models");
    start();
    EXPECT_TRUE(fs::is_regular_file(root / "stl_models"));
    EXPECT_TRUE(fs::is_directory(root / "bgimages"));
    EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     <Sphere>");
}

// An installed viewer: its own folder shares what it ships, its data folder
// is the user's and starts empty.
TEST_F(StartUp, NewUserFoldersGetTheShippedSamplesOnce) {
    const fs::path shared = root / "share";
    fs::create_directories(shared / "stl_models");
    fs::create_directories(shared / "bgimages");
    write_stl(shared / "stl_models" / "ship.stla", 3);
    touch(shared / "bgimages" / "stars.jpg");
    // The viewer's folder paths are plain strings ending in a slash, as in the fixture's SetUp.
    v.paths.shared_folder = shared.string() + "/";
    // This folder does not exist yet; start-up has to create it before the samples can go in.
    v.paths.data_folder = (root / "user").string() + "/";
    start();
    EXPECT_TRUE(fs::is_regular_file(root / "user" / "stl_models" / "ship.stla"));
    EXPECT_TRUE(fs::is_regular_file(root / "user" / "bgimages" / "stars.jpg"));
    viewer::run_command(v, viewer::id::kFile); // the default CFN names the sample
    EXPECT_EQ(v.point_count, 9);

    // A folder the user already has is left as the user made it.
    fs::remove(root / "user" / "stl_models" / "ship.stla");
    // The second start finds stl_models in place, so the deleted sample is not copied again.
    start();
    EXPECT_FALSE(fs::exists(root / "user" / "stl_models" / "ship.stla"));
}

TEST_F(StartUp, AModelOnTheCommandLineIsLoadedAsADropWouldBe) {
    // A name from an archive made on another system: a model, not the reset
    // switch, so the settings stay.
    const fs::path part = root / "parts\\clearance.STL";
    write_stl(part, 4);
    // The temporary stream closes at the end of this statement, so the text is on disk when
    // load_settings reads it.
    std::ofstream(v.paths.settings_file) << "[All]\nDetails=2\n";
    v.arguments = {part.string()};
    viewer::load_settings(v);
    start();
    EXPECT_TRUE(fs::exists(v.paths.settings_file));
    EXPECT_EQ(v.settings.rs.Details, 2);
    // Shape 3 shows the model file; a name on the command line selects it, unlike a name merely
    // stored in CFN.
    EXPECT_EQ(v.settings.rs.Shape, 3);
    EXPECT_EQ(platform::field_text(v.settings.rs.CFN), part.string());
    EXPECT_EQ(v.point_count, 12);
    EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     " + part.string());

    // After "--" a word that looks like an option is a model too.
    const fs::path dashed = root / "-x.stl";
    write_stl(dashed, 2);
    // The working folder belongs to the whole process. It is changed so that "-x.stl" resolves to
    // a file in root, and put back before the checks.
    const std::string here = fs::current_path().string();
    fs::current_path(root);
    // The first word is still the reset switch, because it stands before "--".
    v.arguments = {"--clear", "--", "-x.stl"};
    start();
    fs::current_path(here);
    EXPECT_EQ(platform::field_text(v.settings.rs.CFN), dashed.string());
    EXPECT_EQ(v.point_count, 6);
}

TEST_F(StartUp, ACommandLineArgumentThatIsNoModelFileIsSaidSoAndTheRememberedModelShows) {
    touch(root / "notes.txt");
    fs::create_directory(root / "stl_models");
    write_stl(root / "stl_models" / "ship.stla", 3);
    const std::string gone = (root / "gone.stl").string();
    const std::string notes = (root / "notes.txt").string();
    // Each argument fails in its own way: missing file, missing folder, a folder itself, a wrong
    // suffix, and a name of 305 bytes, more than the 259 that CFN holds.
    const struct {
        std::string argument;
        std::string problem;
    } cases[] = {
        {gone, "File not found"},
        {(root / "no" / "such.stl").string(), "Path not found"},
        {root.string(), "This is a folder, not a model file"},
        {notes, "Not a model file: the name must end in .stl, .stla or .stlb"},
        {"/" + std::string(300, 'a') + ".stl", "Bad file name"},
    };
    MessageBoxRecorder boxes;
    for (const auto& c : cases) {
        // Emptied each round, so the count of one box and the last title belong to this start
        // alone.
        boxes.texts.clear();
        rec.titles.clear();
        // The remembered model is set again each round, so no case depends on what the one before
        // left in the settings.
        v.settings.rs.Shape = 3;
        platform::copy_to_field(v.settings.rs.CFN, "stl_models/ship.stla");
        v.arguments = {c.argument};
        start();
        ASSERT_EQ(boxes.texts.size(), 1u) << c.argument;
        EXPECT_EQ(boxes.texts[0], "Cannot open the model named on the command line:\r\n" +
                                      c.problem + "\r\n" + c.argument);
        // Then as before: the remembered model, named in the title.
        EXPECT_EQ(v.settings.rs.Shape, 3);
        EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     stl_models/ship.stla");
    }
    // A usable model says nothing.
    boxes.texts.clear();
    v.arguments = {(root / "stl_models" / "ship.stla").string()};
    start();
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(StartUp, HelpAndVersionAreAnsweredAndAnUnknownOptionRefused) {
    v.paths.settings_file = "/home/u/.config/kelvra/viewer.ini";
    v.paths.data_folder = "/home/u/.local/share/kelvra/";
    v.paths.shared_folder = "/usr/share/kelvra/";
    // Parses the words, then asks for the reply. An empty result means there is nothing to print
    // and the window opens.
    auto reply = [&](std::vector<std::string> arguments) {
        return viewer::command_line_reply("kelvra", viewer::read_arguments(arguments), v.paths);
    };
    for (const char* option : {"--help", "-h"}) {
        // The option is answered even though a model name comes before it.
        const auto answer = reply({"x.stl", option});
        ASSERT_TRUE(answer) << option;
        EXPECT_EQ(answer->status, 0);
        for (const char* part :
             {"Usage: kelvra [MODEL] [--clear]", "--clear", "--version", "  --  ",
              "/home/u/.config/kelvra/viewer.ini", "/home/u/.local/share/kelvra/stl_models/",
              "/home/u/.local/share/kelvra/bgimages/", "/usr/share/kelvra/help/index.html"})
            EXPECT_NE(answer->text.find(part), std::string::npos) << part << " in\n"
                                                                  << answer->text;
    }
    EXPECT_EQ(reply({"--version"})->text, "kelvra 2.0, engine 2.0\n");
    // The reset switch is matched exactly: with a value or with a single dash it is unknown.
    for (const char* unknown : {"--fullscreen", "-x", "--clear=1", "-clear"}) {
        // Two unknown options are given, and the message names only the first. The status is 2,
        // against 0 for help.
        const auto answer = reply({"m.stl", unknown, "--bogus"});
        ASSERT_TRUE(answer) << unknown;
        EXPECT_EQ(answer->status, 2);
        EXPECT_EQ(answer->text, "kelvra: unrecognized option '" + std::string(unknown) +
                                    "'\nTry 'kelvra --help' for more information.\n");
    }
    // The window opens for models, the reset switch and the toolkit's own options.
    for (std::vector<std::string> fine : std::vector<std::vector<std::string>>{
             {},
             {"--clear", "m.stl"},
             {"-platform", "offscreen", "-reverse", "--style=fusion", "m.stl"},
             {"--", "--help", "-x"}})
        EXPECT_FALSE(reply(fine)) << ::testing::PrintToString(fine);
}

TEST(ModelArgument, TakesTheFirstPlainArgumentMadeAbsolute) {
    const std::string here = fs::current_path().string();
    EXPECT_EQ(viewer::model_argument({}), "");
    // The reset switch has two spellings, and neither is taken as a model.
    EXPECT_EQ(viewer::model_argument({"--clear", "\\clear"}), "");
    // The option is skipped, "a/.." is folded away although no folder "a" is made here, and the
    // second model is ignored.
    EXPECT_EQ(viewer::model_argument({"-x", "a/../b.stl", "c.stl"}), here + "/b.stl");
    EXPECT_EQ(viewer::model_argument({"/abs/m.stl"}), "/abs/m.stl");
    // A toolkit option's value is no model.
    EXPECT_EQ(viewer::model_argument({"-platform", "offscreen", "/m.stl"}), "/m.stl");
    EXPECT_EQ(viewer::model_argument({"--", "--clear"}), here + "/--clear");
}

// SetUp has registered the window but start() has not run, so the message reaches handle_message
// too early. The row count keeps its initial -1, which shows that the list was not filled.
TEST_F(StartUp, NotificationsBeforeStartUpIsDoneGoUnhandled) {
    kelvra_send_message(window, UM_MODEL_CHANGED, 0, 0);
    EXPECT_EQ(rec.row_count, -1);
}

} // namespace
} // namespace viewer_test
