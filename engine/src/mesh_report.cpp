#include "mesh_report.h"

#include "huge_pages.h"
#include "store.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

bool cancelled(const int32_t* cancel) {
    return cancel != nullptr && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0;
}

// An uninitialised array of its own allocation, freed with it.
template <class T> class Buffer {
  public:
    explicit Buffer(std::size_t count) {
        const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(T);
        data_ = static_cast<T*>(std::malloc(bytes));
        if (data_ != nullptr) advise_huge_pages(data_, bytes);
    }
    ~Buffer() { std::free(data_); }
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
// holds list[start[b]] .. list[start[b + 1] - 1]. `bucket_of(i)` gives item
// i's bucket (below 1 << bits) or kSkip, and is called once for each item.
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
                for (std::size_t b = 0; b < buckets; ++b)
                    start[b + 1] += counts[u * buckets + b];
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
inline bool corners_of(const MeshJob& job, const uint32_t* c, const PointRecord* p[3],
                       int& bad) {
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
Sums measure_geometry(const MeshJob& job, const int32_t* cancel) {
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
    void start(std::size_t items) {
        std::size_t size = 16;
        while (size < 2 * items && size < (std::size_t{1} << 16)) size *= 2;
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

// Replaces every corner left in by its vertex: the point of the first corner
// with the same position. Returns the number of vertices.
int64_t find_vertices(MeshJob& job, uint16_t* ids, uint32_t* list, const int32_t* cancel,
                      bool& short_of_memory) {
    uint32_t* corners = job.corners;
    const PointRecord* points = job.points;
    const int64_t n = 3 * job.facets;
    const int bits = bucket_bits(n);
    std::vector<uint64_t> start;
    sort_into_buckets(n, bits, ids, list, start, [&](int64_t c) -> uint16_t {
        if (corners[c] == kNone) return kSkip;
        return bucket_of_hash(hash_of(key_of(points[corners[c]])), bits);
    });
    if (cancelled(cancel)) return 0;

    const int64_t buckets = int64_t{1} << bits;
    int64_t vertices = 0;
    std::atomic<bool> failed = false;
#pragma omp parallel reduction(+ : vertices) if (n >= kParallelMin)
    {
        VertexTable table;
#pragma omp for schedule(dynamic, 8)
        for (int64_t b = 0; b < buckets; ++b) {
            if (failed || cancelled(cancel)) continue;
            const uint64_t first = start[b], last = start[b + 1];
            try {
                table.start(last - first);
                for (uint64_t i = first; i < last; ++i) {
                    // The corners ahead, then the points they name, on their way in.
                    if (i + 16 < last) __builtin_prefetch(&corners[list[i + 16]]);
                    if (i + 8 < last) __builtin_prefetch(&points[corners[list[i + 8]]]);
                    const uint32_t c = list[i];
                    const uint32_t point = corners[c];
                    const Key k = key_of(points[point]);
                    corners[c] = table.find_or_add(k, hash_of(k), point, vertices);
                }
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
            if (std::atomic_ref<uint32_t>(parent_[a]).compare_exchange_strong(
                    expected, b, std::memory_order_acq_rel))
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
    bool operator<(const HalfEdge& o) const {
        return edge != o.edge ? edge < o.edge : third != o.third ? third < o.third : item < o.item;
    }
};

inline uint64_t edge_of(uint32_t a, uint32_t b) {
    return a < b ? uint64_t{a} << 32 | b : uint64_t{b} << 32 | a;
}

// Counts the edges of every group of half-edges on the same two vertices and
// joins the facets around each; `parent` gets each facet's set.
EdgeCounts find_edges(MeshJob& job, uint16_t* ids, uint32_t* list, uint32_t* parent,
                      const int32_t* cancel, bool& short_of_memory) {
    const uint32_t* corners = job.corners;
    const int64_t n = 3 * job.facets;
    const int bits = bucket_bits(n);
    std::vector<uint64_t> start;
    sort_into_buckets(n, bits, ids, list, start, [&](int64_t h) -> uint16_t {
        const uint32_t* v = corners + (h - h % 3);
        if (!has_edges(v)) return kSkip;
        const int k = static_cast<int>(h % 3);
        return bucket_of_hash(mix(edge_of(v[k], v[k == 2 ? 0 : k + 1])), bits);
    });
    if (cancelled(cancel)) return {};

#pragma omp parallel for schedule(static) if (job.facets >= kParallelMin)
    for (int64_t f = 0; f < job.facets; ++f) parent[f] = static_cast<uint32_t>(f);
    const FacetSets sets(parent);

    const int64_t buckets = int64_t{1} << bits;
    int64_t edges = 0, open = 0, non_manifold = 0, inconsistent = 0, duplicates = 0;
    std::atomic<bool> failed = false;
#pragma omp parallel reduction(+ : edges, open, non_manifold, inconsistent, duplicates) if (n >= kParallelMin)
    {
        std::vector<HalfEdge> group;
#pragma omp for schedule(dynamic, 8)
        for (int64_t b = 0; b < buckets; ++b) {
            if (failed || cancelled(cancel)) continue;
            const uint64_t first = start[b], last = start[b + 1];
            try {
                group.resize(last - first);
            } catch (const std::bad_alloc&) {
                failed = true;
                continue;
            }
            for (uint64_t i = first; i < last; ++i) {
                if (i + 16 < last) __builtin_prefetch(&corners[list[i + 16] - list[i + 16] % 3]);
                const uint32_t item = list[i];
                const uint32_t* v = corners + (item - item % 3);
                const int k = static_cast<int>(item % 3);
                const uint32_t from = v[k], to = v[(k + 1) % 3], third = v[(k + 2) % 3];
                group[i - first] = {edge_of(from, to), third, item};
            }
            std::sort(group.begin(), group.end());
            for (std::size_t g = 0; g < group.size();) {
                std::size_t e = g + 1;
                while (e < group.size() && group[e].edge == group[g].edge) ++e;
                const std::size_t users = e - g;
                ++edges;
                if (users == 1) ++open;
                if (users >= 3) ++non_manifold;
                if (users == 2) {
                    // A half-edge runs upward when it leaves from the lower vertex.
                    auto upward = [&](const HalfEdge& h) {
                        const uint32_t* v = corners + (h.item - h.item % 3);
                        return v[h.item % 3] < v[(h.item % 3 + 1) % 3];
                    };
                    if (upward(group[g]) == upward(group[g + 1])) ++inconsistent;
                }
                // Facets on the same three vertices meet at all three edges; they
                // are counted at the edge of their two lowest vertices only.
                const uint32_t high = static_cast<uint32_t>(group[g].edge);
                for (std::size_t r = g; r < e;) {
                    std::size_t s = r + 1;
                    while (s < e && group[s].third == group[r].third) ++s;
                    if (group[r].third > high) duplicates += static_cast<int64_t>(s - r - 1);
                    r = s;
                }
                for (std::size_t i = g + 1; i < e; ++i) sets.join(group[g].item / 3, group[i].item / 3);
                g = e;
            }
        }
    }
    short_of_memory = failed.load();
    return {edges, open, non_manifold, inconsistent, duplicates};
}

int64_t count_shells(const MeshJob& job, const uint32_t* parent) {
    int64_t shells = 0;
#pragma omp parallel for schedule(static) reduction(+ : shells) if (job.facets >= kParallelMin)
    for (int64_t f = 0; f < job.facets; ++f)
        shells += has_edges(job.corners + 3 * f) && parent[f] == static_cast<uint32_t>(f);
    return shells;
}

} // namespace

MeshJob::~MeshJob() {
    std::free(corners);
}

bool take_corners(const Store& s, MeshJob& job) {
    if (!s.has_model()) return false;
    const int64_t facets = s.triangle_count;
    // Items are numbered 3 x facet + corner in 32 bits, kNone apart.
    if (3 * facets >= kNone) return false;
    const std::size_t bytes = std::max<std::size_t>(3 * facets, 1) * sizeof(uint32_t);
    auto* c = static_cast<uint32_t*>(std::malloc(bytes));
    if (c == nullptr) return false;
    advise_huge_pages(c, bytes);
    const TriangleRecord* t = s.triangles.data() + 1;
#pragma omp parallel for schedule(static) if (facets >= kParallelMin)
    for (int64_t f = 0; f < facets; ++f) {
        c[3 * f] = static_cast<uint32_t>(t[f].P1);
        c[3 * f + 1] = static_cast<uint32_t>(t[f].P2);
        c[3 * f + 2] = static_cast<uint32_t>(t[f].P3);
    }
    std::free(job.corners);
    job.corners = c;
    job.points = s.points.data();
    job.point_count = s.point_count;
    job.facets = facets;
    job.ran = false;
    return true;
}

namespace {

int32_t run(MeshJob& job, kelvra_mesh_report& report, const int32_t* cancel) {
    if (job.ran) return KELVRA_REPORT_NO_MODEL;
    job.ran = true;
    report.facets = job.facets;

    const Sums sums = measure_geometry(job, cancel);
    if (cancelled(cancel)) return KELVRA_REPORT_CANCELLED;

    const std::size_t items = static_cast<std::size_t>(3 * job.facets);
    Buffer<uint16_t> ids(items);
    Buffer<uint32_t> list(items);
    Buffer<uint32_t> parent(static_cast<std::size_t>(job.facets));
    if (!ids || !list || !parent) return KELVRA_REPORT_NO_MEMORY;
    bool short_of_memory = false;
    const int64_t vertices = find_vertices(job, ids.get(), list.get(), cancel, short_of_memory);
    if (short_of_memory) return KELVRA_REPORT_NO_MEMORY;
    if (cancelled(cancel)) return KELVRA_REPORT_CANCELLED;
    const EdgeCounts e =
        find_edges(job, ids.get(), list.get(), parent.get(), cancel, short_of_memory);
    if (short_of_memory) return KELVRA_REPORT_NO_MEMORY;
    if (cancelled(cancel)) return KELVRA_REPORT_CANCELLED;

    report.vertices = vertices;
    report.nan_corners = sums.nan_corners;
    report.nan_facets = sums.nan_facets;
    report.shells = count_shells(job, parent.get());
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
    const int32_t status = run(job, report, cancel);
    if (status != KELVRA_REPORT_DONE) report = {};
    return status;
}

} // namespace engine

extern "C" {

struct kelvra_mesh_job {
    engine::MeshJob job;
};

// No exception crosses the library's edge: a shortage of memory is a status.
kelvra_mesh_job* kelvra_mesh_job_begin(void) {
    auto* handle = new (std::nothrow) kelvra_mesh_job;
    if (handle != nullptr && !engine::take_corners(engine::store(), handle->job)) {
        delete handle;
        return nullptr;
    }
    return handle;
}

int32_t kelvra_mesh_job_run(kelvra_mesh_job* job, kelvra_mesh_report* report,
                               const int32_t* cancel) {
    try {
        return engine::run_mesh_report(job->job, *report, cancel);
    } catch (const std::bad_alloc&) {
        *report = {};
        return KELVRA_REPORT_NO_MEMORY;
    }
}

void kelvra_mesh_job_free(kelvra_mesh_job* job) {
    delete job;
}

int32_t kelvra_measure_mesh(kelvra_mesh_report* report) {
    *report = {};
    if (!engine::store().has_model()) return KELVRA_REPORT_NO_MODEL;
    kelvra_mesh_job* job = kelvra_mesh_job_begin();
    if (job == nullptr) return KELVRA_REPORT_NO_MEMORY;
    const int32_t status = kelvra_mesh_job_run(job, report, nullptr);
    kelvra_mesh_job_free(job);
    return status;
}

} // extern "C"
