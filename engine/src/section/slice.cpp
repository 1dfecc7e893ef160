/*
 * Finds the segments where triangles cross a plane, by sorting each triangle's corners into sides
 * and interpolating along the two edges that leave the lone corner. slice takes corner indices
 * from the records, while slice_file_triangles derives them from the triangle's number, which is
 * right only for models file_triangles_only accepts. In both, each thread fills a vector of its
 * own; these are joined in thread order, and a failed append becomes bad_alloc once the team has
 * ended.
 */
#include "section/section.h"

#include <new>
#include <omp.h>

namespace engine::section {
namespace {

// Below this many triangles one thread slices them sooner than a team.
constexpr int32_t kParallelFrom = 1 << 16;

// The values 0 and 1 let cut_triangle add three sides into the number of plus corners, after it
// has turned kNeither away.
constexpr uint8_t kMinus = 0, kPlus = 1, kNeither = 2;

inline uint8_t side_of(float w, double at) {
    // Comes before the comparison, which would put +infinity on the plus side.
    if (!std::isfinite(w)) return kNeither;
    return plus_side(w, at) ? kPlus : kMinus;
}

inline bool inside(int32_t index, int32_t n) {
    return index >= 1 && index <= n;
}

// The segment of one triangle, if its corners lie on both sides.
inline bool cut_triangle(const PointRecord* points, int32_t n, const TriangleRecord& t, Plane plane,
                         const float* w, Segment& out) {
    const int32_t c[3] = {t.P1, t.P2, t.P3};
    if (!inside(c[0], n) || !inside(c[1], n) || !inside(c[2], n)) return false;
    uint8_t s[3];
    for (int k = 0; k < 3; ++k)
        s[k] = side_of(w ? w[c[k]] : built(points[c[k]], plane.axis), plane.at);
    if (s[0] == kNeither || s[1] == kNeither || s[2] == kNeither) return false;
    const int plus_count = s[0] + s[1] + s[2];
    if (plus_count == 0 || plus_count == 3) return false;
    // The lone corner: the one on the side the other two are not.
    const uint8_t lone_side = plus_count == 1 ? kPlus : kMinus;
    // With sides plus, minus, plus the count is 2, the lone side is minus and lone is 1; the edges
    // then run to corners 2 and 0.
    const int lone = s[0] == lone_side ? 0 : s[1] == lone_side ? 1 : 2;
    Cut cuts[2];
    for (int k = 0; k < 2; ++k) {
        const int32_t other = c[(lone + 1 + k) % 3];
        const int32_t minus_end = lone_side == kPlus ? other : c[lone];
        const int32_t plus_end = lone_side == kPlus ? c[lone] : other;
        // The minus corner is strictly below the plane and the plus corner at or above it, so the
        // divisor is positive and t lies in (0, 1]: from 0 to 4 with the plane at 1, t is 0.25.
        cuts[k] = {minus_end, plus_end,
                   cut_parameter(built(points[minus_end], plane.axis),
                                 built(points[plus_end], plane.axis), plane.at)};
    }
    out = {cuts[0], cuts[1]};
    return true;
}

} // namespace

std::vector<Segment> slice(const PointRecord* points, int32_t n, const TriangleRecord* tris,
                           int32_t m, Plane plane, const float* w, int threads) {
    std::vector<Segment> all;
    if (m < 1 || n < 1) return all;
    std::vector<std::vector<Segment>> found;
    bool failed = false;
    if (threads <= 0) threads = omp_get_max_threads();
#pragma omp parallel if (m >= kParallelFrom) num_threads(threads)
    {
#pragma omp single
        // The barrier that ends single holds the threads until found has its size; a reference
        // taken earlier would dangle after the resize.
        found.resize(static_cast<std::size_t>(omp_get_num_threads()));
        std::vector<Segment>& mine = found[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (int32_t i = 1; i <= m; ++i) {
            Segment s;
            if (!cut_triangle(points, n, tris[i], plane, w, s)) continue;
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
    // The static schedule hands out ascending blocks by thread number, so joining in this order
    // keeps the segments in triangle order.
    for (const auto& f : found) all.insert(all.end(), f.begin(), f.end());
    return all;
}

bool file_triangles_only(const TriangleRecord* tris, int32_t m, int32_t n) {
    if (m < 1 || n < 3 || m != n / 3) return false;
    std::vector<bool> seen(static_cast<std::size_t>(m), false);
    for (int32_t i = 1; i <= m; ++i) {
        const TriangleRecord& t = tris[i];
        const auto p1 = static_cast<uint32_t>(t.P1);
        const uint32_t k = (p1 - 1) / 3;
        // Corners 7, 8, 9 give k = 2. A negative P1 becomes a huge unsigned value and fails, and k
        // is checked against m before it indexes seen. As m records must give m different k below
        // m, success means each file triangle occurs once.
        if (p1 < 1 || (p1 - 1) % 3 != 0 || static_cast<uint32_t>(t.P2) != p1 + 1 ||
            static_cast<uint32_t>(t.P3) != p1 + 2 || k >= static_cast<uint32_t>(m) || seen[k])
            return false;
        seen[k] = true;
    }
    return true;
}

std::vector<Segment> slice_file_triangles(const float* w, int32_t n, Plane plane, bool keep_above,
                                          uint8_t* away, int threads) {
    const int32_t count = n / 3;
    std::vector<std::vector<Segment>> found;
    bool failed = false;
    if (threads <= 0) threads = omp_get_max_threads();
#pragma omp parallel if (count >= kParallelFrom) num_threads(threads)
    {
#pragma omp single
        found.resize(static_cast<std::size_t>(omp_get_num_threads()));
        std::vector<Segment>& mine = found[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (int32_t k = 0; k < count; ++k) {
            const int32_t first = 3 * k + 1;
            uint8_t s[3];
            int plus_count = 0, beyond = 0;
            bool neither = false;
            for (int j = 0; j < 3; ++j) {
                s[j] = side_of(w[first + j], plane.at);
                neither |= s[j] == kNeither;
                plus_count += s[j] == kPlus;
                beyond += s[j] == (keep_above ? kMinus : kPlus);
            }
            // Stored before the skip below, since uncut triangles need their count too. Keeping
            // below a plane at 5, corners at 1, 5, 9 give 2, as 5 itself counts as plus.
            away[k] = static_cast<uint8_t>(beyond);
            if (neither || plus_count == 0 || plus_count == 3) continue;
            const uint8_t lone_side = plus_count == 1 ? kPlus : kMinus;
            const int lone = s[0] == lone_side ? 0 : s[1] == lone_side ? 1 : 2;
            Cut cuts[2];
            for (int e = 0; e < 2; ++e) {
                // For first 4 and lone 1, alone is 5 and the others are 6 and 4.
                const int32_t other = first + (lone + 1 + e) % 3, alone = first + lone;
                const int32_t minus_end = lone_side == kPlus ? other : alone;
                const int32_t plus_end = lone_side == kPlus ? alone : other;
                cuts[e] = {minus_end, plus_end, cut_parameter(w[minus_end], w[plus_end], plane.at)};
            }
            try {
                mine.push_back({cuts[0], cuts[1]});
            } catch (...) {
#pragma omp atomic write
                failed = true;
            }
        }
    }
    if (failed) throw std::bad_alloc();
    std::vector<Segment> all;
    for (const auto& f : found) all.insert(all.end(), f.begin(), f.end());
    return all;
}

} // namespace engine::section
