/*
 * Works out the area, perimeter and box of a cut from its loops and chains. Loops are flattened
 * into polygons, each with the number of others around it, and this depth decides whether its area
 * is added or taken away. Perimeter and box come from the points in space instead, and open chains
 * count towards them but not towards the area.
 */
#include "section/section.h"

#include <algorithm>
#include <limits>

namespace engine::section {
namespace {

struct Box2 {
    double u0, v0, u1, v1;
    bool holds(const Point2& p) const { return p.u >= u0 && p.u <= u1 && p.v >= v0 && p.v <= v1; }
};

// The polygon must have at least one point.
Box2 box_of(std::span<const Point2> polygon) {
    Box2 b{polygon[0].u, polygon[0].v, polygon[0].u, polygon[0].v};
    for (const Point2& p : polygon)
        b.u0 = std::min(b.u0, p.u), b.v0 = std::min(b.v0, p.v), b.u1 = std::max(b.u1, p.u),
        b.v1 = std::max(b.v1, p.v);
    return b;
}

// Whether p lies inside the polygon by the even-odd rule; a crossing is
// counted on the half-open rule, so that a vertex is met once.
bool holds(std::span<const Point2> polygon, const Point2& p) {
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point2 &a = polygon[i], &b = polygon[j];
        // An edge level with p has both ends on the same side and is skipped here, so the division
        // below never meets a zero.
        if ((a.v > p.v) == (b.v > p.v)) continue;
        // For an edge from (0,0) to (4,4) and p = (0.5,1), x is 1, so the edge lies to the right
        // of p and flips the answer.
        const double x = a.u + (p.v - a.v) * (b.u - a.u) / (b.v - a.v);
        if (p.u < x) in = !in;
    }
    return in;
}

double length(const Point3& a, const Point3& b) {
    return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
}

} // namespace

// Positive when the polygon runs counterclockwise with u to the right and v up: the unit square
// gives 2, or -2 the other way round. An empty polygon gives 0.
double twice_signed_area(std::span<const Point2> polygon) {
    double sum = 0;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        sum += polygon[j].u * polygon[i].v - polygon[i].u * polygon[j].v;
    return sum;
}

// Loops that shrink to a single point are dropped, so polygon i need not be loop i of the outline.
PlaneLoops plane_loops(const PointRecord* points, const Outline& outline, Plane plane) {
    PlaneLoops out;
    for (const std::vector<uint32_t>& loop : outline.loops) {
        std::vector<Point2> polygon;
        polygon.reserve(loop.size());
        for (uint32_t node : loop) {
            const Point2 p = in_plane(built_point(points, outline.nodes[node]), plane.axis);
            if (polygon.empty() || p.u != polygon.back().u || p.v != polygon.back().v)
                polygon.push_back(p);
        }
        while (polygon.size() > 1 && polygon.back().u == polygon.front().u &&
               polygon.back().v == polygon.front().v)
            polygon.pop_back();
        // Two points enclose nothing but still count as a loop.
        if (polygon.size() >= 2) out.polygons.push_back(std::move(polygon));
    }
    const std::size_t count = out.polygons.size();
    std::vector<Box2> boxes(count);
    for (std::size_t i = 0; i < count; ++i) boxes[i] = box_of(out.polygons[i]);
    out.depth.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // One corner stands for the whole polygon, which holds as long as loops do not cross. The
        // box test spares most pairs the walk around the polygon.
        const Point2& p = out.polygons[i][0];
        for (std::size_t j = 0; j < count; ++j)
            if (j != i && boxes[j].holds(p) && holds(out.polygons[j], p)) ++out.depth[i];
    }
    return out;
}

Figures measure(const PointRecord* points, const Outline& outline, Plane plane) {
    Figures f;
    const PlaneLoops loops = plane_loops(points, outline, plane);
    for (std::size_t i = 0; i < loops.polygons.size(); ++i) {
        // A loop's direction depends on where its walk began, so the sign is dropped and depth
        // alone decides. A square of side 4 with a hole of side 2 gives 16 - 4 = 12.
        const double area = std::fabs(twice_signed_area(loops.polygons[i])) / 2;
        f.area += loops.depth[i] % 2 == 0 ? area : -area;
    }
    f.area = std::max(f.area, 0.0);
    f.loops = static_cast<int64_t>(loops.polygons.size());
    f.open_chains = static_cast<int64_t>(outline.chains.size());

    double lo[3], hi[3];
    std::fill(lo, lo + 3, std::numeric_limits<double>::infinity());
    std::fill(hi, hi + 3, -std::numeric_limits<double>::infinity());
    auto walk = [&](const std::vector<uint32_t>& path, bool closed) {
        for (std::size_t k = 0; k < path.size(); ++k) {
            const Point3 p = built_point(points, outline.nodes[path[k]]);
            const double c[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a)
                lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
            // A loop of four nodes has four lengths, the last wrapping to node 0; a chain of four
            // has three.
            if (k + 1 < path.size() || closed)
                f.perimeter +=
                    length(p, built_point(points, outline.nodes[path[(k + 1) % path.size()]]));
        }
    };
    for (const auto& loop : outline.loops) walk(loop, true);
    for (const auto& chain : outline.chains) walk(chain, false);
    // False only when no node was visited and the infinities still stand.
    if (lo[0] <= hi[0]) {
        f.has_box = true;
        for (int a = 0; a < 3; ++a) f.min[a] = lo[a], f.max[a] = hi[a];
        // Points worked out along an edge may be off the plane by rounding, so its own coordinate
        // is set exactly.
        f.min[plane.axis] = f.max[plane.axis] = plane.at;
    }
    // If every loop shrank to a point and there are no chains, the box and any tiny perimeter go
    // too.
    if (f.loops == 0 && f.open_chains == 0) f = Figures{};
    return f;
}

} // namespace engine::section
