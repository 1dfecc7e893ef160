// Sections: the model cut by a plane across one axis of its coordinates as
// built (X0, Y0, Z0), and what the cut shows: the segments where triangles
// cross the plane, chained into closed loops and open chains, and their
// figures (even-odd area, perimeter, box).
//
//   const Plane plane{2, 10.0};                                  // z = 10
//   std::vector<Segment> cuts = slice(points, n, tris, m, plane);
//   const Outline outline = chain(points, cuts);
//   const Figures f = measure(points, outline, plane);
//
// A corner exactly on the plane counts as lying a hair on the +axis side, so
// that the section at a box's top face is that face and the one at its
// bottom face is empty. A cut point is found from the edge's corner on the
// minus side toward the one on the plus side, so that every triangle sharing
// an edge, and the frame drawing from the current coordinates, find the same
// parameter. Everything here is plain functions over the store's arrays.
#pragma once

#include <kelvra/kelvra.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine::section {

// axis 0 x, 1 y, 2 z; `at` in model units.
struct Plane {
    int32_t axis;
    double at;
};

// The coordinate as built along an axis.
inline float built(const PointRecord& p, int32_t axis) {
    return axis == 0 ? p.X0 : axis == 1 ? p.Y0 : p.Z0;
}

// The side rule: at or beyond the position is the plus side. A coordinate
// that is not a number is on neither (its triangles are not cut).
inline bool plus_side(float w, double at) {
    return w >= at;
}

// Where an edge crosses the plane: from point `minus` toward point `plus` by t
// in (0, 1].
struct Cut {
    int32_t minus, plus;
    double t;
};

struct Segment {
    Cut a, b;
};

// The cut of an edge from built coordinate wm (minus side) to wp (plus side).
inline double cut_parameter(float wm, float wp, double at) {
    return (at - wm) / (double{wp} - wm);
}

// The segments of triangles 1..m whose corners lie on both sides, each found
// by its two crossing edges. `w` (may be null) holds the coordinate as built
// along the plane's axis of every point 0..n, to read in place of the
// points' records; the work goes parallel for large models, on `threads`
// threads (0: as many as OpenMP gives). Triangles with a corner index outside
// 1..n, or a corner not finite, are not cut.
std::vector<Segment> slice(const PointRecord* points, int32_t n, const TriangleRecord* tris,
                           int32_t m, Plane plane, const float* w = nullptr, int threads = 0);

// Whether the triangles are exactly the triangles of a file: m == n / 3 and
// each record's corners are points 3k + 1, 3k + 2, 3k + 3 of a k of its own,
// in any order of the records (a depth sort moves them).
bool file_triangles_only(const TriangleRecord* tris, int32_t m, int32_t n);

// For such a model, by its file triangles k = 0 .. n/3 - 1 rather than its
// records: the segments, and into away[k] how many of the triangle's
// corners lie on the side not kept (keep_above: below the plane; else at or
// above it; a corner not finite on neither).
std::vector<Segment> slice_file_triangles(const float* w, int32_t n, Plane plane, bool keep_above,
                                          uint8_t* away, int threads = 0);

// The segments joined where they share a cut edge (the same two corner
// positions, so that facets of a file, which share no points, join too).
struct Outline {
    std::vector<Cut> nodes;                    // one per distinct cut edge
    std::vector<std::vector<uint32_t>> loops;  // closed: node ids, the first not repeated
    std::vector<std::vector<uint32_t>> chains; // open: from one end to the other
};
Outline chain(const PointRecord* points, std::span<const Segment> segments);

// A cut point in some coordinates of its two corners: the built ones, or the
// current ones the frame draws.
struct Point3 {
    double x, y, z;
};
inline Point3 built_point(const PointRecord* points, const Cut& c) {
    const PointRecord &a = points[c.minus], &b = points[c.plus];
    return {a.X0 + c.t * (double{b.X0} - a.X0), a.Y0 + c.t * (double{b.Y0} - a.Y0),
            a.Z0 + c.t * (double{b.Z0} - a.Z0)};
}
inline Point3 current_point(const PointRecord* points, const Cut& c) {
    const PointRecord &a = points[c.minus], &b = points[c.plus];
    return {a.X + c.t * (double{b.X} - a.X), a.Y + c.t * (double{b.Y} - a.Y),
            a.Z + c.t * (double{b.Z} - a.Z)};
}

// The two coordinates in the plane, in the order that makes (u, v, axis)
// right-handed: x: (y, z), y: (z, x), z: (x, y).
struct Point2 {
    double u, v;
};
inline Point2 in_plane(const Point3& p, int32_t axis) {
    switch (axis) {
    case 0:
        return {p.y, p.z};
    case 1:
        return {p.z, p.x};
    default:
        return {p.x, p.y};
    }
}

// Twice the signed area of a closed polygon (counter-clockwise positive).
double twice_signed_area(std::span<const Point2> polygon);

struct Figures {
    double area = 0;      // of the closed loops, by the even-odd rule
    double perimeter = 0; // of the loops and the open chains
    int64_t loops = 0, open_chains = 0;
    double min[3] = {0, 0, 0}, max[3] = {0, 0, 0}; // of every cut point
    bool has_box = false;                          // false: the section is empty
};

// The figures on the coordinates as built. A loop whose points all coincide
// (the plane touching a corner) is no loop.
Figures measure(const PointRecord* points, const Outline& outline, Plane plane);

// The loops as polygons in the plane (built coordinates), each without
// repeated neighbours, with the nesting depth of each (how many other loops
// hold it): even depths bound the inside, odd ones holes.
struct PlaneLoops {
    std::vector<std::vector<Point2>> polygons;
    std::vector<int32_t> depth;
};
PlaneLoops plane_loops(const PointRecord* points, const Outline& outline, Plane plane);

} // namespace engine::section
