// Where a window of the viewer's own (the Mesh Report) opens: beside the main
// window, where the user is looking, not in a corner of the screen.
#pragma once

#include "core/ui.h"

namespace viewer {

// The top-left corner for a window of outer size `window` beside the main
// window's outer rectangle `owner`, on the screen's usable area `screen`: to
// its right when it fits there, else to its left, else centred over it; its
// top level with the owner's, moved down or up to stay on the screen.
Point place_beside(Rect owner, Size window, Rect screen);

} // namespace viewer
