/*
 * Checks how the settings are read at start and written at exit, down to the exact text of the
 * file. A test typically sets v.settings and the fixture's window state (outer, minimised,
 * maximised), calls save_settings, then compares the bytes on disk or loads them into a second
 * viewer. The table from setting_keys fixes the order of the keys in a new file. The later tests
 * cover files the save must treat with care: very large ones, a full disk, pipes, and links to
 * files that belong to other programs.
 */
#include "core/settings_file.h"
#include "fifo.h"
#include "guards.h"
#include "viewer_fixture.h"

#include <csignal>
#include <kelvra/platform.h>
#include <optional>
#include <platform/text_field.h>
#include <sstream>
#include <sys/resource.h>

namespace viewer_test {
namespace {

// Adds ways to write the settings file by hand and to read it back as text, as lines, or through
// the program's own loader. Each works on the path in v.paths, the one save_settings(v) uses.
class SettingsFile : public ViewerTest {
  protected:
    const std::string& path() const { return v.paths.settings_file; }
    void write(const std::string& text) { touch(path(), text); }
    // Read as binary, so that comparisons see the exact bytes. A missing file gives an empty
    // string.
    std::string contents() const {
        std::ifstream in(path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The line ends are dropped, and the newline that closes the file adds no empty line at the
    // end.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(contents());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // A viewer of its own that reads the file as a new run would.
    viewer::Settings read_back(std::vector<std::string> arguments = {}) {
        // v is left alone, so a test can compare what was saved with what is read. The window
        // callbacks are set before the load because loading places the window; they record into
        // the shared rec, so a second call adds a second move and resize.
        viewer::Viewer next;
        next.paths = v.paths;
        next.arguments = std::move(arguments);
        next.ui.move_window = [this](viewer::Point p) { rec.moves.push_back(p); };
        next.ui.resize_window = [this](viewer::Size s) { rec.resizes.push_back(s); };
        viewer::load_settings(next);
        return next.settings;
    }
};

// Only the last extension of the last path component is replaced: viewer.a.b becomes viewer.a.ini,
// and the dot in the folder /a.b does not count. An empty program name falls back to viewer.ini.
TEST(SettingsFileName, IsTheProgramsNameWithIni) {
    const struct {
        const char* program;
        const char* name;
    } cases[] = {
        {"/opt/kelvra/bin/viewer", "viewer.ini"},
        {"/tmp/x/viewer.bin", "viewer.ini"},
        {"viewer.a.b", "viewer.a.ini"},
        {"/usr/bin/.hidden", ".ini"},
        {"", "viewer.ini"},
        {"/a.b/viewer", "viewer.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(viewer::settings_file_name(c.program), c.name) << c.program;
}

// The argument must equal one of the two spellings as a whole, letter case included. Arguments are
// not joined, so "\cle" followed by "ar" is no switch.
TEST(ResetSwitch, IsAWordOfItsOwnAndNeverAModelPath) {
    const struct {
        std::vector<std::string> arguments;
        bool reset;
    } cases[] = {
        {{"\\clear"}, true},
        {{"--clear"}, true},
        {{"m.stl", "--clear"}, true},
        // A model from an archive made on another system.
        {{"parts\\clearance.stl"}, false},
        {{"model.stl", "x\\clearly"}, false},
        {{"\\clear.stl"}, false},
        {{"--", "\\clear"}, false}, // after "--" it names a file
        {{"\\Clear"}, false},
        {{"/clear"}, false},
        {{"-clear"}, false},
        {{"--clear=1"}, false},
        {{"\\cle", "ar"}, false},
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(viewer::has_reset_switch(c.arguments), c.reset)
            << ::testing::PrintToString(c.arguments);
}

TEST_F(SettingsFile, EveryKeySurvivesASaveInTableOrder) {
    // A value for every key that no default has, the placement included.
    const auto keys = viewer::setting_keys();
    // The values are derived from the index, so a value stored under the wrong key shows up. Key i
    // lands on line i + 1, below the header: key 53, Shading, gets 1053 and is file[54].
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const viewer::SettingKey& k = keys[i];
        const std::string value = k.kind == viewer::SettingKind::Text ? "path/" + std::to_string(i)
                                                                      : std::to_string(1000 + i);
        ASSERT_TRUE(viewer::set_setting(v.settings, k.name, value));
    }
    // Set after the loop, which gave Angle a whole number: a negative fraction shows that the text
    // form drops the zero before the point.
    v.settings.Angle = -0.05f;
    // The placement is saved from the window and not from the settings, so Left is written as -8
    // although the loop set it to 1000.
    outer = {-8, 12, 801, 602};
    viewer::save_settings(v);

    // A new file lists the keys in the table's order under one header.
    const std::vector<std::string> file = lines();
    // Must hold before the lines are picked out by index below.
    ASSERT_EQ(file.size(), keys.size() + 1);
    EXPECT_EQ(file[0], "[All]");
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(file[i + 1].substr(0, keys[i].name.size() + 1), std::string(keys[i].name) + "=");
    // A number that is not negative has a blank where the minus sign would stand; text such as CFN
    // follows the equals sign directly.
    EXPECT_EQ(file[1], "Left=-8");
    EXPECT_EQ(file[2], "Top= 12");
    EXPECT_EQ(file[5], "CFN=path/4");
    EXPECT_EQ(file[33], "Angle=-.05");
    EXPECT_EQ(file[53], "CustomColorC15= 1052");
    EXPECT_EQ(file[54], "Shading= 1053");
    EXPECT_EQ(file[55], "PictureFolder=path/54");
    EXPECT_EQ(file[56], "FollowFile= 1055");
    EXPECT_EQ(file[57], "ShowAxes= 1056");
    EXPECT_EQ(file[60], "ShowFaults= 1059");
    EXPECT_EQ(file[62], "SectionAt= 1061");
    EXPECT_EQ(file.back(), "SectionColor= 1063");

    const viewer::Settings back = read_back();
    // For the placement keys this needs save_settings to have stored the window's values in
    // v.settings too: the loop left Left at 1000 there, and the file has -8.
    for (const viewer::SettingKey& k : keys)
        EXPECT_EQ(viewer::setting_text(back, k.name), viewer::setting_text(v.settings, k.name))
            << k.name;
    // Exactly one move and one resize: loading places the window once, with the saved position and
    // size.
    EXPECT_EQ(rec.moves, std::vector<viewer::Point>{(viewer::Point{-8, 12})});
    EXPECT_EQ(rec.resizes, std::vector<viewer::Size>{(viewer::Size{801, 602})});
}

// The file a first run leaves behind, written out from the documentation of
// the settings: every key in its order, at its default, in the text form.
TEST_F(SettingsFile, AFirstRunSavesEveryDefault) {
    // With no file to read, every setting takes its default, and the window is still moved and
    // sized to the default placement.
    viewer::load_settings(v);
    EXPECT_FALSE(fs::exists(path())); // reading makes no file
    ASSERT_EQ(rec.moves, std::vector<viewer::Point>{(viewer::Point{300, 300})});
    ASSERT_EQ(rec.resizes, std::vector<viewer::Size>{(viewer::Size{750, 600})});
    // The fields the engine draws with hold what the names say.
    const viewer::Settings& s = v.settings;
    // Colours hold red in the lowest byte and blue in the third, so 0x000080 is a dark red and is
    // saved as 128.
    EXPECT_EQ(s.rs.BGColor, 0xD3D3D3);       // light grey
    EXPECT_EQ(s.rs.PointColor, 0xFF0000);    // blue
    EXPECT_EQ(s.rs.TriangleColor, 0x000080); // dark red
    EXPECT_EQ(s.rs.Details, KELVRA_DETAILS_SURFACES);
    EXPECT_EQ(viewer::model_shape(s), viewer::Shape::Sphere);
    EXPECT_EQ(s.rs.GradientDir, 3);
    EXPECT_EQ(s.rs.PointSize, 2);
    EXPECT_EQ(s.rs.MoveDistance, 1);
    EXPECT_EQ(s.Interval, 50);
    EXPECT_EQ(s.Angle, 0.02f);
    EXPECT_STREQ(s.rs.CFN, "stl_models/ship.stla");

    outer = {300, 300, 750, 600}; // where the window was put
    viewer::save_settings(v);
    // Compared whole with the saved file, so a key added to the table, moved in it or given
    // another default needs the same change here.
    std::string expected = "[All]\n"
                           "Left= 300\n"
                           "Top= 300\n"
                           "Width= 750\n"
                           "Height= 600\n"
                           "CFN=stl_models/ship.stla\n"
                           "BGImage=bgimages/stars.jpg\n"
                           "Equation=z=y*sin(x):1:10:.01:1:10:.01::\n"
                           "Spin= 0\n"
                           "Interval= 50\n"
                           "PointSize= 2\n"
                           "ShowBGImage= 1\n"
                           "BGImageFit= 1\n"
                           "BGColor= 13882323\n"
                           "PointColor= 16711680\n"
                           "LineColor= 0\n"
                           "TriangleColor= 128\n"
                           "DefBGColor= 13882323\n"
                           "DefPointColor= 16711680\n"
                           "DefLineColor= 0\n"
                           "DefTriangleColor= 128\n"
                           "ShowTime= 0\n"
                           "Details= 3\n"
                           "Shape= 2\n"
                           "Gradient= 1\n"
                           "GradientDir= 3\n"
                           "BackFaceCull= 1\n"
                           "DepthSort= 1\n"
                           "Orthographic= 1\n"
                           "AsIsData= 1\n"
                           "RotateX= 1\n"
                           "RotateY= 1\n"
                           "RotateZ= 1\n"
                           "Angle= .02\n"
                           "ShowMarkers= 0\n"
                           "MoveDistance= 1\n"
                           "ShowData= 0\n"
                           "SurfaceLines= 1\n";
    for (const char* index : {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10",
                              "11", "12", "13", "14", "15"})
        expected += "CustomColorC" + std::string(index) + "= 0\n";
    // The keys added since, at defaults that change nothing.
    expected += "Shading= 0\n"
                "PictureFolder=\n"
                "FollowFile= 1\n"
                "ShowAxes= 0\n"
                "Overhang= 0\n"
                "OverhangColor= 2105568\n"
                "ShowFaults= 0\n"
                "Section= 0\n"
                "SectionAt= 0\n"
                "SectionKeep= 0\n"
                "SectionColor= 33023\n";
    EXPECT_EQ(contents(), expected);
}

TEST_F(SettingsFile, HandEditedValuesFollowTheReadingRule) {
    // Numbers are read up to the first character that does not fit, and text with no number is 0.
    // Halves go to the even neighbour in whole-number fields: 2.5 gives 2 and 3.5 gives 4. &H
    // marks hexadecimal, &O or a bare & octal, so 17 is 15, and &B binary. D works as an exponent
    // like E.
    const struct {
        const char* line;
        const char* key;
        const char* text; // the value as it would be saved again
    } cases[] = {
        {"PointSize=2.5", "PointSize", " 2"},
        {"PointSize=3.5", "PointSize", " 4"},
        {"PointColor=&HFF", "PointColor", " 255"},
        {"BGColor=&H01FF0000", "BGColor", " 33488896"},
        {"Interval=12abc", "Interval", " 12"},
        {"MoveDistance=", "MoveDistance", " 0"}, // empty is 0, not the default
        {"MoveDistance=0", "MoveDistance", " 0"},
        {"Left=-8", "Left", "-8"},
        {"GradientDir=\t 1.5D1", "GradientDir", " 15"},
        {"Spin=&O17", "Spin", " 15"},
        {"Spin=&17", "Spin", " 15"},
        {"Spin=&b101", "Spin", " 5"},
        {"Angle=1.5E-8", "Angle", " 1.5E-8"},
        {"Angle=abc", "Angle", " 0"},
        {"CFN=", "CFN", ""},
        {"details=1", "Details", " 1"}, // keys match without regard to case
        {"Width=1e3", "Width", " 1000"},
        {"CustomColorC07= 99", "CustomColorC07", " 99"},
    };
    for (const auto& c : cases) {
        // Each case replaces the whole file, so nothing carries over from the one before.
        write("[All]\n" + std::string(c.line) + "\n");
        EXPECT_EQ(viewer::setting_text(read_back(), c.key), c.text) << c.line;
    }
    // Into the fields the keys name.
    write("[All]\nleft=-8\nCustomColorC07=99\n");
    const viewer::Settings back = read_back();
    EXPECT_EQ(back.Left, -8);
    EXPECT_EQ(back.CustomColors[7], 99);
    // Text too long for its field is cut, not refused: of 300 characters the first 259 are kept.
    write("[All]\nBGImage=" + std::string(300, 'b') + "\n");
    EXPECT_EQ(std::string(read_back().BGImage), std::string(259, 'b'));
}

TEST_F(SettingsFile, UnknownKeysAndOtherSectionsSurviveASave) {
    // The same key name stands in two sections, and [All] has a foreign key, a key in lower case
    // and a section after it, so each kind of line the save must keep or change is present.
    write("; kept\n[Other]\nLeft=1\nMine=x\n\n[All]\nZoom=3\nleft=5\nDetails=1\n\n[Last]\nA=b\n");
    v.settings.rs.Details = 2;
    outer = {40, 50, 700, 500};
    viewer::save_settings(v);
    const std::vector<std::string> file = lines();
    // Known keys are rewritten where they stand, in the table's spelling, so left=5 becomes Left=
    // 40. The Left=1 in [Other] is another section's and stays.
    const std::vector<std::string> start = {"; kept", "[Other]", "Left=1",   "Mine=x",    "",
                                            "[All]",  "Zoom=3",  "Left= 40", "Details= 2"};
    ASSERT_GT(file.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(file.begin(), file.begin() + 9), start);
    // The keys the file lacked are added inside [All], ahead of the blank line that parts it from
    // [Last].
    EXPECT_EQ(std::vector<std::string>(file.end() - 3, file.end()),
              (std::vector<std::string>{"", "[Last]", "A=b"}));
    EXPECT_EQ(read_back().rs.Details, 2);
}

TEST_F(SettingsFile, AMinimisedOrMaximisedWindowKeepsTheStoredPlacement) {
    for (bool min : {true, false}) {
        // Written anew for each round, because the save of the first round has changed the file.
        write("[All]\nLeft=11\nTop=-22\nWidth=333\nHeight=444\nDetails=1\n");
        minimised = min;
        maximised = !min;
        viewer::save_settings(v);
        const std::string text = contents();
        // The placement lines keep their hand-written form without the blank, which shows that
        // they were left alone, while Details beside them is rewritten.
        EXPECT_NE(text.find("Left=11\nTop=-22\nWidth=333\nHeight=444\nDetails= 3\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("CustomColorC15= 0"), std::string::npos);
    }
}

TEST_F(SettingsFile, TheResetSwitchDeletesTheFileForBothActions) {
    for (const char* reset : {"\\clear", "--clear"}) {
        write("[All]\nDetails=1\nLeft=7\nOther=x\n");
        // The switch counts in any position, here after a model. The file is deleted before its
        // values could be used, so Details is the default 3 and not the stored 1.
        const viewer::Settings back = read_back({"model.stl", reset});
        EXPECT_FALSE(fs::exists(path())) << reset;
        EXPECT_EQ(back.rs.Details, 3);
        EXPECT_EQ(back.Left, 300);

        // At exit the file goes again, then a complete one is written;
        // maximised, without the placement.
        write("[All]\nOther=x\n");
        const Scoped<std::vector<std::string>> arguments(v.arguments, {reset});
        const Scoped<bool> maximised_now(maximised, true);
        viewer::save_settings(v);
        const std::string text = contents();
        EXPECT_EQ(text.find("Other"), std::string::npos);
        EXPECT_EQ(text.find("Left"), std::string::npos);
        // CFN follows the four placement keys in the table, so it comes straight after the header
        // when those are left out.
        EXPECT_EQ(text.rfind("[All]\nCFN=", 0), 0u) << text;
        EXPECT_NE(text.find("SurfaceLines= 1\nCustomColorC00= 0\n"), std::string::npos);
    }
}

TEST_F(SettingsFile, StartUpFallbackIsSavedAtExit) {
    // A stored cube whose file is gone starts as the sphere and is saved so.
    write("[All]\nCFN=stl_models/gone.stl\nShape=1\n");
    // Load, start and save follow each other as in a real run. Between the first and the last the
    // stored shape 1 has become 2 and CFN has been emptied, and the save must write those, not
    // what was loaded.
    viewer::load_settings(v);
    start();
    viewer::save_settings(v);
    EXPECT_NE(contents().find("CFN=\n"), std::string::npos);
    EXPECT_NE(contents().find("Shape= 2\n"), std::string::npos);
}

// The bytes this process has read and written through system calls so far.
struct Traffic {
    uint64_t read = 0, written = 0;
};
// Linux keeps these counts in /proc/self/io as lines of a name with its colon and a number. Cached
// reads count as well, so the figures do not depend on the state of the disk cache. Reading the
// counts adds a few bytes of its own, far below the limits used here.
Traffic traffic() {
    std::ifstream io("/proc/self/io");
    Traffic t;
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") t.read = value;
        if (name == "wchar:") t.written = value;
    }
    return t;
}

// A file grown large by some other tool costs one read at start and one
// write at close, not one whole-file pass per key.
TEST_F(SettingsFile, ALargeFileIsReadOnceAndWrittenOnce) {
    // 4 << 20 is 4194304 bytes. One pass over the file stays under the limit of twice that, while
    // a second full pass would go over it.
    const std::string tail(4 << 20, 'x');
    write("[All]\nDetails=1\n[Junk]\n" + tail + "\n");
    const Traffic start = traffic();
    viewer::load_settings(v);
    const Traffic loaded = traffic();
    EXPECT_LT(loaded.read - start.read, 2 * tail.size());
    v.settings.rs.Details = 2;
    v.settings.Interval = 77;
    outer = {40, 50, 700, 500};
    ASSERT_TRUE(viewer::save_settings(v));
    const Traffic saved = traffic();
    // The save has to read the old file to keep [Junk], and may do so once.
    EXPECT_LT(saved.read - loaded.read, 2 * tail.size());
    EXPECT_LT(saved.written - loaded.written, 2 * tail.size());
    // Comes after the last count, since reading the file back would add to the traffic.
    EXPECT_EQ(read_back().Interval, 77);
    EXPECT_NE(contents().find(tail), std::string::npos);
}

// A full disk (here the file-size limit) saves no key at all, leaves the old
// file whole and says why.
TEST_F(SettingsFile, AFailedSaveKeepsTheOldFileAndSaysWhy) {
    std::string before = "[All]\nDetails=1\nInterval= 5\n";
    // The old file is 1500 bytes and fits under the limit of 1600 set below. The new text keeps
    // those lines and adds the keys that are missing, so it does not fit and the write fails part
    // of the way.
    before.append(1500 - before.size(), '\n');
    write(before);
    viewer::load_settings(v);
    v.settings.rs.Details = 2;
    v.settings.Interval = 77;
    outer = {40, 50, 700, 500};

    MessageBoxRecorder boxes;
    bool written = false;
    {
        // The limit holds for the whole process, so it lives in a block of its own around the
        // save, and the checks run after it.
        const FileSizeLimit full(1600);
        // Without the limit in force the save would succeed and the checks below would fail for
        // the wrong reason.
        ASSERT_TRUE(full.applied());
        written = viewer::save_settings(v);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(contents(), before);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], viewer::settings_not_saved_message("File too large", path()));
    // The line above builds its expected text with the program's own function; this one spells out
    // the wording a user sees.
    EXPECT_EQ(boxes.texts[0].rfind("The settings could not be saved: File too large.", 0), 0u);
}

// A pipe as the settings file: the defaults at start, a refused save at
// close, and neither waits for a writer.
TEST_F(SettingsFile, APipeIsNeitherWaitedOnNorReplaced) {
    // Frees the name, so that the pipe can be made in its place.
    fs::remove(path());
    const Fifo fifo(path());
    MessageBoxRecorder boxes;
    // A value other than the default, so that the check after the load shows it was set back.
    v.settings.rs.Details = 1;
    // Opening a pipe to read normally blocks until something opens it to write, and here nothing
    // does.
    EXPECT_TRUE(fifo.returns([&] { viewer::load_settings(v); }));
    EXPECT_EQ(v.settings.rs.Details, viewer::default_settings().rs.Details);
    // Starts as true, so that false can only come from the save.
    bool written = true;
    EXPECT_TRUE(fifo.returns([&] { written = viewer::save_settings(v); }));
    EXPECT_FALSE(written);
    EXPECT_TRUE(fs::is_fifo(path()));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              viewer::settings_not_saved_message("it is not a regular file", path()));
}

// Through a symbolic link the save replaces the file the link names, and
// only a settings file: missing, empty or holding [All]. Any other file is
// another program's and is left as it was, with the usual message.
TEST_F(SettingsFile, ASaveRewritesOnlyASettingsFile) {
    const fs::path real = root / "elsewhere.ini";
    struct Case {
        const char* name;
        std::optional<std::string> target; // none: the link dangles
        bool written;
    };
    // Whether a file may be rewritten depends on an [All] header in any letter case: [all] is
    // accepted, and an INI file with other sections only is refused.
    const Case cases[] = {
        {"missing", std::nullopt, true},
        {"empty", "", true},
        {"settings", "; mine\n[all]\nDetails=1\n", true},
        {"another program's", "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/:/bin/sh\n", false},
        {"another INI", "[Desktop Entry]\nName=x\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a link leaves its target in place, so both go, the link first. The round then
        // starts with no more than its own case sets up.
        fs::remove(path());
        fs::remove(real);
        if (c.target) touch(real, *c.target);
        // For the missing case the link names a file that does not exist yet, and the save has to
        // create it there.
        fs::create_symlink(real, path());
        MessageBoxRecorder boxes;
        v.settings.rs.Details = 3;
        EXPECT_EQ(viewer::save_settings(v), c.written);
        // The save must write through to the file behind the link, and not put a plain file where
        // the link was.
        EXPECT_TRUE(fs::is_symlink(path())); // the link is kept
        if (c.written) {
            EXPECT_TRUE(boxes.texts.empty());
            EXPECT_NE(read_text(real).find("Details= 3"), std::string::npos) << read_text(real);
        } else {
            // A refused case always has a target: the only one without, "missing", is expected to
            // be written.
            EXPECT_EQ(read_text(real), *c.target);
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0],
                      viewer::settings_not_saved_message("it is not a settings file", path()));
        }
    }
}

} // namespace
} // namespace viewer_test
