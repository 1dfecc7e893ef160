#include "render.h"

#include "background.h"
#include "canvas.h"
#include "depth_sort.h"
#include "store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <omp.h>
#include <vector>

namespace engine {

namespace {

// Below this many items one thread does the work: waking the others costs more.
constexpr std::size_t kParallelFrom = 1 << 14;
// Rows a band holds. Small enough that every core gets several bands to
// balance uneven models, large enough that few primitives straddle two.
constexpr int32_t kBandRows = 16;
// How far ahead scattered records are fetched.
constexpr std::size_t kAhead = 16;

// A buffer kept from frame to frame, grown only when a larger model needs it,
// never initialised.
template <class T> class Scratch {
  public:
    T* get(std::size_t n) {
        if (n > capacity_) {
            data_.reset();
            data_ = std::make_unique_for_overwrite<T[]>(n);
            capacity_ = n;
        }
        return data_.get();
    }

  private:
    std::unique_ptr<T[]> data_;
    std::size_t capacity_ = 0;
};

// Runs body(begin, end, chunk) for `chunks` contiguous pieces of [0, n), in
// parallel. The same n and chunks always give the same pieces.
template <class Body> void for_chunks(std::size_t n, int chunks, Body body) {
#pragma omp parallel num_threads(chunks)
    {
        for (int c = omp_get_thread_num(); c < chunks; c += omp_get_num_threads())
            body(n * c / chunks, n * (c + 1) / chunks, c);
    }
}

int chunks_for(std::size_t n) {
    return n < kParallelFrom ? 1 : omp_get_max_threads();
}

// What the model part of a frame draws, in painter's order.
struct TriangleDraw {
    canvas::PointF corner[3];
    canvas::Colorref color; // lines: the outline; surfaces: the fill
    uint32_t visible;       // 0: culled
};

struct PointDraw {
    float x1, y1, x2, y2; // the disc's box
    canvas::Colorref color;
};

// The horizontal bands of a frame and the band range a primitive's rows fall in.
struct Bands {
    int32_t height = 0;
    int32_t rows = kBandRows;
    int32_t count = 0;

    explicit Bands(int32_t h) : height(h), count((h + kBandRows - 1) / kBandRows) {}

    // First and last band that rows top..bottom (frame pixels, before
    // rounding) may touch; first > last when none. A margin of one row covers
    // the rounding and the one-pixel outline.
    std::pair<int32_t, int32_t> of(float top, float bottom) const {
        if (std::isnan(top) || std::isnan(bottom)) return {0, count - 1}; // let the canvas decide
        const double lo = std::floor(double{top}) - 1, hi = std::ceil(double{bottom}) + 1;
        if (hi < 0 || lo > height - 1) return {1, 0};
        return {static_cast<int32_t>(std::max(lo, 0.0)) / rows,
                static_cast<int32_t>(std::min(hi, double(height - 1))) / rows};
    }
};

std::pair<int32_t, int32_t> bands_of(const Bands& bands, const TriangleDraw& d) {
    if (!d.visible) return {1, 0};
    const float y0 = d.corner[0].y, y1 = d.corner[1].y, y2 = d.corner[2].y;
    if (std::isnan(y0) || std::isnan(y1) || std::isnan(y2)) return {0, bands.count - 1};
    return bands.of(std::min({y0, y1, y2}), std::max({y0, y1, y2}));
}

std::pair<int32_t, int32_t> bands_of(const Bands& bands, const PointDraw& d) {
    return bands.of(d.y1, d.y2);
}

// For every band, the indices of the primitives touching it, ascending: the
// counts per chunk and band, their prefix sums, then one scatter.
struct Bins {
    std::vector<std::size_t> start; // band b's entries are index[start[b] .. start[b + 1])
    Scratch<uint32_t> entries;
    const uint32_t* index = nullptr;
    std::vector<std::size_t> cursor; // chunk x band

