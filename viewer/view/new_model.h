// How a model comes into view, the same in the viewer and in kelvra-render:
// built or loaded with the gradient's direction, the engine's frame sized,
// the model fitted into it, then seen from the top: +X right, +Y up, from +Z.
//
//   viewer::build_model(viewer::Shape::File, "/models/part.stl", 3);
//   viewer::fit_new_model(viewer::FrameSize{800, 600});
//   stl_Render(&settings);
#pragma once

#include "settings/settings.h"

#include <cstdint>
#include <kelvra/kelvra.h>
#include <optional>
#include <string_view>

namespace viewer {

struct FrameSize {
    int32_t width, height;
};

// The cube, the sphere or the model file at `path` (the file only for
// Shape::File), coloured along `gradient_dir`; what the load found (OK for
// the cube and the sphere). No message box is shown.
kelvra_load_result build_model(Shape shape, std::string_view path, int32_t gradient_dir);

// Sizes the engine's frame, then fits the model into it: its limits, the
// model centred on the origin and scaled so that the point farthest from the
// centre lies at 0.45 x the frame's smaller side, the whole model in view.
void fit_model(FrameSize frame);

// Half a turn about the frame's X: from the top view, the underside.
void half_turn();

// The model as built seen from +Z: Y becomes -Y. The frame's y runs down, so
// drawn as built the model would show from below, mirrored; reflected, it
// shows from above as it is. The engine's parity keeps culling right.
void show_from_top();

// A new model, or one put back where it was built: fitted to the frame (none
// while the window is minimised: the fit waits), then seen from the top.
void fit_new_model(std::optional<FrameSize> frame);

} // namespace viewer
