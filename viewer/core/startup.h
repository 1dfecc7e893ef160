// Start-up of the main window, once its controls exist and the settings have
// been read: folders, counter, background picture, the sphere fallback, the
// spin timer, the first model, the first layout.
#pragma once

#include "core/viewer.h"

namespace viewer {

// The initialisation steps up to the first model, laid out and rendered once,
// and the posted UM_MODEL_CHANGED (to `window`, the main window's handle).
// Afterwards the window's events are handled (v.ready).
void start(Viewer& v, uint32_t window);

} // namespace viewer
