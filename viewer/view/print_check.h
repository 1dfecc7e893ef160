// The print check's settings as the engine takes them, shared by the viewer
// and kelvra-render: overhangs (Overhang, OverhangColor) and the mesh's
// faults (ShowFaults).
#pragma once

#include "settings/settings.h"

#include <string>

namespace viewer {

// Overhang angles are degrees from the bed, 0 (off) to 90.
inline bool valid_overhang(double degrees) {
    return degrees >= 0 && degrees <= 90;
}
inline bool overhangs_shown(const Settings& s) {
    return s.Overhang > 0 && valid_overhang(s.Overhang);
}

// Hands the settings to the engine for the next frame; an angle outside 0
// to 90 shows no overhangs.
void apply_print_check(const Settings& s);

// The readout over the picture: the overhang area at the angle, in the
// model's units squared.
std::string overhang_readout(double degrees, double area);

} // namespace viewer
