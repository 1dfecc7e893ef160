#include "frame.h"

#include "background.h"
#include "copy_frame.h"
#include "fault_lines.h"
#include "frame_buffers.h"
#include "guarded.h"
#include "painted_items.h"
#include "parallel.h"
#include "points.h"
#include "section_cut.h"
#include "store.h"
#include "triangles.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace engine {

namespace drawing {

RenderScratch& scratch() {
    static RenderScratch s;
    return s;
}

namespace {

// Steps 4 to 6 for the frame's mode.
BinnedModel prepare_model(Store& st, const RenderSettings& s, const Bands& bands) {
    begin_cut(st);
    switch (s.Details) {
    case KELVRA_DETAILS_POINTS:
        return prepare_points(st, s, bands);
    case KELVRA_DETAILS_LINES:
    case KELVRA_DETAILS_SURFACES:
        if (st.triangle_count >= 1) return prepare_triangles(st, s, bands);
        [[fallthrough]];
    default: {
        PointRecord* points = st.points.data();
        const int32_t n = st.point_count;
        in_parallel(static_cast<std::size_t>(n), kParallelFrom,
                    [&] { project_points(points, n, Projection{}); });
        return {};
    }
    }
}

// The bands 0..count-1 into `order`, by what size_of(band) says, largest
// first.
template <class SizeOf>
void order_bands(int32_t count, SizeOf size_of, std::vector<int32_t>& order,
                 std::vector<std::size_t>& sizes) {
    order.resize(static_cast<std::size_t>(count));
    sizes.resize(static_cast<std::size_t>(count));
    for (int32_t b = 0; b < count; ++b) {
        order[static_cast<std::size_t>(b)] = b;
        sizes[static_cast<std::size_t>(b)] = size_of(b);
    }
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return sizes[static_cast<std::size_t>(a)] > sizes[static_cast<std::size_t>(b)];
    });
}

// Steps 8 and 9: every band paints its background, then its primitives,
// and when asked the record of what each of its pixels shows.
void draw_frame(const Store& st, const canvas::Surface& frame, const RenderSettings& s,
                const BinnedModel& model, uint32_t* items) {
    using namespace canvas::raster;
    const BackgroundPlan plan = plan_background(st, s, frame.width, frame.height);
    RenderScratch& sc = scratch();
    const uint32_t line_pixel = canvas::pixel_of(static_cast<canvas::Colorref>(s.LineColor));
    const Bands bands(frame.width, frame.height);
    const std::size_t pixels =
        static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);

    // The bands with the most to draw first, so that none of them starts
    // last and holds up the frame.
    std::vector<int32_t>& order = sc.band_order;
    order_bands(
        bands.count,
        [&](int32_t b) {
            switch (model.kind) {
            case ModelKind::Points:
                return sc.disc_bins.band_size(b);
            case ModelKind::Lines:
            case ModelKind::Surfaces:
                return sc.triangle_bins.band_size(b);
            case ModelKind::None:
                break;
            }
            return std::size_t{0};
        },
        order, sc.band_sizes);
    in_parallel(pixels, kParallelPixels, [&] {
        EllipseRows rows;
#pragma omp for schedule(monotonic : dynamic, 1)
        for (int32_t k = 0; k < bands.count; ++k) {
            const int32_t b = order[static_cast<std::size_t>(k)];
            const canvas::Surface band =
                canvas::band(frame, b * kBandRows, std::min(frame.height, (b + 1) * kBandRows));
            paint_background(plan, band);
            const Clip c = clip_of(band);
            switch (model.kind) {
            case ModelKind::Points:
                sc.disc_bins.draw_band(b, [&](const DiscEntry& d) {
                    draw_solid_ellipse_box(band, c, d.x1, d.y1, d.x2, d.y2, d.pixel, rows);
                });
                break;
            case ModelKind::Lines:
                sc.triangle_bins.draw_band(b, [&](const TriangleEntry& t) {
                    if (clipped(t)) return draw_clipped(band, c, t, line_pixel, false);
                    draw_triangle(band, c, t.p, t.pixel & kColourBits, false, 0);
                    if (t.pixel & kEdgeFaultBits) draw_fault_edges(band, c, t);
                });
                break;
            case ModelKind::Surfaces:
                sc.triangle_bins.draw_band(b, [&](const TriangleEntry& t) {
                    if (clipped(t)) return draw_clipped(band, c, t, line_pixel, true);
                    const uint32_t fill = t.pixel & kColourBits;
                    if (!(t.pixel & kUnfilled))
                        draw_triangle(band, c, t.p, t.pixel & kOutlined ? line_pixel : fill, true,
                                      fill);
                    if (t.pixel & kEdgeFaultBits) draw_fault_edges(band, c, t);
                });
                break;
            case ModelKind::None:
                break;
            }
            if (items) {
                const canvas::Surface record{items, frame.width, frame.height, frame.width * 4,
                                             0,     0,           frame.width,  frame.height};
                record_band(canvas::band(record, b * kBandRows, band.clip_y1), model.kind, b);
            }
        }
    });
}

