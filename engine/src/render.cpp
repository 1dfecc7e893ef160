#include "render.h"

#include "background.h"
#include "band_bins.h"
#include "canvas.h"
#include "depth_sort.h"
#include "raster.h"
#include "scratch.h"
#include "store.h"
#include "team.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <omp.h>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

using canvas::raster::PointI;

// Below this many items one thread does the work: waking the others costs more.
constexpr std::size_t kParallelFrom = 1 << 14;
// Items a task takes at a time, at least and at most. Several pieces for each
// thread, handed out one by one, so that a thread the system holds back
// delays only its own piece.
constexpr std::size_t kFewestInPiece = 1 << 10, kMostInPiece = 1 << 13;
// Copies larger than this (beyond what the caches keep) bypass the caches.
constexpr std::size_t kStreamFrom = std::size_t{16} << 20;
// How far ahead records gathered in a new order are fetched, then what is
// known of their triangles, then the corners those records name (each read
// from what was fetched earlier).
constexpr std::size_t kRecordsAhead = 64, kKnownAhead = 44, kCornersAhead = 24;
// A culled frame packs the corners of all points when more than one of this
// many of its triangles needed corners the frame before: packed, they are
// read from a fifth of the memory, often from the cache.
constexpr std::size_t kCorneredShare = 8;

// Copies `bytes` from `src` to `dst`, writing past the caches where the
// processor can: for large outputs written once and not read again soon,
// which would otherwise first be read in, only to be overwritten.
inline void stream_copy(void* dst, const void* src, std::size_t bytes) {
#if defined(__SSE2__)
    auto* d = static_cast<char*>(dst);
    const auto* from = static_cast<const char*>(src);
    const std::size_t head = std::min(bytes, (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15);
    std::memcpy(d, from, head);
    d += head, from += head, bytes -= head;
    for (; bytes >= 64; bytes -= 64, d += 64, from += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 48), e);
    }
    for (; bytes >= 16; bytes -= 16, d += 16, from += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    std::memcpy(d, from, bytes);
    _mm_sfence(); // the streamed stores before anything that follows
#else
    std::memcpy(dst, src, bytes);
#endif
}

Team& render_team() {
    static Team team;
    return team;
}

// Runs body() on the frame's team, or on this thread alone when `work` is
// small; body's worksharing loops split among whichever threads run it.
template <class Body> void in_parallel(std::size_t work, std::size_t parallel_from, Body body) {
    Team& team = render_team();
    if (work < parallel_from || team.size() == 1) {
        body();
        return;
    }
    team.start_region();
#pragma omp parallel num_threads(team.size())
    {
        team.arrive();
        body();
    }
    team.end_region();
}

// The items of each piece of [0, n): four pieces a thread where that leaves
// them large enough.
std::size_t piece_size(std::size_t n) {
    const std::size_t quarters = 4 * static_cast<std::size_t>(render_team().most());
    return std::clamp((n + quarters - 1) / quarters, kFewestInPiece, kMostInPiece);
}

std::size_t pieces_of(std::size_t n) {
    const std::size_t size = piece_size(n);
    return (n + size - 1) / size;
}

// Within a parallel region (or alone): body(begin, end, piece) for the
// pieces of [0, n), handed out one at a time to whichever thread is free.
template <class Body> void each_piece(std::size_t n, Body body) {
    const std::size_t size = piece_size(n), count = pieces_of(n);
#pragma omp for schedule(dynamic, 1)
    for (std::size_t p = 0; p < count; ++p) body(p * size, std::min(n, (p + 1) * size), p);
}

// ---- What the raster draws ----

// A triangle with its corners rounded to frame pixels; `pos` is its place in
// its piece.
struct TriangleEntry {
    PointI p[3];
    uint32_t pixel; // lines: the outline; surfaces: the fill
    uint32_t pos;
};

// A disc's pixel box, x1 < x2 and y1 < y2, in one colour.
struct DiscEntry {
    int32_t x1, y1, x2, y2;
    uint32_t pixel;
    uint32_t pos;
};

