#include "settings/settings.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Settings, KeysInFileOrderWithTheirDefaults) {
    const auto keys = viewer::setting_keys();
    ASSERT_EQ(keys.size(), 37u + 16u + 3u);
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

TEST(Settings, DefaultsOfAFirstStart) {
    const viewer::Settings s = viewer::default_settings();
    const RenderSettings& r = s.rs;
    EXPECT_EQ(s.Left, 300);
    EXPECT_EQ(s.Top, 300);
    EXPECT_EQ(s.Width, 750);
    EXPECT_EQ(s.Height, 600);
    EXPECT_STREQ(r.CFN, "stl_models/ship.stla");
    EXPECT_STREQ(s.BGImage, "bgimages/stars.jpg");
    EXPECT_EQ(r.Details, 3);
    EXPECT_EQ(r.Shape, 2);
    EXPECT_EQ(s.Spin, 0);
    EXPECT_EQ(s.Interval, 50);
    EXPECT_EQ(r.PointSize, 2);
    EXPECT_EQ(r.ShowBGImage, 1);
    EXPECT_EQ(r.BGImageFit, 1);
    EXPECT_EQ(r.BGColor, 0xD3D3D3);
    EXPECT_EQ(r.PointColor, 0xFF0000);
    EXPECT_EQ(r.LineColor, 0);
    EXPECT_EQ(r.TriangleColor, 0x80);
    EXPECT_EQ(s.DefBGColor, 0xD3D3D3);
    EXPECT_EQ(r.GradientDir, 3);
    EXPECT_EQ(s.RotateX + s.RotateY + s.RotateZ, 3);
    EXPECT_FLOAT_EQ(s.Angle, 0.02f);
    EXPECT_EQ(r.MoveDistance, 1);
    EXPECT_EQ(s.ShowData, 0);
    EXPECT_EQ(s.AsIsData, 1);
    EXPECT_EQ(r.Orthographic, 1);
    EXPECT_EQ(s.CustomColors[15], 0);
    EXPECT_EQ(s.FollowFile, 1);
}

TEST(Settings, HandEditedValuesFollowTheReadingRule) {
    viewer::Settings s = viewer::default_settings();
    const struct {
        const char* key;
        const char* text;
        int32_t value;
    } cases[] = {
        {"PointSize", "2.5", 2},   {"PointSize", "3.5", 4},       {"PointColor", "&HFF", 255},
        {"Interval", "12abc", 12}, {"MoveDistance", "", 0},       {"MoveDistance", "0", 0},
        {"left", "-8", -8},        {"CustomColorC07", " 99", 99},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(viewer::set_setting(s, c.key, c.text));
        EXPECT_EQ(viewer::setting_int(viewer::setting_text(s, c.key)), c.value) << c.key << c.text;
    }
    EXPECT_EQ(s.CustomColors[7], 99);
    EXPECT_EQ(s.Left, -8);
    EXPECT_FALSE(viewer::set_setting(s, "CustomColorC16", "1"));
    EXPECT_FALSE(viewer::set_setting(s, "NoSuchKey", "1"));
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
