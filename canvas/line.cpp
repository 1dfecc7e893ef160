// One-pixel lines: one pixel per step along the major axis, the minor
// coordinate rounded to nearest with halves upwards, always walked from the
// end with the smaller major coordinate so that a line and its reverse match.
#include "raster.h"

#include <cstdlib>

namespace canvas::raster {
namespace {

// The minor coordinate at step t is m0 + floor((2 t dmin + dmaj) / (2 dmaj)).
// Solving that for t gives the first step at which it reaches a bound:
// minor - m0 >= k from t = ceil(dmaj (2k - 1) / (2 dmin)) on when dmin > 0,
// and minor - m0 < k from t = floor(dmaj (2k - 1) / (2 dmin)) + 1 on when
// dmin < 0. Wide is wide enough for dmaj (2k - 1).
template <class Wide> int64_t first_step(int64_t dmaj, int64_t dmin, int64_t k) {
    const Wide n = Wide(dmaj) * (2 * Wide(k) - 1), d = 2 * Wide(dmin);
    return static_cast<int64_t>(d > 0 ? -floor_div(-n, d) : floor_div(-n, -d) + 1);
}
int64_t first_step_at(int64_t dmaj, int64_t dmin, int64_t k) {
    constexpr int64_t kNarrow = int64_t{1} << 29; // dmaj (2k - 1) stays below 2^60
    return dmaj < kNarrow && k < kNarrow && k > -kNarrow ? first_step<int64_t>(dmaj, dmin, k)
                                                         : first_step<__int128>(dmaj, dmin, k);
}

// The walk from (major, minor) = (a_maj, a_min) over dmaj > 0 steps, the
// minor coordinate moving by dmin in all, |dmin| <= dmaj.
template <bool XMajor>
void walk(const Surface& s, const Clip& c, int64_t a_maj, int64_t a_min, int64_t dmaj, int64_t dmin,
          uint32_t pixel) {
    const int64_t maj0 = XMajor ? c.x0 : c.y0, maj1 = XMajor ? c.x1 : c.y1;
    const int64_t min0 = XMajor ? c.y0 : c.x0, min1 = XMajor ? c.y1 : c.x1;

    int64_t t0 = std::max<int64_t>(0, maj0 - a_maj);
    int64_t t1 = std::min<int64_t>(dmaj, maj1 - 1 - a_maj);
    if (t0 > t1) return;

    const int64_t m_lo = std::min(a_min, a_min + dmin), m_hi = std::max(a_min, a_min + dmin);
    if (m_lo < min0 || m_hi >= min1) {
        // The minor coordinate is monotonic in t, so the steps inside the clip
        // form one run; its ends follow from the bounds directly.
        if (dmin == 0) return; // a constant minor coordinate outside the clip
        int64_t first, past;
        if (dmin > 0) {
            first = first_step_at(dmaj, dmin, min0 - a_min);
            past = first_step_at(dmaj, dmin, min1 - a_min);
        } else {
            first = first_step_at(dmaj, dmin, min1 - a_min);
            past = first_step_at(dmaj, dmin, min0 - a_min);
        }
        t0 = std::max(t0, first);
        t1 = std::min(t1, past - 1);
        if (t0 > t1) return;
    }

    // Exact midpoint walk: minor = a_min + q with remainder rem in [0, 2 dmaj).
    const int64_t denom = 2 * dmaj, step = 2 * dmin;
    int64_t minor, rem;
    if (t0 == 0) {
        minor = a_min;
        rem = dmaj;
    } else if (t0 < (int64_t{1} << 30)) {
        // 2 t0 |dmin| + dmaj stays below 2^62.
        const int64_t n = 2 * t0 * dmin + dmaj;
        const int64_t q = floor_div(n, denom);
        minor = a_min + q;
        rem = n - q * denom;
    } else {
        const __int128 n = __int128(2) * t0 * dmin + dmaj;
        const __int128 q = floor_div(n, __int128(denom));
        minor = a_min + static_cast<int64_t>(q);
        rem = static_cast<int64_t>(n - q * denom);
    }
    for (int64_t t = t0; t <= t1; ++t) {
        const int32_t major = static_cast<int32_t>(a_maj + t);
        const int32_t m = static_cast<int32_t>(minor);
        if constexpr (XMajor)
            s.row(m)[major] = pixel;
        else
            s.row(major)[m] = pixel;
        // Branch-free: short lines make the carry unpredictable.
        rem += step;
        const int64_t up = rem >= denom, down = rem < 0;
        minor += up - down;
        rem += (down - up) * denom;
    }
}

} // namespace

void draw_line(const Surface& s, const Clip& c, PointI a, PointI b, uint32_t pixel) {
    int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    auto inside = [&](PointI p) { return p.x >= c.x0 && p.x < c.x1 && p.y >= c.y0 && p.y < c.y1; };
    // Lines of one or two pixels are just their ends; tiny triangles of
    // dense models are mostly made of them.
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
        if (inside(a)) s.row(a.y)[a.x] = pixel;
        if (inside(b)) s.row(b.y)[b.x] = pixel;
        return;
    }
    if (std::llabs(dx) >= std::llabs(dy)) {
        if (dx < 0) {
            std::swap(a, b);
            dx = -dx;
            dy = -dy;
        }
        walk<true>(s, c, a.x, a.y, dx, dy, pixel);
    } else {
        if (dy < 0) {
            std::swap(a, b);
            dx = -dx;
            dy = -dy;
        }
        walk<false>(s, c, a.y, a.x, dy, dx, pixel);
    }
}

} // namespace canvas::raster
