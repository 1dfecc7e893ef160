/*
 * Changes the print check's settings and shows the result by rendering and refreshing the
 * captions. The overhang angle doubles as the switch: 0 means off, so the last angle in use is
 * kept apart in overhang_to_show. The readout's area is cached in the viewer with the angle it was
 * measured at.
 */
#include "core/print_check.h"

#include "core/captions.h"
#include "core/events.h"
#include "core/value_prompts.h"
#include "settings/number_format.h"
#include "view/print_check.h"

#include <algorithm>
#include <cmath>
#include <kelvra/kelvra.h>

namespace viewer {

namespace {

constexpr float kUsualOverhang = 45;

void show_changed(Viewer& v) {
    render_now(v);
    update_menu_captions(v);
}

} // namespace

void toggle_overhangs(Viewer& v) {
    Settings& s = v.settings;
    if (overhangs_shown(s)) {
        // Kept before the angle is zeroed, so the next toggle brings the same angle back.
        v.overhang_to_show = s.Overhang;
        s.Overhang = 0;
    } else {
        s.Overhang = valid_overhang(v.overhang_to_show) && v.overhang_to_show > 0
                         ? v.overhang_to_show
                         : kUsualOverhang;
    }
    show_changed(v);
}

void prompt_overhang(Viewer& v) {
    const float shown = v.settings.Overhang > 0 ? v.settings.Overhang : v.overhang_to_show;
    const std::string answer =
        value_prompt(v, "Overhang Angle", "Degrees from the bed, 0 to 90 (0: off)",
                     text_form(shown), [](const std::string& text) {
                         return has_leading_number(text) && valid_overhang(setting_float(text));
                     });
    // The answer is tested again before it is stored; one that is no valid angle changes nothing.
    if (!has_leading_number(answer) || !valid_overhang(setting_float(answer))) return;
    v.settings.Overhang = setting_float(answer);
    if (v.settings.Overhang > 0) v.overhang_to_show = v.settings.Overhang;
    show_changed(v);
}

void toggle_faults(Viewer& v) {
    v.settings.ShowFaults ^= 1;
    if (v.settings.ShowFaults) call(v.ui.faults_wanted);
    show_changed(v);
}

void update_readout(Viewer& v) {
    if (!overhangs_shown(v.settings) || stl_GetPointCount() < 0) {
        call(v.ui.set_readout, std::string());
        return;
    }
    // Measured again when the model's area is not known or the angle differs from the one it was
    // measured at.
    if (!v.overhang_area_known || v.overhang_area_angle != v.settings.Overhang) {
        v.overhang_area = kelvra_overhang_area();
        v.overhang_area_angle = v.settings.Overhang;
        v.overhang_area_known = true;
    }
    call(v.ui.set_readout, overhang_readout(v.settings.Overhang, v.overhang_area));
}

bool go_to_fault(int64_t index, double model_size, int32_t frame_width, int32_t frame_height) {
    kelvra_fault_place place;
    kelvra_view view;
    // Every check that can fail comes before the view is moved, so false leaves it as it was.
    if (!kelvra_get_fault_place(index, &place) || !kelvra_view_get(&view)) return false;
    // The view's scale: how much longer a length is now than as built.
    const double* m = view.linear;
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    // The determinant is the growth in volume, so its cube root is the growth in length: a view at
    // twice the size has 8, which gives 2.
    const double scale = std::cbrt(std::fabs(det));
    // With scale 2, a model size of 100 and a fault of size 0.5, this is the larger of 5 and 10.
    const double around = std::max(10 * place.size, scale * model_size / 20);
    if (!(scale > 0) || !(around > 0) || !std::isfinite(around)) return false;
    kelvra_move(static_cast<float>(-place.center[0]), static_cast<float>(-place.center[1]));
    // For an 800 by 600 frame and around 10, half the smaller side is 300, which is 30 times as
    // much; the step is the growth beyond the present size, 29.
    float step = static_cast<float>(0.5 * std::min(frame_width, frame_height) / around - 1);
    stl_ChangeSize(&step);
    return true;
}

} // namespace viewer
