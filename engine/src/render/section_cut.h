// A frame with a section (kelvra_set_section): which triangles and points it
// keeps, the kept part of those across the plane, and the cap drawn last.
//
// At the frame's start begin_cut finds the coordinates as built along the
// axis (kept while they do not change) and the section's outline (section/section.h); the gather asks side_of for each
// triangle it draws, skips those beyond the plane and hands those across it
// to clipped_entry; after the model, draw_cut draws the cap and the outline.
// Without a section frame_cut() is null and the frame is as before.
#pragma once

#include "band_bins.h"
#include "frame_buffers.h"
#include "section/section.h"
#include "store.h"

#include <kelvra/kelvra.h>

#include <cstdint>

namespace engine::drawing {

enum class CutSide : uint8_t { Kept, Beyond, Across };

// In a band entry's p[0].x, which no rounded corner reaches: a triangle's
// kept part with four corners, kept aside (see clipped_entry).
constexpr int32_t kClippedMark = INT32_MIN;
inline bool clipped(const TriangleEntry& e) {
    return e.p[0].x == kClippedMark;
}

struct FrameCut {
    section::Plane plane;
    bool keep_above;
    const float* w; // the coordinate as built along the axis of points 0..n
    const PointRecord* points;
    int32_t n;
    const uint8_t* file_away; // by file triangle, when the model has no others; or null

    // Whether point i lies on the side not kept. One whose coordinate is not
    // a number lies on neither and counts as kept: its triangle draws as it
    // would without the section.
    bool beyond(uint32_t i) const { return keep_above ? w[i] < plane.at : w[i] >= plane.at; }
    CutSide side_of(const TriangleRecord& t) const {
        // A file's triangle: what the slice found for it, a byte read in
        // place of three corners.
        const auto p1 = static_cast<uint32_t>(t.P1);
        const uint32_t k = (p1 - 1) / 3;
        const int away = file_away && (p1 - 1) % 3 == 0 && static_cast<uint32_t>(t.P2) == p1 + 1 &&
                                 static_cast<uint32_t>(t.P3) == p1 + 2 &&
                                 k < static_cast<uint32_t>(n) / 3
                             ? file_away[k]
                             : beyond(index(t.P1)) + beyond(index(t.P2)) + beyond(index(t.P3));
        return away == 0 ? CutSide::Kept : away == 3 ? CutSide::Beyond : CutSide::Across;
    }
    bool beyond_point(const PointRecord& r) const {
        const float v = section::built(r, plane.axis);
        return keep_above ? v < plane.at : v >= plane.at;
    }
    uint32_t index(int32_t i) const {
        return static_cast<uint32_t>(i) <= static_cast<uint32_t>(n) ? static_cast<uint32_t>(i) : 0;
    }
};

// This frame's cut, or null without a section.
const FrameCut* frame_cut();
// This frame's outline of the section, while frame_cut() is not null.
const section::Outline& frame_outline();

// A cut point's frame coordinate, from the current coordinates a (minus end)
// and b (plus end) of its edge: the clipped triangles and the cap find the
// same pixel for it.
inline float cut_coord(float center, float a, float b, double t) {
    return static_cast<float>(center + (a + t * (double{b} - a)));
}

// At the frame's start: the cut of the store's section, or none. May throw
// std::bad_alloc, as the rest of the frame's preparation.
void begin_cut(Store& st);

// The band entry of the kept part of triangle t (corners at p1, p2, p3, its
// colour `pixel`), which lies across the plane; false when it draws nothing.
// Within a parallel region: a part with four corners is kept aside for this
// thread and the entry marked (clipped()).
bool clipped_entry(const FrameCut& cut, const TriangleRecord& t, Corner p1, Corner p2, Corner p3,
                   float cx, float cy, uint32_t pixel, bool outlined, const Bands& bands,
                   Staged<TriangleEntry>& out);

// Draws a clipped() entry: filled and outlined as its triangle would be.
void draw_clipped(const canvas::Surface& band, const canvas::raster::Clip& c,
                  const TriangleEntry& e, uint32_t line_pixel, bool surfaces);

// The same moved by (dx, dy) pixels, in the colours given (the frame's
// record of which item painted each pixel).
void draw_clipped_as(const canvas::Surface& s, const canvas::raster::Clip& c,
                     const TriangleEntry& e, int32_t dx, int32_t dy, bool filled, uint32_t fill,
                     uint32_t border);

// After the model: the cap when it faces the viewer (surfaces), the outline
// and the open chains.
void draw_cut(const canvas::Surface& frame, const RenderSettings& s, const Store& st,
              ModelKind kind);

} // namespace engine::drawing
