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
// Pixel rules. Coordinates are first rounded to the nearest integer, halves
// to even; a primitive with a NaN or infinite coordinate, or one that rounds
// beyond +-2^30, draws nothing. Pixel (x, y) is the unit square whose sample
// point is the integer point (x, y).
// - Polygon fill: the pixels whose sample points have a nonzero winding
//   number. A sample point exactly on an edge goes to the side right of the
//   edge, one on a horizontal edge to the side below it: left and top edges
//   are in, right and bottom edges out, so polygons sharing an edge cover each
//   pixel along it exactly once. Collinear or equal points enclose nothing.
// - Polygon outline, drawn over the fill: one-pixel lines from each point to
//   the next and from the last back to the first, every point's own pixel
//   included. A line is walked from its end with the smaller coordinate on
//   its longer axis (x when both are as long), one pixel per step, the other
//   coordinate rounded to nearest with halves towards larger values; so a
//   line and its reverse are the same pixels. Two points draw one line,
//   equal points one pixel.
// - Ellipse: the box (x1, y1)-(x2, y2), its corners in either order, holds the
//   pixels x1..x2-1 by y1..y2-1. The ellipse touches the outer edges of that
//   block and covers the pixels whose sample points lie inside or on it, so
//   it reaches every side of the block and is symmetric about its centre. A
//   box with no width or no height draws nothing. The outline is the covered
//   pixels with a 4-neighbour outside the ellipse, a ring one pixel thick;
//   the fill is the rest.
// - Nothing is written outside the clip, and no pixel's colour depends on the
//   clip, so drawing a primitive band by band gives exactly the pixels of one
//   call on the whole surface.
#pragma once

#include <cstdint>
#include <kelvra/platform.h>
#include <optional>
#include <span>
#include <vector>

namespace canvas {

using Colorref = uint32_t;

// A pixel surface with a clip rectangle. Drawing never touches a pixel outside
// [clip_x0, clip_x1) x [clip_y0, clip_y1), cut to the surface; coordinates are
// always those of the whole surface, so a band of rows can be drawn on its
// own. An empty surface (no pixels) or an empty clip takes drawing without
// effect. Surfaces over distinct rows may be drawn on from different threads
// at once.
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
// widths and heights; the destination's clip limits what is written.
void copy(const Surface& dst, const Surface& src);

struct RectI {
    int32_t x1, y1, x2, y2; // inclusive corners
};
// Stretches src_rect of `src` onto dst_rect of `dst` with halftone quality,
// per axis: each destination pixel averages the source area it covers where
// the picture shrinks, and interpolates linearly between the nearest source
// pixel centres where it grows (1:1 copies exactly). All four bytes of a
// pixel are blended alike. A rectangle with no width or height (x2 < x1 or
// y2 < y1) draws nothing; source pixels beyond `src` repeat its edge pixels.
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
// 1 plane, 32 bits, BI_RGB, other fields 0) and the rows bottom-up, each
// pixel B, G, R and the stored top byte. Empty for an empty surface.
std::vector<uint8_t> export_dib(const Surface& s);

} // namespace canvas
