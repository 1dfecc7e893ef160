// The section's settings and figures for the export layer.
#pragma once

#include "store.h"

#include <kelvra/kelvra.h>

namespace engine::section {

// Whether a section record is one kelvra_set_section takes.
bool valid_section(const kelvra_section& s);

// The figures of the store's model at `at` across `axis` (1..3), into
// `out`; a KELVRA_REPORT_* status, the record all zero unless DONE.
int32_t measure_section(const Store& st, int32_t axis, double at, kelvra_section_figures& out);

} // namespace engine::section
