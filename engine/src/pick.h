// Picking points on the last frame: which model point lies under a pixel,
// or which corner the frame shows near it (kelvra_pick_at).
//
// Positions are frame pixels from the top-left corner of the top-left pixel,
// so pixel (i, j) spans [i, i + 1) x [j, j + 1) and the frame draws a model
// point at its current CenterX + X + 0.5, CenterY + Y + 0.5 there.
#pragma once

#include "store.h"

#include <kelvra/kelvra.h>

namespace engine {

// Snapping looks no farther than this many pixels.
inline constexpr float kMostSnap = 64;

// With snap > 0 the nearest corner within `snap` that the last frame shows
// (one of the items it painted within a pixel of the corner uses it), else
// the point under (x, y) on the item painted at that pixel; from the
// coordinates as built. False over the background, with *out zeroed.
bool pick_at(const Store& st, float x, float y, float snap, kelvra_pick& out);

// Where the built point p lies on the frame now, through the view record;
// false with no model or an unknown view.
bool project(const Store& st, const double (&p)[3], float& fx, float& fy);

} // namespace engine