inline bool same_picture(const TriangleEntry& a, const TriangleEntry& b) {
    return a.pixel == b.pixel && std::memcmp(a.p, b.p, sizeof a.p) == 0;
}
inline bool same_picture(const DiscEntry& a, const DiscEntry& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.pixel == b.pixel;
}

// ---- Buffers kept between frames ----

// What make_keys saw of one piece's keys.
struct KeySummary {
    bool ascending = true;
    uint32_t lowest = UINT32_MAX, highest = 0;
    bool corners_apart = false; // some key was made from corners read one by one
};

// A point's X and Y as the triangles read them; Z apart, since the depth
// pass needs only Z and reads it from a third of the memory.
struct Corner {
    float x, y;
};

struct RenderScratch {
    Scratch<float> z;        // Z of every point, record 0 included, when a triangle needs it
    Scratch<Corner> corners; // X, Y of every point, record 0 included
    // Of the triangles a file gives, their depth and facing (see file_triangle).
    Scratch<float> depth_of_file_triangle, facing_of_file_triangle;
    bool z_wanted = true; // the last frame met triangles whose corners lie apart
    // The last culled frame drew enough of its triangles that their corners
    // are better packed for it than read from the point records.
    bool corners_wanted = true;
    Scratch<KeyIndex> keys, keys_spare;
    Scratch<TriangleRecord> sorted;
    std::vector<KeySummary> summaries; // per piece
    BandBins<TriangleEntry> triangle_bins;
    BandBins<DiscEntry> disc_bins;
    std::vector<int32_t> band_order; // the order the bands are drawn in
    std::vector<std::size_t> band_sizes;
};

RenderScratch& scratch() {
    static RenderScratch s;
    return s;
}

// What the model part of a frame draws.
enum class ModelKind { None, Points, Lines, Surfaces };

// The model part of a frame, binned for a frame of `width` x `height`.
struct Model {
    ModelKind kind = ModelKind::None;
    int32_t width = 0, height = 0;
};

// ---- Steps 4 to 6 ----

// A corner index outside the store (a client's stl_SetData can write
// anything) reads as the zero record 0 instead of memory past the array.
inline uint32_t corner_index(int32_t index, int32_t point_count) {
    return static_cast<uint32_t>(index) <= static_cast<uint32_t>(point_count)
               ? static_cast<uint32_t>(index)
               : 0;
}

// Nearest integer, halves to even, as std::nearbyint in the default rounding
// mode, signed zeros included, without a library call.
inline double round_even(double v) {
    constexpr double kMagic = 6755399441055744.0; // 1.5 * 2^52
    if (!(std::fabs(v) < 0x1p51)) return std::nearbyint(v);
    return std::copysign((v + kMagic) - kMagic, v);
}

// The z of (P2 - P1) x (P3 - P1) from differences rounded to whole pixels.
inline float facing_of(Corner p1, Corner p2, Corner p3) {
    const double a = round_even(double{p3.x} - p1.x);
    const double b = round_even(double{p3.y} - p1.y);
    const double c = round_even(double{p3.x} - p2.x);
    const double e = round_even(double{p3.y} - p2.y);
    return static_cast<float>(a * e - b * c);
}

inline float depth_of(float z1, float z2, float z3) {
    return static_cast<float>((double{z1} + z2 + z3) / 3);
}

// Triangle k of a file, as a file leaves it: its corners are points 3k + 1,
// 3k + 2 and 3k + 3, in that order. For these the projection works out depth
// and facing while it reads the points in order, and the passes that visit
// the triangles in depth order read one word a triangle instead of its
// corners, scattered over memory. True, with k, when t is one of them.
inline bool file_triangle(const TriangleRecord& t, std::size_t file_triangles, uint32_t& k) {
    const auto p1 = static_cast<uint32_t>(t.P1);
    k = (p1 - 1) / 3;
    return p1 >= 1 && (p1 - 1) % 3 == 0 && static_cast<uint32_t>(t.P2) == p1 + 1 &&
           static_cast<uint32_t>(t.P3) == p1 + 2 && k < file_triangles;
}

