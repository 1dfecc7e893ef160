// Height-gradient colouring: a five-stop ramp from blue through cyan, green
// and yellow to red along one axis.
#pragma once

#include <cstdint>

namespace engine {

// The ramp colour (COLORREF) of v between the limits l (blue) and h (red).
int32_t gradient_color(float v, float h, float l);

// The six point limits from the current coordinates (all 0 without points).
void set_point_high_low();
// Colours of every point and every triangle by the store's GradientDir;
// directions outside 1..6 change nothing. Points are placed by their built
// coordinates between the limits of those (measured at the time), so that
// turning, moving or refitting never shifts their colours; triangles by their
// centres between the triangle limits of the last build. Point colours go
// into DrawPoints as well when it exists.
void set_point_gradient_colors();
void set_triangle_gradient_colors();

} // namespace engine
