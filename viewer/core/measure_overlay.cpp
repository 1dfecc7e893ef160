/*
 * Turns the viewer's state into canvas positions and texts to be drawn over the picture.
 * overlay_of projects the model's points anew on every call, so nothing it returns outlasts a
 * change of the view. Only the built box is kept between calls, in the viewer, because finding it
 * means a pass over all points.
 */
#include "core/measure_overlay.h"

#include "report/mesh_report_text.h"

#include <algorithm>
#include <cmath>
#include <kelvra/kelvra.h>

namespace viewer {
namespace {

std::optional<OverlayPoint> on_frame(Vec3 p) {
    OverlayPoint at;
    if (!kelvra_project(p.x, p.y, p.z, &at.x, &at.y)) return std::nullopt;
    return at;
}

// The box's edges and, along the outermost edge of each axis, its size.
void add_box(Overlay& o, const BuiltBox& b) {
    const Vec3 c[2] = {b.low, b.high};
    OverlayPoint corner[8];
    for (int k = 0; k < 8; ++k) {
        const std::optional<OverlayPoint> at =
            on_frame({c[k & 1].x, c[k >> 1 & 1].y, c[k >> 2 & 1].z});
        // One corner without a place on the frame drops the whole box; nothing has been added to
        // the overlay yet, so no part of it is left behind.
        if (!at) return;
        corner[k] = *at;
    }
    OverlayPoint centre{};
    for (const OverlayPoint& p : corner) centre.x += p.x / 8, centre.y += p.y / 8;
    const double size[3] = {b.high.x - b.low.x, b.high.y - b.low.y, b.high.z - b.low.z};
    const char* const axis_name[3] = {"X ", "Y ", "Z "};
    for (int axis = 0; axis < 3; ++axis) {
        const int bit = 1 << axis;
        // Below any distance, so the first edge is taken even when its middle falls on the centre.
        float farthest = -1;
        OverlayLabel label;
        for (int k = 0; k < 8; ++k) {
            // A corner with the axis's bit clear is the low end of an edge, and setting the bit
            // gives the high end. For Y the bit is 2: corners 0, 1, 4 and 5 pair with 2, 3, 6 and
            // 7.
            if (k & bit) continue;
            const OverlayPoint a = corner[k], e = corner[k | bit];
            o.box.push_back({a, e});
            const OverlayPoint mid{(a.x + e.x) / 2, (a.y + e.y) / 2};
            const float dx = mid.x - centre.x, dy = mid.y - centre.y;
            const float out = std::hypot(dx, dy);
            if (out <= farthest) continue;
            farthest = out;
            // Beyond the edge, away from the box.
            const float push = out > 0 ? 14 / out : 0;
            // With dx 30 and dy 40, out is 50 and push 0.28, so the label moves on by 8.4 and
            // 11.2, which is 14 pixels.
            label = {{mid.x + dx * push, mid.y + dy * push},
                     axis_name[axis] + readable_number(size[axis])};
        }
        o.sizes.push_back(label);
    }
}

} // namespace

std::optional<BuiltBox> built_box(const PointRecord* points, int32_t count) {
    std::optional<BuiltBox> box;
    // The records count from 1: the array must reach index count, and element 0 is not read.
    for (int32_t i = 1; i <= count; ++i) {
        const PointRecord& p = points[i];
        if (!std::isfinite(p.X0) || !std::isfinite(p.Y0) || !std::isfinite(p.Z0)) continue;
        const Vec3 at{p.X0, p.Y0, p.Z0};
        if (!box) {
            box = BuiltBox{at, at};
            continue;
        }
        box->low = {std::min(box->low.x, at.x), std::min(box->low.y, at.y),
                    std::min(box->low.z, at.z)};
        box->high = {std::max(box->high.x, at.x), std::max(box->high.y, at.y),
                     std::max(box->high.z, at.z)};
    }
    return box;
}

Overlay overlay_of(Viewer& v) {
    Overlay o;
    if (v.dimensions && v.points && v.point_count > 0) {
        // The flag also remembers that there is no box, so a model without finite points is not
        // searched again for each overlay. It has to be cleared when the points change.
        if (!v.box_known) {
            v.box = built_box(v.points, v.point_count);
            v.box_known = true;
        }
        if (v.box) add_box(o, *v.box);
    }
    if (!v.measuring) return o;
    const std::vector<MeasuredPoint>& points = v.measurement.points;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (const std::optional<OverlayPoint> at = on_frame(points[i].at))
            o.markers.push_back({*at, static_cast<int>(i + 1)});
    for (std::size_t i = 1; i < o.markers.size(); ++i)
        o.lines.push_back({o.markers[i - 1].at, o.markers[i].at});
    o.readout = measurement_lines(v.measurement);
    // The note has text whenever measuring is on, so Overlay::empty() is false even before the
    // first click.
    o.note = o.readout.empty() ? "Measure: click points on the model (Esc clears, M ends)"
                               : std::string("(") + kMeshUnits + ")";
    return o;
}

} // namespace viewer