// What the projection writes beside ScreenX and ScreenY; any may be null.
struct Projection {
    float* z = nullptr;       // records 0..N
    Corner* corners = nullptr; // records 0..N
    float* depth = nullptr;   // file triangles 0..N/3-1
    float* facing = nullptr;  // file triangles 0..N/3-1
};

// ScreenX, ScreenY of points 1..N, and what `out` asks for. Within a
// parallel region.
void project_points(PointRecord* points, int32_t n, const Projection& out) {
    const PointRecord& zero = points[0];
#pragma omp single nowait
    {
        if (out.z) out.z[0] = zero.Z;
        if (out.corners) out.corners[0] = {zero.X, zero.Y};
    }
    const auto count = static_cast<std::size_t>(n);
    each_piece((count + 2) / 3, [&](std::size_t begin, std::size_t end, std::size_t) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t first = 3 * k + 1, last = std::min(3 * k + 3, count);
            for (std::size_t i = first; i <= last; ++i) {
                PointRecord& p = points[i];
                // A point that has not moved since the last frame keeps its
                // record clean: a frame of an unturned model (a resized
                // window, a changed colour) writes none of them back.
                if (std::bit_cast<uint64_t>(Corner{p.ScreenX, p.ScreenY}) !=
                    std::bit_cast<uint64_t>(Corner{p.X, p.Y})) {
                    p.ScreenX = p.X;
                    p.ScreenY = p.Y;
                }
                if (out.z) out.z[i] = p.Z;
                if (out.corners) out.corners[i] = {p.X, p.Y};
            }
            if (last != 3 * k + 3) continue;
            const PointRecord &a = points[first], &b = points[first + 1], &c = points[first + 2];
            if (out.depth) out.depth[k] = depth_of(a.Z, b.Z, c.Z);
            if (out.facing) out.facing[k] = facing_of({a.X, a.Y}, {b.X, b.Y}, {c.X, c.Y});
        }
    });
}

// Whether the pieces' keys, each ascending on its own, ascend across the seams.
bool all_ascending(const KeyIndex* keys, std::size_t n, const std::vector<KeySummary>& pieces) {
    const std::size_t size = piece_size(n);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        if (!pieces[p].ascending) return false;
        if (p > 0 && keys[p * size - 1].key > keys[p * size].key) return false;
    }
    return true;
}

// keys[0..n) of one piece, with what they are like.
template <class KeyOf>
void make_keys(KeyIndex* keys, std::size_t begin, std::size_t end, KeySummary& summary,
               KeyOf key_of) {
    uint32_t last = 0, lowest = UINT32_MAX, highest = 0;
    bool up = true;
    for (std::size_t i = begin; i < end; ++i) {
        const uint32_t key = key_of(i);
        keys[i] = {key, static_cast<uint32_t>(i + 1)};
        up = up && (i == begin || last <= key);
        last = key;
        lowest = std::min(lowest, key);
        highest = std::max(highest, key);
    }
    summary.ascending = up;
    summary.lowest = lowest;
    summary.highest = highest;
}

// The sorted pairs, or nullptr when the keys ascend already (the order stays).
const KeyIndex* sort_keys(RenderScratch& sc, KeyIndex* keys, std::size_t n) {
    if (all_ascending(keys, n, sc.summaries)) return nullptr;
    KeyRange range{UINT32_MAX, 0};
    for (const KeySummary& p : sc.summaries)
        range.lowest = std::min(range.lowest, p.lowest),
        range.highest = std::max(range.highest, p.highest);
    return radix_sort({keys, n}, {sc.keys_spare.get(n), n}, render_team().size(), &range).data();
}

