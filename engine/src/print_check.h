// The print check: overhangs that need support, and the mesh's faults, shown
// on the model (kelvra_set_overhang, kelvra_show_faults).
//
// Overhangs are a property of the model as built, with +z the direction it
// is built in: a facet whose right-hand normal (P2 - P1) x (P3 - P1) from
// X0, Y0, Z0 points down more steeply than the limit, unless it lies on the
// bed. The faults are the mesh report's, kept for the model they were found
// on and marked on its triangles.
#pragma once

#include "report/faults.h"

#include <kelvra/kelvra.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct Store;

// The colours the faults are drawn in, as COLORREFs.
inline constexpr int32_t kOpenEdgeColor = 0x00E6FF;        // yellow
inline constexpr int32_t kNonManifoldEdgeColor = 0xFF00FF; // magenta
inline constexpr int32_t kFlippedFacetColor = 0x008CFF;    // orange
inline constexpr int32_t kDefaultOverhangColor = 0x2020E0; // a clear red

// A corner within this share of the model's largest size above its lowest
// point lies on the bed.
inline constexpr double kBedTolerance = 1e-5;

// A triangle's marks: the faults of its edges (two bits a slot, as
// mesh::FaultyFacet has them) and whether it is wound against its shell.
inline constexpr uint8_t kFlippedMark = 1u << 6;

// The faults of one model, by the triangles that carry them.
struct FaultMarks {
    uint64_t model = 0; // model_serial() of the model they were found on
    // Triangles of a file (corners 3k + 1 .. 3k + 3, see file_triangle):
    // bit k of file_bits says whether k has marks, file_marks holds them.
    std::vector<uint64_t> file_bits;
    std::vector<std::pair<uint32_t, uint8_t>> file_marks; // by k
    // Other triangles by their corners.
    struct Other {
        int32_t p1, p2, p3;
        uint8_t marks;
        auto operator<=>(const Other& o) const = default;
    };
    std::vector<Other> others; // by p1, p2, p3
    // Where the faults are, for going to them: the points of an edge (p[2]
    // unused) or of a flipped facet.
    struct Place {
        mesh::FaultPlace::Kind kind;
        int32_t p[3];
    };
    std::vector<Place> places;
    int64_t open_edges = 0, non_manifold_edges = 0, flipped_facets = 0;

    // The marks of triangle t; `file_k` is its index when it is a file
    // triangle, else -1.
    uint8_t marks_of(const TriangleRecord& t, int64_t file_k) const;
};

// The faults `found` over a report's facets as triangles of the store: facet
// f's corners were points corners[3f .. 3f + 2] when the report began.
std::shared_ptr<const FaultMarks> mark_faults(const mesh::MeshFaults& found,
                                              const uint32_t* corners, std::size_t point_count,
                                              uint64_t model);

// The faults of a report's facets: `vertices` names each corner's vertex,
// one of `vertex_count` (kNoVertex for a corner left out), `taken` the
// corners' own points. Null when memory is short.
std::shared_ptr<const FaultMarks> report_faults(const uint32_t* vertices, const uint32_t* taken,
                                                std::size_t facets, std::size_t vertex_count,
                                                std::size_t point_count, uint64_t model) noexcept;

// The faults of a model found sound.
std::shared_ptr<const FaultMarks> no_faults(uint64_t model) noexcept;

struct PrintCheck {
    double overhang = 0; // degrees from the bed; 0: not shown
    int32_t overhang_color = kDefaultOverhangColor;
    bool show_faults = false;
    std::shared_ptr<const FaultMarks> faults; // of faults->model, or none
    // The bed of the model last asked about.
    uint64_t bed_model = ~uint64_t{0};
    double bed_z = 0, bed_tolerance = 0;
};

// How a frame tells an overhang.
struct OverhangTest {
    double limit;            // a unit normal's z below this points down too steeply
    double bed_z, tolerance; // corners at most this far above bed_z lie on it
};

inline bool overhangs(const OverhangTest& o, const PointRecord& a, const PointRecord& b,
                      const PointRecord& c) {
    const double ux = double{b.X0} - a.X0, uy = double{b.Y0} - a.Y0, uz = double{b.Z0} - a.Z0;
    const double vx = double{c.X0} - a.X0, vy = double{c.Y0} - a.Y0, vz = double{c.Z0} - a.Z0;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    if (!(nz < 0)) return false;
    if (!(nz * nz > o.limit * o.limit * (nx * nx + ny * ny + nz * nz))) return false;
    const double top = o.bed_z + o.tolerance;
    return !(a.Z0 <= top && b.Z0 <= top && c.Z0 <= top);
}

// The test for the current model (its bed found once per model), or false
// when overhangs are not shown or there is no model.
bool overhang_test(Store& s, OverhangTest& out);

// The faults a frame marks: shown and of the current model, else null.
const FaultMarks* shown_faults(const Store& s);

// The area of the overhangs, in the model's units squared, as built.
double overhang_area(Store& s);

} // namespace engine
