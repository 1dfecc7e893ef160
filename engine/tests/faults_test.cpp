// The fault pass over small indexed meshes: boxes closed, open, joined at an
// edge and with a facet turned over.
#include "report/faults.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace engine::mesh {
namespace {

using Facet = std::array<uint32_t, 3>;

// A unit box on vertices base..base+7 (vertex base + x + 2y + 4z), wound
// outward.
std::vector<Facet> box(uint32_t base = 0) {
    const std::vector<Facet> faces = {
        {0, 2, 3}, {0, 3, 1}, // z = 0, facing -z
        {4, 5, 7}, {4, 7, 6}, // z = 1
        {0, 1, 5}, {0, 5, 4}, // y = 0
        {2, 6, 7}, {2, 7, 3}, // y = 1
        {0, 4, 6}, {0, 6, 2}, // x = 0
        {1, 3, 7}, {1, 7, 5}, // x = 1
    };
    std::vector<Facet> out;
    for (Facet f : faces) out.push_back({f[0] + base, f[1] + base, f[2] + base});
    return out;
}

MeshFaults faults_of(const std::vector<Facet>& facets, std::size_t vertices) {
    return find_faults(facets.empty() ? nullptr : facets.front().data(), facets.size(), vertices);
}

// The vertex pairs of the places of one kind, each pair ascending, sorted.
std::vector<std::array<uint32_t, 2>> edges_of(const MeshFaults& m, const std::vector<Facet>& f,
                                              FaultPlace::Kind kind) {
    std::vector<std::array<uint32_t, 2>> out;
    for (const FaultPlace& p : m.places) {
        if (p.kind != kind) continue;
        const uint32_t a = f[p.facet][p.slot], b = f[p.facet][(p.slot + 1) % 3];
        out.push_back({std::min(a, b), std::max(a, b)});
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(MeshFaults, ClosedConsistentBoxHasNone) {
    const MeshFaults m = faults_of(box(), 8);
    EXPECT_TRUE(m.empty());
    EXPECT_TRUE(m.places.empty());
    EXPECT_EQ(m.open_edges + m.non_manifold_edges + m.flipped_facets, 0);
}

TEST(MeshFaults, MissingFacetOpensItsThreeEdgesOnly) {
    std::vector<Facet> f = box();
    f.erase(f.begin() + 2); // {4, 5, 7} of the top
    const MeshFaults m = faults_of(f, 8);
    EXPECT_EQ(m.open_edges, 3);
    EXPECT_EQ(m.non_manifold_edges, 0);
    EXPECT_EQ(m.flipped_facets, 0);
    const std::vector<std::array<uint32_t, 2>> want = {{{4, 5}}, {{4, 7}}, {{5, 7}}};
    EXPECT_EQ(edges_of(m, f, FaultPlace::Open), want);
    // Each open edge marks its one facet's slot; no facet is marked otherwise.
    int marked = 0;
    for (const FaultyFacet& ff : m.facets) {
        EXPECT_FALSE(ff.flipped);
        for (int s = 0; s < 3; ++s) marked += edge_fault(ff, s) == kEdgeOpen;
    }
    EXPECT_EQ(marked, 3);
}

TEST(MeshFaults, TwoBoxesSharingAnEdgeMakeItNonManifold) {
    // The second box's vertex 0 is the first's vertex 7... shifted by (1, 1, 0):
    // vertices 8+0 = (1,1,0) is 3, 8+4 = (1,1,1) is 7.
    std::vector<Facet> f = box();
    for (Facet g : box(8)) {
        for (uint32_t& v : g) v = v == 8 ? 3 : v == 12 ? 7 : v;
        f.push_back(g);
    }
    const MeshFaults m = faults_of(f, 16);
    EXPECT_EQ(m.open_edges, 0);
    EXPECT_EQ(m.non_manifold_edges, 1);
    EXPECT_EQ(m.flipped_facets, 0);
    const std::vector<std::array<uint32_t, 2>> want = {{{3, 7}}};
    EXPECT_EQ(edges_of(m, f, FaultPlace::NonManifold), want);
    // All four facets through it carry the mark.
    int marked = 0;
    for (const FaultyFacet& ff : m.facets)
        for (int s = 0; s < 3; ++s) marked += edge_fault(ff, s) == kEdgeNonManifold;
    EXPECT_EQ(marked, 4);
}

TEST(MeshFaults, FlippedFacetIsTheOneMarked) {
    // The smaller winding is marked, wherever the turned facets lie.
    for (std::size_t turned : {0u, 5u, 11u}) {
        std::vector<Facet> f = box();
        std::swap(f[turned][1], f[turned][2]);
        const MeshFaults m = faults_of(f, 8);
        EXPECT_EQ(m.open_edges + m.non_manifold_edges, 0);
        ASSERT_EQ(m.flipped_facets, 1);
        ASSERT_EQ(m.facets.size(), 1u);
        EXPECT_EQ(m.facets[0].facet, turned);
        EXPECT_TRUE(m.facets[0].flipped);
        EXPECT_EQ(m.places.back().kind, FaultPlace::Flipped);
    }
}

TEST(MeshFaults, LargestRegionDecidesAndATieMarksTheSmallerWinding) {
    // A whole box inside out is wound alike throughout: nothing to mark.
    std::vector<Facet> inside_out = box();
    for (Facet& g : inside_out) std::swap(g[1], g[2]);
    EXPECT_TRUE(faults_of(inside_out, 8).empty());

    // Half the box (the faces at z = 0, y = 0, x = 0 and their facets) turned:
    // two regions of six; a tie of sizes and of totals marks one side whole.
    std::vector<Facet> halves = box();
    for (std::size_t i : {0u, 1u, 4u, 5u, 8u, 9u}) std::swap(halves[i][1], halves[i][2]);
    const MeshFaults m = faults_of(halves, 8);
    EXPECT_EQ(m.flipped_facets, 6);

    // Two boxes, one closed and one with a facet turned, keep their own
    // windings: only the one facet is marked.
    std::vector<Facet> two = box();
    for (Facet g : box(8)) two.push_back(g);
    std::swap(two[15][1], two[15][2]);
    const MeshFaults t = faults_of(two, 16);
    ASSERT_EQ(t.flipped_facets, 1);
    EXPECT_EQ(t.facets[0].facet, 15u);
}

TEST(MeshFaults, FacetsWithoutEdgesAreLeftOut) {
    std::vector<Facet> f = box();
    f.push_back({0, 0, 1});               // two corners on one vertex
    f.push_back({kNoVertex, 1, 2});       // a corner that is not a number
    EXPECT_TRUE(faults_of(f, 8).empty()); // neither opens an edge
}

} // namespace
} // namespace engine::mesh
