// The section in the viewer: choosing the axis and the side kept, moving the
// plane with Page Up and Page Down, and the readout over the picture.
#pragma once

#include "core/viewer.h"

#include <cstdint>

namespace viewer {

// Cuts across `axis` (0 none, 1 x, 2 y, 3 z); a plane outside the model
// along the new axis moves to the model's middle.
void choose_section(Viewer& v, int32_t axis);

// Keeps the other side of the plane.
void keep_other_side(Viewer& v);

// Moves the plane by `hundredths` of the model's size along the axis as
// built (toward +axis when positive); nothing without a section.
void move_section(Viewer& v, int32_t hundredths);

// After a frame: the readout of the plane and its figures, measured again
// only when the plane or the model changed; none without a section.
void show_section_readout(Viewer& v);

} // namespace viewer
