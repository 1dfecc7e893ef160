/*
 * Runs the viewer's commands by id and checks what each does to the settings, the model's points,
 * the captions and the title, and whether it repaints. Most tests call start() on the fixture, run
 * commands on v and read the effects from the recorder rec, whose counters keep growing; a test
 * therefore notes a count before a step and compares the difference. Settings that decide which
 * model is loaded must be in place before start(). The last two tests need no viewer: they compare
 * the command tables with each other and with the help page, and derive captions from plain
 * settings.
 */
#include "core/captions.h"
#include "core/commands.h"
#include "core/controls.h"
#include "viewer_fixture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <platform/text_field.h>

namespace viewer_test {
namespace {

namespace id = viewer::id;
using Commands = ViewerTest;

// Reads the colour straight from the engine's point records, taking index 1 as the first point; 0
// when there are no points.
int32_t first_point_colour() {
    PointRecord* p = nullptr;
    TriangleRecord* t = nullptr;
    int32_t n = 0, m = 0;
    stl_GetDataPointers(&p, &n, &t, &m);
    return n > 0 ? p[1].Color : 0;
}

// One row for each switch. The flag is reached through a function because some switches lie in
// Settings and others in its rs member, which no single pointer-to-member type covers. It returns
// a reference so that the test can set the flag as well as read it.
struct Toggle {
    int32_t command;
    int32_t& (*flag)(viewer::Settings&);
    bool renders;
    bool refreshes_captions;
};

TEST_F(Commands, SwitchesToggleTheirSettingAndRenderAsTheTableSays) {
    const Toggle toggles[] = {
        {id::kRotateX, [](viewer::Settings& s) -> int32_t& { return s.RotateX; }, false, false},
        {id::kRotateY, [](viewer::Settings& s) -> int32_t& { return s.RotateY; }, false, false},
        {id::kRotateZ, [](viewer::Settings& s) -> int32_t& { return s.RotateZ; }, false, false},
        {id::kShowData, [](viewer::Settings& s) -> int32_t& { return s.ShowData; }, true, true},
        {id::kShowBGImage, [](viewer::Settings& s) -> int32_t& { return s.rs.ShowBGImage; }, true,
         true},
        {id::kGradient, [](viewer::Settings& s) -> int32_t& { return s.rs.Gradient; }, true, false},
        {id::kMarkers, [](viewer::Settings& s) -> int32_t& { return s.rs.ShowMarkers; }, true,
         true},
        {id::kStretchBGImage, [](viewer::Settings& s) -> int32_t& { return s.rs.BGImageFit; }, true,
         true},
        {id::kSurfaceLines, [](viewer::Settings& s) -> int32_t& { return s.rs.SurfaceLines; }, true,
         true},
        {id::kBackFaceCull, [](viewer::Settings& s) -> int32_t& { return s.rs.BackFaceCull; }, true,
         true},
        {id::kDepthSort, [](viewer::Settings& s) -> int32_t& { return s.rs.DepthSort; }, true,
         true},
        {id::kOrthographic, [](viewer::Settings& s) -> int32_t& { return s.rs.Orthographic; }, true,
         true},
        {id::kAsIsData, [](viewer::Settings& s) -> int32_t& { return s.AsIsData; }, false, true},
    };
    start();
    for (const Toggle& t : toggles) {
        int32_t& flag = t.flag(v.settings);
        // Only the lowest bit may flip: 6 is binary 110, so the first run gives 111, which is 7,
        // and the second gives 6 again. A plain logical "not" would give 0 and fail.
        flag = 6; // a value from a hand-edited file keeps its other bits
        const auto model = points();
        const int renders = rec.repaints;
        // Emptied after the setup so that only captions refreshed by the two runs below are
        // counted.
        rec.captions.clear();
        viewer::run_command(v, t.command);
        EXPECT_EQ(flag, 7) << t.command;
        viewer::run_command(v, t.command);
        EXPECT_EQ(flag, 6) << t.command;
        // The command runs twice, so a switch that renders adds two repaints and the others add
        // none.
        EXPECT_EQ(rec.repaints - renders, t.renders ? 2 : 0) << t.command;
        EXPECT_EQ(!rec.captions.empty(), t.refreshes_captions) << t.command;
        // Switching must not move the model, not even for the rotation axes, which only choose
        // what a later spin turns.
        EXPECT_TRUE(same_xyz(points(), model)) << t.command;
        // Switched off again so that a leftover flag does not change how the next rows behave.
        flag = 0;
    }
}

TEST_F(Commands, DisplayModesSetDetailsAndTheExclusiveButtons) {
    start();
    const struct {
        int32_t command, details;
    } modes[] = {{id::kLines, 2}, {id::kPoints, 1}, {id::kSurface, 3}};
    // The order 2, 1, 3 gives each command a different mode to leave, and after each one exactly
    // the button of the new mode may be checked.
    for (const auto& m : modes) {
        viewer::run_command(v, m.command);
        EXPECT_EQ(v.settings.rs.Details, m.details);
        EXPECT_EQ(rec.button_checks[id::kPoints], m.details == 1);
        EXPECT_EQ(rec.button_checks[id::kLines], m.details == 2);
        EXPECT_EQ(rec.button_checks[id::kSurface], m.details == 3);
    }
}

TEST_F(Commands, GradientDirectionRunsThroughSixAndRecolours) {
    start();
    const int32_t colour_before = first_point_colour();
    std::vector<int32_t> seen;
    for (int i = 0; i < 6; ++i) {
        viewer::run_command(v, id::kNextGradientDir);
        seen.push_back(v.settings.rs.GradientDir);
    }
    // The direction starts at its default of 3, so six steps pass the end once, from 6 to 1, and
    // come back to 3.
    EXPECT_EQ(seen, (std::vector<int32_t>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     <Sphere>");
    viewer::run_command(v,
                        id::kNextGradientDir); // +z to -x: the sphere's first point changes colour
    EXPECT_NE(first_point_colour(), colour_before);
    v.settings.rs.GradientDir = 9; // out of range from a file: back to 1
    viewer::run_command(v, id::kNextGradientDir);
    EXPECT_EQ(v.settings.rs.GradientDir, 1);
}

TEST_F(Commands, ResetBringsBackTheLoadedView) {
    // The file, its name and Shape 3, the file model, are set before start(), which is when the
    // model is first loaded.
    write_stl(root / "part.stl", 4);
    platform::copy_to_field(v.settings.rs.CFN, (root / "part.stl").string());
    v.settings.rs.Shape = 3;
    start();
    viewer::run_command(v, id::kReset);
    // The view to compare with is taken after a first reset, so both sides of the last comparison
    // were made by the same command.
    const auto loaded = points();
    // A move, a wheel step and a drag change the view in three different ways; the reset has to
    // undo them together.
    viewer::run_command(v, id::kMoveLeft);
    viewer::wheel(v, 120);
    viewer::left_press(v, true, {0, 0});
    viewer::pointer_move(v, {13, -7});
    // Guards the test itself: had nothing moved, the final comparison would pass without proving
    // anything.
    EXPECT_FALSE(same_xyz(points(), loaded));
    viewer::run_command(v, id::kReset);
    EXPECT_TRUE(same_xyz(points(), loaded));
}

TEST_F(Commands, HalfTurnTwiceReturnsTheModel) {
    start();
    const auto before = points();
    viewer::run_command(v, id::kHalfTurn);
    const auto turned = points();
    // Y and Z change sign, which is a turn of 180 degrees about the x axis. The tolerance allows
    // for float rounding in the rotation.
    EXPECT_NEAR(turned[0].Y, -before[0].Y, 1e-3);
    EXPECT_NEAR(turned[0].Z, -before[0].Z, 1e-3);
    viewer::run_command(v, id::kHalfTurn);
    const auto back = points();
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(back[i].X, before[i].X, 1e-3);
        EXPECT_NEAR(back[i].Y, before[i].Y, 1e-3);
        EXPECT_NEAR(back[i].Z, before[i].Z, 1e-3);
    }
}

TEST_F(Commands, ArrowCommandsMoveByTheMoveDistance) {
    start();
    const struct {
        int32_t command;
        float dx, dy;
    } moves[] = {{id::kMoveLeft, -1, 0},
                 {id::kMoveRight, 1, 0},
                 {id::kMoveUp, 0, -1},
                 {id::kMoveDown, 0, 1}};
    for (const auto& m : moves) {
        const auto before = points();
        const int renders = rec.repaints;
        viewer::run_command(v, m.command);
        const auto after = points();
        EXPECT_EQ(rec.repaints, renders + 1);
        // Sizes are compared without their sign, so this checks the axis and the distance of a
        // move but not its direction. The expected 1 is the default MoveDistance.
        EXPECT_FLOAT_EQ(std::fabs(after[0].X - before[0].X), std::fabs(m.dx)) << m.command;
        EXPECT_FLOAT_EQ(std::fabs(after[0].Y - before[0].Y), std::fabs(m.dy)) << m.command;
    }
}

TEST_F(Commands, SpinRestartsTheTimerOnlyWhenSwitchedOn) {
    start();
    v.settings.Interval = 40;
    viewer::run_command(v, id::kSpin);
    EXPECT_EQ(v.settings.Spin, 1);
    EXPECT_EQ(rec.timer_starts, std::vector<int32_t>{40});
    viewer::run_command(v, id::kSpin);
    EXPECT_EQ(v.settings.Spin, 0);
    // The single start is still the one from switching on, made with the interval of 40 set above.
    // Stops may be more frequent than starts; the two counted here cover the whole test.
    EXPECT_EQ(rec.timer_starts.size(), 1u);
    EXPECT_EQ(rec.timer_stops, 2);
}

TEST_F(Commands, ShowTimeOffPutsTheStandardTitleBack) {
    start();
    viewer::run_command(v, id::kShowTime);
    // While times are shown the title carries the drawing time, so only the word after the figure
    // can be checked.
    EXPECT_NE(title().find(" seconds"), std::string::npos);
    viewer::run_command(v, id::kShowTime);
    EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     <Sphere>");
}

TEST_F(Commands, IntegerPromptsRoundAndHoldTheLowestValue) {
    start();
    const struct {
        int32_t command;
        const char* answer;
        // The rows build on each other. Halves round to even, so "2.5" gives 2 and "3.5" gives 4,
        // and "0" is raised to the lowest value, 1. The 5 expected for "abc" is the one stored by
        // the row before: read as a number it would be 0 and end up as 1. Intervals have 10 as
        // their lowest value.
        int32_t expected;
    } cases[] = {
        {id::kPointSize, "2.5", 2},   {id::kPointSize, "3.5", 4},  {id::kPointSize, "0", 1},
        {id::kPointSize, " 5", 5},    {id::kPointSize, "abc", 5},  {id::kPointSize, "", 5},
        {id::kMoveDistance, "-3", 1}, {id::kMoveDistance, "7", 7}, {id::kInterval, "5", 10},
        {id::kInterval, "120", 120},
    };
    for (const auto& c : cases) {
        rec.prompt_answer = c.answer;
        viewer::run_command(v, c.command);
        const int32_t value = c.command == id::kPointSize      ? v.settings.rs.PointSize
                              : c.command == id::kMoveDistance ? v.settings.rs.MoveDistance
                                                               : v.settings.Interval;
        EXPECT_EQ(value, c.expected) << c.command << " " << c.answer;
    }
    EXPECT_EQ(rec.prompts[0].title, "Point Size");
    // The first prompt offers the value from before its answer, in the settings file's text form,
    // hence the leading blank.
    EXPECT_EQ(rec.prompts[0].default_text, " 2");
    // Captions show the last value stored: 5 is what the text without a number left in place.
    EXPECT_EQ(rec.captions[id::kPointSize], "Point Size  (5) ...");
    EXPECT_EQ(rec.captions[id::kInterval], "Rotation Interval  (120.0) ...");
}

TEST_F(Commands, IntervalPromptRestartsARunningTimerWithoutRendering) {
    start();
    viewer::run_command(v, id::kSpin);
    const int renders = rec.repaints;
    rec.prompt_answer = "5";
    viewer::run_command(v, id::kInterval);
    // The answer 5 is raised to 10 before the timer gets it, so the running timer and the setting
    // agree.
    EXPECT_EQ(rec.timer_starts.back(), 10);
    EXPECT_EQ(rec.repaints, renders);
}

TEST_F(Commands, AnglePromptKeepsTheAnswerAsItIs) {
    start();
    // Unlike the integer prompts, the angle has no lowest value: a negative step is kept.
    rec.prompt_answer = "-0.05";
    viewer::run_command(v, id::kAngle);
    EXPECT_FLOAT_EQ(v.settings.Angle, -0.05f);
    EXPECT_EQ(rec.prompts.back().default_text, " .02");
    rec.prompt_answer = "1e-8";
    viewer::run_command(v, id::kAngle);
    // A prompt offers the value held when it opens, so the second run is needed to see the 1e-8
    // stored by the first. Written plainly that value needs eight decimals, more than the seven
    // allowed, so the exponent form appears; the caption's single decimal rounds it to 0.0.
    viewer::run_command(v, id::kAngle);
    EXPECT_EQ(rec.prompts.back().default_text, " 1E-8");
    EXPECT_EQ(rec.captions[id::kAngle], "Rotation Angle  (0.0) ...");
}

TEST_F(Commands, ColourDefaultsAreKeptAndRestored) {
    start();
    // Stores the colours in force at the start as the defaults, before any is changed, so the
    // reset at the end must bring those back.
    viewer::run_command(v, id::kColorsAsDefaults);
    rec.color_answer = 0x123456;
    viewer::run_command(v, id::kBGColor);
    viewer::run_command(v, id::kPointColor);
    rec.color_answer.reset(); // not confirmed: the colour stays
    viewer::run_command(v, id::kLineColor);
    EXPECT_EQ(v.settings.rs.BGColor, 0x123456);
    EXPECT_EQ(v.settings.rs.PointColor, 0x123456);
    // The line colour is still its default 0, not the 0x123456 given to the other two, because
    // this dialog was not confirmed.
    EXPECT_EQ(v.settings.rs.LineColor, 0);
    viewer::run_command(v, id::kResetColors);
    EXPECT_EQ(v.settings.rs.BGColor, 0xD3D3D3);
    EXPECT_EQ(v.settings.rs.PointColor, 0xFF0000);
}

TEST_F(Commands, ShapesCopyHelpAndUnknownIds) {
    start();
    viewer::run_command(v, id::kCube);
    EXPECT_EQ(v.settings.rs.Shape, 1);
    EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     <Cube>");
    EXPECT_TRUE(rec.menu_checks[id::kCube]);
    EXPECT_FALSE(rec.menu_checks[id::kSphere]);
    viewer::run_command(v, id::kCopy);
    EXPECT_EQ(rec.copies, 1);
    viewer::run_command(v, id::kHelp);
    EXPECT_EQ(rec.help, std::vector<std::string>{v.paths.program_folder + "help/index.html"});
    // A copy taken after the known commands have run, so any difference in the drawing settings
    // comes from the unknown ids alone.
    const viewer::Settings before = v.settings;
    for (int32_t unknown : {502, 541, 542, 550, 0, -1}) viewer::run_command(v, unknown);
    EXPECT_EQ(std::memcmp(&before.rs, &v.settings.rs, sizeof(RenderSettings)), 0);
}

// A control whose command the table lacks would do nothing when pressed; the
// help page names every command of the context menu.
TEST(CommandTable, EveryControlRunsACommandAndTheHelpPageNamesTheMenusCommands) {
    // Collects the ids from toolbar, menus and shortcuts; separators are left out because they
    // stand for no command. An id used in several places is simply checked more than once.
    std::vector<int32_t> wired;
    for (const viewer::ToolButton& b : viewer::toolbar_buttons())
        if (b.style != viewer::ButtonStyle::Separator) wired.push_back(b.id);
    for (const viewer::MenuEntry& e : viewer::settings_menu())
        if (e.id != id::kMenuSeparator) wired.push_back(e.id);
    for (const viewer::CommandEntry& e : viewer::more_commands())
        if (e.id != id::kMenuSeparator) wired.push_back(e.id);
    for (const auto& keys : {viewer::shortcuts(), viewer::more_shortcuts()})
        for (const viewer::Shortcut& k : keys) wired.push_back(k.command);
    for (int32_t command : wired) EXPECT_NE(viewer::action_of(command), nullptr) << command;

    std::ifstream file(HELP_PAGE);
    const std::string help((std::istreambuf_iterator<char>(file)), {});
    // A help page that could not be opened reads as empty; stopping here gives one clear failure
    // in place of one for each caption.
    ASSERT_FALSE(help.empty());
    for (const viewer::CommandEntry& e : viewer::more_commands()) {
        if (e.id == id::kMenuSeparator) continue;
        std::string caption(e.caption);
        // The help page is searched for the caption without the " ..." that marks a command asking
        // for more.
        if (const auto dots = caption.find(" ..."); dots != std::string::npos) caption.resize(dots);
        EXPECT_NE(help.find(caption), std::string::npos) << caption;
    }
}

TEST(Captions, FollowTheSettings) {
    viewer::Settings s = viewer::default_settings();
    viewer::MenuState m = viewer::menu_state(s);
    // The order counts as well: the whole list is compared, and the checks further down pick
    // captions by position, 1 for the angle and 4 for the file.
    const std::vector<std::pair<int32_t, std::string>> defaults = {
        {id::kPointSize, "Point Size  (2) ..."},
        {id::kAngle, "Rotation Angle  (0.0) ..."},
        {id::kInterval, "Rotation Interval  (50.0) ..."},
        {id::kMoveDistance, "Move Distance  (1) ..."},
        {id::kFile, "File:  ship.stla"},
    };
    EXPECT_EQ(m.captions, defaults);
    EXPECT_FALSE(m.list_visible);
    platform::copy_to_field(s.rs.CFN, "");
    // Captions show the angle with one decimal, so 1.26 reads 1.3, just as the default 0.02 reads
    // 0.0 above.
    s.Angle = 1.26f;
    s.ShowData = 1;
    s.rs.Shape = 2;
    m = viewer::menu_state(s);
    EXPECT_EQ(m.captions[1].second, "Rotation Angle  (1.3) ...");
    EXPECT_EQ(m.captions[4].second, "File:  ");
    EXPECT_TRUE(m.list_visible);
    int checked_models = 0;
    // Adds up the check marks of the model entries, whose ids lie between kCube and kFile. Exactly
    // one may be set, as the models exclude each other.
    for (const auto& [menu_id, checked] : m.menu_checks)
        if (menu_id >= id::kCube && menu_id <= id::kFile) checked_models += checked;
    EXPECT_EQ(checked_models, 1);
}

} // namespace
} // namespace viewer_test
