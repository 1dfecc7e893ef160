/*
 * Exercises the viewer's settings as named values: the list from setting_keys, with its order and
 * defaults, and the writing and reading of values by key. The tests start from default_settings(),
 * change that copy with set_setting or directly in a field, and read it back through setting_text,
 * with setting_float turning the text into a number again.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Settings, KeysInFileOrderWithTheirDefaults) {
    const auto keys = viewer::setting_keys();
    // The 64 entries lie in groups: 0 to 36, the sixteen custom colours at 37 to 52, then 53 to 59
    // and 60 to 63. A key put in anywhere but at the end shifts the positions checked below.
    ASSERT_EQ(keys.size(), 37u + 16u + 7u + 4u);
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
    EXPECT_EQ(keys[57].name, "Overhang");
    EXPECT_EQ(keys[57].fallback, "0");
    EXPECT_EQ(keys[58].name, "OverhangColor");
    EXPECT_EQ(keys[59].name, "ShowFaults");
    EXPECT_EQ(keys[59].fallback, "0");
    EXPECT_EQ(keys[60].name, "Section");
    EXPECT_EQ(keys[60].fallback, "0");
    EXPECT_EQ(keys[63].name, "SectionColor");
}

// Each key holds a value of its own: with a different value stored under
// every key, each reads back its own, so no two keys share a field.
TEST(Settings, EveryKeyKeepsAValueOfItsOwn) {
    const auto keys = viewer::setting_keys();
    // The index makes each value unique: entry 5 gets "path/5" if it is text and "1005" otherwise.
    const auto value_of = [&](std::size_t i) {
        return keys[i].kind == viewer::SettingKind::Text ? "path/" + std::to_string(i)
                                                         : std::to_string(1000 + i);
    };
    viewer::Settings s = viewer::default_settings();
    // All keys are written before one is read. Reading inside this loop would miss a later key
    // overwriting an earlier one.
    for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_TRUE(viewer::set_setting(s, keys[i].name, value_of(i))) << keys[i].name;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string text = viewer::setting_text(s, keys[i].name);
        // Numbers read back with a leading space, as in " 300", so it is stripped before
        // comparing.
        const std::size_t start = text.find_first_not_of(' ');
        EXPECT_EQ(start == std::string::npos ? text : text.substr(start), value_of(i))
            << keys[i].name;
    }
}

// The values a hand-edited file may hold are in the settings file's tests.
TEST(Settings, KeysTheViewerDoesNotKnowAreRefused) {
    viewer::Settings s = viewer::default_settings();
    // The colour names run from C00 to C15 with two digits, so C16 is past the end and C7 lacks
    // its zero.
    for (const char* key : {"CustomColorC16", "CustomColorC7", "NoSuchKey", ""})
        EXPECT_FALSE(viewer::set_setting(s, key, "1")) << key;
    EXPECT_EQ(viewer::setting_text(s, "NoSuchKey"), "");
}

TEST(Settings, SavedTextsReadBackToTheSameValues) {
    viewer::Settings s = viewer::default_settings();
    EXPECT_EQ(viewer::setting_text(s, "Left"), " 300");
    EXPECT_EQ(viewer::setting_text(s, "Angle"), " .02");
    EXPECT_EQ(viewer::setting_text(s, "CustomColorC00"), " 0");
    // Compared for exact equality, so the text must carry enough digits for very small, very large
    // and negative values.
    for (float angle : {0.02f, -0.05f, 1.5f, 1.5e-8f, 1e8f}) {
        s.Angle = angle;
        EXPECT_EQ(viewer::setting_float(viewer::setting_text(s, "Angle")), angle);
    }
}

TEST(Settings, TextValuesAreCutTo259BytesOnACharacterBoundary) {
    viewer::Settings s = viewer::default_settings();
    // A cut at 259 bytes would fall between the two bytes of the last character, so that character
    // goes whole and 258 bytes remain.
    const std::string long_path = std::string(258, 'a') + "\xC3\xA9"; // 260 bytes, "é" last
    viewer::set_setting(s, "CFN", long_path);
    EXPECT_EQ(std::string(s.rs.CFN), std::string(258, 'a'));
}

} // namespace
