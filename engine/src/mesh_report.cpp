#include "mesh_report.h"

#include "huge_pages.h"
#include "store.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <omp.h>
#include <vector>

namespace engine {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu; // a corner left out: its facet has a NaN corner
constexpr uint16_t kSkip = 0xFFFF;      // an item in no bucket
constexpr int kMostBucketBits = 15;
constexpr int64_t kItemsPerBucket = 2048;  // a bucket's table then fits a core's L2
constexpr int64_t kFacetsPerBlock = 65536; // sums are made block by block, in order
constexpr int64_t kParallelMin = 16384;

// Models built so far: a job measures the one it began on, and stops when
// another is built.
std::atomic<uint64_t> models_built{0};
std::mutex running_mutex;
std::condition_variable none_running;
int running = 0;

// What ends a run early: the caller's flag, or a new model.
struct Stop {
    const int32_t* flag;
    uint64_t model;
};
bool cancelled(const Stop& stop) {
    return (stop.flag != nullptr && __atomic_load_n(stop.flag, __ATOMIC_RELAXED) != 0) ||
           models_built.load() != stop.model;
}

// An uninitialised array of its own allocation, freed with it.
template <class T> class Buffer {
  public:
    explicit Buffer(std::size_t count) {
        const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(T);
        data_ = static_cast<T*>(std::malloc(bytes));
        if (data_ != nullptr) advise_huge_pages(data_, bytes);
    }
    ~Buffer() { reset(); }
    void reset() {
        std::free(data_);
        data_ = nullptr;
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    explicit operator bool() const { return data_ != nullptr; }
    T* get() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }

  private:
    T* data_ = nullptr;
};

inline uint64_t mix(uint64_t x) {
    x ^= x >> 32;
    x *= 0xd6e8feb86659fd93ull;
    x ^= x >> 32;
    x *= 0xd6e8feb86659fd93ull;
    x ^= x >> 32;
    return x;
}

// A position's bits, with -0 as +0.
struct Key {
    uint32_t x, y, z;
};
inline uint32_t bits_of(float f) {
    const uint32_t u = std::bit_cast<uint32_t>(f);
    return u == 0x80000000u ? 0 : u;
}
inline Key key_of(const PointRecord& p) {
    return {bits_of(p.X0), bits_of(p.Y0), bits_of(p.Z0)};
}
inline uint64_t hash_of(const Key& k) {
    return mix((uint64_t{k.x} << 32 | k.y) ^ mix(k.z + 0x9e3779b97f4a7c15ull));
}

// The bits of a bucket number for `items` items: about kItemsPerBucket each.
int bucket_bits(int64_t items) {
    int bits = 0;
    while (bits < kMostBucketBits && (items >> bits) > kItemsPerBucket) ++bits;
    return bits;
}
inline uint16_t bucket_of_hash(uint64_t h, int bits) {
    return bits == 0 ? 0 : static_cast<uint16_t>(h >> (64 - bits));
}

// Items 0..n-1 listed bucket by bucket, each bucket's items ascending: bucket b
// holds list[start[b]] .. list[start[b + 1] - 1], entry(i) for item i.
// `bucket_of(i)` gives item i's bucket (below 1 << bits) or kSkip.
template <class Entry, class BucketOf, class EntryOf>
void sort_into_buckets(int64_t n, int bits, uint16_t* ids, Entry* list,
                       std::vector<uint64_t>& start, BucketOf bucket_of, EntryOf entry) {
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
            if (b != kSkip) list[mine[b]++] = entry(i);
        }
    }
}

// ---- Geometry: box, area, volume, NaN and degenerate facets ----

struct Sums {
    double area = 0, volume6 = 0, moment[3] = {0, 0, 0};
    double normal[3] = {0, 0, 0}; // sum of the facets' doubled area vectors
    double origin[3] = {0, 0, 0}; // where volume6 and moment are taken from
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    bool any = false;
    int64_t nan_corners = 0, nan_facets = 0, degenerate = 0;