    template <class Draw> void fill(const Draw* draws, std::size_t n, const Bands& bands) {
        const int chunks = chunks_for(n);
        const std::size_t nb = static_cast<std::size_t>(bands.count);
        cursor.assign(static_cast<std::size_t>(chunks) * nb, 0);
        for_chunks(n, chunks, [&](std::size_t begin, std::size_t end, int c) {
            std::size_t* count = cursor.data() + static_cast<std::size_t>(c) * nb;
            for (std::size_t i = begin; i < end; ++i) {
                const auto [lo, hi] = bands_of(bands, draws[i]);
                for (int32_t b = lo; b <= hi; ++b) ++count[b];
            }
        });
        start.assign(nb + 1, 0);
        std::size_t total = 0;
        for (std::size_t b = 0; b < nb; ++b) {
            start[b] = total;
            for (int c = 0; c < chunks; ++c) {
                std::size_t& k = cursor[static_cast<std::size_t>(c) * nb + b];
                const std::size_t here = k;
                k = total;
                total += here;
            }
        }
        start[nb] = total;
        uint32_t* out = entries.get(total);
        index = out;
        for_chunks(n, chunks, [&](std::size_t begin, std::size_t end, int c) {
            std::size_t* next = cursor.data() + static_cast<std::size_t>(c) * nb;
            for (std::size_t i = begin; i < end; ++i) {
                const auto [lo, hi] = bands_of(bands, draws[i]);
                for (int32_t b = lo; b <= hi; ++b) out[next[b]++] = static_cast<uint32_t>(i);
            }
        });
    }
};

// Buffers kept between frames.
struct RenderScratch {
    Scratch<KeyIndex> keys, keys_spare;
    Scratch<TriangleRecord> triangles;
    Scratch<TriangleDraw> triangle_draws, triangle_draws_sorted;
    Scratch<PointDraw> point_draws;
    Bins bins;
};

RenderScratch& scratch() {
    static RenderScratch s;
    return s;
}

// The model part of one frame, ready to be drawn band by band.
struct ModelDraws {
    const TriangleDraw* triangles = nullptr;
    const PointDraw* points = nullptr;
    std::size_t count = 0;
};

// Whether keys[0..n) already ascend (then the sort can be skipped).
bool ascending(const KeyIndex* keys, std::size_t n) {
    const int chunks = chunks_for(n);
    std::vector<char> ok(static_cast<std::size_t>(chunks), 1);
    for_chunks(n, chunks, [&](std::size_t begin, std::size_t end, int c) {
        const std::size_t from =
            begin == 0 ? 1 : begin; // each chunk also checks the seam before it
        for (std::size_t i = from; i < end; ++i) {
            if (keys[i - 1].key > keys[i].key) {
                ok[static_cast<std::size_t>(c)] = 0;
                return;
            }
        }
    });
    return std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; });
}

// Sorts keys[0..n) by key; nullptr when they were in order already.
const KeyIndex* sort_keys(RenderScratch& sc, KeyIndex* keys, std::size_t n) {
    if (ascending(keys, n)) return nullptr;
    return radix_sort({keys, n}, {sc.keys_spare.get(n), n}).data();
}

const PointRecord& corner(const PointRecord* points, int32_t point_count, int32_t index) {
    // A corner outside the store (a client's stl_SetData can write anything)
    // reads as the zero record 0 instead of memory past the array.
    return points[static_cast<uint32_t>(index) <= static_cast<uint32_t>(point_count) ? index : 0];
}

void project_points(PointRecord* points, int32_t n) {
    const std::size_t count = static_cast<std::size_t>(n);
    for_chunks(count, chunks_for(count), [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin + 1; i < end + 1; ++i) {
            points[i].ScreenX = points[i].X;
            points[i].ScreenY = points[i].Y;
        }
    });
}

