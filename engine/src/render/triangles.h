// Lines and surfaces: the triangles' depth order, facing and gather into the
// bands (steps 4 to 6 of frame.h for triangles).
#pragma once

#include "band_bins.h"
#include "frame_buffers.h"
#include "store.h"

#include <kelvra/kelvra.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace engine::drawing {

using canvas::raster::round_even;

// A corner index outside the store (a client's stl_SetData can write
// anything) reads as the zero record 0 instead of memory past the array.
inline uint32_t corner_index(int32_t index, int32_t point_count) {
    return static_cast<uint32_t>(index) <= static_cast<uint32_t>(point_count)
               ? static_cast<uint32_t>(index)
               : 0;
}

// The z of (P2 - P1) x (P3 - P1) from differences rounded to whole pixels.
// A triangle whose corners lie within two pixels of each other (no rounded
// difference beyond 2) mostly rounds to 0 whichever way it faces; for these
// the unrounded differences decide instead, so that the surface of a dense
// model, made of nothing else, faces the viewer where it does. Only an
// exactly degenerate one of them gives 0.
inline float facing_of(Corner p1, Corner p2, Corner p3) {
    const double a = double{p3.x} - p1.x, b = double{p3.y} - p1.y;
    const double c = double{p3.x} - p2.x, e = double{p3.y} - p2.y;
    const double ra = round_even(a), rb = round_even(b), rc = round_even(c), re = round_even(e);
    const double rounded = ra * re - rb * rc;
    if (rounded != 0 || std::max({std::fabs(ra), std::fabs(rb), std::fabs(rc), std::fabs(re)}) > 2)
        return static_cast<float>(rounded);
    return static_cast<float>(a * e - b * c);
}

// Whether a triangle of this Facing turns toward the viewer, for culling,
// shading and small triangles alike. Facing keeps its formula; an odd number
// of reflections (kelvra_reflect_y) reverses every triangle's winding on
// screen, and with it the sign that faces.
inline bool faces_viewer(float facing, bool reflected) {
    return reflected ? facing < 0 : facing > 0;
}

inline float depth_of(float z1, float z2, float z3) {
    return static_cast<float>((double{z1} + z2 + z3) / 3);
}

// Triangle k of a file, as a file leaves it: its corners are points 3k + 1,
// 3k + 2 and 3k + 3, in that order. For these the projection works out depth
// and facing while it reads the points in order, and the passes that visit
// the triangles in depth order read one word a triangle instead of its
// corners, scattered over memory. True, with k, when t is one of them.
inline bool file_triangle(const TriangleRecord& t, std::size_t file_triangles, uint32_t& k) {
    const auto p1 = static_cast<uint32_t>(t.P1);
    k = (p1 - 1) / 3;
    return p1 >= 1 && (p1 - 1) % 3 == 0 && static_cast<uint32_t>(t.P2) == p1 + 1 &&
           static_cast<uint32_t>(t.P3) == p1 + 2 && k < file_triangles;
}

// Depth keys and the in-place sort, facing, projection, and the band bins in
// the final order. The store has at least one triangle.
BinnedModel prepare_triangles(Store& st, const RenderSettings& s, const Bands& bands);

} // namespace engine::drawing
