#include "settings/settings.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Settings, KeysInFileOrderWithTheirDefaults) {
    const auto keys = viewer::setting_keys();
    ASSERT_EQ(keys.size(), 37u + 16u + 4u);
    EXPECT_EQ(keys.front().name, "Left");
    EXPECT_EQ(keys[36].name, "SurfaceLines");
    EXPECT_EQ(keys[37].name, "CustomColorC00");
    EXPECT_EQ(keys[52].name, "CustomColorC15");
    EXPECT_EQ(keys[52].fallback, "");
    // The keys beyond those follow them, at defaults that change nothing.
    EXPECT_EQ(keys[53].name, "Shading");
    EXPECT_EQ(keys[53].fallback, "0");
    EXPECT_EQ(keys[54].name, "PictureFolder");
    EXPECT_EQ(keys[54].fallback, "");
    EXPECT_EQ(keys[55].name, "FollowFile");
    EXPECT_EQ(keys[55].fallback, "1");
    EXPECT_EQ(keys[56].name, "ShowAxes");
    EXPECT_EQ(keys[56].fallback, "0");
    // Every key can be stored and read back under its own name.
    viewer::Settings s = viewer::default_settings();
    for (const auto& k : keys) {
        EXPECT_TRUE(viewer::set_setting(s, k.name, k.fallback)) << k.name;
        const std::string text = viewer::setting_text(s, k.name);
        if (k.kind == viewer::SettingKind::Text)
            EXPECT_EQ(text, k.fallback);
        else
            EXPECT_EQ(text, viewer::setting_text(viewer::default_settings(), k.name));
    }
}

// The values a hand-edited file may hold are in the settings file's tests.
TEST(Settings, KeysTheViewerDoesNotKnowAreRefused) {
    viewer::Settings s = viewer::default_settings();
    for (const char* key : {"CustomColorC16", "CustomColorC7", "NoSuchKey", ""})
        EXPECT_FALSE(viewer::set_setting(s, key, "1")) << key;
    EXPECT_EQ(viewer::setting_text(s, "NoSuchKey"), "");
}

TEST(Settings, SavedTextsReadBackToTheSameValues) {
    viewer::Settings s = viewer::default_settings();
    EXPECT_EQ(viewer::setting_text(s, "Left"), " 300");
    EXPECT_EQ(viewer::setting_text(s, "Angle"), " .02");
    EXPECT_EQ(viewer::setting_text(s, "CustomColorC00"), " 0");
    for (float angle : {0.02f, -0.05f, 1.5f, 1.5e-8f, 1e8f}) {
        s.Angle = angle;
        EXPECT_EQ(viewer::setting_float(viewer::setting_text(s, "Angle")), angle);
    }
}

TEST(Settings, TextValuesAreCutTo259BytesOnACharacterBoundary) {
    viewer::Settings s = viewer::default_settings();
    const std::string long_path = std::string(258, 'a') + "\xC3\xA9"; // 260 bytes, "é" last
    viewer::set_setting(s, "CFN", long_path);
    EXPECT_EQ(std::string(s.rs.CFN), std::string(258, 'a'));
}

} // namespace