// Steps 4 to 6 for lines and surfaces: depth keys and the in-place sort,
// facing, projection, and the draw list in the final order.
ModelDraws prepare_triangles(Store& st, const RenderSettings& s) {
    const int32_t m = st.triangle_count, n = st.point_count;
    const std::size_t count = static_cast<std::size_t>(m);
    const bool sort = s.DepthSort != 0;
    const bool surfaces = s.Details == KELVRA_DETAILS_SURFACES;
    const bool cull = surfaces && s.BackFaceCull != 0;
    const canvas::Colorref uniform =
        static_cast<canvas::Colorref>(surfaces ? s.TriangleColor : s.LineColor);
    const bool gradient = s.Gradient != 0;
    const float cx = st.center_x, cy = st.center_y;
    PointRecord* points = st.points.data();
    TriangleRecord* tris = st.triangles.data();
    RenderScratch& sc = scratch();

    project_points(points, n);

    KeyIndex* keys = sort ? sc.keys.get(count) : nullptr;
    TriangleDraw* draws = sc.triangle_draws.get(count);
    for_chunks(count, chunks_for(count), [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) {
            // After the last sort the corners lie anywhere in the points: fetch ahead.
            if (i + kAhead < end) {
                const TriangleRecord& next = tris[i + 1 + kAhead];
                __builtin_prefetch(&corner(points, n, next.P1));
                __builtin_prefetch(&corner(points, n, next.P2));
                __builtin_prefetch(&corner(points, n, next.P3));
            }
            TriangleRecord& t = tris[i + 1];
            const PointRecord& p1 = corner(points, n, t.P1);
            const PointRecord& p2 = corner(points, n, t.P2);
            const PointRecord& p3 = corner(points, n, t.P3);
            if (sort) {
                t.Depth = static_cast<float>((double{p1.Z} + p2.Z + p3.Z) / 3);
                keys[i] = {sortable_key(t.Depth), static_cast<uint32_t>(i + 1)};
            }
            TriangleDraw& d = draws[i];
            d.visible = 1;
            if (cull) {
                // The z of (P2 - P1) x (P3 - P1) from differences rounded to whole pixels.
                const double a = std::nearbyint(double{p3.X} - p1.X);
                const double b = std::nearbyint(double{p3.Y} - p1.Y);
                const double c = std::nearbyint(double{p3.X} - p2.X);
                const double e = std::nearbyint(double{p3.Y} - p2.Y);
                t.Facing = static_cast<float>(a * e - b * c);
                d.visible = t.Facing > 0;
            }
            d.corner[0] = {cx + p1.X, cy + p1.Y};
            d.corner[1] = {cx + p2.X, cy + p2.Y};
            d.corner[2] = {cx + p3.X, cy + p3.Y};
            d.color = gradient ? static_cast<canvas::Colorref>(t.Color) : uniform;
        }
    });
    if (!sort) return {draws, nullptr, count};

    const KeyIndex* order = sort_keys(sc, keys, count);
    if (!order) return {draws, nullptr, count};

    // Records move once into the spare buffer in sorted order, then back in place.
    TriangleRecord* sorted = sc.triangles.get(count);
    TriangleDraw* sorted_draws = sc.triangle_draws_sorted.get(count);
    const int chunks = chunks_for(count);
#pragma omp parallel num_threads(chunks)
    {
        const int step = omp_get_num_threads();
        for (int c = omp_get_thread_num(); c < chunks; c += step) {
            const std::size_t end = count * (c + 1) / chunks;
            for (std::size_t i = count * c / chunks; i < end; ++i) {
                if (i + kAhead < end) {
                    __builtin_prefetch(tris + order[i + kAhead].index);
                    __builtin_prefetch(draws + order[i + kAhead].index - 1);
                }
                const uint32_t from = order[i].index;
                sorted[i] = tris[from];
                sorted_draws[i] = draws[from - 1];
            }
        }
#pragma omp barrier
        for (int c = omp_get_thread_num(); c < chunks; c += step) {
            const std::size_t begin = count * c / chunks, end = count * (c + 1) / chunks;
            std::memcpy(tris + 1 + begin, sorted + begin, (end - begin) * sizeof(TriangleRecord));
        }
    }
    return {sorted_draws, nullptr, count};
}

// Steps 4 to 6 for points: DrawPoints becomes a copy of Points, sorted by Z
// when asked, with its projection, and the discs to draw from it.
ModelDraws prepare_points(Store& st, const RenderSettings& s) {
    const int32_t n = st.point_count;
    const std::size_t count = static_cast<std::size_t>(n);
    if (st.draw_points.size() != count + 1 && !st.draw_points.allocate(count + 1)) return {};
    const PointRecord* points = st.points.data();
    PointRecord* draw_points = st.draw_points.data();
    RenderScratch& sc = scratch();

    const KeyIndex* order = nullptr;
    if (s.DepthSort) {
        KeyIndex* keys = sc.keys.get(count);
        for_chunks(count, chunks_for(count), [&](std::size_t begin, std::size_t end, int) {
            for (std::size_t i = begin; i < end; ++i)
                keys[i] = {sortable_key(points[i + 1].Z), static_cast<uint32_t>(i + 1)};
        });
        order = sort_keys(sc, keys, count);
    }

    const bool gradient = s.Gradient != 0, markers = s.ShowMarkers != 0;
    const canvas::Colorref uniform = static_cast<canvas::Colorref>(s.PointColor);
    const int64_t size = s.PointSize;
    const float cx = st.center_x, cy = st.center_y;
    PointDraw* draws = sc.point_draws.get(count);
    for_chunks(count, chunks_for(count), [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) {
            if (order && i + kAhead < end) __builtin_prefetch(points + order[i + kAhead].index);
            PointRecord r = points[order ? order[i].index : i + 1];
            r.ScreenX = r.X;
            r.ScreenY = r.Y;
            draw_points[i + 1] = r;
            int64_t radius = size;
            canvas::Colorref color = gradient ? static_cast<canvas::Colorref>(r.Color) : uniform;
            if (markers && r.Marker == -1) radius = size + 4, color = 0x0000FF;
            if (markers && r.Marker == 1) radius = size + 12, color = 0x00FF00;
            const float x = cx + r.ScreenX, y = cy + r.ScreenY;
            const double rad = static_cast<double>(radius);
            draws[i] = {static_cast<float>(x - rad), static_cast<float>(y - rad),
                        static_cast<float>(x + rad), static_cast<float>(y + rad), color};
        }
    });
    return {nullptr, draws, count};
}