// What of the store a frame's model was prepared from.
struct StoreShape {
    const void* points;
    const void* triangles;
    const void* draw_points;
    int32_t n, m;

    bool operator==(const StoreShape&) const = default;
};

StoreShape shape_of(const Store& st) {
    return {st.points.data(), st.triangles.data(), st.draw_points.data(), st.point_count,
            st.triangle_count};
}

// The model the frame draws, or none when its buffers cannot be had: the
// frame then shows the background, the buffers go back to the system, and
// "Out of memory" is said once for the model.
BinnedModel prepare_or_give_up(Store& st, const RenderSettings& s, const Bands& bands) {
    static std::optional<StoreShape> reported;
    RenderScratch& sc = scratch();
    bool short_of_memory = false;
    BinnedModel model;
    frame_promised() = 0;
    try {
        model = prepare_model(st, s, bands);
        short_of_memory = sc.triangle_bins.failed() || sc.disc_bins.failed();
    } catch (const std::bad_alloc&) {
        short_of_memory = true;
    } catch (const std::length_error&) {
        short_of_memory = true;
    }
    if (!short_of_memory) return model;
    sc.release();
    if (reported != shape_of(st)) {
        reported = shape_of(st);
        report_out_of_memory();
    }
    return {};
}

} // namespace

} // namespace drawing

void render(Store& st, const RenderSettings& given) {
    using namespace drawing;
    if (!st.has_model()) return;                           // step 1
    std::memcpy(&st.settings, &given, sizeof st.settings); // step 2
    if (!st.image_dc) return;                              // no frame yet: nothing to draw into
    const RenderSettings s = st.settings;

    const canvas::Surface before = canvas::select(st.image_dc); // step 3
    BinnedModel model = prepare_or_give_up(st, s, Bands(before.width, before.height));

    // The window procedure runs inside this call and could rebuild the model;
    // a store that changed under us keeps its model out of this frame.
    const StoreShape prepared = shape_of(st);
    kelvra_send_message(s.TargetWindow, UM_RENDER_BEGIN, 0, 0);
    if (!(shape_of(st) == prepared)) model = {};
    // Likewise a frame resized under us: the model was binned for the old size.
    const canvas::Surface frame = canvas::select(st.image_dc);
    if (frame.width != model.width || frame.height != model.height) model = {};

    const bool drawn = frame.width > 0 && frame.height > 0;
    uint32_t* items =
        drawn && st.painted.record ? st.painted.items_for(frame.width, frame.height) : nullptr;
    if (drawn) {
        draw_frame(st, frame, s, model, items);
        draw_cut(frame, s, st, model.kind);
    }
    note_painted(st, drawn ? model : BinnedModel{}, frame, items != nullptr);

    kelvra_send_message(s.TargetWindow, UM_RENDER_END, 0, 0);
    // Selected again: the window procedure may have replaced the frame.
    copy_frame(canvas::select(s.TargetDC), canvas::select(st.image_dc));
    engine_team().end_frame();
}

void set_turning(bool turning) {
    drawing::RenderScratch& sc = drawing::scratch();
    sc.turning = turning;
    sc.rest();
}

} // namespace engine
