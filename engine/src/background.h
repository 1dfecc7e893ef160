// The background picture: decoded once when loaded, drawn behind every frame
// whose settings ask for it. Wherever no picture pixel shows (no picture, one
// that did not decode, the part of the frame an unscaled picture does not
// reach, transparent pixels) the frame shows BGColor.
#pragma once

#include "canvas.h"

#include <cstdint>
#include <kelvra/kelvra.h>

namespace engine {

struct Store;

// Replaces the picture by the one in the file at `path`, its transparent
// parts composed over `color` (a COLORREF). A file that is missing or does not
// decode leaves no picture.
void load_background(Store& st, const char* path, int32_t color);

// What step 8 of a render paints, worked out once a frame and then painted
// band by band, from any thread.
struct BackgroundPlan {
    enum class Kind { Fill, Copy, Unscaled } kind = Kind::Fill;
    canvas::Colorref color = 0; // Fill, and the remainder of Unscaled
    canvas::Surface source;     // Copy: frame-sized; Unscaled: the picture
};

// Prepares the background of a frame of width x height for these settings.
// The stretched picture is kept for the next frame of the same size, picture
// and BGColor.
BackgroundPlan plan_background(const Store& st, const RenderSettings& settings, int32_t width,
                               int32_t height);

// Paints the plan into the rows of `band`'s clip rectangle.
void paint_background(const BackgroundPlan& plan, const canvas::Surface& band);

} // namespace engine
