// The finished frame into the viewer's canvas (step 11 of frame.h).
#pragma once

#include "canvas.h"

namespace engine::drawing {

// `frame` into `target` from (0, 0), over the part both hold, rows split
// across cores.
void copy_frame(const canvas::Surface& target, const canvas::Surface& frame);

} // namespace engine::drawing
