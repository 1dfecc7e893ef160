// Smooth pictures: the frame drawn n x n times, the model moved a fraction of
// a pixel each time, and the frames averaged. That is the frame drawn at n
// times the size, its points and lines n times as wide so that they keep
// their weight, and scaled down by an n x n box; the engine's one-pixel lines
// need no width of their own, and no frame larger than the picture is made.
#pragma once

#include <cstdint>
#include <kelvra/kelvra.h>

namespace kelvra_render {

// Renders `settings` into its TargetDC, smoothed n times (1: one plain
// render). The model is back where it was afterwards.
void render_smoothed(RenderSettings& settings, int n);

} // namespace kelvra_render
