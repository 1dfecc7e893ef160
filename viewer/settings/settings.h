// The viewer's settings in memory: the drawing settings inside the one
// RenderSettings record handed to the engine, and the viewer's own variables,
// each named after its settings-file key.
//
//   viewer::Settings s = viewer::default_settings();
//   viewer::set_setting(s, "PointColor", "&HFF");   // s.rs.PointColor == 255
//   int32_t size = viewer::setting_int(" 2.5");      // 2
//
// The key table lists every key of section "All" in file order with its
// default text and the field it fills; kelvra-render reads a settings file
// through the same table.
#pragma once

#include <array>
#include <cstdint>
#include <kelvra/kelvra.h>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace viewer {

inline constexpr std::string_view kSettingsSection = "All";

struct Settings {
    RenderSettings rs{}; // CFN, Details, Shape, Gradient, colours, flags, GradientDir, ...

    // The window placement as read; applied to the window, not kept up to date.
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;

    char BGImage[260] = {};
    char Equation[260] = {}; // kept and written back, used by nothing
    int32_t Spin = 0;
    int32_t Interval = 0; // spin period, milliseconds
    int32_t DefBGColor = 0, DefPointColor = 0, DefLineColor = 0, DefTriangleColor = 0;
    int32_t ShowTime = 0;
    int32_t AsIsData = 0;
    int32_t RotateX = 0, RotateY = 0, RotateZ = 0;
    float Angle = 0; // spin step, radians
    int32_t ShowData = 0;
    std::array<int32_t, 16> CustomColors{};

    // Beyond the keys above, each with a default that leaves them as they were.
    int32_t Shading = 0;          // non-zero: lines and surfaces lit by a light at the viewer
    char PictureFolder[260] = {}; // where Save Picture last saved; empty: the user's pictures
    int32_t FollowFile = 0;       // non-zero: the model is read again when its file is saved again
    int32_t ShowAxes = 0;         // non-zero: the axes indicator in the picture's corner
    // The print check: facets overhanging by more than Overhang degrees
    // (0 to 90; 0 off) in OverhangColor, and the mesh's faults on the model.
    float Overhang = 0;
    int32_t OverhangColor = 0;
    int32_t ShowFaults = 0;
    // The cut through the model (view/section.h): 0 none, 1 x, 2 y, 3 z of the
    // model as built, at SectionAt model units, keeping what lies at or below
    // it (SectionKeep 0) or at or above (1), the cut face in SectionColor.
    int32_t Section = 0;
    float SectionAt = 0;
    int32_t SectionKeep = 0;
    int32_t SectionColor = 0;
};

// The model source, as RenderSettings::Shape and the "Shape" key hold it.
enum class Shape : int32_t { Cube = 1, Sphere = 2, File = 3 };

inline Shape model_shape(const Settings& s) {
    return static_cast<Shape>(s.rs.Shape);
}
inline void set_model_shape(Settings& s, Shape shape) {
    s.rs.Shape = static_cast<int32_t>(shape);
}

enum class SettingKind { Integer, Float, Text };

// Where a key's value lives: a whole number, a real, or a text field of
// platform::kTextFieldSize bytes; the alternative matches the key's kind.
using SettingField = std::variant<int32_t*, float*, char*>;

struct SettingKey {
    std::string_view name;
    SettingKind kind;
    std::string_view fallback; // the default, as the file would hold it
    SettingField (*field)(Settings&);
};

// Every key in the order it is read and written: Left .. SurfaceLines,
// CustomColorC00 .. CustomColorC15, then Shading, PictureFolder, FollowFile,
// ShowAxes, Overhang, OverhangColor, ShowFaults and the four Section keys.
std::span<const SettingKey> setting_keys();
// The entry for a key (matched without regard to ASCII case), or null.
const SettingKey* find_setting_key(std::string_view name);

// A settings value text read by the file's rule: the leading number
// (see leading_number), rounded halves to even for integers.
int32_t setting_int(std::string_view text);
float setting_float(std::string_view text);

// Stores a value text under its key with the key's conversion; false for a
// key the viewer does not know.
bool set_setting(Settings& settings, std::string_view key, std::string_view text);
// The text a key's current value is saved as (the number text form, or the
// text itself); empty for an unknown key.
std::string setting_text(const Settings& settings, std::string_view key);

// Every key at its default.
Settings default_settings();

} // namespace viewer