// A triangle's band entry from its corners; false when it draws nothing: a
// corner that does not round, or a triangle off the frame.
inline bool triangle_entry(Corner a, Corner b, Corner c, float cx, float cy, uint32_t pixel,
                           const Bands& bands, Staged<TriangleEntry>& out) {
    using canvas::raster::round_coord;
    PointI* p = out.e.p;
    if (!round_coord(cx + a.x, p[0].x) || !round_coord(cy + a.y, p[0].y) ||
        !round_coord(cx + b.x, p[1].x) || !round_coord(cy + b.y, p[1].y) ||
        !round_coord(cx + c.x, p[2].x) || !round_coord(cy + c.y, p[2].y))
        return false;
    if (std::max({p[0].x, p[1].x, p[2].x}) < 0 || std::min({p[0].x, p[1].x, p[2].x}) >= bands.width)
        return false;
    out.e.pixel = pixel;
    return bands.of(std::min({p[0].y, p[1].y, p[2].y}), std::max({p[0].y, p[1].y, p[2].y}), out.lo,
                    out.hi);
}

// Lines and surfaces: depth keys and the in-place sort, facing, projection,
// and the band bins in the final order.
Model prepare_triangles(Store& st, const RenderSettings& s, const Bands& bands) {
    const int32_t m = st.triangle_count, n = st.point_count;
    const std::size_t count = static_cast<std::size_t>(m);
    const bool sort = s.DepthSort != 0;
    const bool surfaces = s.Details == KELVRA_DETAILS_SURFACES;
    const bool cull = surfaces && s.BackFaceCull != 0;
    const uint32_t uniform =
        canvas::pixel_of(static_cast<canvas::Colorref>(surfaces ? s.TriangleColor : s.LineColor));
    const bool gradient = s.Gradient != 0;
    const float cx = st.center_x, cy = st.center_y;
    PointRecord* points = st.points.data();
    TriangleRecord* tris = st.triangles.data();
    RenderScratch& sc = scratch();
    const std::size_t pieces = pieces_of(count);
    const std::size_t work = std::max(count, static_cast<std::size_t>(n));

    const std::size_t file_triangles = static_cast<std::size_t>(n) / 3;
    Projection projection;
    // Packed corners cost every point a write; a culled frame that draws few
    // of its triangles reads those few from the point records instead.
    if (!cull || sc.corners_wanted)
        projection.corners = sc.corners.get(static_cast<std::size_t>(n) + 1);
    // Z one by one only for keys of triangles whose corners lie apart, as the
    // last frame met; a frame that meets one unawares reads it from the point.
    if (sort && sc.z_wanted) projection.z = sc.z.get(static_cast<std::size_t>(n) + 1);
    if (sort) projection.depth = sc.depth_of_file_triangle.get(file_triangles);
    if (cull) projection.facing = sc.facing_of_file_triangle.get(file_triangles);
    const float* z = projection.z;
    // X, Y of point i at corner_bytes + i * corner_stride: packed, or in the
    // point records themselves (which begin with X and Y).
    static_assert(offsetof(PointRecord, X) == offsetof(Corner, x) &&
                  offsetof(PointRecord, Y) == offsetof(Corner, y));
    const char* const corner_bytes = projection.corners
                                         ? reinterpret_cast<const char*>(projection.corners)
                                         : reinterpret_cast<const char*>(points);
    const std::size_t corner_stride = projection.corners ? sizeof(Corner) : sizeof(PointRecord);
    const float* depth_of_file = projection.depth;
    const float* facing_of_file = projection.facing;
    KeyIndex* keys = sort ? sc.keys.get(count) : nullptr;
    TriangleRecord* sorted = sort ? sc.sorted.get(count) : nullptr;
    BandBins<TriangleEntry>& bins = sc.triangle_bins;
    bins.reset(pieces, bands.count, render_team().most());
    sc.summaries.assign(pieces, {});

    // Triangle i of the drawing order (`order`, or the array's when there is
    // none): its record with the new Depth and Facing, into out[i] or else in
    // place, and what it draws, staged for the bins.
    const KeyIndex* order = nullptr;
    auto gather = [&](std::size_t i, std::size_t end, TriangleRecord* out,
                      Staged<TriangleEntry>& staged) {
        auto index_at = [&](std::size_t j) {
            return order ? order[j].index : static_cast<uint32_t>(j + 1);
        };
        if (order && i + kRecordsAhead < end) {
            const char* ahead = reinterpret_cast<const char*>(tris + index_at(i + kRecordsAhead));
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + sizeof(TriangleRecord) - 1);
        }
        auto fetch_corners = [&](const TriangleRecord& t) {
            __builtin_prefetch(corner_bytes + corner_index(t.P1, n) * corner_stride);
            __builtin_prefetch(corner_bytes + corner_index(t.P3, n) * corner_stride);
        };
        // Culled triangles need no corners; for those of a file the facing
        // says so before the corners are asked for.
        if (cull && i + kKnownAhead < end) {
            uint32_t k;
            if (file_triangle(tris[index_at(i + kKnownAhead)], file_triangles, k))
                __builtin_prefetch(facing_of_file + k);
        }
        if (i + kCornersAhead < end) {
            const TriangleRecord& next = tris[index_at(i + kCornersAhead)];
            uint32_t k;
            if (!cull || !file_triangle(next, file_triangles, k) || facing_of_file[k] > 0)
                fetch_corners(next);
        }
        const uint32_t index = index_at(i);
        TriangleRecord t = tris[index];
        if (sort) t.Depth = float_of_key(order ? order[i].key : keys[i].key); // bit for bit
        Corner p1{}, p2{}, p3{};
        bool have_corners = false;
        auto corner = [&](int32_t point) {
            Corner c;
            std::memcpy(&c, corner_bytes + corner_index(point, n) * corner_stride, sizeof c);
            return c;
        };
        auto read_corners = [&] {
            p1 = corner(t.P1), p2 = corner(t.P2), p3 = corner(t.P3);
            have_corners = true;
        };
        bool visible = true;
        if (cull) {
            uint32_t k;
            if (file_triangle(t, file_triangles, k)) {
                t.Facing = facing_of_file[k];
            } else {
                read_corners();
                t.Facing = facing_of(p1, p2, p3);
            }
            visible = t.Facing > 0;
        }
        if (out) {
            out[i] = t;
        } else {
            // In place, values that did not change are not written, as in
            // the projection.
            TriangleRecord& r = tris[index];
            if (sort && std::bit_cast<uint32_t>(r.Depth) != std::bit_cast<uint32_t>(t.Depth))
                r.Depth = t.Depth;
            if (cull && std::bit_cast<uint32_t>(r.Facing) != std::bit_cast<uint32_t>(t.Facing))
                r.Facing = t.Facing;
        }
        if (!visible) return false;
        if (!have_corners) read_corners();
        const uint32_t pixel =
            gradient ? canvas::pixel_of(static_cast<canvas::Colorref>(t.Color)) : uniform;
        return triangle_entry(p1, p2, p3, cx, cy, pixel, bands, staged);
    };
    auto bin_all = [&](TriangleRecord* out) {
        each_piece(count, [&](std::size_t begin, std::size_t end, std::size_t p) {
            bins.fill(p, begin, end, [&](std::size_t i, Staged<TriangleEntry>& staged) {
                return gather(i, end, out, staged);
            });
        });
    };

    in_parallel(work, kParallelFrom, [&] {
        project_points(points, n, projection);
        if (!sort) {
            // Array order is drawing order: straight to the bins.
            bin_all(nullptr);
            return;
        }
        each_piece(count, [&](std::size_t begin, std::size_t end, std::size_t p) {
            KeySummary& summary = sc.summaries[p];
            auto z_of = [&](int32_t point) {
                const uint32_t at = corner_index(point, n);
                return z ? z[at] : points[at].Z;
            };
            make_keys(keys, begin, end, summary, [&](std::size_t i) {
                uint32_t k;
                if (i + kCornersAhead < end) {
                    const TriangleRecord& next = tris[i + 1 + kCornersAhead];
                    if (file_triangle(next, file_triangles, k)) {
                        __builtin_prefetch(depth_of_file + k);
                    } else if (z) {
                        __builtin_prefetch(z + corner_index(next.P1, n));
                        __builtin_prefetch(z + corner_index(next.P3, n));
                    }
                }
                const TriangleRecord& t = tris[i + 1];
                if (file_triangle(t, file_triangles, k)) return sortable_key(depth_of_file[k]);
                summary.corners_apart = true;
                return sortable_key(depth_of(z_of(t.P1), z_of(t.P2), z_of(t.P3)));
            });
        });
    });
    if (sort) {
        sc.z_wanted = std::any_of(sc.summaries.begin(), sc.summaries.end(),
                                  [](const KeySummary& k) { return k.corners_apart; });
        order = sort_keys(sc, keys, count);
        // Each piece of the final order gathers its records and bins what
        // they draw; then the records move back in place. The array holds the
        // last frame's order, so most records are met near where they lie.
        // Records small enough to stay in cache for the next frame are not
        // streamed past it.
        const bool streaming = count * sizeof(TriangleRecord) > kStreamFrom;
        in_parallel(count, kParallelFrom, [&] {
            bin_all(order ? sorted : nullptr);
            if (!order) return;
            each_piece(count, [&](std::size_t begin, std::size_t end, std::size_t) {
                const std::size_t bytes = (end - begin) * sizeof(TriangleRecord);
                if (streaming)
                    stream_copy(tris + 1 + begin, sorted + begin, bytes);
                else
                    std::memcpy(tris + 1 + begin, sorted + begin, bytes);
            });
        });
    }
    // Whether the next frame packs the corners: the triangles drawn are about
    // those that read theirs.
    if (cull) sc.corners_wanted = bins.kept() * kCorneredShare > count;
    return {surfaces ? ModelKind::Surfaces : ModelKind::Lines, bands.width, bands.height};
}

