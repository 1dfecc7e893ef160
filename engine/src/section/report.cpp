#include "section/report.h"

#include "section/section.h"

#include <cmath>

namespace engine::section {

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
        const std::vector<Segment> cuts =
            slice(points, st.point_count, st.triangles.data(), st.triangle_count, plane);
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
