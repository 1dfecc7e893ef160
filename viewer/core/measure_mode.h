// Measure mode and the dimensions: the commands that turn them on and off,
// the click that picks a point, and the measurements as text.
#pragma once

#include "core/viewer.h"

namespace viewer {

// "Measure" (M): picking points on clicks, with the engine's per-pixel
// record of the painted triangles kept meanwhile; leaving it drops the points.
void toggle_measuring(Viewer& v);
// "Dimensions" (D): the box of the coordinates as built over the picture.
void toggle_dimensions(Viewer& v);
// Escape: the points go; measure mode stays.
void clear_measurements(Viewer& v);
// The readout as text on the clipboard; nothing without points.
void copy_measurements(Viewer& v);

// A click at canvas position `at` in measure mode: the point under it, or the
// corner within kMeasureSnap pixels, joins the measurement; nothing over the
// background.
void pick_measured_point(Viewer& v, Point at);

} // namespace viewer