// Points: DrawPoints becomes a copy of Points, sorted by Z when asked, with
// its projection, and the discs to draw from it.
Model prepare_points(Store& st, const RenderSettings& s, const Bands& bands) {
    const int32_t n = st.point_count;
    const std::size_t count = static_cast<std::size_t>(n);
    if (st.draw_points.size() != count + 1 && !st.draw_points.allocate(count + 1)) return {};
    const PointRecord* points = st.points.data();
    PointRecord* draw_points = st.draw_points.data();
    RenderScratch& sc = scratch();
    const std::size_t pieces = pieces_of(count);

    const KeyIndex* order = nullptr;
    if (s.DepthSort) {
        KeyIndex* keys = sc.keys.get(count);
        sc.summaries.assign(pieces, {});
        in_parallel(count, kParallelFrom, [&] {
            each_piece(count, [&](std::size_t begin, std::size_t end, std::size_t p) {
                make_keys(keys, begin, end, sc.summaries[p],
                          [&](std::size_t i) { return sortable_key(points[i + 1].Z); });
            });
        });
        order = sort_keys(sc, keys, count);
    }

    const bool gradient = s.Gradient != 0, markers = s.ShowMarkers != 0;
    const uint32_t uniform = canvas::pixel_of(static_cast<canvas::Colorref>(s.PointColor));
    const int64_t size = s.PointSize;
    const float cx = st.center_x, cy = st.center_y;
    BandBins<DiscEntry>& bins = sc.disc_bins;
    bins.reset(pieces, bands.count, render_team().most());
    auto disc = [&](std::size_t i, std::size_t end, Staged<DiscEntry>& out) {
        if (order && i + kRecordsAhead < end) {
            const char* ahead =
                reinterpret_cast<const char*>(points + order[i + kRecordsAhead].index);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + sizeof(PointRecord) - 1);
        }
        PointRecord r = points[order ? order[i].index : i + 1];
        r.ScreenX = r.X;
        r.ScreenY = r.Y;
        draw_points[i + 1] = r;

        int64_t radius = size;
        uint32_t pixel =
            gradient ? canvas::pixel_of(static_cast<canvas::Colorref>(r.Color)) : uniform;
        if (markers && r.Marker == -1) radius = size + 4, pixel = canvas::pixel_of(0x0000FF);
        if (markers && r.Marker == 1) radius = size + 12, pixel = canvas::pixel_of(0x00FF00);
        const float x = cx + r.ScreenX, y = cy + r.ScreenY;
        const double rad = static_cast<double>(radius);
        using canvas::raster::round_coord;
        DiscEntry& d = out.e;
        if (!round_coord(static_cast<float>(x - rad), d.x1) ||
            !round_coord(static_cast<float>(y - rad), d.y1) ||
            !round_coord(static_cast<float>(x + rad), d.x2) ||
            !round_coord(static_cast<float>(y + rad), d.y2))
            return false;
        if (d.x1 > d.x2) std::swap(d.x1, d.x2);
        if (d.y1 > d.y2) std::swap(d.y1, d.y2);
        // The box's right column and bottom row stay outside it.
        if (d.x1 == d.x2 || d.y1 == d.y2 || d.x2 <= 0 || d.x1 >= bands.width) return false;
        d.pixel = pixel;
        return bands.of(d.y1, int64_t{d.y2} - 1, out.lo, out.hi);
    };
    in_parallel(count, kParallelFrom, [&] {
        each_piece(count, [&](std::size_t begin, std::size_t end, std::size_t p) {
            bins.fill(p, begin, end,
                      [&](std::size_t i, Staged<DiscEntry>& out) { return disc(i, end, out); });
        });
    });
    return {ModelKind::Points, bands.width, bands.height};
}

