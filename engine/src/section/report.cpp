/*
 * Measures the model's section by a plane and keeps one array of built coordinates along an axis
 * for reuse. measure_section checks the plane and the model, fetches that array, picks one of two
 * slicers, then runs the segments through chain and measure into the output record. The array and
 * the remembered triangle check live in statics with no lock of their own, so calls have to come
 * one at a time.
 */
#include "section/report.h"

#include "section/section.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace engine::section {
namespace {

struct BuiltCoordinates {
    std::unique_ptr<float[], decltype(&std::free)> w{nullptr, &std::free};
    std::size_t size = 0;
    uint64_t serial = 0;
    int32_t axis = -1;
    const void* points = nullptr;
};

BuiltCoordinates& built_cache() {
    static BuiltCoordinates c;
    return c;
}

} // namespace

const float* built_coordinates(const Store& st, int32_t axis) {
    BuiltCoordinates& c = built_cache();
    const std::size_t size = static_cast<std::size_t>(st.point_count) + 1;
    // The address of the points is part of the key, so a store whose array moved misses and is
    // read again.
    if (c.w && c.serial == st.built_serial && c.axis == axis && c.points == st.points.data() &&
        c.size == size)
        return c.w.get();
    // Frees the old array before asking for the new one, so a failed malloc leaves the cache
    // empty. Pointers returned earlier die here.
    release_built_coordinates();
    c.w.reset(static_cast<float*>(std::malloc(size * sizeof(float))));
    if (!c.w) return nullptr;
    const PointRecord* points = st.points.data();
    float* w = c.w.get();
    const int64_t n = st.point_count;
#pragma omp parallel for schedule(static) if (n >= (1 << 16))
    // Slot 0 is filled too, keeping w indexed like the 1-based points: 3 points take 4 floats.
    for (int64_t i = 0; i <= n; ++i) w[i] = built(points[i], axis);
    c.size = size, c.serial = st.built_serial, c.axis = axis, c.points = points;
    return w;
}

void release_built_coordinates() {
    BuiltCoordinates& c = built_cache();
    c.w.reset();
    // The serial may stay stale, since a null w alone makes the next lookup miss.
    c.size = 0, c.axis = -1, c.points = nullptr;
}

bool valid_section(const kelvra_section& s) {
    if (s.axis == KELVRA_SECTION_OFF) return true;
    return s.axis >= KELVRA_SECTION_X && s.axis <= KELVRA_SECTION_Z &&
           (s.keep == KELVRA_KEEP_BELOW || s.keep == KELVRA_KEEP_ABOVE) && std::isfinite(s.at);
}

int32_t measure_section(const Store& st, int32_t axis, double at, kelvra_section_figures& out) {
    out = {};
    if (axis < KELVRA_SECTION_X || axis > KELVRA_SECTION_Z || !std::isfinite(at))
        return KELVRA_REPORT_BAD_PLANE;
    if (!st.has_model()) return KELVRA_REPORT_NO_MODEL;
    const Plane plane{axis - 1, at};
    try {
        const PointRecord* points = st.points.data();
        const float* w = built_coordinates(st, plane.axis);
        // A file's triangles alone are cut by file triangle, reading w in order.
        static uint64_t checked_serial = 0;
        static const void* checked_triangles = nullptr;
        static bool file_only = false;
        // The key is stored only after the check returns, so one that throws is repeated on the
        // next call.
        if (checked_serial != st.built_serial || checked_triangles != st.triangles.data()) {
            file_only = file_triangles_only(st.triangles.data(), st.triangle_count, st.point_count);
            checked_serial = st.built_serial;
            checked_triangles = st.triangles.data();
        }
        std::vector<Segment> cuts;
        // A null w is no failure here: slice then reads the point records instead.
        if (file_only && w) {
            std::vector<uint8_t> away(static_cast<std::size_t>(st.point_count) / 3 + 1);
            cuts = slice_file_triangles(w, st.point_count, plane, false, away.data());
        } else {
            cuts = slice(points, st.point_count, st.triangles.data(), st.triangle_count, plane, w);
        }
        const Figures f = measure(points, chain(points, cuts), plane);
        out.area = f.area;
        out.perimeter = f.perimeter;
        out.loops = f.loops;
        out.open_chains = f.open_chains;
        for (int a = 0; a < 3; ++a) out.min[a] = f.min[a], out.max[a] = f.max[a];
        out.has_box = f.has_box ? 1 : 0;
    } catch (...) { // memory, however it ran out
        out = {};
        return KELVRA_REPORT_NO_MEMORY;
    }
    return KELVRA_REPORT_DONE;
}

} // namespace engine::section