    void widen(const PointRecord& p) {
        const float v[3] = {p.X0, p.Y0, p.Z0};
        for (int a = 0; a < 3; ++a) {
            if (!any || v[a] < low[a]) low[a] = v[a];
            if (!any || v[a] > high[a]) high[a] = v[a];
        }
    }
    void add(const Sums& s) {
        area += s.area, volume6 += s.volume6;
        for (int a = 0; a < 3; ++a) {
            moment[a] += s.moment[a];
            normal[a] += s.normal[a];
            if (s.any && (!any || s.low[a] < low[a])) low[a] = s.low[a];
            if (s.any && (!any || s.high[a] > high[a])) high[a] = s.high[a];
        }
        any = any || s.any;
        nan_corners += s.nan_corners, nan_facets += s.nan_facets, degenerate += s.degenerate;
    }
};

inline bool finite(const PointRecord& p) {
    return std::isfinite(p.X0) && std::isfinite(p.Y0) && std::isfinite(p.Z0);
}

// The corners of a facet, or null when one names no point or is not finite.
inline bool corners_of(const MeshJob& job, const uint32_t* c, const PointRecord* p[3], int& bad) {
    bad = 0;
    for (int k = 0; k < 3; ++k) {
        if (c[k] > job.point_count || !finite(job.points[c[k]])) {
            ++bad;
            p[k] = nullptr;
        } else {
            p[k] = &job.points[c[k]];
        }
    }
    return bad == 0;
}

// Sums facet by facet in blocks, so that the result is the same on any
// number of cores. Volumes are summed from the first usable corner, near the
// model, so that a part far from the origin keeps its precision; a surface
// that is not closed encloses nothing, and its estimate is the usual one
// from the origin, which differs by origin . (sum of the facets' doubled
// area vectors), zero when closed. Facets with a NaN corner have their
// corners set to kNone.
Sums measure_geometry(const MeshJob& job, const Stop& cancel) {
    uint32_t* corners = job.corners;
    double origin[3] = {0, 0, 0};
    for (int64_t f = 0; f < job.facets; ++f) {
        const PointRecord* p[3];
        int bad;
        if (corners_of(job, corners + 3 * f, p, bad)) {
            origin[0] = p[0]->X0, origin[1] = p[0]->Y0, origin[2] = p[0]->Z0;
            break;
        }
    }
    const int64_t blocks = (job.facets + kFacetsPerBlock - 1) / kFacetsPerBlock;
    std::vector<Sums> found(blocks);
#pragma omp parallel for schedule(dynamic) if (blocks > 1)
    for (int64_t k = 0; k < blocks; ++k) {
        if (cancelled(cancel)) continue;
        Sums s;
        const int64_t end = std::min(job.facets, (k + 1) * kFacetsPerBlock);
        for (int64_t f = k * kFacetsPerBlock; f < end; ++f) {
            uint32_t* c = corners + 3 * f;
            const PointRecord* p[3];
            int bad;
            if (!corners_of(job, c, p, bad)) {
                s.nan_corners += bad, ++s.nan_facets;
                c[0] = c[1] = c[2] = kNone;
                continue;
            }
            double q[3][3];
            for (int i = 0; i < 3; ++i) {
                q[i][0] = p[i]->X0 - origin[0];
                q[i][1] = p[i]->Y0 - origin[1];
                q[i][2] = p[i]->Z0 - origin[2];
                s.widen(*p[i]);
                s.any = true;
            }
            const double u[3] = {q[1][0] - q[0][0], q[1][1] - q[0][1], q[1][2] - q[0][2]};
            const double v[3] = {q[2][0] - q[0][0], q[2][1] - q[0][1], q[2][2] - q[0][2]};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
            const double square = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
            if (square == 0) ++s.degenerate;
            s.area += 0.5 * std::sqrt(square);
            for (int a = 0; a < 3; ++a) s.normal[a] += n[a];
            // Six times the tetrahedron the facet makes with the origin.
            const double v6 = q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) +
                              q[0][1] * (q[1][2] * q[2][0] - q[1][0] * q[2][2]) +
                              q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
            s.volume6 += v6;
            for (int a = 0; a < 3; ++a) s.moment[a] += v6 * (q[0][a] + q[1][a] + q[2][a]);
        }
        found[k] = s;
    }
    Sums total;
    for (const Sums& s : found) total.add(s);
    std::copy(origin, origin + 3, total.origin);
    return total;
}