ModelDraws prepare_model(Store& st, const RenderSettings& s) {
    switch (s.Details) {
    case KELVRA_DETAILS_POINTS:
        return prepare_points(st, s);
    case KELVRA_DETAILS_LINES:
    case KELVRA_DETAILS_SURFACES:
        if (st.triangle_count >= 1) return prepare_triangles(st, s);
        [[fallthrough]];
    default:
        project_points(st.points.data(), st.point_count);
        return {};
    }
}

// Steps 8 and 9: every band paints its background, then its primitives.
void draw_frame(const canvas::Surface& frame, const RenderSettings& s, const ModelDraws& model) {
    const BackgroundPlan plan = plan_background(s, frame.width, frame.height);
    const Bands bands(frame.height);
    Bins& bins = scratch().bins;
    if (model.triangles)
        bins.fill(model.triangles, model.count, bands);
    else if (model.points)
        bins.fill(model.points, model.count, bands);

    const bool has_model = model.triangles || model.points;
    const bool surfaces = s.Details == KELVRA_DETAILS_SURFACES;
    const bool surface_lines = s.SurfaceLines != 0;
    const canvas::Colorref line_color = static_cast<canvas::Colorref>(s.LineColor);

#pragma omp parallel for schedule(dynamic, 1)
    for (int32_t b = 0; b < bands.count; ++b) {
        const canvas::Surface band =
            canvas::band(frame, b * bands.rows, std::min(frame.height, (b + 1) * bands.rows));
        paint_background(plan, band);
        if (!has_model) continue;
        const std::size_t end = bins.start[b + 1];
        for (std::size_t k = bins.start[b]; k < end; ++k) {
            // A band's primitives lie scattered over the draw list: fetch ahead.
            if (k + kAhead < end) {
                const uint32_t ahead = bins.index[k + kAhead];
                if (model.points)
                    __builtin_prefetch(model.points + ahead);
                else
                    __builtin_prefetch(model.triangles + ahead);
            }
            const uint32_t i = bins.index[k];
            if (model.points) {
                const PointDraw& d = model.points[i];
                canvas::ellipse(band, d.x1, d.y1, d.x2, d.y2, d.color, d.color);
            } else if (surfaces) {
                const TriangleDraw& d = model.triangles[i];
                canvas::polygon(band, d.corner, surface_lines ? line_color : d.color, d.color);
            } else {
                const TriangleDraw& d = model.triangles[i];
                canvas::polygon(band, d.corner, d.color, std::nullopt);
            }
        }
    }
}

} // namespace

void render(const RenderSettings& given) {
    Store& st = store();
    if (!st.has_model()) return;
    std::memcpy(&st.settings, &given, sizeof st.settings);
    if (!st.image_dc) return; // no frame yet: nothing to draw into
    const RenderSettings s = st.settings;

    ModelDraws model = prepare_model(st, s);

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

    const canvas::Surface frame = canvas::select(st.image_dc);
    if (frame.width > 0 && frame.height > 0) draw_frame(frame, s, model);

    kelvra_send_message(s.TargetWindow, UM_RENDER_END, 0, 0);
    canvas::copy(canvas::select(s.TargetDC), frame);
}

} // namespace engine

extern "C" KELVRA_API void stl_Render(RenderSettings* settings) {
    engine::render(*settings);
}
