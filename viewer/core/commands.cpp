/*
 * Ties each command identifier to the function that carries it out: run_command looks the
 * identifier up in one constant table and calls the entry with the viewer. The handlers keep no
 * state of their own; they change the viewer's settings or call the engine, and where the picture
 * depends on the change they render afterwards. Captions are updated after the setting has its new
 * value, since they are worked out from the settings. A table entry is a plain function pointer
 * that cannot carry data, so flags, views and looks are passed as template arguments or written
 * into small lambdas.
 */
#include "core/commands.h"

#include "core/appearance.h"
#include "core/captions.h"
#include "core/choices.h"
#include "core/controls.h"
#include "core/data_views.h"
#include "core/events.h"
#include "core/measure_mode.h"
#include "core/model_sources.h"
#include "core/print_check.h"
#include "core/save_picture.h"
#include "core/section_view.h"
#include "core/value_prompts.h"
#include "view/new_model.h"
#include "view/standard_views.h"

#include <type_traits>

namespace viewer {
namespace {

// Flips the lowest bit only, so a flag has to hold 0 or 1: a stored 2 would become 3 and still
// count as on.
void toggle(int32_t& flag) {
    flag ^= 1;
}

// Stops the timer first, so that it starts afresh with the current Interval; with Spin off it
// stays stopped.
void restart_spin_timer(Viewer& v) {
    call(v.ui.stop_timer);
    if (v.settings.Spin) call(v.ui.start_timer, v.settings.Interval);
}

// The colour is a reference into the settings, so the assignment is the whole change. After a
// cancelled dialog the old value is written back and the same colours are rendered again.
void pick(Viewer& v, int32_t& colour) {
    colour = pick_color(v, colour);
    render_now(v);
}

// Points, lines and surfaces are values of one field, so choosing one replaces the last, and
// choosing the same one twice does not switch it off.
void show_details(Viewer& v, int32_t details) {
    v.settings.rs.Details = details;
    render_now(v);
    update_menu_captions(v);
}

// A drawing switch of the settings menu: the frame shows it, the menu checks it.
template <int32_t RenderSettings::*Flag> void toggle_drawing(Viewer& v) {
    toggle(v.settings.rs.*Flag);
    render_now(v);
    update_menu_captions(v);
}

// A switch of the picture beyond the settings menu's own, the same way.
template <int32_t Settings::*Flag> void toggle_picture(Viewer& v) {
    // The flag is a member of Settings itself here; toggle_drawing takes members of its rs part.
    toggle(v.settings.*Flag);
    render_now(v);
    update_menu_captions(v);
}

void move_then_render(Viewer& v, void (*move)()) {
    move();
    render_now(v);
}

// The shape goes into the settings first, because load_current_model is handed only the viewer and
// gets no shape as an argument.
void load_shape(Viewer& v, Shape shape) {
    set_model_shape(v.settings, shape);
    load_current_model(v);
}

// A standard view starts, as a fresh load does, from the positions as built,
// refitted.
void show_view(Viewer& v, View view) {
    // The order matters: the turn has to act on the reset and refitted model, or the same command
    // would give another picture after each earlier rotation. The list is refreshed last, once the
    // positions are final.
    stl_Reset();
    refit_model(v);
    turn_to_view(view);
    render_now(v);
    refresh_list(v);
}

// Gives the function above the one-argument form a table entry needs; show_view<View::Top> is then
// a function of the viewer alone.
template <View Shown> void show_view(Viewer& v) {
    show_view(v, Shown);
}

// The toolbar and the menus show the switches a look has set.
template <Appearance Look> void show_look(Viewer& v) {
    set_appearance(v.settings, Look);
    render_now(v);
    update_menu_captions(v);
}

void next_gradient_dir(Viewer& v) {
    RenderSettings& r = v.settings.rs;
    // Runs through 1 to 6 and starts over: 5 gives 6, and 6 gives 1. A stored 0 or 9 also leads to
    // 1, so a value outside the range on either of these sides comes back into it.
    r.GradientDir = r.GradientDir >= 6 ? 1 : r.GradientDir + 1;
    // The direction is set before the point and triangle colours are worked out again, and both
    // before rendering; otherwise the frame would show the gradient of the previous direction.
    stl_SetGradientDir(&r.GradientDir);
    stl_SetPointGradientColors();
    stl_SetTriangleGradientColors();
    render_now(v);
    update_menu_captions(v);
    set_standard_title(v);
}

void reset_colors(Viewer& v) {
    Settings& s = v.settings;
    s.rs.BGColor = s.DefBGColor;
    s.rs.PointColor = s.DefPointColor;
    s.rs.LineColor = s.DefLineColor;
    s.rs.TriangleColor = s.DefTriangleColor;
    render_now(v);
}

// The reverse of reset_colors, over the same four colours. Nothing is rendered, because the
// colours in use do not change. A new colour with a default has to be added to both functions.
void colors_as_defaults(Viewer& v) {
    Settings& s = v.settings;
    s.DefBGColor = s.rs.BGColor;
    s.DefPointColor = s.rs.PointColor;
    s.DefLineColor = s.rs.LineColor;
    s.DefTriangleColor = s.rs.TriangleColor;
}

// A value prompt; the picture and the menu's captions follow a new value.
template <class Value>
void prompt_then_render(Viewer& v, const char* title, Value& value, Value minimum) {
    // Value is deduced from the field and from the minimum, so both must have one type: the angle,
    // a float, is called with 0.0f and the pixel sizes with 1. The prompt is then chosen at
    // compile time.
    bool taken;
    if constexpr (std::is_same_v<Value, float>)
        taken = prompt_float(v, title, value);
    else
        taken = prompt_integer(v, title, "Pixels", value, minimum);
    // A prompt that was not taken ends here, with no render and no caption update.
    if (!taken) return;
    render_now(v);
    update_menu_captions(v);
}

// The timer is stopped whichever way the switch goes and started again only when Spin has become
// 1, so a second one is never asked for while the first runs. update_turning comes last and sees
// the new state.
void spin(Viewer& v) {
    call(v.ui.stop_timer);
    toggle(v.settings.Spin);
    if (v.settings.Spin) call(v.ui.start_timer, v.settings.Interval);
    update_turning(v);
}

void spin_interval(Viewer& v) {
    // The prompt is given 10 milliseconds as its minimum. A new interval restarts a running timer
    // at once; with Spin off it is only stored, and the next spin command starts the timer with
    // it.
    if (!prompt_integer(v, "Spin Step Interval", "Milliseconds", v.settings.Interval, 10)) return;
    if (v.settings.Spin) restart_spin_timer(v);
    update_menu_captions(v);
}

void show_time(Viewer& v) {
    toggle(v.settings.ShowTime);
    // Switching off puts the standard title back without a new frame; switching on renders one,
    // with ShowTime already set.
    if (v.settings.ShowTime == 0)
        set_standard_title(v);
    else
        render_now(v);
}

// The refit stands between the switch and the render, so that the frame is drawn with the fit made
// after ShowData changed.
void show_data(Viewer& v) {
    toggle(v.settings.ShowData);
    refit_model(v);
    render_now(v);
    update_menu_captions(v);
}

void reset(Viewer& v) {
    stl_Reset();
    show_new_model(v);
    refresh_list(v);
}

void half_turn_shown(Viewer& v) {
    half_turn();
    render_now(v);
    refresh_list(v);
}

using R = RenderSettings;

// Every command from the toolbar, the settings menu, the shortcuts and the
// commands beyond them, in the order of the identifiers.
constexpr CommandAction kActions[] = {
    {id::kOpen, [](Viewer& v) { open_model_dialog(v); }},
    {id::kReset, reset},
    {id::kSpin, spin},
    {id::kCopy, [](Viewer& v) { call(v.ui.copy_canvas); }},
    {id::kLines, [](Viewer& v) { show_details(v, KELVRA_DETAILS_LINES); }},
    {id::kPoints, [](Viewer& v) { show_details(v, KELVRA_DETAILS_POINTS); }},
    {id::kSurface, [](Viewer& v) { show_details(v, KELVRA_DETAILS_SURFACES); }},
    {id::kRotateX, [](Viewer& v) { toggle(v.settings.RotateX); }},
    {id::kRotateY, [](Viewer& v) { toggle(v.settings.RotateY); }},
    {id::kRotateZ, [](Viewer& v) { toggle(v.settings.RotateZ); }},
    {id::kShowData, show_data},
    {id::kShowBGImage, toggle_drawing<&R::ShowBGImage>},
    {id::kSettings, [](Viewer& v) { show_model_info(v); }},
    {id::kHelp, [](Viewer& v) { call(v.ui.open_help, shared_folder(v.paths) + v.help_page); }},
    {id::kGradient,
     [](Viewer& v) {
         toggle(v.settings.rs.Gradient);
         render_now(v);
     }},
    {id::kHalfTurn, half_turn_shown},
    {id::kMoveLeft, [](Viewer& v) { move_then_render(v, stl_MoveLeft); }},
    {id::kMoveRight, [](Viewer& v) { move_then_render(v, stl_MoveRight); }},
    {id::kMoveUp, [](Viewer& v) { move_then_render(v, stl_MoveUp); }},
    {id::kMoveDown, [](Viewer& v) { move_then_render(v, stl_MoveDown); }},
    {id::kNextGradientDir, next_gradient_dir},
    {id::kNextFile, [](Viewer& v) { step_model(v, +1); }},
    {id::kPreviousFile, [](Viewer& v) { step_model(v, -1); }},
    {id::kCube, [](Viewer& v) { load_shape(v, Shape::Cube); }},
    {id::kSphere, [](Viewer& v) { load_shape(v, Shape::Sphere); }},
    {id::kFile, [](Viewer& v) { load_shape(v, Shape::File); }},
    {id::kBGColor, [](Viewer& v) { pick(v, v.settings.rs.BGColor); }},
    {id::kPointColor, [](Viewer& v) { pick(v, v.settings.rs.PointColor); }},
    {id::kLineColor, [](Viewer& v) { pick(v, v.settings.rs.LineColor); }},
    {id::kSurfaceColor, [](Viewer& v) { pick(v, v.settings.rs.TriangleColor); }},
    {id::kResetColors, reset_colors},
    {id::kColorsAsDefaults, colors_as_defaults},
    {id::kPointSize,
     [](Viewer& v) { prompt_then_render(v, "Point Size", v.settings.rs.PointSize, 1); }},
    {id::kMoveDistance,
     [](Viewer& v) { prompt_then_render(v, "Move Distance", v.settings.rs.MoveDistance, 1); }},
    {id::kAngle,
     [](Viewer& v) { prompt_then_render(v, "Spin Step Angle", v.settings.Angle, 0.0f); }},
    {id::kInterval, spin_interval},
    {id::kShowTime, show_time},
    {id::kSelectBGImage, [](Viewer& v) { select_background_image(v); }},
    {id::kMarkers, toggle_drawing<&R::ShowMarkers>},
    {id::kStretchBGImage, toggle_drawing<&R::BGImageFit>},
    {id::kSurfaceLines, toggle_drawing<&R::SurfaceLines>},
    {id::kBackFaceCull, toggle_drawing<&R::BackFaceCull>},
    {id::kDepthSort, toggle_drawing<&R::DepthSort>},
    {id::kOrthographic, toggle_drawing<&R::Orthographic>},
    {id::kAsIsData,
     [](Viewer& v) {
         toggle(v.settings.AsIsData);
         update_menu_captions(v);
         refresh_list(v); // an open list shows the coordinates it now says it shows
     }},
    {id::kViewFront, show_view<View::Front>},
    {id::kViewBack, show_view<View::Back>},
    {id::kViewLeft, show_view<View::Left>},
    {id::kViewRight, show_view<View::Right>},
    {id::kViewTop, show_view<View::Top>},
    {id::kViewBottom, show_view<View::Bottom>},
    {id::kViewIso, show_view<View::Iso>},
    {id::kShading, toggle_picture<&Settings::Shading>},
    {id::kLookOutlined, show_look<Appearance::Outlined>},
    {id::kLookShaded, show_look<Appearance::Shaded>},
    {id::kLookShadedGradient, show_look<Appearance::ShadedGradient>},
    {id::kSavePicture, [](Viewer& v) { save_picture(v); }},
    {id::kMeshReport, [](Viewer& v) { call(v.ui.show_mesh_report); }},
    {id::kShowAxes, toggle_picture<&Settings::ShowAxes>},
    {id::kMeasure, toggle_measuring},
    {id::kDimensions, toggle_dimensions},
    {id::kCopyMeasurements, copy_measurements},
    {id::kClearMeasurements, clear_measurements},
    {id::kOverhangs, toggle_overhangs},
    {id::kOverhangAngle, prompt_overhang},
    {id::kShowFaults, toggle_faults},
    {id::kSectionOff, [](Viewer& v) { choose_section(v, 0); }},
    {id::kSectionX, [](Viewer& v) { choose_section(v, 1); }},
    {id::kSectionY, [](Viewer& v) { choose_section(v, 2); }},
    {id::kSectionZ, [](Viewer& v) { choose_section(v, 3); }},
    {id::kSectionKeepOther, keep_other_side},
    {id::kSectionForward, [](Viewer& v) { move_section(v, 1); }},
    {id::kSectionBack, [](Viewer& v) { move_section(v, -1); }},
    {id::kSectionFarForward, [](Viewer& v) { move_section(v, 10); }},
    {id::kSectionFarBack, [](Viewer& v) { move_section(v, -10); }},
};

} // namespace

// The span refers to a constant table, so it stays valid for as long as the program runs.
std::span<const CommandAction> command_actions() {
    return kActions;
}

// The first match wins, so a second entry with the same identifier would never run. The pointer
// leads into the constant table and must not be freed.
const CommandAction* action_of(int32_t command) {
    for (const CommandAction& a : kActions)
        if (a.id == command) return &a;
    return nullptr;
}

void run_command(Viewer& v, int32_t command) {
    if (const CommandAction* a = action_of(command)) a->run(v);
}

} // namespace viewer
