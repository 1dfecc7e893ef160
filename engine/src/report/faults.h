// Where a mesh is broken: its open and non-manifold edges, and the facets
// wound against the rest of their shell.
//
// The input is an indexed mesh: every distinct corner position is one vertex,
// and each facet names its three vertices. Facet f's edge `slot` runs from
// corner slot to corner (slot + 1) % 3.
//
//   std::vector<uint32_t> corners = ...; // 3 a facet
//   engine::mesh::MeshFaults f = engine::mesh::find_faults(corners.data(), facets, vertices);
//
// A facet with a corner of kNoVertex (a corner that is not a number) or with
// two corners on one vertex has no edges and is never marked.
//
// Orientation: facets that share an edge of exactly two facets, run through
// in opposite directions, are wound alike. Such facets form consistently
// wound regions; regions meeting at an edge both run the same way are wound
// against each other. Within each group of regions joined that way, the
// largest region gives the right winding and the facets wound against it are
// flipped; when the largest regions of both windings are the same size, the
// winding with fewer facets is taken for flipped.
//
// Cost: 16 bytes a corner of work beside the result; linear in the facets
// but for the sort of each vertex's few edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::mesh {

inline constexpr uint32_t kNoVertex = 0xFFFFFFFFu;

// What is wrong at one edge of a facet, two bits a slot.
enum EdgeFault : uint8_t { kEdgeSound = 0, kEdgeOpen = 1, kEdgeNonManifold = 2 };

// A facet with a fault: the faults of its three edges (two bits each, slot 0
// lowest) and whether it is wound against its shell.
struct FaultyFacet {
    uint32_t facet;
    uint8_t edges;
    bool flipped;
};

inline EdgeFault edge_fault(const FaultyFacet& f, int slot) {
    return static_cast<EdgeFault>(f.edges >> (2 * slot) & 3);
}

// One place to show: an edge (the first facet that holds it, and the slot)
// or a flipped facet (slot -1).
struct FaultPlace {
    enum Kind : uint8_t { Open, NonManifold, Flipped } kind;
    int8_t slot;
    uint32_t facet;
};

struct MeshFaults {
    std::vector<FaultyFacet> facets; // by facet index, ascending
    std::vector<FaultPlace> places;  // open edges, then non-manifold ones, then flipped facets
    int64_t open_edges = 0, non_manifold_edges = 0, flipped_facets = 0;

    bool empty() const { return facets.empty(); }
};

// The faults of `facets` facets over vertices 0..vertices-1. Throws
// std::bad_alloc when memory is short.
MeshFaults find_faults(const uint32_t* corners, std::size_t facets, std::size_t vertices);

} // namespace engine::mesh
