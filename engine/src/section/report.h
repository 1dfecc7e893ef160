// The section's settings and figures for the export layer, and the model's
// coordinates as built along an axis, which the figures and the frame share.
#pragma once

#include "store.h"

#include <kelvra/kelvra.h>

namespace engine::section {

// Whether a section record is one kelvra_set_section takes.
bool valid_section(const kelvra_section& s);

// The figures of the store's model at `at` across `axis` (1..3), into
// `out`; a KELVRA_REPORT_* status, the record all zero unless DONE.
int32_t measure_section(const Store& st, int32_t axis, double at, kelvra_section_figures& out);

// X0, Y0 or Z0 (axis 0, 1, 2) of every point 0..n of the store's model,
// kept until the coordinates as built change (Store::built_serial) or
// another axis is asked for; null when the memory cannot be had.
const float* built_coordinates(const Store& st, int32_t axis);
// Gives their memory back.
void release_built_coordinates();

} // namespace engine::section
