// The standard views, and turns of the view as a whole, through the engine's
// view record: each view is a map from the model's coordinates as built to
// the frame's (x right, y down, z toward the viewer), fitted as a fresh load
// fits, so that the side named faces the viewer with its own right and up,
// never mirrored. kelvra-render shares them.
#pragma once

#include <kelvra/kelvra.h>
#include <optional>
#include <string_view>

namespace viewer {

// Front from -Y (X right, Z up), Back from +Y (-X right, Z up), Right from +X
// (Y right, Z up), Left from -X (-Y right, Z up), Top from +Z (X right, Y
// up), Bottom from -Z (X right, -Y up), Iso from (1, -1, 1) with Z up: the
// front, right and top sides.
enum class View { Front, Back, Left, Right, Top, Bottom, Iso };

// "front", "back", "left", "right", "top", "bottom", "iso"; nothing for
// another name.
std::optional<View> view_named(std::string_view name);

// The record that shows `view` of a model whose record is `fitted`: the model
// as built, centred and scaled by the fit.
kelvra_view view_record(View view, const kelvra_view& fitted);

// Places a model just fitted from its coordinates as built under `view`.
void turn_to_view(View view);

enum class Axis { X, Y, Z };

// The record `view` followed by a turn of `angle` radians about the frame's
// axis, as stl_RotateAboutXAxis, ...Y..., ...Z... turn the points.
kelvra_view turned(const kelvra_view& view, Axis axis, float angle);

} // namespace viewer
