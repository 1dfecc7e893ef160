// stl_Render: one frame from the model store.
//
// Depth order, facing and projection are written into the store as the
// engine's interface promises; the frame is then drawn off-screen in
// horizontal bands across cores, each band painting, in array order, the
// primitives that touch it, so that every pixel is the one a serial painter
// would leave. The finished frame reaches TargetDC in a single copy, after
// UM_RENDER_BEGIN and UM_RENDER_END have been sent. The frame takes as many
// cores as the system gives it (team.h).
#pragma once

#include <kelvra/kelvra.h>

namespace engine {

void render(const RenderSettings& settings);

} // namespace engine