Model prepare_model(Store& st, const RenderSettings& s, const Bands& bands) {
    switch (s.Details) {
    case KELVRA_DETAILS_POINTS:
        return prepare_points(st, s, bands);
    case KELVRA_DETAILS_LINES:
    case KELVRA_DETAILS_SURFACES:
        if (st.triangle_count >= 1) return prepare_triangles(st, s, bands);
        [[fallthrough]];
    default: {
        PointRecord* points = st.points.data();
        const int32_t n = st.point_count;
        in_parallel(static_cast<std::size_t>(n), kParallelFrom,
                    [&] { project_points(points, n, Projection{}); });
        return {};
    }
    }
}

// ---- Steps 8 and 9 ----

// Frames smaller than this many pixels are drawn by one thread.
constexpr std::size_t kParallelPixels = 1 << 14;

// The bands 0..count-1 into `order`, by what size_of(band) says, largest
// first.
template <class SizeOf>
void order_bands(int32_t count, SizeOf size_of, std::vector<int32_t>& order,
                 std::vector<std::size_t>& sizes) {
    order.resize(static_cast<std::size_t>(count));
    sizes.resize(static_cast<std::size_t>(count));
    for (int32_t b = 0; b < count; ++b) {
        order[static_cast<std::size_t>(b)] = b;
        sizes[static_cast<std::size_t>(b)] = size_of(b);
    }
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return sizes[static_cast<std::size_t>(a)] > sizes[static_cast<std::size_t>(b)];
    });
}

