/*
 * Works out what the menu, buttons and list show from the settings, then hands it to the user
 * interface. One function builds the whole state as plain data without touching the interface;
 * another pushes that state out through the viewer's callbacks. Nothing here changes a setting.
 */
#include "core/captions.h"

#include "core/appearance.h"
#include "core/controls.h"
#include "core/data_views.h"
#include "settings/number_format.h"
#include "view/print_check.h"

#include <platform/text_field.h>

namespace viewer {

// Keeps what follows the last slash: "parts/cube.stl" gives "cube.stl". A path without a slash
// comes back whole, and one that ends in a slash gives an empty string.
std::string file_part(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

MenuState menu_state(const Settings& s) {
    const RenderSettings& r = s.rs;
    MenuState m;
    m.captions = {
        {id::kPointSize, "Point Size  (" + format_mask(r.PointSize, "0") + ") ..."},
        {id::kAngle, "Rotation Angle  (" + format_mask(s.Angle, "0.0") + ") ..."},
        {id::kInterval, "Rotation Interval  (" + format_mask(s.Interval, "0.0") + ") ..."},
        {id::kMoveDistance, "Move Distance  (" + format_mask(r.MoveDistance, "0") + ") ..."},
        {id::kFile, "File:  " + file_part(platform::field_text(r.CFN))},
    };
    m.list_visible = s.ShowData != 0;
    // A check state is the flag's lowest bit, as a button state word would take it.
    auto on = [](int32_t flag) { return (flag & 1) != 0; };
    // The three Details entries exclude one another, since each compares the same field with a
    // different value. For the entries that use on, 2 shows as unchecked and 3 as checked.
    m.button_checks = {
        {id::kRotateX, on(s.RotateX)},
        {id::kRotateY, on(s.RotateY)},
        {id::kRotateZ, on(s.RotateZ)},
        {id::kPoints, r.Details == KELVRA_DETAILS_POINTS},
        {id::kLines, r.Details == KELVRA_DETAILS_LINES},
        {id::kSurface, r.Details == KELVRA_DETAILS_SURFACES},
        {id::kShowData, on(s.ShowData)},
        {id::kShowBGImage, on(r.ShowBGImage)},
        {id::kGradient, on(r.Gradient)},
    };
    const Shape shape = model_shape(s);
    // The tests differ on values other than 0 and 1: a SurfaceLines of 2 is unchecked here, while
    // a Shading of 2 is checked. At most one look is checked, and none when the switches match no
    // look, because an empty optional equals no Appearance. A Section outside 0 to 3 likewise
    // leaves all four section choices unchecked.
    m.menu_checks = {
        {id::kCube, shape == Shape::Cube},
        {id::kSphere, shape == Shape::Sphere},
        {id::kFile, shape == Shape::File},
        {id::kMarkers, r.ShowMarkers == 1},
        {id::kStretchBGImage, r.BGImageFit == 1},
        {id::kSurfaceLines, r.SurfaceLines == 1},
        {id::kBackFaceCull, r.BackFaceCull == 1},
        {id::kDepthSort, r.DepthSort == 1},
        {id::kOrthographic, r.Orthographic == 1},
        {id::kAsIsData, s.AsIsData == 1},
        {id::kShading, s.Shading != 0},
        {id::kShowAxes, s.ShowAxes != 0},
        {id::kOverhangs, overhangs_shown(s)},
        {id::kShowFaults, s.ShowFaults != 0},
        {id::kLookOutlined, appearance_of(s) == Appearance::Outlined},
        {id::kLookShaded, appearance_of(s) == Appearance::Shaded},
        {id::kLookShadedGradient, appearance_of(s) == Appearance::ShadedGradient},
        {id::kSectionOff, s.Section == 0},
        {id::kSectionX, s.Section == 1},
        {id::kSectionY, s.Section == 2},
        {id::kSectionZ, s.Section == 3},
        {id::kSectionKeepOther, s.SectionKeep != 0},
    };
    return m;
}

// Takes one snapshot of the settings first, so captions, list visibility and checks agree with one
// another.
void update_menu_captions(Viewer& v) {
    const MenuState m = menu_state(v.settings);
    for (const auto& [id, text] : m.captions) call(v.ui.set_menu_caption, id, text);
    call(v.ui.show_list, m.list_visible);
    for (const auto& [id, checked] : m.button_checks) call(v.ui.set_button_checked, id, checked);
    for (const auto& [id, checked] : m.menu_checks) call(v.ui.set_menu_checked, id, checked);
    // Tooltips are not part of MenuState; they are worked out here from the settings, one for each
    // entry of kListColumns, with the index as the column number.
    for (int column = 0; column < static_cast<int>(kListColumns.size()); ++column)
        call(v.ui.set_list_tooltip, column, list_column_tooltip(v.settings, column));
}

} // namespace viewer
