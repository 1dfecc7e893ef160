/*
 * Commands change the viewer's state and then tell the window through the callbacks in v.ui. A
 * click becomes a model point by way of the engine's pick record, which is switched on together
 * with measuring.
 */
#include "core/measure_mode.h"

#include "core/controls.h"
#include "core/events.h"

#include <kelvra/kelvra.h>

namespace viewer {

void toggle_measuring(Viewer& v) {
    v.measuring = !v.measuring;
    // Entering and leaving both drop the points, so a measurement is not resumed later.
    v.measurement = {};
    v.click.reset();
    kelvra_set_pick_record(v.measuring ? 1 : 0);
    call(v.ui.set_menu_checked, id::kMeasure, v.measuring);
    // The frame that follows keeps the record the clicks pick from.
    render_now(v);
}

void toggle_dimensions(Viewer& v) {
    v.dimensions = !v.dimensions;
    call(v.ui.set_menu_checked, id::kDimensions, v.dimensions);
    call(v.ui.repaint_canvas);
}

void clear_measurements(Viewer& v) {
    // With no points the picture would not change, so the repaint is spared.
    if (v.measurement.points.empty()) return;
    v.measurement = {};
    call(v.ui.repaint_canvas);
}

void copy_measurements(Viewer& v) {
    const std::string text = measurement_text(v.measurement);
    if (!text.empty()) call(v.ui.copy_text, text);
}

void pick_measured_point(Viewer& v, Point at) {
    kelvra_pick p;
    // The pixel's centre.
    if (!kelvra_pick_at(static_cast<float>(at.x) + 0.5f, static_cast<float>(at.y) + 0.5f,
                        kMeasureSnap, &p))
        return;
    v.measurement.add({{p.x, p.y, p.z}, p.point});
    call(v.ui.repaint_canvas);
}

} // namespace viewer