// Every band paints its background, then its primitives.
void draw_frame(const canvas::Surface& frame, const RenderSettings& s, const Model& model) {
    using namespace canvas::raster;
    const BackgroundPlan plan = plan_background(s, frame.width, frame.height);
    const RenderScratch& sc = scratch();
    const bool surface_lines = s.SurfaceLines != 0;
    const uint32_t line_pixel = canvas::pixel_of(static_cast<canvas::Colorref>(s.LineColor));
    const Bands bands(frame.width, frame.height);
    const std::size_t pixels =
        static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);

    // The bands with the most to draw first, so that none of them starts
    // last and holds up the frame.
    RenderScratch& own = scratch();
    std::vector<int32_t>& order = own.band_order;
    order_bands(bands.count, [&](int32_t b) {
        switch (model.kind) {
        case ModelKind::Points:
            return sc.disc_bins.band_size(b);
        case ModelKind::Lines:
        case ModelKind::Surfaces:
            return sc.triangle_bins.band_size(b);
        case ModelKind::None:
            break;
        }
        return std::size_t{0};
    }, order, own.band_sizes);
    in_parallel(pixels, kParallelPixels, [&] {
        EllipseRows rows;
#pragma omp for schedule(dynamic, 1)
        for (int32_t k = 0; k < bands.count; ++k) {
            const int32_t b = order[static_cast<std::size_t>(k)];
            const canvas::Surface band =
                canvas::band(frame, b * kBandRows, std::min(frame.height, (b + 1) * kBandRows));
            paint_background(plan, band);
            const Clip c = clip_of(band);
            switch (model.kind) {
            case ModelKind::Points:
                sc.disc_bins.draw_band(b, [&](const DiscEntry& d) {
                    draw_solid_ellipse_box(band, c, d.x1, d.y1, d.x2, d.y2, d.pixel, rows);
                });
                break;
            case ModelKind::Lines:
                sc.triangle_bins.draw_band(b, [&](const TriangleEntry& t) {
                    draw_triangle(band, c, t.p, t.pixel, false, 0);
                });
                break;
            case ModelKind::Surfaces:
                sc.triangle_bins.draw_band(b, [&](const TriangleEntry& t) {
                    draw_triangle(band, c, t.p, surface_lines ? line_pixel : t.pixel, true,
                                  t.pixel);
                });
                break;
            case ModelKind::None:
                break;
            }
        }
    });
}

