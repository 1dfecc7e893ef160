// The section of the settings (Section, SectionAt, SectionKeep,
// SectionColor) handed to the engine, and the AXIS=VALUE[,above|,below]
// texts with which kelvra-render and kelvra-info name one.
#pragma once

#include "settings/settings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace viewer {

// kelvra_set_section from the settings; a Section outside 0..3 or a
// SectionAt that is not finite turns the section off.
void apply_section(const Settings& s);

struct SectionOption {
    int32_t axis = 0; // KELVRA_SECTION_X .. _Z
    double at = 0;
    int32_t keep = KELVRA_KEEP_BELOW;
};

// Reads "z=12.5", and with `sides` also "z=12.5,above" or ",below"; the
// reason it is not one (for a line naming the option), or empty.
std::string parse_section_option(std::string_view text, bool sides, SectionOption& out);

// "x", "y" or "z" for KELVRA_SECTION_X .. _Z.
std::string_view axis_name(int32_t axis);

} // namespace viewer
