#include "pick.h"

#include "render/painted_items.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace engine {

namespace {

struct Vec2 {
    double x, y;
};

Vec2 frame_position(const Store& st, const PointRecord& p) {
    return {double{st.painted.center_x} + p.X, double{st.painted.center_y} + p.Y};
}

// The corners of an item the frame painted; false for one the store does not
// hold (a client's stl_SetData can write anything).
bool corners_of(const Store& st, uint32_t item, int32_t (&corner)[3], int& count) {
    if (st.painted.kind == Painted::Points) {
        if (item > static_cast<uint32_t>(st.point_count)) return false;
        corner[0] = static_cast<int32_t>(item);
        count = 1;
        return true;
    }
    if (item > static_cast<uint32_t>(st.triangle_count)) return false;
    const TriangleRecord& t = st.triangles[item];
    corner[0] = t.P1, corner[1] = t.P2, corner[2] = t.P3;
    for (const int32_t c : corner)
        if (c < 1 || c > st.point_count) return false;
    count = 3;
    return true;
}

// The weights of a, b, c that give the point of triangle abc nearest to p,
// all in one plane: p's own where it lies inside, else those of the nearest
// point on an edge (a triangle without area is its edges).
void nearest_weights(Vec2 a, Vec2 b, Vec2 c, Vec2 p, double (&w)[3]) {
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area != 0 && std::isfinite(area)) {
        const double wa = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / area;
        const double wb = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / area;
        const double wc = 1 - wa - wb;
        if (wa >= 0 && wb >= 0 && wc >= 0) {
            w[0] = wa, w[1] = wb, w[2] = wc;
            return;
        }
    }
    const Vec2 v[3] = {a, b, c};
    double best = std::numeric_limits<double>::infinity();
    w[0] = 1, w[1] = w[2] = 0;
    for (int k = 0; k < 3; ++k) {
        const Vec2 s = v[k], e = v[(k + 1) % 3];
        const double dx = e.x - s.x, dy = e.y - s.y, length = dx * dx + dy * dy;
        const double t =
            length > 0 ? std::clamp(((p.x - s.x) * dx + (p.y - s.y) * dy) / length, 0.0, 1.0) : 0;
        const double qx = s.x + t * dx - p.x, qy = s.y + t * dy - p.y;
        const double d = qx * qx + qy * qy;
        if (d < best) {
            best = d;
            w[0] = w[1] = w[2] = 0;
            w[k] = 1 - t;
            w[(k + 1) % 3] = t;
        }
    }
}

struct Snapped {
    double distance = std::numeric_limits<double>::infinity();
    float z = 0;
    int32_t point = 0;
    uint32_t item = 0;

    // Nearer first, then nearer the viewer, then the lower record.
    bool beaten_by(double d, float pz, int32_t p) const {
        if (d != distance) return d < distance;
        if (pz != z) return pz > z;
        return p < point;
    }
};

} // namespace

