// Sections in words: the AXIS=VALUE[,above|,below] texts with which
// kelvra-render and kelvra-info name one, the lines kelvra-info prints and
// the readout the viewer draws over a corner of the picture.
//
//   section_lines(KELVRA_SECTION_Z, 10, f) -> {{"Section z", "10"}, {"Area", "400"}, ...}
#pragma once

#include <cstdint>
#include <kelvra/kelvra.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace viewer {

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

// Label and value, in reading order: the plane, area, perimeter, loops, open
// chains and box; an empty section says so in place of the figures.
std::vector<std::pair<std::string, std::string>> section_lines(int32_t axis, double at,
                                                               const kelvra_section_figures& f);

// The readout's lines: "z = 10", "area 400", "perimeter 80", "1 loop", and
// for an open mesh the chains, which leave the cap out.
std::vector<std::string> section_readout(int32_t axis, double at, const kelvra_section_figures& f);

} // namespace viewer
