// The colour and picture choices: PickColor with the custom colours, and
// SelectBackgroundImage.
#pragma once

#include "core/viewer.h"

#include <cstdint>

namespace viewer {

// Shows the colour dialog at `start` without its top byte and returns the
// confirmed colour, or `start` as given (top byte included) when the choice is
// not confirmed. The dialog works on CustomColors itself.
int32_t pick_color(Viewer& v, int32_t start);

// What the picture dialog opens with: the data folder's "bgimages", the
// current picture's name, the picture filter.
OpenRequest background_image_request(const Viewer& v);

// Shows the picture dialog; a chosen existing file that fits BGImage becomes
// the background picture, loaded and rendered. Anything else changes nothing.
void select_background_image(Viewer& v);

} // namespace viewer
