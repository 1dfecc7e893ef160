// The drawing canvas: pictures in memory device contexts and the drawing
// operations the engine and the viewer need.
//
//   uint32_t dc = canvas::create(320, 200);
//   canvas::Surface s = canvas::select(dc);
//   canvas::clear(s, 0xD3D3D3);
//   canvas::PointF tri[] = {{10, 10}, {100, 20}, {40, 90}};
//   canvas::polygon(s, tri, 0x000000, 0x000080);
//   std::vector<uint8_t> dib = canvas::export_dib(s);
//
// Colours are COLORREF values, 0x00BBGGRR. Pixels are stored as 32-bit BGRX
// words (0x00RRGGBB), the layout of a 32-bit DIB.
//
// Pixel rules: <to be written with the rasteriser>
#pragma once

#include <kelvra/platform.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace canvas {

using Colorref = uint32_t;

// A pixel surface with a clip rectangle. Drawing never touches a pixel outside
// [clip_x0, clip_x1) x [clip_y0, clip_y1); coordinates are always those of the
// whole surface, so a band of rows can be drawn on its own.
struct Surface {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0; // bytes between rows
    int32_t clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;

    uint32_t* row(int32_t y) const {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(pixels) +
                                           static_cast<std::ptrdiff_t>(y) * stride);
    }
};

struct PointF {
    float x, y;
};

// The stored pixel word for a COLORREF.
constexpr uint32_t pixel_of(Colorref c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
// The COLORREF of a stored pixel word.
constexpr Colorref colorref_of(uint32_t pixel) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

// The face colour a freshly resized canvas control shows.
inline constexpr Colorref kControlBackground = 0xF0F0F0;

// A memory canvas of width x height (pixels undefined); 0 on failure.
uint32_t create(int32_t width, int32_t height);
void destroy(uint32_t dc);
// The surface of a canvas, clipped to its whole area; empty for a bad handle.
Surface select(uint32_t dc);
// A view of `s` whose clip is narrowed to rows [y0, y1).
Surface band(const Surface& s, int32_t y0, int32_t y1);

void clear(const Surface& s, Colorref color);
// Copies the source's top-left corner to (0, 0) over the smaller of the two
// widths and heights.
void copy(const Surface& dst, const Surface& src);

struct RectI {
    int32_t x1, y1, x2, y2; // inclusive corners
};
// Stretches src_rect of `src` onto dst_rect of `dst` with halftone quality:
// area averaging where it shrinks, smooth interpolation where it enlarges.
void stretch(const Surface& dst, RectI dst_rect, const Surface& src, RectI src_rect);

// The ellipse inscribed in the box (x1, y1)-(x2, y2), corners rounded to the
// nearest integer, halves to even; a one-pixel outline in `border`, filled
// with `fill` unless it is empty.
void ellipse(const Surface& s, float x1, float y1, float x2, float y2, Colorref border,
             std::optional<Colorref> fill);
// A polygon of 2 to 1024 points (otherwise nothing is drawn), points rounded
// as for the ellipse, filled by the winding rule unless `fill` is empty, with
// a one-pixel outline in `border`.
void polygon(const Surface& s, std::span<const PointF> points, Colorref border,
             std::optional<Colorref> fill);

// The picture as a packed DIB: a 40-byte BITMAPINFOHEADER (positive height,
// 1 plane, 32 bits, BI_RGB, other fields 0) and the rows bottom-up.
std::vector<uint8_t> export_dib(const Surface& s);

} // namespace canvas
