// The axes indicator: the model's x, y and z as a small triad in the lower
// left corner of the picture (x red, y green, z blue), turned as the model is
// turned, read from the engine's view record. The viewer and kelvra-render
// draw it into the frame after stl_Render, so that a picture saved or copied
// shows it too.
#pragma once

#include <cstdint>

namespace viewer {

// Draws the triad into the device context `dc`; nothing when the view record
// is unknown (the model's data set by hand) or there is no model.
void draw_axes(uint32_t dc);

} // namespace viewer
