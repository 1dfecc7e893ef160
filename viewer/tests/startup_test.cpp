#include "core/controls.h"
#include "viewer_fixture.h"

#include <platform/text_field.h>

namespace viewer_test {
namespace {

using StartUp = ViewerTest;

TEST_F(StartUp, FirstStartShowsTheSphereInALaidOutWindow) {
    start();
    EXPECT_TRUE(fs::is_directory(root / "stl_models"));
    EXPECT_TRUE(fs::is_directory(root / "bgimages"));
    EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     <Sphere>");
    EXPECT_EQ(v.settings.rs.Shape, 2);
    EXPECT_STREQ(v.settings.rs.CFN, "");
    EXPECT_TRUE(rec.timer_starts.empty());
    EXPECT_EQ(v.settings.rs.TargetWindow, window);
    EXPECT_EQ(rec.canvas, (viewer::Rect{5, 60, 740, 535}));
    EXPECT_EQ(rec.list_visible, false);
    EXPECT_GE(rec.repaints, 2); // the model's first render and the first layout's
    // The posted UM_MODEL_CHANGED gave the list its rows.
    EXPECT_GT(v.point_count, 0);
    EXPECT_EQ(rec.row_count, v.point_count + v.triangle_count);
    EXPECT_TRUE(v.ready);
}

TEST_F(StartUp, AMissingModelFileFallsBackToTheSphereWhateverTheShape) {
    v.settings.rs.Shape = 1;
    platform::copy_to_field(v.settings.rs.CFN, "stl_models/deleted.stl");
    start();
    EXPECT_EQ(v.settings.rs.Shape, 2);
    EXPECT_STREQ(v.settings.rs.CFN, "");
}

TEST_F(StartUp, AStoredRelativeModelFileLoadsFromTheDataFolder) {
    fs::create_directory(root / "stl_models");
    write_stl(root / "stl_models" / "ship.stla", 3);
    start();
    EXPECT_EQ(v.settings.rs.Shape, 2); // the default Shape stays the sphere
    EXPECT_STREQ(v.settings.rs.CFN, "stl_models/ship.stla");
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
    touch(root / "stl_models");
    start();
    EXPECT_TRUE(fs::is_regular_file(root / "stl_models"));
    EXPECT_TRUE(fs::is_directory(root / "bgimages"));
    EXPECT_EQ(title(), "Kelvra Demo  v2.0   DLL v2.0     <Sphere>");
}

TEST_F(StartUp, NotificationsBeforeStartUpIsDoneGoUnhandled) {
    kelvra_send_message(window, UM_MODEL_CHANGED, 0, 0);
    EXPECT_EQ(rec.row_count, -1);
}

} // namespace
} // namespace viewer_test
