#include "core/commands.h"

#include "core/captions.h"
#include "core/choices.h"
#include "core/controls.h"
#include "core/data_views.h"
#include "core/events.h"
#include "core/model_sources.h"
#include "core/save_picture.h"
#include "core/value_prompts.h"
#include "view/new_model.h"
#include "view/standard_views.h"

namespace viewer {
namespace {

void toggle(int32_t& flag) {
    flag ^= 1;
}

void restart_spin_timer(Viewer& v) {
    call(v.ui.stop_timer);
    if (v.settings.Spin) call(v.ui.start_timer, v.settings.Interval);
}

void pick(Viewer& v, int32_t& colour) {
    colour = pick_color(v, colour);
    render_now(v);
}

// A standard view starts, as a fresh load does, from the positions as built,
// refitted.
void show_view(Viewer& v, View view) {
    stl_Reset();
    refit_model(v);
    turn_to_view(view);
    render_now(v);
    refresh_list(v);
}

} // namespace

void run_command(Viewer& v, int32_t command) {
    Settings& s = v.settings;
    RenderSettings& r = s.rs;
    switch (command) {
    case id::kOpen:
        open_model_dialog(v);
        break;
    case id::kReset:
        stl_Reset();
        show_new_model(v);
        refresh_list(v);
        break;
    case id::kSpin:
        call(v.ui.stop_timer);
        toggle(s.Spin);
        if (s.Spin) call(v.ui.start_timer, s.Interval);
        update_turning(v);
        break;
    case id::kCopy:
        call(v.ui.copy_canvas);
        break;
    case id::kLines:
    case id::kPoints:
    case id::kSurface:
        r.Details = command == id::kPoints  ? KELVRA_DETAILS_POINTS
                    : command == id::kLines ? KELVRA_DETAILS_LINES
                                            : KELVRA_DETAILS_SURFACES;
        render_now(v);
        update_menu_captions(v);
        break;
    case id::kRotateX:
        toggle(s.RotateX);
        break;
    case id::kRotateY:
        toggle(s.RotateY);
        break;
    case id::kRotateZ:
        toggle(s.RotateZ);
        break;
    case id::kShowData:
        toggle(s.ShowData);
        refit_model(v);
        render_now(v);
        update_menu_captions(v);
        break;
    case id::kShowBGImage:
        toggle(r.ShowBGImage);
        render_now(v);
        update_menu_captions(v);
        break;
    case id::kSettings:
        show_model_info(v);
        break;
    case id::kHelp:
        call(v.ui.open_help, shared_folder(v.paths) + v.help_page);
        break;
    case id::kGradient:
        toggle(r.Gradient);
        render_now(v);
        break;
    case id::kHalfTurn:
        half_turn();
        render_now(v);
        refresh_list(v);
        break;
    case id::kMoveLeft:
        stl_MoveLeft();
        render_now(v);
        break;
    case id::kMoveRight:
        stl_MoveRight();
        render_now(v);
        break;
    case id::kMoveUp:
        stl_MoveUp();
        render_now(v);
        break;
    case id::kMoveDown:
        stl_MoveDown();
        render_now(v);
        break;
    case id::kNextGradientDir:
        r.GradientDir = r.GradientDir >= 6 ? 1 : r.GradientDir + 1;
        stl_SetGradientDir(&r.GradientDir);
        stl_SetPointGradientColors();
        stl_SetTriangleGradientColors();
        render_now(v);
        update_menu_captions(v);
        set_standard_title(v);
        break;
    case id::kNextFile:
        step_model(v, +1);
        break;
    case id::kPreviousFile:
        step_model(v, -1);
        break;
    case id::kCube:
    case id::kSphere:
    case id::kFile:
        set_model_shape(s, command == id::kCube     ? Shape::Cube
                           : command == id::kSphere ? Shape::Sphere
                                                    : Shape::File);
        load_current_model(v);
        break;
    case id::kBGColor:
        pick(v, r.BGColor);
        break;
    case id::kPointColor:
        pick(v, r.PointColor);
        break;
    case id::kLineColor:
        pick(v, r.LineColor);
        break;
    case id::kSurfaceColor:
        pick(v, r.TriangleColor);
        break;
    case id::kResetColors:
        r.BGColor = s.DefBGColor;
        r.PointColor = s.DefPointColor;
        r.LineColor = s.DefLineColor;
        r.TriangleColor = s.DefTriangleColor;
        render_now(v);
        break;
    case id::kColorsAsDefaults:
        s.DefBGColor = r.BGColor;
        s.DefPointColor = r.PointColor;
        s.DefLineColor = r.LineColor;
        s.DefTriangleColor = r.TriangleColor;
        break;
    case id::kPointSize:
        if (!prompt_integer(v, "Point Size", r.PointSize, 1)) break;
        render_now(v);
        update_menu_captions(v);
        break;
    case id::kMoveDistance:
        if (!prompt_integer(v, "Move Distance", r.MoveDistance, 1)) break;
        render_now(v);
        update_menu_captions(v);
        break;
    case id::kAngle:
        if (!prompt_float(v, "Spin Step Angle", s.Angle)) break;
        render_now(v);
        update_menu_captions(v);
        break;
    case id::kInterval:
        if (!prompt_integer(v, "Spin Step Interval", s.Interval, 10)) break;
        if (s.Spin) restart_spin_timer(v);
        update_menu_captions(v);
        break;
    case id::kShowTime:
        toggle(s.ShowTime);
        if (s.ShowTime == 0)
            set_standard_title(v);
        else
            render_now(v);
        break;
    case id::kSelectBGImage:
        select_background_image(v);
        break;
    case id::kMarkers:
    case id::kStretchBGImage:
    case id::kSurfaceLines:
    case id::kBackFaceCull:
    case id::kDepthSort:
    case id::kOrthographic: {
        int32_t& flag = command == id::kMarkers          ? r.ShowMarkers
                        : command == id::kStretchBGImage ? r.BGImageFit
                        : command == id::kSurfaceLines   ? r.SurfaceLines
                        : command == id::kBackFaceCull   ? r.BackFaceCull
                        : command == id::kDepthSort      ? r.DepthSort
                                                         : r.Orthographic;
        toggle(flag);
        render_now(v);
        update_menu_captions(v);
        break;
    }
    case id::kAsIsData:
        toggle(s.AsIsData);
        update_menu_captions(v);
        break;
    case id::kViewFront:
    case id::kViewBack:
    case id::kViewLeft:
    case id::kViewRight:
    case id::kViewTop:
    case id::kViewBottom:
    case id::kViewIso:
        show_view(v, static_cast<View>(command - id::kViewFront));
        break;
    case id::kShading:
        toggle(s.Shading);
        render_now(v);
        update_menu_captions(v);
        break;
    case id::kSavePicture:
        save_picture(v);
        break;
    case id::kMeshReport:
        call(v.ui.show_mesh_report);
        break;
    default:
        break;
    }
}

} // namespace viewer
