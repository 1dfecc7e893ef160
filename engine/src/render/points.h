// The points: their projection (step 6 of frame.h) and, in points mode, the
// copy into DrawPoints, its depth order and the discs it draws (steps 4 and 6).
#pragma once

#include "band_bins.h"
#include "frame_buffers.h"
#include "store.h"

#include <kelvra/kelvra.h>

#include <cstdint>

namespace engine::drawing {

// What the projection writes beside ScreenX and ScreenY; any may be null.
struct Projection {
    float* z = nullptr;             // records 0..N
    Corner* corners = nullptr;      // records 0..N
    float* depth = nullptr;         // file triangles 0..N/3-1
    float* facing = nullptr;        // file triangles 0..N/3-1
    TriangleFacts* facts = nullptr; // file triangles 0..N/3-1, in place of depth and facing
    bool stream_facts = false;      // the facts written past the caches
    bool cull = false;              // only triangles that face the viewer are drawn
    uint8_t* shade = nullptr;       // file triangles 0..N/3-1: packed shade_weight, if drawn
    uint8_t* overhang = nullptr;    // file triangles 0..N/3-1: 1 for an overhang, if drawn
    const OverhangTest* overhang_test = nullptr;
    bool reflected = false; // the view's parity: which sign of facing is drawn
};

// ScreenX, ScreenY of points 1..N, and what `out` asks for. Within a
// parallel region.
void project_points(PointRecord* points, int32_t n, const Projection& out);

// DrawPoints becomes a copy of Points, sorted by Z when asked, with its
// projection, and the discs to draw from it.
BinnedModel prepare_points(Store& st, const RenderSettings& s, const Bands& bands);

} // namespace engine::drawing
