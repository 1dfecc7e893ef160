// One-pixel lines: one pixel per step along the major axis, the minor
// coordinate rounded to nearest with halves upwards, always walked from the
// end with the smaller major coordinate so that a line and its reverse match.
#include "raster.h"

#include <cstdlib>

namespace canvas::raster {
namespace {

// Minor coordinate at step t: m0 + floor((2 t dmin + dmaj) / (2 dmaj)).
int64_t minor_at(int64_t m0, int64_t dmaj, int64_t dmin, int64_t t) {
    __int128 n = __int128(2) * t * dmin + dmaj;
    return m0 + static_cast<int64_t>(floor_div(n, __int128(2) * dmaj));
}

// First t in [lo, hi] for which pred holds, pred false then true; hi + 1 if none.
template <class Pred> int64_t first_true(int64_t lo, int64_t hi, Pred pred) {
    int64_t end = hi + 1;
    while (lo < end) {
        int64_t mid = lo + (end - lo) / 2;
        if (pred(mid))
            end = mid;
        else
            lo = mid + 1;
    }
    return lo;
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
        // form one run; find its ends by bisection rather than by walking.
        auto at = [&](int64_t t) { return minor_at(a_min, dmaj, dmin, t); };
        int64_t first, past;
        if (dmin >= 0) {
            first = first_true(t0, t1, [&](int64_t t) { return at(t) >= min0; });
            past = first_true(t0, t1, [&](int64_t t) { return at(t) >= min1; });
        } else {
            first = first_true(t0, t1, [&](int64_t t) { return at(t) < min1; });
            past = first_true(t0, t1, [&](int64_t t) { return at(t) < min0; });
        }
        t0 = first;
        t1 = past - 1;
        if (t0 > t1) return;
    }

    // Exact midpoint walk: minor = a_min + q with remainder rem in [0, 2 dmaj).
    const int64_t denom = 2 * dmaj, step = 2 * dmin;
    int64_t minor, rem;
    if (t0 == 0) {
        minor = a_min;
        rem = dmaj;
    } else {
        __int128 n = __int128(2) * t0 * dmin + dmaj;
        __int128 q = floor_div(n, __int128(denom));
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
