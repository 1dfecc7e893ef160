#include "store.h"

#include "gradient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace engine {

template <class T> bool ZeroedArray<T>::allocate(std::size_t count) {
    reset();
    if (count == 0) return true;
    // calloc takes blocks of this size straight from mmap, whose pages the
    // kernel zeroes on first touch: no clearing pass over the array.
    void* block = std::calloc(count, sizeof(T));
    if (block == nullptr) return false;
    data_ = static_cast<T*>(block);
    size_ = count;
    // Large arrays in 2 MB pages: one fault, not 512, zeroes each of them.
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(block) + count * sizeof(T)) & ~(kHuge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    return true;
}

template <class T> void ZeroedArray<T>::reset() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

template class ZeroedArray<PointRecord>;
template class ZeroedArray<TriangleRecord>;

Store& store() {
    static Store the_store;
    return the_store;
}

namespace {

uint64_t memory_cap = 0;

// MemAvailable from /proc/meminfo in bytes; unlimited when it cannot be read.
uint64_t available_memory() {
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::numeric_limits<uint64_t>::max();
    char text[4096];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return std::numeric_limits<uint64_t>::max();
    text[got] = '\0';
    const char* field = std::strstr(text, "MemAvailable:");
    if (field == nullptr) return std::numeric_limits<uint64_t>::max();
    return std::strtoull(field + std::strlen("MemAvailable:"), nullptr, 10) * 1024;
}

bool fits_in_memory(uint64_t bytes) {
    if (memory_cap != 0 && bytes > memory_cap) return false;
    return bytes <= available_memory();
}

// ---- Extremes, split across threads ----
//
// The serial rule starts from item 1 and lets a value strictly greater
// (smaller) replace the high (low). Each piece keeps its own first non-NaN
// value and widens it by the same rule; pieces then widen the start value in
// order. This gives the serial result bit for bit, NaN and signed zeros
// included: a NaN in item 1 stays, later NaNs never replace.

struct Extreme {
    float high = 0, low = 0;
    bool any = false;
};

inline void widen(Extreme& x, float v) {
    if (!x.any) {
        if (v == v) x.high = x.low = v, x.any = true;
        return;
    }
    if (v > x.high) x.high = v;
    if (v < x.low) x.low = v;
}

inline void widen(float& high, float& low, const Extreme& piece) {
    if (!piece.any) return;
    if (piece.high > high) high = piece.high;
    if (piece.low < low) low = piece.low;
}

// The first strictly farthest point of a piece; distance 0 is never a candidate.
struct Far {
    float distance = 0;
    int32_t index = 0;
};

inline float distance_from_origin(const PointRecord& p) {
    const double x = p.X, y = p.Y, z = p.Z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

inline void mid_of(TriangleRecord& t, const PointRecord* points) {
    const PointRecord& a = points[t.P1];
    const PointRecord& b = points[t.P2];
    const PointRecord& c = points[t.P3];
    t.MidX = static_cast<float>((static_cast<double>(b.X) + a.X + c.X) / 3);
    t.MidY = static_cast<float>((static_cast<double>(b.Y) + a.Y + c.Y) / 3);
    t.MidZ = static_cast<float>((static_cast<double>(b.Z) + a.Z + c.Z) / 3);
}

// Points and triangles are cut into the same number of pieces, so that for
// models whose triangle t uses points near 3t (all read models) a thread
// finds a triangle's corners in the cache it just filled.
struct Pieces {
    int64_t count;
    int64_t points, triangles;

    // Items first..last (1-based, last excluded) of piece k.
    int64_t point_begin(int64_t k) const { return 1 + k * points / count; }
    int64_t triangle_begin(int64_t k) const { return 1 + k * triangles / count; }
};

Pieces cut(int64_t points, int64_t triangles) {
    constexpr int64_t kItems = 8192;
    const int64_t most = std::max<int64_t>({points, triangles, 1});
    return {(most + kItems - 1) / kItems, std::max<int64_t>(points, 0),
            std::max<int64_t>(triangles, 0)};
}

struct PiecePoints {
    Far far;
    Extreme x, y, z;
};

struct PieceTriangles {
    Extreme x, y, z;
};

// The colour ramp that GradientDir 1..6 selects: the axis, and whether blue
// sits at the high end.
struct Ramp {
    int axis;
    bool reversed;
};

bool ramp_for(int32_t direction, Ramp& ramp) {
    if (direction < 1 || direction > 6) return false;
    ramp = {(direction - 1) % 3, direction > 3};
    return true;
}

inline int32_t color_along(const Ramp& r, float x, float y, float z, const Limits& l) {
    float v, high, low;
    switch (r.axis) {
    case 0:
        v = x, high = l.high_x, low = l.low_x;
        break;
    case 1:
        v = y, high = l.high_y, low = l.low_y;
        break;
    default:
        v = z, high = l.high_z, low = l.low_z;
        break;
    }
    return r.reversed ? gradient_color(v, low, high) : gradient_color(v, high, low);
}

PointRecord* matching_draw_points(Store& s) {
    const bool matches = s.draw_points.data() != nullptr &&
                         s.draw_points.size() == static_cast<std::size_t>(s.point_count) + 1;
    return matches ? s.draw_points.data() : nullptr;
}

} // namespace

void set_store_memory_cap(uint64_t bytes) {
    memory_cap = bytes;
}

bool resize_store(int64_t point_count, int64_t triangle_count) {
    Store& s = store();
    s.points.reset();
    s.draw_points.reset();
    s.triangles.reset();
    s.point_count = s.triangle_count = -1;
    s.far_point = 0;

    constexpr int64_t kMaxIndex = std::numeric_limits<int32_t>::max();
    if (point_count < 0 || triangle_count < 0 || point_count > kMaxIndex ||
        triangle_count > kMaxIndex)
        return false;
    // Checked before anything is touched: overcommitted memory would let the
    // allocation succeed and the process be killed while filling it.
    const uint64_t bytes = static_cast<uint64_t>(point_count + 1) * sizeof(PointRecord) +
                           static_cast<uint64_t>(triangle_count + 1) * sizeof(TriangleRecord);
    if (!fits_in_memory(bytes) || !s.points.allocate(point_count + 1) ||
        !s.triangles.allocate(triangle_count + 1)) {
        s.points.reset();
        s.triangles.reset();
        return false;
    }
    s.point_count = static_cast<int32_t>(point_count);
    s.triangle_count = static_cast<int32_t>(triangle_count);
    s.far_point = point_count >= 1 ? 1 : 0;
    kelvra_send_message(s.settings.TargetWindow, UM_MODEL_CHANGED, 0, 0);
    return true;
}

void find_far_point() {
    Store& s = store();
    if (s.point_count < 0) return;
    const PointRecord* points = s.points.data();
    const Pieces pieces = cut(s.point_count, 0);
    std::vector<Far> found(pieces.count);
#pragma omp parallel for schedule(static) if (pieces.count > 1)
    for (int64_t k = 0; k < pieces.count; ++k) {
        Far far;
        for (int64_t i = pieces.point_begin(k); i < pieces.point_begin(k + 1); ++i) {
            const float d = distance_from_origin(points[i]);
            if (d > far.distance) far = {d, static_cast<int32_t>(i)};
        }
        found[k] = far;
    }
    Far best{0, s.point_count >= 1 ? 1 : 0};
    for (const Far& f : found)
        if (f.distance > best.distance) best = f;
    s.far_point = best.index;
}

void set_triangle_high_low() {
    Store& s = store();
    if (s.triangle_count < 1) {
        s.triangle_limits = {};
        return;
    }
    const PointRecord* points = s.points.data();
    TriangleRecord* triangles = s.triangles.data();
    const Pieces pieces = cut(0, s.triangle_count);
    std::vector<PieceTriangles> found(pieces.count);
#pragma omp parallel for schedule(static) if (pieces.count > 1)
    for (int64_t k = 0; k < pieces.count; ++k) {
        PieceTriangles e;
        for (int64_t t = pieces.triangle_begin(k); t < pieces.triangle_begin(k + 1); ++t) {
            mid_of(triangles[t], points);
            widen(e.x, triangles[t].MidX), widen(e.y, triangles[t].MidY),
                widen(e.z, triangles[t].MidZ);
        }
        found[k] = e;
    }
    Limits& l = s.triangle_limits;
    const TriangleRecord& first = triangles[1];
    l = {first.MidX, first.MidX, first.MidY, first.MidY, first.MidZ, first.MidZ};
    for (const PieceTriangles& e : found) {
        widen(l.high_x, l.low_x, e.x);
        widen(l.high_y, l.low_y, e.y);
        widen(l.high_z, l.low_z, e.z);
    }
}

void finish_model() {
    Store& s = store();
    if (s.point_count < 0) return;
    const int64_t n = s.point_count, m = s.triangle_count;
    PointRecord* points = s.points.data();
    TriangleRecord* triangles = s.triangles.data();
    PointRecord* draw = matching_draw_points(s);
    const Pieces pieces = cut(n, m);

    // Pass 1: built coordinates, distances, centres and all extremes.
    std::vector<PiecePoints> point_found(pieces.count);
    std::vector<PieceTriangles> triangle_found(pieces.count);
#pragma omp parallel for schedule(static) if (pieces.count > 1)
    for (int64_t k = 0; k < pieces.count; ++k) {
        PiecePoints pe;
        for (int64_t i = pieces.point_begin(k); i < pieces.point_begin(k + 1); ++i) {
            PointRecord& p = points[i];
            p.X0 = p.X, p.Y0 = p.Y, p.Z0 = p.Z;
            if (draw) draw[i].X = p.X, draw[i].Y = p.Y, draw[i].Z = p.Z;
            const float d = distance_from_origin(p);
            if (d > pe.far.distance) pe.far = {d, static_cast<int32_t>(i)};
            widen(pe.x, p.X), widen(pe.y, p.Y), widen(pe.z, p.Z);
        }
        point_found[k] = pe;
        PieceTriangles te;
        for (int64_t t = pieces.triangle_begin(k); t < pieces.triangle_begin(k + 1); ++t) {
            mid_of(triangles[t], points);
            widen(te.x, triangles[t].MidX), widen(te.y, triangles[t].MidY),
                widen(te.z, triangles[t].MidZ);
        }
        triangle_found[k] = te;
    }

    if (n >= 1) points[1].Marker = -1, points[n].Marker = 1;

    Far best{0, n >= 1 ? 1 : 0};
    Limits& pl = s.point_limits;
    pl = {};
    if (n >= 1) {
        const PointRecord& first = points[1];
        pl = {first.X, first.X, first.Y, first.Y, first.Z, first.Z};
    }
    for (const PiecePoints& e : point_found) {
        if (e.far.distance > best.distance) best = e.far;
        widen(pl.high_x, pl.low_x, e.x);
        widen(pl.high_y, pl.low_y, e.y);
        widen(pl.high_z, pl.low_z, e.z);
    }
    s.far_point = best.index;

    Limits& tl = s.triangle_limits;
    tl = {};
    if (m >= 1) {
        const TriangleRecord& first = triangles[1];
        tl = {first.MidX, first.MidX, first.MidY, first.MidY, first.MidZ, first.MidZ};
    }
    for (const PieceTriangles& e : triangle_found) {
        widen(tl.high_x, tl.low_x, e.x);
        widen(tl.high_y, tl.low_y, e.y);
        widen(tl.high_z, tl.low_z, e.z);
    }

    // Pass 2: colours. Right after a build the built and the current
    // coordinates agree, so the point limits are those of the built ones.
    Ramp ramp;
    if (!ramp_for(s.settings.GradientDir, ramp)) return;
#pragma omp parallel for schedule(static) if (pieces.count > 1)
    for (int64_t k = 0; k < pieces.count; ++k) {
        for (int64_t i = pieces.point_begin(k); i < pieces.point_begin(k + 1); ++i) {
            PointRecord& p = points[i];
            p.Color = color_along(ramp, p.X0, p.Y0, p.Z0, pl);
            if (draw) draw[i].Color = p.Color;
        }
        for (int64_t t = pieces.triangle_begin(k); t < pieces.triangle_begin(k + 1); ++t) {
            TriangleRecord& tr = triangles[t];
            tr.Color = color_along(ramp, tr.MidX, tr.MidY, tr.MidZ, tl);
        }
    }
}

} // namespace engine
