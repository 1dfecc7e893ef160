#include "section/section.h"

#include <new>
#include <omp.h>

namespace engine::section {
namespace {

// Below this many triangles one thread slices them sooner than a team.
constexpr int32_t kParallelFrom = 1 << 16;

constexpr uint8_t kMinus = 0, kPlus = 1, kNeither = 2;

inline uint8_t side_of(float w, double at) {
    if (!std::isfinite(w)) return kNeither;
    return plus_side(w, at) ? kPlus : kMinus;
}

inline bool inside(int32_t index, int32_t n) {
    return index >= 1 && index <= n;
}

// The segment of one triangle, if its corners lie on both sides.
inline bool cut_triangle(const PointRecord* points, int32_t n, const TriangleRecord& t, Plane plane,
                         const uint8_t* plus, Segment& out) {
    const int32_t c[3] = {t.P1, t.P2, t.P3};
    if (!inside(c[0], n) || !inside(c[1], n) || !inside(c[2], n)) return false;
    uint8_t s[3];
    for (int k = 0; k < 3; ++k)
        s[k] = plus ? plus[c[k]] : side_of(built(points[c[k]], plane.axis), plane.at);
    if (s[0] == kNeither || s[1] == kNeither || s[2] == kNeither) return false;
    const int plus_count = s[0] + s[1] + s[2];
    if (plus_count == 0 || plus_count == 3) return false;
    // The lone corner: the one on the side the other two are not.
    const uint8_t lone_side = plus_count == 1 ? kPlus : kMinus;
    const int lone = s[0] == lone_side ? 0 : s[1] == lone_side ? 1 : 2;
    Cut cuts[2];
    for (int k = 0; k < 2; ++k) {
        const int32_t other = c[(lone + 1 + k) % 3];
        const int32_t minus_end = lone_side == kPlus ? other : c[lone];
        const int32_t plus_end = lone_side == kPlus ? c[lone] : other;
        cuts[k] = {minus_end, plus_end,
                   cut_parameter(built(points[minus_end], plane.axis),
                                 built(points[plus_end], plane.axis), plane.at)};
    }
    out = {cuts[0], cuts[1]};
    return true;
}

} // namespace

void classify(const PointRecord* points, int32_t n, Plane plane, uint8_t* plus) {
    plus[0] = kNeither;
#pragma omp parallel for schedule(static) if (n >= kParallelFrom)
    for (int32_t i = 1; i <= n; ++i) plus[i] = side_of(built(points[i], plane.axis), plane.at);
}

std::vector<Segment> slice(const PointRecord* points, int32_t n, const TriangleRecord* tris,
                           int32_t m, Plane plane, const uint8_t* plus) {
    std::vector<Segment> all;
    if (m < 1 || n < 1) return all;
    std::vector<std::vector<Segment>> found;
    bool failed = false;
#pragma omp parallel if (m >= kParallelFrom)
    {
#pragma omp single
        found.resize(static_cast<std::size_t>(omp_get_num_threads()));
        std::vector<Segment>& mine = found[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (int32_t i = 1; i <= m; ++i) {
            Segment s;
            if (!cut_triangle(points, n, tris[i], plane, plus, s)) continue;
            // Nothing may be thrown out of the team.
            try {
                mine.push_back(s);
            } catch (...) {
#pragma omp atomic write
                failed = true;
            }
        }
    }
    if (failed) throw std::bad_alloc();
    std::size_t total = 0;
    for (const auto& f : found) total += f.size();
    all.reserve(total);
    for (const auto& f : found) all.insert(all.end(), f.begin(), f.end());
    return all;
}

} // namespace engine::section
