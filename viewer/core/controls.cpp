/*
 * Describes the viewer's controls as constant tables: the toolbar, the settings menu, the further
 * commands and two sets of shortcuts, each handed out as a span over static data. A row names its
 * command by identifier and holds no behaviour, so the same command can stand in several tables
 * and do the same thing from each. Two lookups go the other way, from an identifier to a text:
 * tooltip_text searches the toolbar, and shortcut_text searches the second shortcut table and
 * spells out the keys with key_name.
 */
#include "core/controls.h"

namespace viewer {
namespace {

using S = ButtonStyle;

// Separators have identifier 0 and empty texts, so 0 must not be used for a real button. Points,
// Lines and Surface are a CheckGroup because their commands set one field to different values and
// only one can hold; the Check buttons are independent switches.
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

// The separators all share one identifier, so an identifier alone does not pick out a row. A label
// ending in "..." belongs to a command that opens a dialog or prompt first; the others act at
// once.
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

// The second value of a row is Ctrl. Shift would come after the command and is left out in this
// table, which matters for Ctrl+Z: here it is the half turn, while Ctrl+Shift+Z in the later table
// cuts across Z.
constexpr Shortcut kShortcuts[] = {
    {Key::Left, false, id::kMoveLeft},    {Key::Right, false, id::kMoveRight},
    {Key::Up, false, id::kMoveUp},        {Key::Down, false, id::kMoveDown},
    {Key::G, true, id::kNextGradientDir}, {Key::N, true, id::kNextFile},
    {Key::P, true, id::kPreviousFile},    {Key::T, true, id::kShowTime},
    {Key::Z, true, id::kHalfTurn},
};

// The group names are constants so that the rows of a group carry exactly the same text; a row
// without one belongs to no group.
constexpr std::string_view kViews = "Standard Views";
constexpr std::string_view kAppearance = "Appearance";
constexpr std::string_view kSection = "Section";

// The fourth value is true for rows that stand for a lasting state, such as Shaded Surfaces, the
// looks or the section choices, and false or left out for single actions, such as the standard
// views or Mesh Report. Separator rows have an empty hint. Copy and Open use the toolbar's
// identifiers, so they run the same commands under other labels.
constexpr CommandEntry kMoreCommands[] = {
    {id::kViewFront, "Front", "Show the front (smallest Y) side, +Z up", false, kViews},
    {id::kViewBack, "Back", "Show the back (largest Y) side, +Z up", false, kViews},
    {id::kViewLeft, "Left", "Show the left (smallest X) side, +Z up", false, kViews},
    {id::kViewRight, "Right", "Show the right (largest X) side, +Z up", false, kViews},
    {id::kViewTop, "Top", "Show the top (largest Z) side", false, kViews},
    {id::kViewBottom, "Bottom", "Show the bottom (smallest Z) side", false, kViews},
    {id::kViewIso, "Isometric", "Show the front, right and top sides at once, +Z up", false,
     kViews},
    {id::kShading, "Shaded Surfaces",
     "Light the surfaces from the viewer, so that their shape shows", true},
    {id::kLookOutlined, "Gradient and outlines",
     "Surfaces in the height gradient with every triangle outlined, as the viewer starts", true,
     kAppearance},
    {id::kLookShaded, "Shaded", "Lit surfaces in one light grey, without outlines", true,
     kAppearance},
    {id::kLookShadedGradient, "Shaded with gradient",
     "Lit surfaces in the height gradient, without outlines", true, kAppearance},
    {id::kShowAxes, "Axes", "Show which way the model's x (red), y (green) and z (blue) point",
     true},
    {id::kSectionOff, "No Section", "Show the whole model", true, kSection},
    {id::kSectionX, "Cut Across X",
     "Cut the model where x as built is the plane's position; Page Up and Page Down move it", true,
     kSection},
    {id::kSectionY, "Cut Across Y",
     "Cut the model where y as built is the plane's position; Page Up and Page Down move it", true,
     kSection},
    {id::kSectionZ, "Cut Across Z",
     "Cut the model where z as built is the plane's position; Page Up and Page Down move it", true,
     kSection},
    {id::kSectionKeepOther, "Keep Other Side",
     "Show what lies above the plane instead of what lies below it", true, kSection},
    {id::kMenuSeparator, "-", ""},
    {id::kMeasure, "Measure",
     "Click points on the model for their distance, angle and the diameter through three", true},
    {id::kDimensions, "Dimensions", "Show the box of the model with its three sizes", true},
    {id::kCopyMeasurements, "Copy Measurements", "Copy the measured points and values as text"},
    {id::kOverhangs, "Overhangs",
     "Colour the surfaces that face down too steeply to print without support", true},
    {id::kOverhangAngle, "Overhang Angle ...",
     "The steepest slope from the bed that prints without support"},
    {id::kShowFaults, "Show Faults",
     "Mark open and non-manifold edges and flipped facets on the model", true},
    {id::kMenuSeparator, "-", ""},
    {id::kMeshReport, "Mesh Report", "Size, volume and the faults that would spoil a print"},
    {id::kSavePicture, "Save Picture ...", "Save the picture as a PNG or JPEG file"},
    {id::kCopy, "Copy Picture", "Copy the picture to the clipboard"},
    {id::kOpen, "Open ...", "Open an STL file"},
};

// Opposite views share a digit, with Ctrl for the second: 1 is front and Ctrl+1 back, 3 is right
// and Ctrl+3 left, 7 is top and Ctrl+7 bottom. Page Up and Page Down move the section by 1 step,
// with Shift by 10. O alone, Ctrl+O and Ctrl+Shift+O are three different commands, so a key press
// has to be matched on both modifiers. A new row must not repeat a combination from this table or
// from kShortcuts.
constexpr Shortcut kMoreShortcuts[] = {
    {Key::O, true, id::kOpen},
    {Key::C, true, id::kCopy},
    {Key::S, true, id::kSavePicture},
    {Key::L, true, id::kShading},
    {Key::I, true, id::kMeshReport},
    {Key::O, false, id::kOverhangs},
    {Key::D, true, id::kOverhangAngle},
    {Key::F, false, id::kShowFaults},
    {Key::Digit1, false, id::kViewFront},
    {Key::Digit1, true, id::kViewBack},
    {Key::Digit3, true, id::kViewLeft},
    {Key::Digit3, false, id::kViewRight},
    {Key::Digit7, false, id::kViewTop},
    {Key::Digit7, true, id::kViewBottom},
    {Key::Digit0, false, id::kViewIso},
    {Key::A, false, id::kShowAxes},
    {Key::M, false, id::kMeasure},
    {Key::D, false, id::kDimensions},
    {Key::Escape, false, id::kClearMeasurements},
    {Key::O, true, id::kSectionOff, true},
    {Key::X, true, id::kSectionX, true},
    {Key::Y, true, id::kSectionY, true},
    {Key::Z, true, id::kSectionZ, true},
    {Key::K, true, id::kSectionKeepOther, true},
    {Key::PageUp, false, id::kSectionForward},
    {Key::PageDown, false, id::kSectionBack},
    {Key::PageUp, false, id::kSectionFarForward, true},
    {Key::PageDown, false, id::kSectionFarBack, true},
};

// The names as shortcut_text shows them, without modifiers. There is no default case, so a
// compiler that checks switches over enumerations can point out a key that was added without a
// name; at run time such a key gives an empty text, and its shortcut would read just "Ctrl+".
std::string_view key_name(Key key) {
    switch (key) {
    case Key::Left:
        return "Left";
    case Key::Right:
        return "Right";
    case Key::Up:
        return "Up";
    case Key::Down:
        return "Down";
    case Key::G:
        return "G";
    case Key::N:
        return "N";
    case Key::P:
        return "P";
    case Key::T:
        return "T";
    case Key::Z:
        return "Z";
    case Key::C:
        return "C";
    case Key::I:
        return "I";
    case Key::L:
        return "L";
    case Key::O:
        return "O";
    case Key::S:
        return "S";
    case Key::F:
        return "F";
    case Key::Digit0:
        return "0";
    case Key::Digit1:
        return "1";
    case Key::Digit3:
        return "3";
    case Key::Digit7:
        return "7";
    case Key::A:
        return "A";
    case Key::M:
        return "M";
    case Key::D:
        return "D";
    case Key::Escape:
        return "Esc";
    case Key::X:
        return "X";
    case Key::Y:
        return "Y";
    case Key::K:
        return "K";
    case Key::PageUp:
        return "PgUp";
    case Key::PageDown:
        return "PgDown";
    }
    return {};
}

} // namespace

std::span<const ToolButton> toolbar_buttons() {
    return kToolbar;
}

// An empty result can mean that no button has this identifier or that the button has no tooltip,
// as with BG Image. The text is a view of a string literal, so the caller may keep it.
std::string_view tooltip_text(int32_t id) {
    for (const ToolButton& b : kToolbar)
        if (b.id == id && b.style != S::Separator) return b.tooltip;
    return {};
}

// The rows include separators, so a caller must test for kMenuSeparator before it treats a row as
// a command; the command table has no entry for it.
std::span<const MenuEntry> settings_menu() {
    return kMenu;
}

// Only the first of two tables: a caller that wants every key has to read more_shortcuts as well.
std::span<const Shortcut> shortcuts() {
    return kShortcuts;
}

std::span<const CommandEntry> more_commands() {
    return kMoreCommands;
}

std::span<const Shortcut> more_shortcuts() {
    return kMoreShortcuts;
}

// Looks only in the second table, so a command whose key is in the first, such as kNextFile on
// Ctrl+N, gives an empty text. The modifiers are put in a fixed order: kSectionX becomes
// "Ctrl+Shift+X", kSectionFarForward "Shift+PgUp" and kMeasure plain "M". If a command had two
// rows, the first would be shown.
std::string shortcut_text(int32_t command) {
    for (const Shortcut& s : kMoreShortcuts)
        if (s.command == command)
            return std::string(s.ctrl ? "Ctrl+" : "") + (s.shift ? "Shift+" : "") +
                   std::string(key_name(s.key));
    return {};
}

} // namespace viewer
