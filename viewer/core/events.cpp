/*
 * Carries the window's events through to a new frame on the canvas. Wheel, drag, pan and spin each
 * pass a small step to the engine and end in render_now, which applies the settings, renders and
 * repaints. Pointer events work through state in the Viewer: a press stores a position,
 * pointer_move measures from it and moves it along, and a release ends the gesture. Whoever
 * changes dragging or panning calls update_turning afterwards, so that the engine hears of it.
 * model_changed drops what belonged to the old model and takes in the new tables.
 */
#include "core/events.h"

#include "core/data_views.h"
#include "core/measure_mode.h"
#include "core/print_check.h"
#include "core/section_view.h"
#include "settings/number_format.h"
#include "view/axes.h"
#include "view/new_model.h"
#include "view/print_check.h"
#include "view/section.h"

#include <algorithm>
#include <optional>
#include <platform/services.h>
#include <string>

namespace viewer {
namespace {

constexpr float kZoomStep = 0.05f;
constexpr float kRadiansPerPixel = 0.02f;

// A drag of 50 pixels gives about 1 radian; the sign of the pixel count carries over.
float drag_angle(int32_t pixels) {
    return static_cast<float>(static_cast<long double>(kRadiansPerPixel) * pixels);
}

// Places the canvas and the list in the client area; the canvas's size, none
// while the window is minimised.
std::optional<FrameSize> lay_out(Viewer& v) {
    // A window without an is_minimised callback counts as not minimised.
    if (v.ui.is_minimised && v.ui.is_minimised()) return std::nullopt;
    const Size client = v.ui.client_size ? v.ui.client_size() : Size{};
    const int32_t w = client.width, h = client.height;
    int32_t image_w, image_h;
    // A client area of 1000 by 700 gives a picture of 785 by 635 beside the list, or 990 by 635
    // without it.
    if (v.settings.ShowData) {
        v.list_size = {200, std::max(h - 65, 0)};
        call(v.ui.place_list, Rect{5, 60, v.list_size.width, v.list_size.height});
        image_w = w - 215;
        image_h = h - 65;
        // Only the placed rectangle is held to at least 1 pixel. The size returned keeps the plain
        // difference, which can be zero or negative in a very small window.
        call(v.ui.place_canvas, Rect{210, 60, std::max(image_w, 1), std::max(image_h, 1)});
    } else {
        // The list is parked beyond the left edge at its last size: 200 pixels wide, it ends at x
        // -300.
        call(v.ui.place_list, Rect{-500, 60, v.list_size.width, v.list_size.height});
        image_w = w - 10;
        image_h = h - 65;
        call(v.ui.place_canvas, Rect{5, 60, std::max(image_w, 1), std::max(image_h, 1)});
    }
    return FrameSize{image_w, image_h};
}

} // namespace

void refit_model(Viewer& v) {
    if (const std::optional<FrameSize> frame = lay_out(v)) fit_model(*frame);
}

void show_new_model(Viewer& v) {
    // Unlike refit_model, this passes the layout on even when there is none, so fit_new_model also
    // runs for a minimised window.
    fit_new_model(lay_out(v));
    render_now(v);
}

void refresh_list(Viewer& v) {
    if (v.settings.ShowData) call(v.ui.refresh_list);
}

void render_now(Viewer& v) {
    // The two counters enclose the whole frame, including the axes, the readouts and the repaint
    // call. Shading, print check and section are set before stl_Render so that they apply to this
    // frame. The axes come after it, to lie on top of the picture, and before the repaint, to be
    // shown with it.
    v.start_counter = platform::counter_now();
    kelvra_set_shading(v.settings.Shading ? KELVRA_SHADING_LIT : KELVRA_SHADING_NONE);
    apply_print_check(v.settings);
    update_readout(v);
    apply_section(v.settings);
    stl_Render(&v.settings.rs);
    if (v.settings.ShowAxes) draw_axes(v.settings.rs.TargetDC);
    show_section_readout(v);
    call(v.ui.repaint_canvas);
    v.end_counter = platform::counter_now();
    show_frame_time(v);
}

void show_frame_time(Viewer& v) {
    if (!v.settings.ShowTime) return;
    // Ticks divided by ticks per second: 150,000 ticks at 10,000,000 give 0.015. The lower limit
    // of 1 prevents a division by zero when the frequency is not set.
    const double seconds = static_cast<double>(v.end_counter - v.start_counter) /
                           static_cast<double>(std::max<int64_t>(v.counter_frequency, 1));
    call(v.ui.set_title, format_mask(seconds, "###.00000") + " seconds");
}

void model_changed(Viewer& v) {
    // The points measured and the box belong to the model that went.
    v.measurement = {};
    v.box.reset();
    v.box_known = false;
    v.overhang_area_known = false;
    ++v.model_serial;
    // Has to come before the two list calls, which use the counts written here. Cells are read
    // straight through these pointers, so the old ones must not outlive the change of model.
    stl_GetDataPointers(&v.points, &v.point_count, &v.triangles, &v.triangle_count);
    call(v.ui.set_list_row_count, list_row_count(v.point_count, v.triangle_count));
    // Triangle rows show corner indices up to the point count.
    call(v.ui.fit_index_columns, text_form(std::max(v.point_count, 0)));
}

void handle_message(Viewer& v, uint32_t message) {
    if (!v.ready) return;
    if (message == UM_MODEL_CHANGED) model_changed(v);
}

void wheel(Viewer& v, int32_t delta) {
    if (delta == 0) return;
    // stl_ChangeSize writes its factor back, so each step gets a fresh variable.
    float factor = delta > 0 ? kZoomStep : -kZoomStep;
    stl_ChangeSize(&factor);
    render_now(v);
}

void left_press(Viewer& v, bool over_canvas, Point position) {
    if (!over_canvas) return;
    // In measure mode the press is only remembered. pointer_move may later turn it into a drag,
    // otherwise left_release picks a point with it.
    if (v.measuring) {
        v.click = position;
        return;
    }
    v.dragging = true;
    v.last = position;
    update_turning(v);
}

void pointer_move(Viewer& v, Point position) {
    // Panning keeps its own last position, so with both buttons down one move can pan and then
    // also turn the model. An unchanged position costs no frame.
    if (v.panning && position != v.pan_last) {
        kelvra_move(static_cast<float>(position.x - v.pan_last.x),
                    static_cast<float>(position.y - v.pan_last.y));
        v.pan_last = position;
        render_now(v);
        refresh_list(v);
    }
    if (v.click) {
        const int64_t dx = position.x - v.click->x, dy = position.y - v.click->y;
        // Compares squared distances: a move of 2 and 3 pixels gives 13, below 16, and is still a
        // click, while 4 pixels straight down reach 16 and start a drag.
        if (dx * dx + dy * dy < int64_t{kClickSlop} * kClickSlop) return;
        // A drag after all: it turns from where it began.
        v.dragging = true;
        v.last = *v.click;
        v.click.reset();
        update_turning(v);
    }
    if (!v.dragging) return;
    // Old minus new, so moving right or down gives a negative step. Ten pixels right make step.x
    // -10, which the minus sign below turns into about +0.2 radians about Y.
    v.step = {v.last.x - position.x, v.last.y - position.y};
    // Vertical movement is governed by the Y switch and horizontal by the X
    // switch, as the tooltips describe them.
    if (v.step.y != 0 && v.settings.RotateY) {
        float angle = drag_angle(v.step.y);
        stl_RotateAboutXAxis(&angle);
        render_now(v);
        refresh_list(v);
    }
    if (v.step.x != 0 && v.settings.RotateX) {
        float angle = -drag_angle(v.step.x);
        stl_RotateAboutYAxis(&angle);
        render_now(v);
        refresh_list(v);
    }
    // Moves along even when a switch is off, so turning it on during a drag does not apply the
    // movement made before.
    v.last = position;
}

void left_release(Viewer& v) {
    // pointer_move clears the click when it starts a drag, so one still set means the pointer
    // stayed within the slop.
    if (v.click) {
        pick_measured_point(v, *v.click);
        v.click.reset();
    }
    v.dragging = false;
    update_turning(v);
    call(v.ui.focus_toolbar);
}

void middle_press(Viewer& v, Point position) {
    v.panning = true;
    v.pan_last = position;
    update_turning(v);
}

void middle_release(Viewer& v) {
    v.panning = false;
    update_turning(v);
}

void spin_tick(Viewer& v) {
    // The engine gets a pointer to the angle, so each axis starts from a fresh copy and the
    // setting itself stays untouched. Here each switch turns about the axis it names, whereas in a
    // drag RotateX governs horizontal movement and so turns about Y.
    float angle = v.settings.Angle;
    if (v.settings.RotateX) stl_RotateAboutXAxis(&angle);
    angle = v.settings.Angle;
    if (v.settings.RotateY) stl_RotateAboutYAxis(&angle);
    angle = v.settings.Angle;
    if (v.settings.RotateZ) stl_RotateAboutZAxis(&angle);
    render_now(v);
    refresh_list(v);
}

void update_turning(Viewer& v) {
    // The causes can overlap: releasing the button while the spin is on leaves this true, and
    // nothing is sent. The flags must be updated before the call.
    const bool turning = v.dragging || v.panning || v.settings.Spin != 0;
    if (turning == v.turning) return;
    v.turning = turning;
    kelvra_set_turning(turning ? 1 : 0);
}

void resized(Viewer& v) {
    // The fit comes first so that the frame is rendered at the new size. While minimised the fit
    // is skipped, but the render still runs.
    refit_model(v);
    render_now(v);
}

} // namespace viewer