bool pick_at(const Store& st, float x, float y, float snap, kelvra_pick& out) {
    out = {};
    const PaintedFrame& frame = st.painted;
    if (!st.has_model() || !std::isfinite(x) || !std::isfinite(y)) return false;
    if (!(snap > 0)) snap = 0;
    snap = std::min(snap, kMostSnap);
    // Far outside the frame nothing is near enough; this also keeps the
    // pixel numbers below in range.
    const float reach = snap + 2;
    if (x < -reach || y < -reach || x > frame.width + reach || y > frame.height + reach)
        return false;
    const auto px = static_cast<int32_t>(std::floor(x)), py = static_cast<int32_t>(std::floor(y));
    // A corner within snap of the pointer lies in a pixel within ceil(snap)
    // of the pointer's, and is shown by the pixels around its own.
    const int32_t r = snap > 0 ? static_cast<int32_t>(std::ceil(snap)) + 1 : 0;
    const PixelWindow w{std::max(px - r, 0), std::max(py - r, 0), std::min(px + r + 1, frame.width),
                        std::min(py + r + 1, frame.height)};
    const int32_t ww = std::max(w.x1 - w.x0, 0), wh = std::max(w.y1 - w.y0, 0);
    std::vector<uint32_t> items(static_cast<std::size_t>(ww) * wh);
    if (!painted_items(st, w, items.data())) return false;
    auto item_at = [&](int32_t ix, int32_t iy) -> uint32_t {
        if (ix < w.x0 || ix >= w.x1 || iy < w.y0 || iy >= w.y1) return 0;
        return items[static_cast<std::size_t>(iy - w.y0) * ww + (ix - w.x0)];
    };

    if (snap > 0) {
        Snapped best;
        for (int32_t iy = w.y0; iy < w.y1; ++iy)
            for (int32_t ix = w.x0; ix < w.x1; ++ix) {
                const uint32_t item = item_at(ix, iy);
                int32_t corner[3];
                int count = 0;
                if (item == 0 || !corners_of(st, item, corner, count)) continue;
                for (int k = 0; k < count; ++k) {
                    const PointRecord& p = st.points[static_cast<std::size_t>(corner[k])];
                    const Vec2 f = frame_position(st, p);
                    const double d = std::hypot(f.x + 0.5 - x, f.y + 0.5 - y);
                    if (!(d <= snap)) continue;
                    // The pixel the frame draws the corner in, from the
                    // same float sums as the frame's.
                    const double cx = std::nearbyint(frame.center_x + p.X);
                    const double cy = std::nearbyint(frame.center_y + p.Y);
                    if (std::fabs(cx - ix) > 1 || std::fabs(cy - iy) > 1) continue;
                    if (best.beaten_by(d, p.Z, corner[k])) best = {d, p.Z, corner[k], item};
                }
            }
        if (best.point != 0) {
            const PointRecord& p = st.points[static_cast<std::size_t>(best.point)];
            out.x = p.X0, out.y = p.Y0, out.z = p.Z0;
            out.point = best.point;
            out.triangle = frame.kind == Painted::Points ? 0 : static_cast<int32_t>(best.item);
            return true;
        }
    }

    const uint32_t item = item_at(px, py);
    int32_t corner[3];
    int count = 0;
    if (item == 0 || !corners_of(st, item, corner, count)) return false;
    if (count == 1) {
        const PointRecord& p = st.points[static_cast<std::size_t>(corner[0])];
        out.x = p.X0, out.y = p.Y0, out.z = p.Z0;
        out.point = corner[0];
        return true;
    }
    // Parallel projection keeps the weights of a point on the triangle, so
    // the point as built has the weights the frame shows it with.
    const PointRecord* p[3];
    Vec2 f[3];
    for (int k = 0; k < 3; ++k) {
        p[k] = &st.points[static_cast<std::size_t>(corner[k])];
        f[k] = frame_position(st, *p[k]);
    }
    double weight[3];
    nearest_weights(f[0], f[1], f[2], {double{x} - 0.5, double{y} - 0.5}, weight);
    for (int k = 0; k < 3; ++k) {
        out.x += weight[k] * p[k]->X0;
        out.y += weight[k] * p[k]->Y0;
        out.z += weight[k] * p[k]->Z0;
    }
    out.triangle = static_cast<int32_t>(item);
    return true;
}

bool project(const Store& st, const double (&p)[3], float& fx, float& fy) {
    const kelvra_view& v = st.view;
    if (!st.has_model() || !v.known) return false;
    double now[2];
    for (int row = 0; row < 2; ++row)
        now[row] = v.linear[3 * row] * p[0] + v.linear[3 * row + 1] * p[1] +
                   v.linear[3 * row + 2] * p[2] + v.offset[row];
    fx = static_cast<float>(double{st.center_x} + now[0] + 0.5);
    fy = static_cast<float>(double{st.center_y} + now[1] + 0.5);
    return true;
}

} // namespace engine
