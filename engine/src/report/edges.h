// The mesh report's edges and shells: which facets meet at each edge, and
// how the facets hang together.
//
// Half-edges are listed by the bucket of the edge they run along (a range
// of its lower vertex, so that a bucket holds one part of the model) with a
// parallel counting sort; each bucket is then settled on its own with a small
// hash table, so no two threads ever touch the same item. Shells are joined
// afterwards, in facet order, by a lock-free union-find.
#pragma once

#include "report/indexed_mesh.h"

#include <cstdint>

namespace engine::report {

struct EdgeCounts {
    int64_t edges = 0, open = 0, non_manifold = 0, inconsistent = 0, duplicates = 0, shells = 0;
};

// What lies across each edge of each facet, at 3 x facet + k for the edge
// from corner k to corner k + 1 (mod 3): the facet across it, with kAgainst
// when the two run through it the same way (one of them is wound against
// the other) and kNonManifold when three or more facets share it; kOpen
// when no other facet has it, kNoEdges for every edge of a facet without
// edges (a NaN corner, or two corners on one vertex). At a non-manifold
// edge the first of its facets names the second, every other the first.
inline constexpr uint32_t kOpen = 0xFFFFFFFFu;
inline constexpr uint32_t kNoEdges = 0xFFFFFFFEu;
inline constexpr uint32_t kAgainst = 1u << 31;
inline constexpr uint32_t kNonManifold = 1u << 30;
inline constexpr uint32_t kFacetBits = kNonManifold - 1;
// The facets a report takes: their numbers fit below the flags.
inline constexpr int64_t kMostFacets = kFacetBits;

inline bool has_edges(const uint32_t* v) {
    return v[0] != kNone && v[0] != v[1] && v[1] != v[2] && v[0] != v[2];
}

// Counts edges and shells of a mesh whose NaN facets are left out
// (measures.h). `across` receives 3 entries a facet as above. Uses 6 bytes
// a facet of its own and 12 beside `across`; false when memory is short.
bool count_edges(const IndexedMesh& mesh, uint32_t* across, EdgeCounts& out, const Stop& stop);

} // namespace engine::report