// ---- Vertices ----

struct VertexSlot {
    Key key;
    uint32_t vertex; // kNone: empty
};

// A bucket's open-addressing table of positions, kept by its thread.
class VertexTable {
  public:
    // Room for half as many vertices as corners at first: most vertices are
    // met by several corners.
    void start(std::size_t items) {
        std::size_t size = 16;
        while (2 * size < items && size < (std::size_t{1} << 16)) size *= 2;
        slots_.assign(size, VertexSlot{{}, kNone});
        used_ = 0;
    }
    // The vertex of the position, which becomes `point` when new.
    uint32_t find_or_add(const Key& k, uint64_t h, uint32_t point, int64_t& added) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            VertexSlot& s = slots_[i];
            if (s.vertex == kNone) {
                s = {k, point};
                ++used_, ++added;
                return point;
            }
            if (s.key.x == k.x && s.key.y == k.y && s.key.z == k.z) return s.vertex;
        }
    }

  private:
    void grow() {
        std::vector<VertexSlot> old(slots_.size() * 2, VertexSlot{{}, kNone});
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const VertexSlot& s : old) {
            if (s.vertex == kNone) continue;
            std::size_t i = hash_of(s.key) & mask;
            while (slots_[i].vertex != kNone) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    std::vector<VertexSlot> slots_;
    std::size_t used_ = 0;
};

// A corner listed by the bucket of its position, with the point it names.
struct CornerEntry {
    uint32_t point, corner;
};

// Where a position's corners are listed: a cell of a grid over the box, so
// that a bucket holds corners of one part of the model, which a file keeps
// near each other, and its points are read from few places; by hash when
// one cell would hold too many of them.
class PositionBuckets {
  public:
    static constexpr int kSide = 24; // 13824 cells, below kSkip

    PositionBuckets(const MeshJob& job, const Sums& sums, int hash_bits) : bits_(hash_bits) {
        for (int a = 0; a < 3; ++a) {
            low_[a] = sums.low[a];
            const double size = static_cast<double>(sums.high[a]) - sums.low[a];
            scale_[a] = size > 0 ? kSide / size : 0;
        }
        // A sample of the corners says whether the cells share them out.
        std::vector<uint32_t> sample(kSide * kSide * kSide, 0);
        const int64_t n = 3 * job.facets;
        const int64_t step = std::max<int64_t>(1, n / 65536);
        int64_t taken = 0;
        uint32_t most = 0;
        for (int64_t c = 0; c < n; c += step) {
            if (job.corners[c] == kNone) continue;
            most = std::max(most, ++sample[cell_of(job.points[job.corners[c]])]);
            ++taken;
        }
        by_cell_ = taken > 0 && most * int64_t{20} <= taken;
    }
    int bits() const { return by_cell_ ? 14 : bits_; }
    uint16_t bucket_of(const PointRecord& p) const {
        return by_cell_ ? cell_of(p) : bucket_of_hash(hash_of(key_of(p)), bits_);
    }

  private:
    uint16_t cell_of(const PointRecord& p) const {
        auto q = [&](float v, int a) {
            const int i = static_cast<int>((v - low_[a]) * scale_[a]);
            return std::clamp(i, 0, kSide - 1);
        };
        return static_cast<uint16_t>((q(p.X0, 0) * kSide + q(p.Y0, 1)) * kSide + q(p.Z0, 2));
    }
    double low_[3], scale_[3];
    int bits_;
    bool by_cell_ = false;
};

