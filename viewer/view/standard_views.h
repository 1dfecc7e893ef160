// The standard views: the model refitted as a fresh load fits it, then turned
// so that one side faces the viewer, with the model's +Z up in the side views.
//
// The frame's axes (x right, y down, z toward the viewer) are turned from the
// model's by rotations only, so the side that faces the viewer, and the way
// up, are exact; left and right follow from them. kelvra-render shares them.
#pragma once

#include <optional>
#include <string_view>

namespace viewer {

enum class View { Front, Back, Left, Right, Top, Bottom, Iso };

// "front", "back", "left", "right", "top", "bottom", "iso"; nothing for
// another name.
std::optional<View> view_named(std::string_view name);

// Turns the model from its coordinates as built (after a fit) so that `view`
// shows: Front the side of smallest Y, Back of largest Y, Left of smallest X,
// Right of largest X, Top of largest Z, Bottom of smallest Z, and Iso the
// front, right and top sides at once.
void turn_to_view(View view);

} // namespace viewer
