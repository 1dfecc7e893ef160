#include "painted_items.h"

#include "band_bins.h"
#include "fault_lines.h"
#include "raster.h"
#include "section_cut.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace engine::drawing {

namespace {

using canvas::raster::PointI;

uint32_t item_number(std::size_t i) {
    return static_cast<uint32_t>(i + 1);
}

// Band b's primitives in their item numbers, moved by (dx, dy) whole pixels,
// within s's clip. The rasteriser works on whole pixels, so a primitive moved
// so covers the pixels it covered, moved alike.
void paint_band(const canvas::Surface& s, ModelKind kind, int32_t b, int32_t dx, int32_t dy) {
    using namespace canvas::raster;
    const Clip c = clip_of(s);
    if (c.empty()) return;
    const RenderScratch& sc = scratch();
    auto moved = [&](const TriangleEntry& t, PointI(&p)[3]) {
        for (int k = 0; k < 3; ++k) p[k] = {t.p[k].x + dx, t.p[k].y + dy};
    };
    switch (kind) {
    case ModelKind::Points: {
        const KeyIndex* order = sc.draw_point_order;
        EllipseRows rows;
        sc.disc_bins.draw_band_items(b, [&](const DiscEntry& d, std::size_t i) {
            const uint32_t point = order ? order[i].index : item_number(i);
            draw_solid_ellipse_box(s, c, d.x1 + dx, d.y1 + dy, d.x2 + dx, d.y2 + dy, point, rows);
        });
        break;
    }
    case ModelKind::Lines:
    case ModelKind::Surfaces: {
        // As draw_frame paints them: the triangle, unless the print check
        // leaves it unfilled, then its faulty edges.
        const bool surfaces = kind == ModelKind::Surfaces;
        sc.triangle_bins.draw_band_items(b, [&](const TriangleEntry& t, std::size_t i) {
            if (clipped(t))
                return draw_clipped_as(s, c, t, dx, dy, surfaces, item_number(i), item_number(i));
            TriangleEntry e = t;
            moved(t, e.p);
            const uint32_t item = item_number(i);
            if (!surfaces || !(t.pixel & kUnfilled)) draw_triangle(s, c, e.p, item, surfaces, item);
            if (t.pixel & kEdgeFaultBits)
                draw_fault_edges_with(s, c, e, [item](uint32_t) { return item; });
        });
        break;
    }
    case ModelKind::None:
        break;
    }
}

} // namespace

void record_band(const canvas::Surface& items, ModelKind kind, int32_t b) {
    const canvas::raster::Clip c = canvas::raster::clip_of(items);
    for (int32_t y = c.y0; y < c.y1; ++y) canvas::raster::fill_run(items, y, c.x0, c.x1, 0);
    paint_band(items, kind, b, 0, 0);
}

void note_painted(Store& st, const BinnedModel& model, const canvas::Surface& frame,
                  bool recorded) {
    PaintedFrame& p = st.painted;
    switch (model.kind) {
    case ModelKind::Points:
        p.kind = Painted::Points;
        break;
    case ModelKind::Lines:
        p.kind = Painted::Lines;
        break;
    case ModelKind::Surfaces:
        p.kind = Painted::Surfaces;
        break;
    case ModelKind::None:
        p.kind = Painted::Nothing;
        break;
    }
    p.width = frame.width, p.height = frame.height;
    p.center_x = st.center_x, p.center_y = st.center_y;
    p.has_items = recorded && p.kind != Painted::Nothing;
}

} // namespace engine::drawing

namespace engine {

namespace {

drawing::ModelKind kind_of(Painted p) {
    switch (p) {
    case Painted::Points:
        return drawing::ModelKind::Points;
    case Painted::Lines:
        return drawing::ModelKind::Lines;
    case Painted::Surfaces:
        return drawing::ModelKind::Surfaces;
    case Painted::Nothing:
        break;
    }
    return drawing::ModelKind::None;
}

} // namespace

bool painted_items(const Store& st, PixelWindow w, uint32_t* out) {
    const PaintedFrame& p = st.painted;
    if (p.kind == Painted::Nothing) return false;
    const int32_t width = w.x1 - w.x0, height = w.y1 - w.y0;
    if (width <= 0 || height <= 0) return true;
    if (p.has_items) {
        for (int32_t y = w.y0; y < w.y1; ++y)
            std::memcpy(out + static_cast<std::size_t>(y - w.y0) * width,
                        p.items.get() + static_cast<std::size_t>(y) * p.width + w.x0,
                        static_cast<std::size_t>(width) * sizeof(uint32_t));
        return true;
    }
    // A sorted points frame whose order has been given back (a large model
    // at rest) no longer says which point each disc was.
    if (p.kind == Painted::Points && drawing::scratch().point_order_lost) return false;
    // Painted again: the window's pixels, band by band, each band within
    // its own rows so that every pixel takes its own band's painter's order.
    std::fill_n(out, static_cast<std::size_t>(width) * height, 0u);
    canvas::Surface s{out, width, height, static_cast<int32_t>(width * sizeof(uint32_t)),
                      0,   0,     width,  height};
    for (int32_t b = w.y0 / kBandRows; b <= (w.y1 - 1) / kBandRows; ++b) {
        canvas::Surface band = s;
        band.clip_y0 = std::max(0, b * kBandRows - w.y0);
        band.clip_y1 = std::min(height, (b + 1) * kBandRows - w.y0);
        drawing::paint_band(band, kind_of(p.kind), b, -w.x0, -w.y0);
    }
    return true;
}

} // namespace engine
