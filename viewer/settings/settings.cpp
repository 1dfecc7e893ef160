/*
 * Ties each settings key to one member of Settings through a constant table, and converts between
 * that member and its text. A text travels from set_setting through the key lookup to store, which
 * asks the entry for a pointer to the member and lets the pointer's type choose the conversion.
 * setting_text takes the same way back, and default_settings runs each entry's fallback text
 * through store, so a default is read just as a text from the file is. The member's type fixes a
 * key's kind at compile time, which keeps the two from drifting apart.
 */
#include "settings/settings.h"

#include "settings/number_format.h"

#include <algorithm>
#include <platform/ascii.h>
#include <platform/text_field.h>
#include <type_traits>

namespace viewer {
namespace {

// Takes a pointer-to-member type apart: &RenderSettings::Details gives the owner RenderSettings
// and the value int32_t. The owner tells field_of whether to go through s.rs.
template <class> struct MemberOf;
template <class Value, class Owner> struct MemberOf<Value Owner::*> {
    using owner = Owner;
    using value = Value;
};

// The field of a Settings member or of one of its drawing settings (rs).
template <auto Member> SettingField field_of(Settings& s) {
    using Owner = typename MemberOf<decltype(Member)>::owner;
    // The lambda returns auto& so that an array member keeps its array type; returned by value it
    // would decay to a pointer, and the array test and size check below would have nothing to look
    // at.
    auto& value = [&]() -> auto& {
        if constexpr (std::is_same_v<Owner, RenderSettings>)
            return s.rs.*Member;
        else
            return s.*Member;
    }
    ();
    if constexpr (std::is_array_v<std::remove_reference_t<decltype(value)>>) {
        // The variant carries a bare char*, which has lost its length, and store and setting_text
        // both assume kTextFieldSize bytes. A shorter field would be overrun, so a new text member
        // must have exactly this size.
        static_assert(sizeof value == platform::kTextFieldSize);
        return static_cast<char*>(value);
    } else {
        return &value;
    }
}

// A key whose kind follows from the type of the member it fills.
template <auto Member> constexpr SettingKey key(std::string_view name, std::string_view fallback) {
    using Value = typename MemberOf<decltype(Member)>::value;
    // What is neither int32_t nor float counts as Text. A member of another type, such as double,
    // still does not slip through: field_of cannot turn its pointer into a SettingField, and the
    // build stops.
    constexpr SettingKind kind = std::is_same_v<Value, int32_t> ? SettingKind::Integer
                                 : std::is_same_v<Value, float> ? SettingKind::Float
                                                                : SettingKind::Text;
    return {name, kind, fallback, &field_of<Member>};
}

// A pointer to member cannot name one element of an array, so the custom colours get an accessor
// of their own, with the index built in.
template <std::size_t Index> SettingField custom_color(Settings& s) {
    return &s.CustomColors[Index];
}

template <std::size_t Index> constexpr SettingKey custom_color_key(std::string_view name) {
    static_assert(Index < std::tuple_size_v<decltype(Settings::CustomColors)>);
    return {name, SettingKind::Integer, "", &custom_color<Index>};
}

using S = Settings;
using R = RenderSettings;

// The order here is the order in which setting_keys hands the keys out, so a new key belongs at
// the end. Colours are written in decimal: 13882323 is 0xD3D3D3 and 16711680 is 0xFF0000. Names
// must differ by more than case, because the lookup stops at the first match.
constexpr SettingKey kKeys[] = {
    key<&S::Left>("Left", "300"),
    key<&S::Top>("Top", "300"),
    key<&S::Width>("Width", "750"),
    key<&S::Height>("Height", "600"),
    key<&R::CFN>("CFN", "stl_models/ship.stla"),
    key<&S::BGImage>("BGImage", "bgimages/stars.jpg"),
    key<&S::Equation>("Equation", "z=y*sin(x):1:10:.01:1:10:.01::"),
    key<&S::Spin>("Spin", "0"),
    key<&S::Interval>("Interval", "50"),
    key<&R::PointSize>("PointSize", "2"),
    key<&R::ShowBGImage>("ShowBGImage", "1"),
    key<&R::BGImageFit>("BGImageFit", "1"),
    key<&R::BGColor>("BGColor", "13882323"),
    key<&R::PointColor>("PointColor", "16711680"),
    key<&R::LineColor>("LineColor", "0"),
    key<&R::TriangleColor>("TriangleColor", "128"),
    key<&S::DefBGColor>("DefBGColor", "13882323"),
    key<&S::DefPointColor>("DefPointColor", "16711680"),
    key<&S::DefLineColor>("DefLineColor", "0"),
    key<&S::DefTriangleColor>("DefTriangleColor", "128"),
    key<&S::ShowTime>("ShowTime", "0"),
    key<&R::Details>("Details", "3"),
    key<&R::Shape>("Shape", "2"),
    key<&R::Gradient>("Gradient", "1"),
    key<&R::GradientDir>("GradientDir", "3"),
    key<&R::BackFaceCull>("BackFaceCull", "1"),
    key<&R::DepthSort>("DepthSort", "1"),
    key<&R::Orthographic>("Orthographic", "1"),
    key<&S::AsIsData>("AsIsData", "1"),
    key<&S::RotateX>("RotateX", "1"),
    key<&S::RotateY>("RotateY", "1"),
    key<&S::RotateZ>("RotateZ", "1"),
    key<&S::Angle>("Angle", "0.02"),
    key<&R::ShowMarkers>("ShowMarkers", "0"),
    key<&R::MoveDistance>("MoveDistance", "1"),
    key<&S::ShowData>("ShowData", "0"),
    key<&R::SurfaceLines>("SurfaceLines", "1"),
    custom_color_key<0>("CustomColorC00"),
    custom_color_key<1>("CustomColorC01"),
    custom_color_key<2>("CustomColorC02"),
    custom_color_key<3>("CustomColorC03"),
    custom_color_key<4>("CustomColorC04"),
    custom_color_key<5>("CustomColorC05"),
    custom_color_key<6>("CustomColorC06"),
    custom_color_key<7>("CustomColorC07"),
    custom_color_key<8>("CustomColorC08"),
    custom_color_key<9>("CustomColorC09"),
    custom_color_key<10>("CustomColorC10"),
    custom_color_key<11>("CustomColorC11"),
    custom_color_key<12>("CustomColorC12"),
    custom_color_key<13>("CustomColorC13"),
    custom_color_key<14>("CustomColorC14"),
    custom_color_key<15>("CustomColorC15"),
    key<&S::Shading>("Shading", "0"),
    key<&S::PictureFolder>("PictureFolder", ""),
    key<&S::FollowFile>("FollowFile", "1"),
    key<&S::ShowAxes>("ShowAxes", "0"),
    key<&S::Overhang>("Overhang", "0"),
    key<&S::OverhangColor>("OverhangColor", "2105568"),
    key<&S::ShowFaults>("ShowFaults", "0"),
    key<&S::Section>("Section", "0"),
    key<&S::SectionAt>("SectionAt", "0"),
    key<&S::SectionKeep>("SectionKeep", "0"),
    key<&S::SectionColor>("SectionColor", "33023"),
};

bool same_key(std::string_view a, std::string_view b) {
    return platform::same_ignoring_case(a, b);
}

// Every alternative of a field with its conversion.
template <class... Ways> struct Overload : Ways... { using Ways::operator()...; };
// Lets Overload{...} take its template arguments from the lambdas it is given.
template <class... Ways> Overload(Ways...) -> Overload<Ways...>;

} // namespace

std::span<const SettingKey> setting_keys() {
    // The table has static storage, so the span, and the pointers find_setting_key returns, stay
    // valid for the whole run.
    return kKeys;
}

const SettingKey* find_setting_key(std::string_view name) {
    for (const SettingKey& k : kKeys)
        if (same_key(k.name, name)) return &k;
    return nullptr;
}

int32_t setting_int(std::string_view text) {
    // Halves go to the even neighbour: "2.5" gives 2 and "3.5" gives 4. A text with no number at
    // its start gives 0, not an error.
    return round_half_even(leading_number(text));
}

float setting_float(std::string_view text) {
    return static_cast<float>(leading_number(text));
}

namespace {

// Expects an entry of the table, since key.field must point into the settings given. Each pointer
// type in SettingField needs its own lambda here, or std::visit does not compile.
void store(Settings& settings, const SettingKey& key, std::string_view text) {
    std::visit(
        Overload{
            [&](int32_t* value) { *value = setting_int(text); },
            [&](float* value) { *value = setting_float(text); },
            [&](char* value) { platform::copy_to_field(value, platform::kTextFieldSize, text); },
        },
        key.field(settings));
}

} // namespace

bool set_setting(Settings& settings, std::string_view key, std::string_view text) {
    const SettingKey* k = find_setting_key(key);
    // An unknown key leaves the settings untouched, so a caller may pass on whatever name it read.
    if (k) store(settings, *k, text);
    return k != nullptr;
}

std::string setting_text(const Settings& settings, std::string_view key) {
    const SettingKey* k = find_setting_key(key);
    if (!k) return {};
    // The field is only read.
    return std::visit(Overload{
                          [](const int32_t* value) { return text_form(*value); },
                          [](const float* value) { return text_form(*value); },
                          [](const char* value) {
                              return std::string(
                                  platform::field_text(value, platform::kTextFieldSize));
                          },
                      },
                      k->field(const_cast<Settings&>(settings)));
}

Settings default_settings() {
    Settings s;
    // A member without a key in the table keeps the zero its declaration gives it.
    for (const SettingKey& k : kKeys) store(s, k, k.fallback);
    return s;
}

} // namespace viewer
