/*
 * Maps setting names to the fields of Settings and converts between those fields and text. kKeys
 * lists the names, kinds and fallback texts, while text_field and int_field find where a value
 * lives; set_setting and setting_text both rely on these lookups, so reading and writing agree on
 * the field. default_settings feeds the fallback texts through set_setting, the same way as any
 * other text.
 */
#include "core/settings.h"

#include "core/number_format.h"

#include <algorithm>
#include <platform/text_field.h>

namespace viewer {
namespace {

using K = SettingKind;

// A name added here also needs its field in int_field or text_field, or a branch of its own as
// "Angle" has. Without one, set_setting returns false, default_settings ignores that, and the
// fallback never reaches a field.
constexpr SettingKey kKeys[] = {
    {"Left", K::Integer, "300"},
    {"Top", K::Integer, "300"},
    {"Width", K::Integer, "750"},
    {"Height", K::Integer, "600"},
    {"CFN", K::Text, "stl_models/ship.stla"},
    {"BGImage", K::Text, "bgimages/stars.jpg"},
    {"Equation", K::Text, "z=y*sin(x):1:10:.01:1:10:.01::"},
    {"Spin", K::Integer, "0"},
    {"Interval", K::Integer, "50"},
    {"PointSize", K::Integer, "2"},
    {"ShowBGImage", K::Integer, "1"},
    {"BGImageFit", K::Integer, "1"},
    {"BGColor", K::Integer, "13882323"},
    {"PointColor", K::Integer, "16711680"},
    {"LineColor", K::Integer, "0"},
    {"TriangleColor", K::Integer, "128"},
    {"DefBGColor", K::Integer, "13882323"},
    {"DefPointColor", K::Integer, "16711680"},
    {"DefLineColor", K::Integer, "0"},
    {"DefTriangleColor", K::Integer, "128"},
    {"ShowTime", K::Integer, "0"},
    {"Details", K::Integer, "3"},
    {"Shape", K::Integer, "2"},
    {"Gradient", K::Integer, "1"},
    {"GradientDir", K::Integer, "3"},
    {"BackFaceCull", K::Integer, "1"},
    {"DepthSort", K::Integer, "1"},
    {"Orthographic", K::Integer, "1"},
    {"AsIsData", K::Integer, "1"},
    {"RotateX", K::Integer, "1"},
    {"RotateY", K::Integer, "1"},
    {"RotateZ", K::Integer, "1"},
    {"Angle", K::Float, "0.02"},
    {"ShowMarkers", K::Integer, "0"},
    {"MoveDistance", K::Integer, "1"},
    {"ShowData", K::Integer, "0"},
    {"SurfaceLines", K::Integer, "1"},
    {"CustomColorC00", K::Integer, ""},
    {"CustomColorC01", K::Integer, ""},
    {"CustomColorC02", K::Integer, ""},
    {"CustomColorC03", K::Integer, ""},
    {"CustomColorC04", K::Integer, ""},
    {"CustomColorC05", K::Integer, ""},
    {"CustomColorC06", K::Integer, ""},
    {"CustomColorC07", K::Integer, ""},
    {"CustomColorC08", K::Integer, ""},
    {"CustomColorC09", K::Integer, ""},
    {"CustomColorC10", K::Integer, ""},
    {"CustomColorC11", K::Integer, ""},
    {"CustomColorC12", K::Integer, ""},
    {"CustomColorC13", K::Integer, ""},
    {"CustomColorC14", K::Integer, ""},
    {"CustomColorC15", K::Integer, ""},
};

// Ignores the case of ASCII letters. The lengths have to be compared first, because std::equal is
// given no end for b and would read past a shorter one.
bool same_key(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Returns the address of the field inside `s`, valid as long as `s` is, or null for a name that is
// not an integer setting. The table is built anew on each call because it holds addresses within
// this particular object.
int32_t* int_field(Settings& s, std::string_view key) {
    RenderSettings& r = s.rs;
    struct Entry {
        std::string_view name;
        int32_t* field;
    };
    const Entry entries[] = {
        {"Left", &s.Left},
        {"Top", &s.Top},
        {"Width", &s.Width},
        {"Height", &s.Height},
        {"Spin", &s.Spin},
        {"Interval", &s.Interval},
        {"PointSize", &r.PointSize},
        {"ShowBGImage", &r.ShowBGImage},
        {"BGImageFit", &r.BGImageFit},
        {"BGColor", &r.BGColor},
        {"PointColor", &r.PointColor},
        {"LineColor", &r.LineColor},
        {"TriangleColor", &r.TriangleColor},
        {"DefBGColor", &s.DefBGColor},
        {"DefPointColor", &s.DefPointColor},
        {"DefLineColor", &s.DefLineColor},
        {"DefTriangleColor", &s.DefTriangleColor},
        {"ShowTime", &s.ShowTime},
        {"Details", &r.Details},
        {"Shape", &r.Shape},
        {"Gradient", &r.Gradient},
        {"GradientDir", &r.GradientDir},
        {"BackFaceCull", &r.BackFaceCull},
        {"DepthSort", &r.DepthSort},
        {"Orthographic", &r.Orthographic},
        {"AsIsData", &s.AsIsData},
        {"RotateX", &s.RotateX},
        {"RotateY", &s.RotateY},
        {"RotateZ", &s.RotateZ},
        {"ShowMarkers", &r.ShowMarkers},
        {"MoveDistance", &r.MoveDistance},
        {"ShowData", &s.ShowData},
        {"SurfaceLines", &r.SurfaceLines},
    };
    for (const Entry& e : entries)
        if (same_key(e.name, key)) return e.field;
    // The sixteen custom colours share one array and are found by number instead of by table rows.
    // The name must end in exactly two digits: "CustomColorC07" gives index 7 and "CustomColorC15"
    // gives 15, while "CustomColorC16" and "CustomColorC7" find nothing.
    constexpr std::string_view custom = "CustomColorC";
    if (key.size() == custom.size() + 2 && same_key(key.substr(0, custom.size()), custom)) {
        const char d1 = key[custom.size()], d2 = key[custom.size() + 1];
        if (d1 >= '0' && d1 <= '9' && d2 >= '0' && d2 <= '9') {
            const int index = (d1 - '0') * 10 + (d2 - '0');
            if (index < 16) return &s.CustomColors[index];
        }
    }
    return nullptr;
}

// The returned pointer no longer tells the array's size, and callers assume
// platform::kTextFieldSize, so a field added here must be that large.
char* text_field(Settings& s, std::string_view key) {
    if (same_key(key, "CFN")) return s.rs.CFN;
    if (same_key(key, "BGImage")) return s.BGImage;
    if (same_key(key, "Equation")) return s.Equation;
    return nullptr;
}

} // namespace

std::span<const SettingKey> setting_keys() {
    return kKeys;
}

// The result points into the constant table and stays valid for the whole run; null means the name
// is unknown. Case is ignored, as in the field lookups.
const SettingKey* find_setting_key(std::string_view name) {
    for (const SettingKey& k : kKeys)
        if (same_key(k.name, name)) return &k;
    return nullptr;
}

// Goes through the same number reader as setting_float, and leaves a fraction to round_half_even
// where a plain cast would cut it off.
int32_t setting_int(std::string_view text) {
    return round_half_even(leading_number(text));
}

float setting_float(std::string_view text) {
    return static_cast<float>(leading_number(text));
}

// The name alone decides how the text is converted; the kind in kKeys is not consulted. Text
// fields are tried first, then the one float, then the integers. An unknown name returns false and
// changes nothing.
bool set_setting(Settings& settings, std::string_view key, std::string_view text) {
    if (char* field = text_field(settings, key)) {
        platform::copy_to_field(field, platform::kTextFieldSize, text);
        return true;
    }
    if (same_key(key, "Angle")) {
        settings.Angle = setting_float(text);
        return true;
    }
    if (int32_t* field = int_field(settings, key)) {
        *field = setting_int(text);
        return true;
    }
    return false;
}

std::string setting_text(const Settings& settings, std::string_view key) {
    Settings& s = const_cast<Settings&>(settings); // the lookups only take addresses
    // Uses the same lookups as set_setting, in the same order. An unknown name gives empty text,
    // which looks the same as an empty text field; find_setting_key can tell the two apart.
    if (const char* field = text_field(s, key))
        return std::string(platform::field_text(field, platform::kTextFieldSize));
    if (same_key(key, "Angle")) return text_form(settings.Angle);
    if (const int32_t* field = int_field(s, key)) return text_form(*field);
    return {};
}

Settings default_settings() {
    Settings s;
    // Fields without a key in the table, such as PictureFolder, are not touched here and keep what
    // Settings itself starts them with.
    for (const SettingKey& k : kKeys) set_setting(s, k.name, k.fallback);
    return s;
}

} // namespace viewer
