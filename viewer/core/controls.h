// The main window's identifiers and the tables its controls are built from:
// the toolbar, the settings menu and the keyboard shortcuts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace viewer {

namespace id {
inline constexpr int32_t kCanvas = 500;
inline constexpr int32_t kToolbar = 501;
inline constexpr int32_t kDataList = 502;
inline constexpr int32_t kSpinTimer = 541;
inline constexpr int32_t kMenuSeparator = 542;

inline constexpr int32_t kOpen = 503, kReset = 504, kSpin = 505, kCopy = 506;
inline constexpr int32_t kLines = 507, kPoints = 508, kSurface = 509;
inline constexpr int32_t kRotateX = 510, kRotateY = 511, kRotateZ = 512;
inline constexpr int32_t kShowData = 513, kShowBGImage = 514, kSettings = 515, kHelp = 516;
inline constexpr int32_t kGradient = 517, kHalfTurn = 518;
inline constexpr int32_t kMoveLeft = 519, kMoveRight = 520, kMoveUp = 521, kMoveDown = 522;
inline constexpr int32_t kNextGradientDir = 523, kNextFile = 524, kPreviousFile = 525;
inline constexpr int32_t kCube = 526, kSphere = 527, kFile = 528;
inline constexpr int32_t kBGColor = 529, kPointColor = 530, kLineColor = 531, kSurfaceColor = 532;
inline constexpr int32_t kResetColors = 533, kColorsAsDefaults = 534;
inline constexpr int32_t kPointSize = 535, kMoveDistance = 536, kAngle = 537, kInterval = 538;
inline constexpr int32_t kShowTime = 539, kSelectBGImage = 540;
inline constexpr int32_t kMarkers = 543, kStretchBGImage = 544, kSurfaceLines = 545;
inline constexpr int32_t kBackFaceCull = 546, kDepthSort = 547, kOrthographic = 548;
inline constexpr int32_t kAsIsData = 549;

// Beyond the settings menu's own commands.
inline constexpr int32_t kViewFront = 560, kViewBack = 561, kViewLeft = 562, kViewRight = 563;
inline constexpr int32_t kViewTop = 564, kViewBottom = 565, kViewIso = 566;
inline constexpr int32_t kShading = 567, kSavePicture = 568, kMeshReport = 569;
inline constexpr int32_t kShowAxes = 575;
inline constexpr int32_t kOverhangs = 570, kOverhangAngle = 571, kShowFaults = 572;
inline constexpr int32_t kSectionOff = 580, kSectionX = 581, kSectionY = 582, kSectionZ = 583;
inline constexpr int32_t kSectionKeepOther = 584;
// The plane moved a hundredth (or, with Shift, a tenth) of the model's size.
inline constexpr int32_t kSectionForward = 585, kSectionBack = 586;
inline constexpr int32_t kSectionFarForward = 587, kSectionFarBack = 588;
// The looks of the Appearance submenu.
inline constexpr int32_t kLookOutlined = 590, kLookShaded = 591, kLookShadedGradient = 592;
// Measuring.
inline constexpr int32_t kMeasure = 600, kDimensions = 601, kCopyMeasurements = 602;
inline constexpr int32_t kClearMeasurements = 603;
} // namespace id

enum class ButtonStyle { Button, Check, CheckGroup, DropDown, Separator };

struct ToolButton {
    int32_t id; // 0 for a separator
    std::string_view caption;
    std::string_view icon; // the icon's file name without ".svg"
    ButtonStyle style;
    std::string_view tooltip;
};

// The 18 entries from left to right; separators are 20 pixels wide.
std::span<const ToolButton> toolbar_buttons();
// The tooltip of a button; empty for an id without one.
std::string_view tooltip_text(int32_t id);

struct MenuEntry {
    int32_t id;               // kMenuSeparator for a separator
    std::string_view caption; // "-" for a separator
};

// The settings menu's 26 entries from the top.
std::span<const MenuEntry> settings_menu();

// The keys of the shortcuts; the toolkit's edge maps them to its own.
enum class Key {
    Left,
    Right,
    Up,
    Down,
    G,
    N,
    P,
    T,
    Z,
    C,
    I,
    L,
    O,
    S,
    F,
    Digit0,
    Digit1,
    Digit3,
    Digit7,
    A,
    M,
    D,
    Escape,
    X,
    Y,
    K,
    PageUp,
    PageDown
};

struct Shortcut {
    Key key;
    bool ctrl;
    int32_t command;
    bool shift = false;
};

// The nine shortcuts, which work whichever control has the focus.
std::span<const Shortcut> shortcuts();

// ---- Beyond the toolbar, the settings menu and the nine shortcuts ----

// An entry of the commands that the canvas's context menu and the section
// after the settings menu's own entries both offer.
struct CommandEntry {
    int32_t id;               // kMenuSeparator for a separator
    std::string_view caption; // "-" for a separator
    std::string_view tooltip;
    bool checkable = false;
    // Entries side by side with the same submenu caption share one submenu.
    std::string_view submenu = {};
};

// From the top; add new commands here, and their keys to more_shortcuts().
std::span<const CommandEntry> more_commands();

// The shortcuts beyond the nine, none of them one of the nine: the keys users
// know from other programs (Ctrl+O, Ctrl+C, Ctrl+S) and the number-pad keys of
// the standard views (the digits of the keyboard's top row as well).
std::span<const Shortcut> more_shortcuts();

// The first shortcut of a command as a menu shows it ("Ctrl+S", "1"); empty
// for a command without one.
std::string shortcut_text(int32_t command);

} // namespace viewer
