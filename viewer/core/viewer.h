// The state of the one main window: the settings in memory, where the
// viewer's folders are, the drag, the frame timing and the engine's tables as
// last reported. Everything runs on the user-interface thread.
#pragma once

#include "core/measure.h"
#include "core/ui.h"
#include "settings/settings.h"

#include <cstdint>
#include <kelvra/kelvra.h>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

struct Paths {
    std::string program_folder;     // ends in "/"
    std::string data_folder;        // holds stl_models/ and bgimages/; ends in "/"
    std::string settings_file = {}; // "" for none: defaults are read, nothing is written
    // What the program ships (help/, and the samples in stl_models/ and
    // bgimages/); "" for the program's folder.
    std::string shared_folder = {};
};

struct Viewer {
    Settings settings = default_settings();
    Paths paths;
    // The program's arguments after its own name (the reset switch lives there).
    std::vector<std::string> arguments;
    Ui ui;
    // Where the help page lies, relative to the shared folder.
    std::string help_page = "help/index.html";

    // Set once start-up and the first layout are done; before that the window's
    // messages go unhandled.
    bool ready = false;

    // The open dialogs' size as the user last left it; {0, 0} before that.
    Size file_dialog_size{};

    // The data list keeps its size while it is parked out of sight.
    Size list_size{100, 100};

    bool dragging = false;
    Point last{};
    Point step{};

    // Measure mode: a press is a click that picks a point until the pointer
    // moves kClickSlop pixels from it, and then a drag.
    bool measuring = false;
    Measurement measurement;
    std::optional<Point> click;
    // Dimensions: the box of the coordinates as built, worked out once a model.
    bool dimensions = false;
    std::optional<BuiltBox> box;
    bool box_known = false;

    // The middle-button drag that moves the model in the picture's plane.
    bool panning = false;
    Point pan_last{};

    // What the engine was last told of turning (update_turning).
    bool turning = false;

    int64_t counter_frequency = 1;
    int64_t start_counter = 0, end_counter = 0;

    // The model files opened last, newest first (core/recent_files.h).
    std::vector<std::string> recent_files;
    bool recent_in_file = false; // the settings file holds their section

    // The angle the overhang switch turns on with: the last one shown.
    float overhang_to_show = 45;
    // The overhang area of the model on screen at overhang_area_angle.
    bool overhang_area_known = false;
    float overhang_area_angle = 0;
    double overhang_area = 0;
    // Counts the models built (UM_MODEL_CHANGED), so that what was worked out
    // for one is not taken for the next.
    int64_t model_serial = 0;
    // The section's readout as measured last, and for which plane and model.
    struct SectionMemo {
        int64_t model = -1;
        int32_t axis = 0;
        float at = 0;
        std::vector<std::string> lines;
        // The model's extent along `extent_axis` as built, for the plane's steps.
        int64_t extent_model = -1;
        int32_t extent_axis = 0;
        double low = 0, high = 0;
    } section;

    // The engine's tables as the last UM_MODEL_CHANGED reported them.
    PointRecord* points = nullptr;
    int32_t point_count = 0;
    TriangleRecord* triangles = nullptr;
    int32_t triangle_count = 0;
};

} // namespace viewer
