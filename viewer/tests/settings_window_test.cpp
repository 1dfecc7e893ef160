// The settings file through the real window: the placement as the outer
// rectangle, a restart that finds everything as it was left, the reset switch.
#include "qt/canvas_widget.h"
#include "qt/data_list.h"
#include "window_fixture.h"

namespace viewer_test {
namespace {

namespace id = viewer::id;

using SettingsWindow = WindowTest;

TEST_F(SettingsWindow, TheStoredPlacementIsTheOuterRectangle) {
    // Written before show(), so that the window finds the values when it starts.
    write_settings("Left=40\nTop=50\nWidth=700\nHeight=500\n");
    show();
    EXPECT_EQ(window->frameGeometry(), QRect(40, 50, 700, 500));
    // The layout follows the client area inside the frame.
    EXPECT_EQ(window->canvas()->width(), window->width() - 10);
}

TEST_F(SettingsWindow, ARestartFindsEverythingAsItWasLeft) {
    show();
    window->run_command(id::kLines);
    window->run_command(id::kShowData);
    window->run_command(id::kNextGradientDir);
    // Slot 9 is stored as CustomColorC09 in decimal: 10 * 65536 + 11 * 256 + 12 = 658188.
    window->core().settings.CustomColors[9] = 0x0A0B0C;
    window->move(123, 77);
    // resize() takes the size without the frame, so the frame's share is subtracted first. If the
    // frame added 10 by 30, the call would get 800 by 590 and the outer size would still be 810 by
    // 620.
    window->resize(QSize(810, 620) - (window->frameGeometry().size() - window->size()));
    QCoreApplication::processEvents();
    ASSERT_EQ(window->frameGeometry(), QRect(123, 77, 810, 620));
    // Closing writes the file, so its text can be read only after this.
    window->close();
    const std::string text = settings_text();
    // Saved numbers have a blank after the equals sign. The line end belongs to the search text,
    // otherwise a longer number with the same first digits would match too.
    for (const char* line :
         {"Left= 123\n", "Top= 77\n", "Width= 810\n", "Height= 620\n", "Details= 2\n",
          "ShowData= 1\n", "GradientDir= 4\n", "CustomColorC09= 658188\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // A new window replaces the closed one, so the state checked below has to come through the
    // file.
    make_window();
    show();
    EXPECT_EQ(window->frameGeometry(), QRect(123, 77, 810, 620));
    EXPECT_EQ(window->core().settings.rs.Details, 2);
    EXPECT_TRUE(button(id::kLines)->isChecked());
    EXPECT_TRUE(window->data_list()->isVisible());
    EXPECT_EQ(window->core().settings.rs.GradientDir, 4);
    EXPECT_EQ(window->core().settings.CustomColors[9], 0x0A0B0C);
}

TEST_F(SettingsWindow, ClosedMaximisedTheStoredPlacementStays) {
    write_settings("Left=11\nTop=22\nWidth=640\nHeight=480\n");
    show();
    window->showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->isMaximized());
    // Changes one setting, so that the file shows that closing did save although the placement was
    // left alone.
    window->run_command(id::kPoints);
    window->close();
    const std::string text = settings_text();
    // No blank follows the equals signs here: these are the lines as the test wrote them, not
    // rewritten ones such as the Details line below.
    EXPECT_NE(text.find("[All]\nLeft=11\nTop=22\nWidth=640\nHeight=480\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Details= 1\n"), std::string::npos);

    make_window();
    show();
    EXPECT_EQ(window->frameGeometry(), QRect(11, 22, 640, 480));
}

TEST_F(SettingsWindow, TheResetSwitchStartsFromTheDefaults) {
    write_settings("Details=1\nLeft=5\nTop=5\n");
    // The argument is a single backslash followed by "clear"; C++ needs the backslash doubled.
    make_window({"\\clear"});
    show();
    // The old file is already gone while the window is open, and closing creates a new one.
    EXPECT_FALSE(fs::exists(settings_file()));
    EXPECT_EQ(window->core().settings.rs.Details, 3);
    EXPECT_EQ(window->frameGeometry(), QRect(300, 300, 750, 600));
    window->close();
    const std::string text = settings_text();
    EXPECT_NE(text.find("Left= 300\n"), std::string::npos) << text;
    // The new file also holds settings nobody touched, down to the last custom colour.
    EXPECT_NE(text.find("CustomColorC15= 0\n"), std::string::npos) << text;
}

TEST_F(SettingsWindow, AWindowThatNeverStartedSavesNothing) {
    window->close();
    // Destroys the window as well, so neither closing nor the destructor may write the file when
    // show() was never called.
    window.reset();
    EXPECT_FALSE(fs::exists(settings_file()));
}

} // namespace
} // namespace viewer_test
