// The figures of a section in words: the lines kelvra-info prints and the
// readout the viewer draws over a corner of the picture.
//
//   section_lines(KELVRA_SECTION_Z, 10, f) -> {{"Section z", "10"}, {"Area", "400"}, ...}
#pragma once

#include <kelvra/kelvra.h>
#include <string>
#include <utility>
#include <vector>

namespace viewer {

// Label and value, in reading order: the plane, area, perimeter, loops, open
// chains and box; an empty section says so in place of the figures.
std::vector<std::pair<std::string, std::string>> section_lines(int32_t axis, double at,
                                                               const kelvra_section_figures& f);

// The readout's lines: "z = 10", "area 400", "perimeter 80", "1 loop", and
// for an open mesh the chains, which leave the cap out.
std::vector<std::string> section_readout(int32_t axis, double at, const kelvra_section_figures& f);

} // namespace viewer
