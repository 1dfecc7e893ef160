/*
 * Groups a mesh's half-edges by edge and judges each edge by how many facets run along it and in
 * which directions. find_faults lists the half-edges by lower vertex, then settles each vertex's
 * bucket, which marks faulty edges, joins facets wound alike into regions and notes the pairs that
 * disagree. The regions are complete only after the last bucket, so flipped_roots chooses the
 * wrongly wound ones afterwards. A final pass over the facets builds the result.
 */
#include "faults.h"

#include <algorithm>
#include <atomic>
#include <omp.h>
#include <utility>

namespace engine::mesh {

namespace {

constexpr std::size_t kParallelFrom = 1 << 14;

// A half-edge listed under its lower vertex.
struct HalfEdge {
    uint32_t hi;
    uint32_t facet;
    uint8_t slot;
    bool forward; // runs from the lower vertex to the higher
};

// Both passes of the counting sort in find_faults ask this: they must skip the same facets, or the
// counted ranges would not fit what is written.
bool has_edges(const uint32_t* c) {
    return c[0] != kNoVertex && c[1] != kNoVertex && c[2] != kNoVertex && c[0] != c[1] &&
           c[1] != c[2] && c[2] != c[0];
}

// Union-find that several threads may join in at once: a root is only ever
// linked under a smaller index, so no cycle can form.
class Regions {
  public:
    explicit Regions(std::size_t n) : parent_(n) {
        for (std::size_t i = 0; i < n; ++i) parent_[i] = static_cast<uint32_t>(i);
    }
    uint32_t find(uint32_t x) {
        for (;;) {
            const uint32_t p = load(x);
            if (p == x) return x;
            const uint32_t g = load(p);
            // Points x at its grandparent to shorten later walks. x already has a parent here and
            // never becomes a root again, so the store can't undo another thread's link.
            if (g != p) std::atomic_ref<uint32_t>(parent_[x]).store(g, std::memory_order_relaxed);
            x = g;
        }
    }
    void unite(uint32_t a, uint32_t b) {
        for (;;) {
            a = find(a), b = find(b);
            if (a == b) return;
            // The higher root goes under the lower, so a region's root is its lowest facet
            // whatever order the threads join in.
            if (a < b) std::swap(a, b);
            uint32_t expected = a;
            // Succeeds only while a is still a root; otherwise, or when the weak exchange fails
            // spuriously, both roots are looked up again.
            if (std::atomic_ref<uint32_t>(parent_[a]).compare_exchange_weak(expected, b)) return;
        }
    }

