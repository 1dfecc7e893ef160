// What the viewer's logic asks of its user interface. The Qt edge fills these
// with widget calls; tests fill them with recorders. An empty callback is
// skipped (a query gives its empty answer).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace viewer {

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int32_t width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// What the open-file dialog is shown with.
struct OpenRequest {
    std::string folder;      // the folder it starts in
    std::string file_name;   // the name filled in
    std::string filter_name; // "3D Models"
    std::string patterns;    // "*.stl;*.stla;*.stlb;*.3mf;*.obj;*.ply;*.off"
    // Filters offered after the first: a name and its patterns each.
    std::vector<std::pair<std::string, std::string>> more_filters;
    std::string default_suffix;
    int32_t offset_x = 100, offset_y = 100; // from the main window's top-left corner
    // The size it opens at ({0, 0}: its own default); it writes back the size
    // the user left it at, chosen or cancelled.
    Size* size = nullptr;
};

// What the save dialog of Save Picture is shown with.
struct SaveRequest {
    std::string folder;    // the folder it starts in; empty: the user's pictures folder
    std::string file_name; // the name filled in
    std::string filter_name = "Pictures";
    std::string patterns = "*.png;*.jpg;*.jpeg";
    std::string default_suffix = "png"; // added to a name typed without one
    Size* size = nullptr;               // as OpenRequest's
};

enum class PictureFormat { Png, Jpeg };

// What a value prompt is shown with.
struct PromptRequest {
    std::string title;        // at most 60 bytes
    std::string default_text; // at most 256 bytes, shown selected
    std::string prompt;       // the unit and range, above the edit field
    // Whether OK takes the text; OK is unavailable while it does not. Empty: any text.
    std::function<bool(const std::string&)> accepts;
    // The box's top-left corner in screen pixels; nothing: centred on the screen.
    std::optional<Point> position;
};

// What the colour dialog is shown with.
struct ColorRequest {
    int32_t initial = 0; // a COLORREF, top byte clear
    // The 16 custom colours: the dialog starts with them and writes back the
    // ones the user defines, confirmed or not.
    std::array<int32_t, 16>* custom_colors = nullptr;
    int32_t offset_x = 200, offset_y = 200; // from the main window's top-left corner
};

struct Ui {
    std::function<void(const std::string&)> set_title;
    // Shows the frame the engine just drew, before returning.
    std::function<void()> repaint_canvas;
    std::function<Size()> client_size;
    // The main window's outer rectangle (frame included), screen pixels.
    std::function<Rect()> window_rect;
    std::function<bool()> is_minimised;
    std::function<bool()> is_maximised;
    // The outer rectangle's top-left corner to a screen position; its outer
    // size, frame included.
    std::function<void(Point)> move_window;
    std::function<void(Size)> resize_window;
    std::function<void(Rect)> place_list;
    std::function<void(Rect)> place_canvas;

    std::function<void(bool)> show_list;
    // Points + triangles: more than an int32 can hold for the largest models.
    std::function<void(int64_t)> set_list_row_count;
    // Redraws the list's visible rows from the engine's tables.
    std::function<void()> refresh_list;
    // The tooltip of a column's header (0 to 5).
    std::function<void(int, const std::string&)> set_list_tooltip;
    // Sizes the index columns for the widest index text of the new model.
    std::function<void(const std::string&)> fit_index_columns;

    std::function<void(int32_t)> start_timer; // period in milliseconds
    std::function<void()> stop_timer;

    std::function<void(int32_t, const std::string&)> set_menu_caption;
    std::function<void(int32_t, bool)> set_menu_checked;
    std::function<void(int32_t, bool)> set_button_checked;
    // The end of every left-button release: window to the front, focus to the toolbar.
    std::function<void()> focus_toolbar;

    // The chosen path, or nothing when cancelled.
    std::function<std::optional<std::string>(const OpenRequest&)> open_model_dialog;
    std::function<std::optional<std::string>(const OpenRequest&)> open_picture_dialog;
    std::function<void()> copy_canvas;
    // Puts a text on the clipboard.
    std::function<void(const std::string&)> copy_text;
    // The path to save to, or nothing when cancelled; modal to the main window.
    std::function<std::optional<std::string>(const SaveRequest&)> save_picture_dialog;
    // Writes the canvas's last frame as a PNG or JPEG file; false when it could not.
    std::function<bool(const std::string& path, PictureFormat format)> write_picture;
    std::function<void(const std::string&)> open_help;

    // The answer text; empty when cancelled. The main window stays usable
    // while the box is open.
    std::function<std::string(const PromptRequest&)> value_prompt;
    // The chosen colour, or nothing when not confirmed; modal to the main window.
    std::function<std::optional<int32_t>(const ColorRequest&)> pick_color;
    // An information box without an owner: it returns at once and the main
    // window stays usable.
    std::function<void(const std::string& title, const std::string& text)> show_information;

    // The Mesh Report window, shown and measuring the current model.
    std::function<void()> show_mesh_report;
    // A model has been built and shown: what follows the model catches up.
    std::function<void()> model_built;
    // The faults are to be shown: the mesh report measures the model if it
    // has not, and its faults appear when it ends.
    std::function<void()> faults_wanted;
    // The text drawn over a corner of the picture; "" for none.
    std::function<void(const std::string&)> set_readout;

    // The lines drawn over a corner of the picture for the section; none
    // without one. The canvas keeps its size.
    std::function<void(const std::vector<std::string>&)> set_canvas_readout;

    // The model file to watch for saves after every load; "" for none.
    std::function<void(const std::string&)> follow_file;
    // Why the followed file could not be read again, "" once it has been: one
    // note at most, never modal.
    std::function<void(const std::string&)> show_follow_problem;
    // Why a file just opened (a model or a picture) shows nothing or not all
    // of itself, then its path; one note at most, never modal, as the
    // follower's. An empty `why` takes the note away.
    std::function<void(const std::string& why, const std::string& path)> show_open_problem;
};

template <class F, class... A> void call(const F& f, A&&... args) {
    if (f) f(std::forward<A>(args)...);
}

} // namespace viewer
