// Which item each pixel of the last frame shows (step 9 of frame.h, kept for
// picking): the frame paints its primitives again into a record of item
// numbers where the client keeps one (kelvra_set_pick_record); without it a
// pick paints again only the few pixels it looks at, from the primitives the
// frame binned there. Both follow the frame's own pixel rules, so they agree
// with the picture and with each other.
#pragma once

#include "canvas.h"
#include "frame_buffers.h"
#include "store.h"

#include <cstdint>

namespace engine::drawing {

// Band b's record: its rows of `items` (a surface as large as the frame,
// clipped to the band) cleared, then each primitive painted in its item's
// number.
void record_band(const canvas::Surface& items, ModelKind kind, int32_t b);

// After a frame: what st.painted says of it.
void note_painted(Store& st, const BinnedModel& model, const canvas::Surface& frame, bool recorded);

} // namespace engine::drawing

namespace engine {

// A rectangle of frame pixels, half-open.
struct PixelWindow {
    int32_t x0, y0, x1, y1;
};

// The items the last frame left at the pixels of `w` (inside the frame),
// row by row into out[(y - w.y0) * (w.x1 - w.x0) + x - w.x0]; false when the
// last frame painted no model or the model has been replaced since.
bool painted_items(const Store& st, PixelWindow w, uint32_t* out);

} // namespace engine
