// The print check's commands: overhangs on and off (key O) and their angle,
// the mesh's faults on and off, the overhang readout over the picture, and
// going to a fault the Mesh Report lists.
#pragma once

#include "core/viewer.h"

#include <cstdint>

namespace viewer {

void toggle_overhangs(Viewer& v);
// The value prompt of the angle: degrees from the bed, 0 to 90.
void prompt_overhang(Viewer& v);
void toggle_faults(Viewer& v);

// The readout as the settings and the model have it now (empty when
// overhangs are off); the area is measured once per model and angle.
void update_readout(Viewer& v);

// What going to a fault does to the view: the turn stays, the fault's place
// moves to the frame's centre, and the view zooms until its neighbourhood
// (ten times its size, at least a twentieth of the model's largest size
// `model_size`, as built) fills half the frame's smaller side. False when
// there is no such place or the view's scale is not known.
bool go_to_fault(int64_t index, double model_size, int32_t frame_width, int32_t frame_height);

} // namespace viewer