// Replaces every corner left in by its vertex: the point of the first corner
// with the same position. Returns the number of vertices.
int64_t find_vertices(MeshJob& job, const Sums& sums, uint16_t* ids, CornerEntry* list,
                      const Stop& cancel, bool& short_of_memory) {
    uint32_t* corners = job.corners;
    const PointRecord* points = job.points;
    const int64_t n = 3 * job.facets;
    const PositionBuckets place(job, sums, bucket_bits(n));
    const int bits = place.bits();
    std::vector<uint64_t> start;
    sort_into_buckets(
        n, bits, ids, list, start,
        [&](int64_t c) -> uint16_t {
            return corners[c] == kNone ? kSkip : place.bucket_of(points[corners[c]]);
        },
        [&](int64_t c) {
            return CornerEntry{corners[c], static_cast<uint32_t>(c)};
        });
    if (cancelled(cancel)) return 0;

    const int64_t buckets = static_cast<int64_t>(start.size()) - 1;
    int64_t vertices = 0;
    std::atomic<bool> failed = false;
#pragma omp parallel reduction(+ : vertices) if (n >= kParallelMin)
    {
        VertexTable table;
        std::vector<Key> keys;
#pragma omp for schedule(dynamic, 8)
        for (int64_t b = 0; b < buckets; ++b) {
            if (failed || cancelled(cancel)) continue;
            const CornerEntry* in = list + start[b];
            const std::size_t count = start[b + 1] - start[b];
            try {
                keys.resize(count);
                table.start(count);
                // The positions first: loads that wait for nothing, which the
                // core overlaps.
                for (std::size_t i = 0; i < count; ++i) keys[i] = key_of(points[in[i].point]);
                for (std::size_t i = 0; i < count; ++i)
                    corners[in[i].corner] =
                        table.find_or_add(keys[i], hash_of(keys[i]), in[i].point, vertices);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
    }
    short_of_memory = failed.load();
    return vertices;
}

// ---- Edges and shells ----

struct EdgeCounts {
    int64_t edges = 0, open = 0, non_manifold = 0, inconsistent = 0, duplicates = 0;
};

// A facet with a NaN corner or two corners on one vertex has no edges.
inline bool has_edges(const uint32_t* v) {
    return v[0] != kNone && v[0] != v[1] && v[1] != v[2] && v[0] != v[2];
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
// edge they run along: a range of its lower vertex, so that a bucket holds
// half-edges of one part of the model, whose corners lie near each other.
std::vector<uint64_t> bucket_half_edges(const MeshJob& job, uint16_t* ids, uint32_t* list,
                                        int bits) {
    const uint32_t* corners = job.corners;
    // Vertices are points 0..point_count.
    const uint64_t range = static_cast<uint64_t>(job.point_count) + 1;
    std::vector<uint64_t> start;
    sort_into_buckets(
        3 * job.facets, bits, ids, list, start,
        [&](int64_t h) -> uint16_t {
            const uint32_t* v = corners + (h - h % 3);
            if (!has_edges(v)) return kSkip;
            const int k = static_cast<int>(h % 3);
            const uint64_t lower = std::min(v[k], v[k == 2 ? 0 : k + 1]);
            return static_cast<uint16_t>((lower << bits) / range);
        },
        [](int64_t h) { return static_cast<uint32_t>(h); });
    return start;
}

// Counts the edges of every group of half-edges on the same two vertices.
// Each half-edge but the first of its group gets in `link` the facet of the
// first, the facets to join into shells afterwards in facet order, where a
// model's neighbours lie near each other; the first gets kNone.
EdgeCounts count_edges(const MeshJob& job, const uint32_t* list, const std::vector<uint64_t>& start,
                       uint32_t* link, const Stop& cancel, bool& short_of_memory) {
    const uint32_t* corners = job.corners;
    const int64_t buckets = static_cast<int64_t>(start.size()) - 1;
    int64_t edges = 0, open = 0, non_manifold = 0, inconsistent = 0, duplicates = 0;
    std::atomic<bool> failed = false;
#pragma omp parallel reduction(+ : edges, open, non_manifold, inconsistent, duplicates) if (3 * job.facets >= kParallelMin)
    {
        std::vector<HalfEdge> half;
        EdgeTable table;
        std::vector<uint32_t> thirds;
#pragma omp for schedule(dynamic, 8)
        for (int64_t b = 0; b < buckets; ++b) {
            if (failed || cancelled(cancel)) continue;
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
            for (const EdgeSlot& e : table.slots()) {
                if (e.head == kNone) continue;
                const HalfEdge& lead = half[e.head];
                const uint32_t users = e.users;
                ++edges;
                if (users == 1) ++open;
                if (users >= 3) ++non_manifold;
                if (users == 2 && lead.upward == half[half[e.head].next].upward) ++inconsistent;
                // Facets on the same three vertices meet at all three edges; they
                // are counted at the edge of their two lowest vertices only.
                const uint32_t high = static_cast<uint32_t>(e.edge);
                link[lead.item] = kNone;
                const uint32_t leader = lead.item / 3;
                thirds.clear();
                for (uint32_t i = lead.next; i != kNone; i = half[i].next) {
                    link[half[i].item] = leader;
                    if (half[i].third > high) thirds.push_back(half[i].third);
                }
                if (thirds.empty()) continue;
                if (lead.third > high) thirds.push_back(lead.third);
                std::sort(thirds.begin(), thirds.end());
                duplicates += static_cast<int64_t>(thirds.size()) -
                              (std::unique(thirds.begin(), thirds.end()) - thirds.begin());
            }
        }
    }
    short_of_memory = failed.load();
    return {edges, open, non_manifold, inconsistent, duplicates};
}

// Joins the facets through their links and counts the sets.
int64_t count_shells(const MeshJob& job, const uint32_t* link, uint32_t* parent) {
    const int64_t facets = job.facets;
    const bool parallel = facets >= kParallelMin;
#pragma omp parallel for schedule(static) if (parallel)
    for (int64_t f = 0; f < facets; ++f) parent[f] = static_cast<uint32_t>(f);
    const FacetSets sets(parent);
#pragma omp parallel for schedule(static) if (parallel)
    for (int64_t f = 0; f < facets; ++f) {
        if (!has_edges(job.corners + 3 * f)) continue;
        for (int k = 0; k < 3; ++k)
            if (link[3 * f + k] != kNone) sets.join(static_cast<uint32_t>(f), link[3 * f + k]);
    }
    int64_t shells = 0;
#pragma omp parallel for schedule(static) reduction(+ : shells) if (parallel)
    for (int64_t f = 0; f < facets; ++f)
        shells += has_edges(job.corners + 3 * f) && parent[f] == static_cast<uint32_t>(f);
    return shells;
}

} // namespace

MeshJob::~MeshJob() {
    std::free(corners);
    std::free(taken);
}

bool take_corners(const Store& s, MeshJob& job) {
    if (!s.has_model()) return false;
    const int64_t facets = s.triangle_count;
    // Items are numbered 3 x facet + corner in 32 bits, kNone apart; such a
    // model would need a store of 220 GB.
    if (3 * facets >= kNone) return false;
    const std::size_t bytes = std::max<std::size_t>(3 * facets, 1) * sizeof(uint32_t);
    auto* c = static_cast<uint32_t*>(std::malloc(bytes));
    auto* taken = static_cast<uint32_t*>(std::malloc(bytes));
    if (c == nullptr || taken == nullptr) {
        std::free(c), std::free(taken);
        return false;
    }
    advise_huge_pages(c, bytes);
    const TriangleRecord* t = s.triangles.data() + 1;
#pragma omp parallel for schedule(static) if (facets >= kParallelMin)
    for (int64_t f = 0; f < facets; ++f) {
        c[3 * f] = static_cast<uint32_t>(t[f].P1);
        c[3 * f + 1] = static_cast<uint32_t>(t[f].P2);
        c[3 * f + 2] = static_cast<uint32_t>(t[f].P3);
    }
    std::memcpy(taken, c, bytes);
    std::free(job.corners), std::free(job.taken);
    job.corners = c;
    job.taken = taken;
    job.faults.reset();
    job.points = s.points.data();
    job.point_count = s.point_count;
    job.facets = facets;
    job.model = models_built.load();
    job.ran = false;
    return true;
}

uint64_t model_serial() {
    return models_built.load();
}

void stop_mesh_reports() {
    ++models_built;
    std::unique_lock lock(running_mutex);
    none_running.wait(lock, [] { return running == 0; });
}

namespace {

int32_t run(MeshJob& job, kelvra_mesh_report& report, const Stop& cancel) {
    report.facets = job.facets;

    const Sums sums = measure_geometry(job, cancel);
    if (cancelled(cancel)) return KELVRA_REPORT_CANCELLED;

    // Memory beyond the corners' 12 bytes a facet, in bytes a facet: 6 for
    // the bucket numbers and 24 of work, first the corners listed by
    // position, then the half-edges listed by edge and their links, then the
    // links and the facets' sets.
    const std::size_t items = static_cast<std::size_t>(3 * job.facets);
    Buffer<uint16_t> ids(items);
    Buffer<uint32_t> work(2 * items);
    if (!ids || !work) return KELVRA_REPORT_NO_MEMORY;
    bool short_of_memory = false;
    const int64_t vertices = find_vertices(
        job, sums, ids.get(), reinterpret_cast<CornerEntry*>(work.get()), cancel, short_of_memory);
    if (short_of_memory) return KELVRA_REPORT_NO_MEMORY;
    if (cancelled(cancel)) return KELVRA_REPORT_CANCELLED;
    // Each corner now names its vertex by a point: the faults' pass.
    job.faults = report_faults(job.corners, job.taken, static_cast<std::size_t>(job.facets),
                               static_cast<std::size_t>(job.point_count), job.model);

    uint32_t* list = work.get();
    uint32_t* link = work.get() + items;
    const std::vector<uint64_t> start =
        bucket_half_edges(job, ids.get(), list, bucket_bits(3 * job.facets));
    ids.reset();
    if (cancelled(cancel)) return KELVRA_REPORT_CANCELLED;
    const EdgeCounts e = count_edges(job, list, start, link, cancel, short_of_memory);
    if (short_of_memory) return KELVRA_REPORT_NO_MEMORY;
    if (cancelled(cancel)) return KELVRA_REPORT_CANCELLED;
    const int64_t shells = count_shells(job, link, /* parent, in the list's place */ list);

    report.vertices = vertices;
    report.nan_corners = sums.nan_corners;
    report.nan_facets = sums.nan_facets;
    report.shells = shells;
    report.edges = e.edges;
    report.open_edges = e.open;
    report.non_manifold_edges = e.non_manifold;
    report.inconsistent_edges = e.inconsistent;
    report.degenerate_facets = sums.degenerate;
    report.duplicate_facets = e.duplicates;
    report.area = sums.area;
    report.solid = e.edges > 0 && e.open == 0 && e.non_manifold == 0 && e.inconsistent == 0;
    if (report.solid) {
        report.volume = sums.volume6 / 6;
        if (sums.volume6 != 0)
            for (int a = 0; a < 3; ++a)
                report.center[a] = sums.origin[a] + sums.moment[a] / (4 * sums.volume6);
    } else {
        const double* o = sums.origin;
        const double* n = sums.normal;
        report.volume = (sums.volume6 + o[0] * n[0] + o[1] * n[1] + o[2] * n[2]) / 6;
    }
    report.has_box = sums.any;
    for (int a = 0; a < 3; ++a) {
        // + 0 turns a -0 into +0.
        report.min[a] = sums.low[a] + 0.0f;
        report.max[a] = sums.high[a] + 0.0f;
        report.size[a] = static_cast<double>(sums.high[a]) - sums.low[a];
    }
    return KELVRA_REPORT_DONE;
}

} // namespace

int32_t run_mesh_report(MeshJob& job, kelvra_mesh_report& report, const int32_t* cancel) {
    report = {};
    const Stop stop{cancel, job.model};
    {
        std::lock_guard lock(running_mutex);
        if (job.ran || cancelled(stop)) return KELVRA_REPORT_CANCELLED;
        job.ran = true;
        ++running;
    }
    const int32_t status = run(job, report, stop);
    {
        std::lock_guard lock(running_mutex);
        --running;
    }
    none_running.notify_all();
    if (status != KELVRA_REPORT_DONE) report = {};
    return status;
}

} // namespace engine
