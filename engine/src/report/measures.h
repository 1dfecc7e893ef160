// The mesh report's measures: vertices, the box, surface area, volume and
// its centre, NaN and degenerate facets.
#pragma once

#include "report/indexed_mesh.h"

#include <cstdint>

namespace engine::report {

struct Measures {
    int64_t vertices = 0, nan_corners = 0, nan_facets = 0, degenerate = 0;
    double area = 0, volume6 = 0, moment[3] = {0, 0, 0};
    double normal[3] = {0, 0, 0}; // sum of the facets' doubled area vectors
    double origin[3] = {0, 0, 0}; // where volume6 and moment are taken from
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    bool any = false; // a facet is left to have a box
};

// Facets with a corner that has no vertex lose all three (kNone: they count
// as NaN facets and are left out of everything else); then the vertices of
// the rest are counted and the facets measured. Every figure is the same in
// any order of the facets. False when memory is short.
bool measure(IndexedMesh& mesh, Measures& out, const Stop& stop);

} // namespace engine::report
