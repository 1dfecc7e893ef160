// The command table: what each command identifier does, whether it comes from
// a toolbar button, a settings-menu item or a keyboard shortcut.
#pragma once

#include "core/viewer.h"

#include <cstdint>

namespace viewer {

// Runs one command; identifiers outside the table are ignored.
void run_command(Viewer& v, int32_t command);

} // namespace viewer
