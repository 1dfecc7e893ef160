#include "report/edges.h"

#include "report/vertices.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <omp.h>
#include <vector>

namespace engine::report {

namespace {

constexpr uint16_t kSkip = 0xFFFF; // an item in no bucket
constexpr int kMostBucketBits = 15;
constexpr int64_t kItemsPerBucket = 2048; // a bucket's table then fits a core's L2

// The bits of a bucket number for `items` items: about kItemsPerBucket each.
int bucket_bits(int64_t items) {
    int bits = 0;
    while (bits < kMostBucketBits && (items >> bits) > kItemsPerBucket) ++bits;
    return bits;
}

// Items 0..n-1 listed bucket by bucket, each bucket's items ascending: bucket b
// holds list[start[b]] .. list[start[b + 1] - 1]. `bucket_of(i)` gives item
// i's bucket (below 1 << bits) or kSkip.
template <class BucketOf>
void sort_into_buckets(int64_t n, int bits, uint16_t* ids, uint32_t* list,
                       std::vector<uint64_t>& start, BucketOf bucket_of) {
    const std::size_t buckets = std::size_t{1} << bits;
    const int most = n >= kParallelMin ? omp_get_max_threads() : 1;
    std::vector<uint64_t> counts(static_cast<std::size_t>(most) * buckets, 0);
    std::vector<uint64_t> next(buckets);
    start.assign(buckets + 1, 0);
#pragma omp parallel num_threads(most)
    {
        const int threads = omp_get_num_threads(), t = omp_get_thread_num();
        const int64_t begin = n * t / threads, end = n * (t + 1) / threads;
        uint64_t* mine = &counts[static_cast<std::size_t>(t) * buckets];
        for (int64_t i = begin; i < end; ++i) {
            const uint16_t b = bucket_of(i);
            ids[i] = b;
            if (b != kSkip) ++mine[b];
        }
#pragma omp barrier
#pragma omp single
        {
            // Row by row: each thread's counts lie together.
            for (int u = 0; u < threads; ++u)
                for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += counts[u * buckets + b];
            for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
            std::copy(start.begin(), start.end() - 1, next.begin());
            for (int u = 0; u < threads; ++u)
                for (std::size_t b = 0; b < buckets; ++b) {
                    const uint64_t c = counts[u * buckets + b];
                    counts[u * buckets + b] = next[b];
                    next[b] += c;
                }
        }
        for (int64_t i = begin; i < end; ++i) {
            const uint16_t b = ids[i];
            if (b != kSkip) list[mine[b]++] = static_cast<uint32_t>(i);
        }
    }
}

// Facets joined through shared edges: each set is a tree whose root is its
// smallest facet; threads link roots with compare-and-swap.
class FacetSets {
  public:
    explicit FacetSets(uint32_t* parent) : parent_(parent) {}
    uint32_t root(uint32_t f) const {
        for (;;) {
            const uint32_t p = load(f);
            if (p == f) return f;
            const uint32_t up = load(p);
            if (up != p) std::atomic_ref<uint32_t>(parent_[f]).store(up, std::memory_order_relaxed);
            f = up;
        }
    }
    void join(uint32_t a, uint32_t b) const {
        for (;;) {
            a = root(a), b = root(b);
            if (a == b) return;
            if (a < b) std::swap(a, b);
            uint32_t expected = a;
            if (std::atomic_ref<uint32_t>(parent_[a])
                    .compare_exchange_strong(expected, b, std::memory_order_acq_rel))
                return;
        }
    }

