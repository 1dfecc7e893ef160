// What measuring draws over the picture, worked out from the viewer's state:
// the numbered markers and the lines between them, where the model lies now
// (so they stay on it as it turns, zooms and moves), the readout, and the
// box of the coordinates as built with its three sizes. The Qt edge paints
// it over the canvas and into saved and copied pictures.
#pragma once

#include "core/viewer.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace viewer {

// Positions are canvas pixels from the top-left corner of the top-left
// pixel, as kelvra_project gives them.
struct OverlayPoint {
    float x = 0, y = 0;
};

struct OverlayMarker {
    OverlayPoint at;
    int number = 0; // 1 to 3
};

struct OverlayLine {
    OverlayPoint from, to;
};

struct OverlayLabel {
    OverlayPoint at; // the text's centre
    std::string text;
};

struct Overlay {
    std::vector<OverlayMarker> markers;
    std::vector<OverlayLine> lines; // between consecutive markers
    // In the top-left corner: a line for each label and value, lined up,
    // then a note.
    std::vector<std::pair<std::string, std::string>> readout;
    std::string note;
    std::vector<OverlayLine> box;    // the 12 edges of the dimensions box
    std::vector<OverlayLabel> sizes; // the box's three sizes
    bool empty() const { return note.empty() && box.empty(); }
};

// The box of the points as built (finite coordinates only); none without one.
std::optional<BuiltBox> built_box(const PointRecord* points, int32_t count);

// What to draw now; empty with measure mode and dimensions off.
Overlay overlay_of(Viewer& v);

} // namespace viewer