// Step 11: the finished frame into the target, rows split across cores.
void copy_frame(const canvas::Surface& target, const canvas::Surface& frame) {
    constexpr int32_t kRows = 64;
    const int32_t height = std::min(target.height, frame.height);
    const std::size_t pixels = static_cast<std::size_t>(std::min(target.width, frame.width)) *
                               static_cast<std::size_t>(std::max(height, 0));
    in_parallel(pixels, kParallelPixels, [&] {
#pragma omp for schedule(dynamic, 1)
        for (int32_t y = 0; y < height; y += kRows)
            canvas::copy(canvas::band(target, y, y + kRows), frame);
    });
}

} // namespace

void render(const RenderSettings& given) {
    Store& st = store();
    if (!st.has_model()) return;
    std::memcpy(&st.settings, &given, sizeof st.settings);
    if (!st.image_dc) return; // no frame yet: nothing to draw into
    const RenderSettings s = st.settings;

    const canvas::Surface before = canvas::select(st.image_dc);
    Model model = prepare_model(st, s, Bands(before.width, before.height));

    // The window procedure runs inside this call and could rebuild the model;
    // a store that changed under us keeps its model out of this frame.
    const void* points_before = st.points.data();
    const void* triangles_before = st.triangles.data();
    const void* draw_points_before = st.draw_points.data();
    const int32_t n_before = st.point_count, m_before = st.triangle_count;
    kelvra_send_message(s.TargetWindow, UM_RENDER_BEGIN, 0, 0);
    if (st.points.data() != points_before || st.triangles.data() != triangles_before ||
        st.draw_points.data() != draw_points_before || st.point_count != n_before ||
        st.triangle_count != m_before)
        model = {};
    // Likewise a frame resized under us: the model was binned for the old size.
    const canvas::Surface frame = canvas::select(st.image_dc);
    if (frame.width != model.width || frame.height != model.height) model = {};

    if (frame.width > 0 && frame.height > 0) draw_frame(frame, s, model);

    kelvra_send_message(s.TargetWindow, UM_RENDER_END, 0, 0);
    // Selected again: the window procedure may have replaced the frame.
    copy_frame(canvas::select(s.TargetDC), canvas::select(st.image_dc));
    render_team().end_frame();
}

} // namespace engine

extern "C" KELVRA_API void stl_Render(RenderSettings* settings) {
    engine::render(*settings);
}
