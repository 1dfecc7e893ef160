/*
 * Checks the commands that ask the user something: the colour dialogs, the background picture
 * dialog and the number prompts. The fixture's recorder stands in for the dialogs: a test puts an
 * answer into rec, runs a command on the viewer v, then reads the request that was made, the
 * settings and the number of repaints. Answers stay in rec until replaced, so the order of steps
 * within a test matters. prompt_position is tested by itself, as it needs only a rectangle.
 */
#include "core/choices.h"
#include "core/controls.h"
#include "core/value_prompts.h"
#include "viewer_fixture.h"

#include <platform/text_field.h>

namespace viewer_test {
namespace {

namespace id = viewer::id;

using Choices = ViewerTest;

TEST_F(Choices, AColourDialogStartsWithoutTheTopByte) {
    start();
    // The top byte 0x01 must be gone from the colour the dialog starts with, yet still be in the
    // setting afterwards, because an unconfirmed dialog writes nothing back.
    v.settings.rs.BGColor = 0x01FF0000;
    v.settings.CustomColors[4] = 0x123456;
    const int renders = rec.repaints;
    viewer::run_command(v, id::kBGColor); // not confirmed
    ASSERT_EQ(rec.color_requests.size(), 1u);
    EXPECT_EQ(rec.color_requests[0].initial, 0xFF0000);
    // The addresses are compared: the dialog gets the settings' own custom colours, not a copy.
    EXPECT_EQ(rec.color_requests[0].custom_colors, &v.settings.CustomColors);
    EXPECT_EQ(rec.color_requests[0].offset_x, 200);
    EXPECT_EQ(rec.color_requests[0].offset_y, 200);
    EXPECT_EQ(v.settings.rs.BGColor, 0x01FF0000);
    EXPECT_EQ(rec.repaints, renders + 1); // drawn again all the same

    rec.color_answer = 0x00AB00;
    viewer::run_command(v, id::kBGColor);
    EXPECT_EQ(v.settings.rs.BGColor, 0x00AB00);
    const struct {
        int32_t command;
        int32_t RenderSettings::*colour;
    } commands[] = {{id::kPointColor, &RenderSettings::PointColor},
                    {id::kLineColor, &RenderSettings::LineColor},
                    {id::kSurfaceColor, &RenderSettings::TriangleColor}};
    for (const auto& c : commands) {
        // Adding the command's id makes each answer different, so a command that wrote to another
        // command's colour would be noticed.
        rec.color_answer = 0x010203 + c.command;
        viewer::run_command(v, c.command);
        EXPECT_EQ(v.settings.rs.*c.colour, 0x010203 + c.command);
    }
}

TEST_F(Choices, DefaultColoursComeBackWithResetColors) {
    start();
    // The expected colours are the key table's defaults: 13882323 is 0xD3D3D3 and 128 is 0x80.
    viewer::run_command(v, id::kResetColors); // before any defaults were set: the table's
    EXPECT_EQ(v.settings.rs.BGColor, 0xD3D3D3);
    EXPECT_EQ(v.settings.rs.TriangleColor, 0x80);
    rec.color_answer = 0x111111;
    viewer::run_command(v, id::kLineColor);
    // Only the line colour has changed by now, so the stored defaults are the table's colours with
    // 0x111111 for lines. The four 0x222222 that follow must all give way to them on reset.
    viewer::run_command(v, id::kColorsAsDefaults);
    rec.color_answer = 0x222222;
    for (int32_t c : {id::kBGColor, id::kPointColor, id::kLineColor, id::kSurfaceColor})
        viewer::run_command(v, c);
    viewer::run_command(v, id::kResetColors);
    EXPECT_EQ(v.settings.rs.BGColor, 0xD3D3D3);
    EXPECT_EQ(v.settings.rs.PointColor, 0xFF0000);
    EXPECT_EQ(v.settings.rs.LineColor, 0x111111);
    EXPECT_EQ(v.settings.DefLineColor, 0x111111);
}

TEST_F(Choices, ThePictureDialogOpensInBgimagesWithTheCurrentName) {
    start();
    // The current picture lies outside bgimages on purpose: only its file name may reach the
    // dialog, while the folder stays bgimages.
    platform::copy_to_field(v.settings.BGImage, "/somewhere/else/blue.png");
    viewer::run_command(v, id::kSelectBGImage);
    ASSERT_EQ(rec.picture_requests.size(), 1u);
    const viewer::OpenRequest& r = rec.picture_requests[0];
    EXPECT_EQ(r.folder, root.string() + "/bgimages");
    EXPECT_EQ(r.file_name, "blue.png");
    EXPECT_EQ(r.filter_name, "Images");
    EXPECT_EQ(r.patterns, "*.bmp;*.png;*.gif;*.jpg;*.jpeg");
    EXPECT_EQ(r.default_suffix, "jpg");
    EXPECT_EQ(r.offset_x, 100);
    EXPECT_EQ(r.offset_y, 100);
    platform::copy_to_field(v.settings.BGImage, "");
    EXPECT_EQ(viewer::background_image_request(v).file_name, "");
}

TEST_F(Choices, OnlyAChosenExistingFileBecomesThePicture) {
    start();
    v.settings.rs.ShowBGImage = 0;
    const std::string picture = (root / "bgimages" / "undecodable.jpg").string();
    // The file exists but holds no picture. Existing is enough to be taken; failing to decode is
    // reported separately below.
    touch(picture);
    // With 260 letters in the name alone, the path cannot fit the 260-byte BGImage field.
    const std::string too_long = root.string() + "/" + std::string(260, 'p') + ".jpg";
    const struct {
        std::optional<std::string> answer;
        bool taken;
    } cases[] = {
        {std::nullopt, false},
        {"", false},
        {(root / "bgimages" / "missing.jpg").string(), false},
        {(root / "bgimages").string(), false}, // a folder
        {(root / "bgimages" / "*.jpg").string(), false},
        {too_long, false},
        {picture, true},
    };
    for (const auto& c : cases) {
        // Each case starts from the same name, so a refused answer shows as that name still
        // standing, with no repaint.
        platform::copy_to_field(v.settings.BGImage, "bgimages/stars.jpg");
        rec.picture_answer = c.answer;
        const int renders = rec.repaints;
        viewer::run_command(v, id::kSelectBGImage);
        EXPECT_EQ(std::string(v.settings.BGImage), c.taken ? picture : "bgimages/stars.jpg")
            << c.answer.value_or("<cancelled>");
        EXPECT_EQ(rec.repaints, renders + (c.taken ? 1 : 0));
    }
    // The switches stay as they were.
    EXPECT_EQ(v.settings.rs.ShowBGImage, 0);
    EXPECT_EQ(v.settings.rs.BGImageFit, 1);
    // The picture that does not decode said so, in one note naming it.
    EXPECT_EQ(rec.open_problems, 1);
    EXPECT_EQ(rec.open_problem.second, picture);
    EXPECT_NE(rec.open_problem.first.find("could not be read"), std::string::npos);
    // One that decodes takes the note away.
    rec.picture_answer = RENDER_GOLDEN; // a PNG
    viewer::run_command(v, id::kSelectBGImage);
    EXPECT_EQ(rec.open_problem.first, "");
}

// The prompt goes 100 to the right of and below the window's corner, and each coordinate must land
// in 0 to 32767. So -100 gives 0 and 32667 gives 32767, while -101 and 32668 are just outside and
// leave the prompt centred. INT32_MAX checks that adding 100 does not overflow into a valid place.
TEST(PromptPosition, BesideTheWindowOrCentred) {
    const struct {
        viewer::Rect window;
        std::optional<viewer::Point> at;
    } cases[] = {
        {{300, 300, 750, 600}, viewer::Point{400, 400}},
        {{-150, 300, 750, 600}, std::nullopt},
        {{300, -101, 750, 600}, std::nullopt},
        {{-100, 0, 750, 600}, viewer::Point{0, 100}},
        {{32667, 32667, 10, 10}, viewer::Point{32767, 32767}},
        {{32668, 0, 10, 10}, std::nullopt},
        {{INT32_MAX, 0, 10, 10}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(viewer::prompt_position(c.window), c.at) << c.window.x << "," << c.window.y;
}

TEST_F(Choices, APromptIsPlacedAndItsAnswerCut) {
    start();
    outer = {-150, 300, 750, 600};
    // An answer is cut to 255 characters: 254 blanks and the 7 remain, and the leading blanks are
    // skipped when it is read.
    rec.prompt_answer = std::string(254, ' ') + "78"; // 256 characters: the 8 is cut
    viewer::run_command(v, id::kMoveDistance);
    ASSERT_EQ(rec.prompts.size(), 1u);
    EXPECT_EQ(rec.prompts[0].position, std::nullopt);
    EXPECT_EQ(rec.prompts[0].title, "Move Distance");
    EXPECT_EQ(rec.prompts[0].prompt, "Pixels, 1 or more");
    EXPECT_EQ(v.settings.rs.MoveDistance, 7);
    outer = {300, 300, 750, 600};
    rec.prompt_answer = "";
    viewer::run_command(v, id::kAngle);
    EXPECT_EQ(rec.prompts[1].position, (viewer::Point{400, 400}));
    EXPECT_EQ(rec.prompts[1].title, "Spin Step Angle");
    EXPECT_EQ(rec.prompts[1].prompt, "Radians, any number");
    rec.prompt_answer = "5";
    viewer::run_command(v, id::kInterval);
    EXPECT_EQ(rec.prompts[2].prompt, "Milliseconds, 10 or more");
    // OK takes a text only when it holds a number.
    ASSERT_TRUE(rec.prompts[2].accepts);
    // Only the start of the text has to be a number, so "12abc" passes as 12. Range is not checked
    // here: "-1" is accepted although the prompt asks for 10 or more.
    for (const char* text : {"5", " 2.5", "-1", "&HFF", "12abc"})
        EXPECT_TRUE(rec.prompts[2].accepts(text)) << text;
    for (const char* text : {"", "abc", " ", "-", "."})
        EXPECT_FALSE(rec.prompts[2].accepts(text)) << text;
}

} // namespace
} // namespace viewer_test
