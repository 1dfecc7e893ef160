#include "core/controls.h"

namespace viewer {
namespace {

using S = ButtonStyle;

constexpr ToolButton kToolbar[] = {
    {id::kOpen, "Open", "xopen", S::Button, "Open Existing File"},
    {id::kReset, "Reset", "xreset", S::Button, "Redraw Image - No Rotation, Fit to Dialog"},
    {id::kCopy, "Copy", "xcopy", S::Button, "Copy Image to Clipboard"},
    {0, "", "", S::Separator, ""},
    {id::kSpin, "Spin", "xspin", S::Check, "AutoRotate the Image"},
    {id::kRotateX, "X", "xx", S::Check, "Allow Left/Right Rotation (About the Y Axis)"},
    {id::kRotateY, "Y", "xy", S::Check, "Allow Top/Bottom Rotation (About the X Axis)"},
    {id::kRotateZ, "Z", "xz", S::Check,
     "Allow Clockwise/CounterClockwise Rotation (About the Z Axis)"},
    {0, "", "", S::Separator, ""},
    {id::kPoints, "Points", "xpoints", S::CheckGroup, "Display Points Only"},
    {id::kLines, "Lines", "xlines", S::CheckGroup, "Display Lines Only"},
    {id::kSurface, "Surface", "xtriangles", S::CheckGroup, "Display Surfaces"},
    {0, "", "", S::Separator, ""},
    {id::kShowData, "Data", "xshowdata", S::Check, "Display Model Data"},
    {id::kShowBGImage, "BG Image", "ximage", S::Check, ""},
    {id::kGradient, "Gradient", "xgradient", S::Check, "Use Gradient Colors"},
    {id::kSettings, "Settings", "xsettings", S::DropDown, "Settings"},
    {id::kHelp, "Help", "xhelp", S::Button, "Online Help"},
};

constexpr MenuEntry kMenu[] = {
    {id::kCube, "Cube"},
    {id::kSphere, "Sphere"},
    {id::kFile, "File"},
    {id::kMenuSeparator, "-"},
    {id::kBackFaceCull, "Backface Culling"},
    {id::kDepthSort, "Depth Sort"},
    {id::kMenuSeparator, "-"},
    {id::kSurfaceLines, "Surface Lines"},
    {id::kMarkers, "Markers (Points Only)"},
    {id::kAsIsData, "Current Position Data"},
    {id::kMenuSeparator, "-"},
    {id::kStretchBGImage, "Stretch BG Image"},
    {id::kSelectBGImage, "Select BG Image ..."},
    {id::kMenuSeparator, "-"},
    {id::kBGColor, "BG Color ..."},
    {id::kPointColor, "Point Color ..."},
    {id::kLineColor, "Line Color ..."},
    {id::kSurfaceColor, "Surface Color ..."},
    {id::kMenuSeparator, "-"},
    {id::kResetColors, "Reset Colors"},
    {id::kColorsAsDefaults, "Use Current Colors as Defaults"},
    {id::kMenuSeparator, "-"},
    {id::kPointSize, "Point Size ..."},
    {id::kMoveDistance, "Move Distance ..."},
    {id::kAngle, "Rotation Angle ..."},
    {id::kInterval, "Rotation Interval ..."},
};

constexpr Shortcut kShortcuts[] = {
    {Key::Left, false, id::kMoveLeft},    {Key::Right, false, id::kMoveRight},
    {Key::Up, false, id::kMoveUp},        {Key::Down, false, id::kMoveDown},
    {Key::G, true, id::kNextGradientDir}, {Key::N, true, id::kNextFile},
    {Key::P, true, id::kPreviousFile},    {Key::T, true, id::kShowTime},
    {Key::Z, true, id::kHalfTurn},
};

} // namespace

std::span<const ToolButton> toolbar_buttons() {
    return kToolbar;
}

std::string_view tooltip_text(int32_t id) {
    for (const ToolButton& b : kToolbar)
        if (b.id == id && b.style != S::Separator) return b.tooltip;
    return {};
}

std::span<const MenuEntry> settings_menu() {
    return kMenu;
}

std::span<const Shortcut> shortcuts() {
    return kShortcuts;
}

} // namespace viewer
