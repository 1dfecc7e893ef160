// Any bytes as a settings file and as a value text: the reader must neither
// crash nor leak, every text setting must stay a terminated field that ends on
// a character boundary, and the number texts the viewer writes must read back
// as the numbers they came from: integers exactly, single-precision values to
// the seven significant digits they are written with.
//
// Seven digits do not always name a single-precision value exactly: near a
// power of ten, 1.00000006E+28 is saved as "1E+28", which reads back as
// 9.99999944E+27 and is saved next as "9.999999E+27". What holds for every
// finite value is that the value read back is a fixed point: saving it and
// reading again gives it exactly.
#include "core/settings_file.h"
#include "memory_file.h"
#include "settings/number_format.h"
#include "settings/settings.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <platform/text_field.h>
#include <string>
#include <string_view>

namespace {

void check_field(const char* field) {
    const size_t length = ::strnlen(field, platform::kTextFieldSize);
    if (length >= platform::kTextFieldSize) __builtin_trap();
    const std::string_view text(field, length);
    if (platform::utf8_prefix_length(text, length) != length) __builtin_trap();
}

// The value a saved single-precision text reads back as is the value within
// seven digits, and it reads back as itself after another save.
bool same_within_seven_digits(float f, float back) {
    if (!std::isfinite(f)) return true;
    const double tolerance = std::fabs(static_cast<double>(f)) * 6e-7;
    return std::fabs(static_cast<double>(back) - f) <= tolerance &&
           viewer::setting_float(viewer::text_form(back)) == back;
}

void check_numbers(std::string_view text) {
    const int32_t i = viewer::setting_int(text);
    if (viewer::setting_int(viewer::text_form(i)) != i) __builtin_trap();
    const float f = viewer::setting_float(text);
    if (!same_within_seven_digits(f, viewer::setting_float(viewer::text_form(f)))) __builtin_trap();
    if (std::isnan(viewer::leading_number(text))) __builtin_trap();
}

void check_file(const uint8_t* data, size_t size) {
    const MemoryFile file("settings", data, size);
    if (file) {
        viewer::Settings s = viewer::default_settings();
        viewer::read_settings(file.path(), s);
        check_field(s.rs.CFN);
        check_field(s.BGImage);
        check_field(s.Equation);
        // What a save would write reads back to the same values. A text ends
        // at its first NUL, whatever the field holds after it.
        viewer::Settings again = viewer::default_settings();
        for (const viewer::SettingKey& key : viewer::setting_keys()) {
            const std::string text = viewer::setting_text(s, key.name);
            viewer::set_setting(again, key.name, text);
            if (key.kind != viewer::SettingKind::Float &&
                viewer::setting_text(again, key.name) != text)
                __builtin_trap();
        }
        std::memset(again.rs.CFN, 0, sizeof again.rs.CFN);
        std::memset(s.rs.CFN, 0, sizeof s.rs.CFN);
        if (std::memcmp(&again.rs, &s.rs, sizeof s.rs) != 0) __builtin_trap();
        if (again.CustomColors != s.CustomColors || again.Left != s.Left) __builtin_trap();
        if (!same_within_seven_digits(s.Angle, again.Angle)) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_numbers(std::string_view(reinterpret_cast<const char*>(data), size));
    check_file(data, size);
    return 0;
}
