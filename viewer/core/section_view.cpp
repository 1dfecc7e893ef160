/*
 * Places the section plane along an axis and keeps its readout current. Choosing or moving it
 * changes the settings, then renders. v.section holds two separate memos: the extent, keyed by
 * model serial and axis, and the readout lines, keyed by serial, axis and position. A new serial
 * outdates both.
 */
#include "core/section_view.h"

#include "core/captions.h"
#include "core/events.h"
#include "report/section_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace viewer {
namespace {

// The model's extent along an axis (1..3) as built, kept for the model.
void find_extent(Viewer& v, int32_t axis) {
    Viewer::SectionMemo& m = v.section;
    if (m.extent_model == v.model_serial && m.extent_axis == axis) return;
    double low = std::numeric_limits<double>::infinity(), high = -low;
    const PointRecord* points = v.points;
    const int32_t n = points ? v.point_count : 0;
    // The points table is read from index 1 through n; entry 0 is skipped.
    for (int32_t i = 1; i <= n; ++i) {
        const PointRecord& p = points[i];
        const double w = axis == 1 ? p.X0 : axis == 2 ? p.Y0 : p.Z0;
        if (!std::isfinite(w)) continue;
        low = std::min(low, w);
        high = std::max(high, w);
    }
    // Without a finite coordinate the bounds are still inverted, so both become 0.
    if (!(low <= high)) low = high = 0;
    m.extent_model = v.model_serial;
    m.extent_axis = axis;
    m.low = low;
    m.high = high;
}

} // namespace

void choose_section(Viewer& v, int32_t axis) {
    Settings& s = v.settings;
    s.Section = axis;
    if (axis != 0) {
        find_extent(v, axis);
        // The negated test also sends a NaN position to the middle.
        if (!(s.SectionAt >= v.section.low && s.SectionAt <= v.section.high))
            s.SectionAt = static_cast<float>((v.section.low + v.section.high) / 2);
    }
    render_now(v);
    update_menu_captions(v);
}

void keep_other_side(Viewer& v) {
    v.settings.SectionKeep = v.settings.SectionKeep != 0 ? 0 : 1;
    render_now(v);
    update_menu_captions(v);
}

void move_section(Viewer& v, int32_t hundredths) {
    Settings& s = v.settings;
    if (s.Section < 1 || s.Section > 3) return;
    find_extent(v, s.Section);
    const double size = v.section.high - v.section.low;
    // An extent of 0 to 40 gives a step of 0.4, so ten hundredths from 39 stop at 40.4; a flat
    // extent moves by whole units.
    const double step = size > 0 ? size / 100 : 1;
    // Within the model and a step beyond it, where the section is empty.
    const double at = std::clamp(double{s.SectionAt} + hundredths * step, v.section.low - step,
                                 v.section.high + step);
    s.SectionAt = static_cast<float>(at);
    render_now(v);
}

void show_section_readout(Viewer& v) {
    const Settings& s = v.settings;
    Viewer::SectionMemo& m = v.section;
    if (s.Section < 1 || s.Section > 3 || !std::isfinite(s.SectionAt)) {
        if (!m.lines.empty()) m.lines.clear(), call(v.ui.set_canvas_readout, m.lines);
        // No model serial equals -1, so choosing the same section again measures and shows it
        // anew.
        m.model = -1;
        return;
    }
    // The side kept is not compared, so switching it alone does not measure again.
    if (m.model == v.model_serial && m.axis == s.Section && m.at == s.SectionAt) return;
    kelvra_section_figures f{};
    kelvra_measure_section(s.Section, s.SectionAt, &f);
    m.model = v.model_serial;
    m.axis = s.Section;
    m.at = s.SectionAt;
    m.lines = section_readout(s.Section, s.SectionAt, f);
    call(v.ui.set_canvas_readout, m.lines);
}

} // namespace viewer
