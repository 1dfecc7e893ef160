// One frame from the model store.
//
// A frame takes these steps, which the render's comments refer to by number:
//
//   1. No model: return at once; nothing is copied, drawn or sent.
//   2. The caller's record is copied into the store.
//   3. The engine's off-screen frame is selected.
//   4. Depth order, when DepthSort is on: points into DrawPoints sorted by Z,
//      or triangles sorted in place by the mean Z of their corners.
//   5. Facing, when surfaces are culled: each triangle's Facing.
//   6. Projection: ScreenX and ScreenY of Points, or of DrawPoints in points
//      mode.
//   7. UM_RENDER_BEGIN to TargetWindow.
//   8. The background.
//   9. The model: points, lines or surfaces.
//  10. UM_RENDER_END to TargetWindow.
//  11. The finished frame into TargetDC in a single copy.
//
// Steps 4 to 6 work out what the frame draws (points.h, triangles.h), binned
// into horizontal bands; steps 8 and 9 paint the bands across cores, each
// band painting, in array order, the primitives that touch it, so that every
// pixel is the one a serial painter would leave; step 11 is copy_frame.h. The
// frame takes as many cores as the system gives it (team.h).
#pragma once

#include <kelvra/kelvra.h>

namespace engine {

struct Store;

void render(Store& st, const RenderSettings& settings);

// Whether the model is being turned (kelvra_set_turning); false gives back
// what only turned frames need.
void set_turning(bool turning);

} // namespace engine
