// Memory canvases over the platform's device contexts, bands, clear and copy.
#include "canvas.h"

#include "raster.h"

#include <algorithm>
#include <cstring>

namespace canvas {

uint32_t create(int32_t width, int32_t height) {
    return kelvra_dc_create(width, height);
}

void destroy(uint32_t dc) {
    kelvra_dc_destroy(dc);
}

Surface select(uint32_t dc) {
    kelvra_surface ks{};
    // The default Surface returned here has null pixels and an empty clip, so callers can draw on
    // it without checking.
    if (!kelvra_dc_surface(dc, &ks) || ks.pixels == nullptr || ks.width <= 0 || ks.height <= 0)
        return {};
    return {ks.pixels, ks.width, ks.height, ks.stride, 0, 0, ks.width, ks.height};
}

Surface band(const Surface& s, int32_t y0, int32_t y1) {
    Surface b = s;
    b.clip_y0 = std::max(s.clip_y0, y0);
    // The outer max keeps the clip from turning inside out when the rows miss it: with a clip of
    // rows 0 to 100, band(s, 120, 150) gives 120 to 120, which is empty.
    b.clip_y1 = std::max(b.clip_y0, std::min(s.clip_y1, y1));
    return b;
}

void clear(const Surface& s, Colorref color) {
    const raster::Clip c = raster::clip_of(s);
    if (c.empty()) return;
    const uint32_t pixel = pixel_of(color);
    for (int32_t y = c.y0; y < c.y1; ++y) raster::fill_run(s, y, c.x0, c.x1, pixel);
}

void copy(const Surface& dst, const Surface& src) {
    raster::Clip c = raster::clip_of(dst);
    if (src.pixels == nullptr || src.width <= 0 || src.height <= 0) return;
    // The source is read over its whole area; only the destination is clipped.
    c.x1 = std::min(c.x1, src.width);
    c.y1 = std::min(c.y1, src.height);
    if (c.empty()) return;
    const std::size_t bytes = std::size_t(c.x1 - c.x0) * sizeof(uint32_t);
    // Both rows are offset by c.x0, so a clipped copy still takes each pixel from its own position
    // in the source. Going through row() lets the two strides differ, and memmove allows both rows
    // to be the same memory.
    for (int32_t y = c.y0; y < c.y1; ++y) std::memmove(dst.row(y) + c.x0, src.row(y) + c.x0, bytes);
}

} // namespace canvas