  private:
    uint32_t load(uint32_t f) const {
        return std::atomic_ref<uint32_t>(parent_[f]).load(std::memory_order_acquire);
    }
    uint32_t* parent_;
};

struct HalfEdge {
    uint64_t edge;  // the lower vertex in the high word, the higher in the low
    uint32_t third; // the facet's other vertex
    uint32_t item;  // 3 x facet + corner the half-edge leaves from
    bool upward;    // it leaves from the lower vertex
    uint32_t next;  // the next half-edge along the same edge, in bucket order
};

struct EdgeSlot {
    uint64_t edge;
    uint32_t head; // the first half-edge along it; kNone: empty
    uint32_t tail;
    uint32_t users;
};

// A bucket's half-edges grouped by edge, each group in bucket order (so the
// group's first half-edge is its lowest item).
class EdgeTable {
  public:
    void start(std::size_t items) {
        std::size_t size = 16;
        while (size < items && size < (std::size_t{1} << 17)) size *= 2;
        slots_.assign(size, EdgeSlot{0, kNone, kNone, 0});
        used_ = 0;
    }
    void add(std::vector<HalfEdge>& half, uint32_t i) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        half[i].next = kNone;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = mix(half[i].edge) & mask;; at = (at + 1) & mask) {
            EdgeSlot& s = slots_[at];
            if (s.head == kNone) {
                s = {half[i].edge, i, i, 1};
                ++used_;
                return;
            }
            if (s.edge == half[i].edge) {
                half[s.tail].next = i;
                s.tail = i;
                ++s.users;
                return;
            }
        }
    }
    const std::vector<EdgeSlot>& slots() const { return slots_; }

  private:
    void grow() {
        std::vector<EdgeSlot> old(slots_.size() * 2, EdgeSlot{0, kNone, kNone, 0});
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const EdgeSlot& s : old) {
            if (s.head == kNone) continue;
            std::size_t at = mix(s.edge) & mask;
            while (slots_[at].head != kNone) at = (at + 1) & mask;
            slots_[at] = s;
        }
    }
    std::vector<EdgeSlot> slots_;
    std::size_t used_ = 0;
};

inline uint64_t edge_of(uint32_t a, uint32_t b) {
    return a < b ? uint64_t{a} << 32 | b : uint64_t{b} << 32 | a;
}

// Lists the half-edges of the facets that have edges by the bucket of the
// edge they run along; those of facets without edges get kNoEdges.
std::vector<uint64_t> bucket_half_edges(const IndexedMesh& mesh, uint16_t* ids, uint32_t* list,
                                        uint32_t* across, int bits) {
    const uint32_t* corners = mesh.corners.get();
    const uint64_t range = static_cast<uint64_t>(std::max<int64_t>(mesh.vertex_ids, 1));
    std::vector<uint64_t> start;
    sort_into_buckets(3 * mesh.facets, bits, ids, list, start, [&](int64_t h) -> uint16_t {
        const uint32_t* v = corners + (h - h % 3);
        if (!has_edges(v)) {
            across[h] = kNoEdges;
            return kSkip;
        }
        const int k = static_cast<int>(h % 3);
        const uint64_t lower = std::min(v[k], v[k == 2 ? 0 : k + 1]);
        return static_cast<uint16_t>((lower << bits) / range);
    });
    return start;
}

// One edge's group of half-edges: its counts, and what lies across it for
// each of its facets.
void settle_edge(const EdgeSlot& e, const std::vector<HalfEdge>& half, uint32_t* across,
                 std::vector<uint32_t>& thirds, EdgeCounts& n) {
    const HalfEdge& lead = half[e.head];
    const uint32_t leader = lead.item / 3;
    ++n.edges;
    if (e.users == 1) {
        ++n.open;
        across[lead.item] = kOpen;
        return;
    }
    const HalfEdge& second = half[lead.next];
    if (e.users == 2) {
        const uint32_t against = lead.upward == second.upward ? kAgainst : 0;
        n.inconsistent += against != 0;
        across[lead.item] = second.item / 3 | against;
        across[second.item] = leader | against;
    } else {
        ++n.non_manifold;
        across[lead.item] = second.item / 3 | kNonManifold;
        for (uint32_t i = lead.next; i != kNone; i = half[i].next)
            across[half[i].item] = leader | kNonManifold;
    }
    // Facets on the same three vertices meet at all three edges; they are
    // counted at the edge of their two lowest vertices only.
    const uint32_t high = static_cast<uint32_t>(e.edge);
    thirds.clear();
    for (uint32_t i = lead.next; i != kNone; i = half[i].next)
        if (half[i].third > high) thirds.push_back(half[i].third);
    if (thirds.empty()) return;
    if (lead.third > high) thirds.push_back(lead.third);
    std::sort(thirds.begin(), thirds.end());
    n.duplicates += static_cast<int64_t>(thirds.size()) -
                    (std::unique(thirds.begin(), thirds.end()) - thirds.begin());
}

