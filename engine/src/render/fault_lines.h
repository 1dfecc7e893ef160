// The print check's lines along the faulty edges of a triangle entry, drawn
// right after the triangle itself so that nearer surfaces hide them.
#pragma once

#include "frame_buffers.h"
#include "print_check.h"

#include <cstdlib>

namespace engine::drawing {

inline uint32_t fault_pixel(uint32_t fault) {
    return canvas::pixel_of(static_cast<canvas::Colorref>(
        fault == mesh::kEdgeOpen ? kOpenEdgeColor : kNonManifoldEdgeColor));
}

// Two pixels wide: the line and its neighbour across it, to the right of a
// steep line and below a flat one; each in pixel_of(fault).
template <class PixelOf>
inline void draw_fault_edges_with(const canvas::Surface& band, const canvas::raster::Clip& c,
                                  const TriangleEntry& t, PixelOf pixel_of) {
    using canvas::raster::PointI;
    for (int slot = 0; slot < 3; ++slot) {
        const uint32_t fault = t.pixel >> (kEdgeFaultShift + 2 * slot) & 3;
        if (fault == 0) continue;
        const PointI a = t.p[slot], b = t.p[(slot + 1) % 3];
        const bool steep = std::llabs(int64_t{b.y} - a.y) > std::llabs(int64_t{b.x} - a.x);
        const PointI step{steep ? 1 : 0, steep ? 0 : 1};
        const uint32_t pixel = pixel_of(fault);
        canvas::raster::draw_line(band, c, a, b, pixel);
        canvas::raster::draw_line(band, c, {a.x + step.x, a.y + step.y},
                                  {b.x + step.x, b.y + step.y}, pixel);
    }
}

inline void draw_fault_edges(const canvas::Surface& band, const canvas::raster::Clip& c,
                             const TriangleEntry& t) {
    draw_fault_edges_with(band, c, t, fault_pixel);
}

} // namespace engine::drawing
