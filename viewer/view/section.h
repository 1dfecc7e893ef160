// The section of the settings (Section, SectionAt, SectionKeep,
// SectionColor) handed to the engine.
#pragma once

#include "settings/settings.h"

namespace viewer {

// kelvra_set_section from the settings; a Section outside 0..3 or a
// SectionAt that is not finite turns the section off.
void apply_section(const Settings& s);

} // namespace viewer