// Settles every bucket's edges. False when memory is short.
bool settle_buckets(const IndexedMesh& mesh, const uint32_t* list,
                    const std::vector<uint64_t>& start, uint32_t* across, EdgeCounts& out,
                    const Stop& stop) {
    const uint32_t* corners = mesh.corners.get();
    const int64_t buckets = static_cast<int64_t>(start.size()) - 1;
    int64_t edges = 0, open = 0, non_manifold = 0, inconsistent = 0, duplicates = 0;
    std::atomic<bool> failed = false;
#pragma omp parallel reduction(+ : edges, open, non_manifold, inconsistent, duplicates) if (3 * mesh.facets >= kParallelMin)
    {
        std::vector<HalfEdge> half;
        EdgeTable table;
        std::vector<uint32_t> thirds;
        EdgeCounts n;
#pragma omp for schedule(monotonic : dynamic, 8)
        for (int64_t b = 0; b < buckets; ++b) {
            if (failed || cancelled(stop)) continue;
            const uint32_t* in = list + start[b];
            const std::size_t count = start[b + 1] - start[b];
            try {
                half.resize(count);
                table.start(count);
            } catch (const std::bad_alloc&) {
                failed = true;
                continue;
            }
            for (std::size_t i = 0; i < count; ++i) {
                const uint32_t item = in[i];
                const uint32_t* v = corners + (item - item % 3);
                const int k = static_cast<int>(item % 3);
                const uint32_t from = v[k], to = v[(k + 1) % 3];
                half[i] = {edge_of(from, to), v[(k + 2) % 3], item, from < to, kNone};
            }
            for (std::size_t i = 0; i < count; ++i) table.add(half, static_cast<uint32_t>(i));
            for (const EdgeSlot& e : table.slots())
                if (e.head != kNone) settle_edge(e, half, across, thirds, n);
        }
        edges += n.edges, open += n.open, non_manifold += n.non_manifold;
        inconsistent += n.inconsistent, duplicates += n.duplicates;
    }
    out.edges = edges, out.open = open, out.non_manifold = non_manifold;
    out.inconsistent = inconsistent, out.duplicates = duplicates;
    return !failed.load();
}

// Joins each facet with the facets across its edges and counts the sets.
int64_t count_shells(const IndexedMesh& mesh, const uint32_t* across, uint32_t* parent) {
    const int64_t facets = mesh.facets;
    const bool parallel = facets >= kParallelMin;
#pragma omp parallel for schedule(static) if (parallel)
    for (int64_t f = 0; f < facets; ++f) parent[f] = static_cast<uint32_t>(f);
    const FacetSets sets(parent);
#pragma omp parallel for schedule(static) if (parallel)
    for (int64_t f = 0; f < facets; ++f) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = across[3 * f + k];
            if (a == kOpen || a == kNoEdges) continue;
            // Every link is met from its higher facet as well.
            const uint32_t other = a & kFacetBits;
            if (other < f) sets.join(static_cast<uint32_t>(f), other);
        }
    }
    int64_t shells = 0;
#pragma omp parallel for schedule(static) reduction(+ : shells) if (parallel)
    for (int64_t f = 0; f < facets; ++f)
        shells += has_edges(mesh.corners.get() + 3 * f) && parent[f] == static_cast<uint32_t>(f);
    return shells;
}

} // namespace

bool count_edges(const IndexedMesh& mesh, uint32_t* across, EdgeCounts& out, const Stop& stop) {
    out = {};
    const std::size_t items = static_cast<std::size_t>(3 * mesh.facets);
    Buffer<uint16_t> ids(items);
    Buffer<uint32_t> list(items);
    if (!ids || !list) return false;
    const std::vector<uint64_t> start =
        bucket_half_edges(mesh, ids.get(), list.get(), across, bucket_bits(3 * mesh.facets));
    ids.reset();
    if (cancelled(stop)) return true;
    if (!settle_buckets(mesh, list.get(), start, across, out, stop)) return false;
    if (cancelled(stop)) return true;
    out.shells = count_shells(mesh, across, /* parent, in the list's place */ list.get());
    return true;
}

} // namespace engine::report