  private:
    uint32_t load(uint32_t x) {
        return std::atomic_ref<uint32_t>(parent_[x]).load(std::memory_order_relaxed);
    }
    std::vector<uint32_t> parent_;
};

// A facet's edges can lie in two buckets: corners (5, 2, 9) give two edges under vertex 2 and one
// under 5. Two threads may thus mark the same byte, so the bits are ORed in atomically.
void mark_edge(std::vector<uint8_t>& edges, const HalfEdge& h, EdgeFault fault) {
    std::atomic_ref<uint8_t>(edges[h.facet])
        .fetch_or(static_cast<uint8_t>(fault << (2 * h.slot)), std::memory_order_relaxed);
}

// What the threads collect while they settle the edges.
struct Found {
    std::vector<FaultPlace> open, non_manifold;
    std::vector<std::pair<uint32_t, uint32_t>> against; // facets of an edge both run alike
};

// The edges of vertex v's bucket: each group of half-edges with the same
// higher vertex is one edge.
void settle_bucket(HalfEdge* b, HalfEdge* e, Regions& regions, std::vector<uint8_t>& edges,
                   Found& found) {
    // Brings each edge's half-edges together, with the lowest facet first, which is the one its
    // place names.
    std::sort(b, e, [](const HalfEdge& x, const HalfEdge& y) {
        return x.hi != y.hi         ? x.hi < y.hi
               : x.facet != y.facet ? x.facet < y.facet
                                    : x.slot < y.slot;
    });
    while (b < e) {
        HalfEdge* end = b + 1;
        while (end < e && end->hi == b->hi) ++end;
        const std::size_t n = static_cast<std::size_t>(end - b);
        if (n == 1) {
            mark_edge(edges, *b, kEdgeOpen);
            found.open.push_back({FaultPlace::Open, static_cast<int8_t>(b->slot), b->facet});
        } else if (n >= 3) {
            // Every facet at the edge is marked, but the edge gives one place, and none of its
            // facets are joined through it.
            for (HalfEdge* h = b; h < end; ++h) mark_edge(edges, *h, kEdgeNonManifold);
            found.non_manifold.push_back(
                {FaultPlace::NonManifold, static_cast<int8_t>(b->slot), b->facet});
        } else if (b[0].forward != b[1].forward) {
            regions.unite(b[0].facet, b[1].facet);
        } else {
            // No edge fault is marked; the pair waits until all regions are joined, since its
            // roots may still change.
            found.against.emplace_back(b[0].facet, b[1].facet);
        }
        b = end;
    }
}

// The regions wound against the largest of their group, as a flag by root.
std::vector<uint8_t> flipped_roots(const std::vector<std::pair<uint32_t, uint32_t>>& against,
                                   const std::vector<uint32_t>& root,
                                   const std::vector<uint32_t>& region_size) {
    std::vector<uint8_t> flipped(root.size(), 0);
    // Both directions of every link between two regions, grouped by region.
    std::vector<std::pair<uint32_t, uint32_t>> links;
    links.reserve(2 * against.size());
    for (const auto& [f, g] : against) {
        const uint32_t a = root[f], b = root[g];
        if (a == b) continue; // a region that meets itself: no surface can be wound alike
        links.emplace_back(a, b), links.emplace_back(b, a);
    }
    // Puts each region's links side by side for the binary search in neighbours, and drops
    // repeats, as two regions can meet along many edges.
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    auto neighbours = [&](uint32_t r) {
        auto lo = std::lower_bound(links.begin(), links.end(), std::make_pair(r, uint32_t{0}));
        auto hi = lo;
        while (hi != links.end() && hi->first == r) ++hi;
        return std::make_pair(lo, hi);
    };
    // Winding per region met: 1 or 2; 0 not yet met.
    std::vector<uint8_t> side(root.size(), 0);
    std::vector<uint32_t> group, queue;
    for (const auto& link : links) {
        if (side[link.first] != 0) continue;
        group.clear(), queue.assign(1, link.first);
        side[link.first] = 1;
        while (!queue.empty()) {
            const uint32_t r = queue.back();
            queue.pop_back();
            group.push_back(r);
            const auto [lo, hi] = neighbours(r);
            for (auto it = lo; it != hi; ++it)
                if (side[it->second] == 0) {
                    // A neighbour takes the opposite side. A region that has a side keeps it, so
                    // the walk ends even when three regions all disagree with one another.
                    side[it->second] = side[r] == 1 ? 2 : 1;
                    queue.push_back(it->second);
                }
        }
        uint64_t largest[3] = {0, 0, 0}, total[3] = {0, 0, 0};
        for (uint32_t r : group) {
            largest[side[r]] = std::max<uint64_t>(largest[side[r]], region_size[r]);
            total[side[r]] += region_size[r];
        }
        // The largest single region decides, not the sum: with regions of 5 and 4 facets on side 1
        // and one of 6 on side 2, side 1 is wrong although it has 9 facets. If the sums tie as
        // well, side 1, that of the group's lowest root, is flipped.
        const uint8_t wrong = largest[1] != largest[2] ? (largest[1] > largest[2] ? 2 : 1)
                                                       : (total[1] <= total[2] ? 1 : 2);
        for (uint32_t r : group)
            if (side[r] == wrong) flipped[r] = 1;
    }
    return flipped;
}

bool by_facet(const FaultPlace& a, const FaultPlace& b) {
    return a.facet != b.facet ? a.facet < b.facet : a.slot < b.slot;
}

} // namespace

MeshFaults find_faults(const uint32_t* corners, std::size_t facets, std::size_t vertices) {
    MeshFaults out;
    const bool parallel = facets >= kParallelFrom;

    // The half-edges listed by their lower vertex (a counting sort).
    std::vector<uint64_t> start(vertices + 1, 0);
    // Counts go one entry above their vertex, so that the running sum makes start[v] the beginning
    // of v's bucket and start[v + 1] its end. Corners (5, 2, 9) add 2 to start[3] and 1 to
    // start[6]. Corners of facets with edges must be below vertices.
    for (std::size_t f = 0; f < facets; ++f) {
        const uint32_t* c = corners + 3 * f;
        if (!has_edges(c)) continue;
        for (int s = 0; s < 3; ++s) ++start[std::min(c[s], c[(s + 1) % 3]) + 1];
    }
    for (std::size_t v = 0; v < vertices; ++v) start[v + 1] += start[v];
    std::vector<HalfEdge> list(start[vertices]);
    {
        // The write positions are a copy, because start must still give the bucket bounds when the
        // edges are settled.
        std::vector<uint64_t> next(start.begin(), start.end() - 1);
        for (std::size_t f = 0; f < facets; ++f) {
            const uint32_t* c = corners + 3 * f;
            if (!has_edges(c)) continue;
            for (int s = 0; s < 3; ++s) {
                const uint32_t a = c[s], b = c[(s + 1) % 3];
                list[next[std::min(a, b)]++] = {std::max(a, b), static_cast<uint32_t>(f),
                                                static_cast<uint8_t>(s), a < b};
            }
        }
    }

    Regions regions(facets);
    std::vector<uint8_t> edges(facets, 0);
    std::vector<Found> found(static_cast<std::size_t>(parallel ? omp_get_max_threads() : 1));
#pragma omp parallel if (parallel)
    {
        Found& mine = found[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(monotonic : dynamic, 4096)
        for (std::size_t v = 0; v < vertices; ++v)
            settle_bucket(list.data() + start[v], list.data() + start[v + 1], regions, edges, mine);
    }
    // Swapping with an empty vector gives the memory back now, which clear() would not.
    std::vector<HalfEdge>().swap(list);
    std::vector<uint64_t>().swap(start);

    std::vector<std::pair<uint32_t, uint32_t>> against;
    for (Found& f : found) {
        out.places.insert(out.places.end(), f.open.begin(), f.open.end());
        against.insert(against.end(), f.against.begin(), f.against.end());
    }
    out.open_edges = static_cast<int64_t>(out.places.size());
    // Which thread settles which bucket can vary between runs; sorting makes the order of places
    // independent of that.
    std::sort(out.places.begin(), out.places.end(), by_facet);
    const std::size_t open = out.places.size();
    for (Found& f : found)
        out.places.insert(out.places.end(), f.non_manifold.begin(), f.non_manifold.end());
    std::sort(out.places.begin() + static_cast<std::ptrdiff_t>(open), out.places.end(), by_facet);
    out.non_manifold_edges = static_cast<int64_t>(out.places.size() - open);

    std::vector<uint8_t> flipped;
    std::vector<uint32_t> root;
    // Without opposing pairs nothing is flipped: root and flipped stay empty, and the last loop
    // checks flipped before it reads root.
    if (!against.empty()) {
        root.resize(facets);
        std::vector<uint32_t> size(facets, 0);
        for (std::size_t f = 0; f < facets; ++f) {
            root[f] = regions.find(static_cast<uint32_t>(f));
            ++size[root[f]];
        }
        flipped = flipped_roots(against, root, size);
    }
    for (std::size_t f = 0; f < facets; ++f) {
        const bool wrong = !flipped.empty() && flipped[root[f]] != 0;
        if (edges[f] == 0 && !wrong) continue;
        out.facets.push_back({static_cast<uint32_t>(f), edges[f], wrong});
        if (wrong) {
            // Facets come in ascending order here, so these places need no sort.
            out.places.push_back({FaultPlace::Flipped, -1, static_cast<uint32_t>(f)});
            ++out.flipped_facets;
        }
    }
    return out;
}

} // namespace engine::mesh
