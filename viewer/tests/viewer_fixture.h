// A viewer driven without widgets: a private data folder, a real canvas DC,
// the main window registered with the platform layer, and a user interface
// that records what it is asked to do.
#pragma once

#include "core/commands.h"
#include "core/events.h"
#include "core/startup.h"
#include "core/viewer.h"
#include "temp_folder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace viewer_test {

namespace fs = std::filesystem;

// A binary STL of `facets` triangles fanned around the origin.
inline void write_stl(const fs::path& path, int facets = 2, float size = 10) {
    std::ofstream out(path, std::ios::binary);
    // The header must be exactly 80 bytes. It begins with "binary" because a file beginning with
    // "solid" can be taken for a text STL.
    std::string header(80, ' ');
    header.replace(0, 6, "binary");
    out.write(header.data(), 80);
    const uint32_t count = static_cast<uint32_t>(facets);
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (int i = 0; i < facets; ++i) {
        const float f = static_cast<float>(i);
        // A normal of (0, 0, 1), then three corners. With size 10, facet 0 has (0, 0, 0), (10, 0,
        // 0), (0, 10, 0) and facet 1 has (0, 0, 1), (11, 0, 0), (0, 10, 0.5). Since f moves every
        // corner, no two facets share one, and tests can expect 3 points for each facet.
        const float v[12] = {0, 0, 1, 0, 0, f, size + f, 0, 0, 0, size, f * 0.5f};
        out.write(reinterpret_cast<const char*>(v), sizeof v);
        // These two bytes close the 50-byte record, so a file of 2 facets is 84 + 100 = 184 bytes
        // long.
        const uint16_t attribute = 0;
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
}

// Creates the file or replaces its contents; the folder must exist already. The stream closes
// before the function returns, so the text can be read at once.
inline void touch(const fs::path& path, const std::string& text = "x") {
    std::ofstream(path) << text;
}

// Holds both directions of the exchange with the viewer: the callbacks from SetUp note their calls
// here, and the answer fields, set by a test before it runs a command, are what the dialogs
// return. An optional left empty is returned as no answer.
struct Recorder {
    std::vector<std::string> titles;
    int repaints = 0;
    int list_refreshes = 0;
    // Unset until the viewer first shows or hides the list, which tells "not asked" from "hidden".
    std::optional<bool> list_visible;
    // The -1 means no count was set, since an empty list would give 0.
    int64_t row_count = -1;
    std::vector<int32_t> timer_starts;
    int timer_stops = 0;
    std::optional<viewer::Rect> list, canvas;
    std::map<int32_t, std::string> captions;
    // Hold the last state for each command id. Looking up an id that was not set with [] gives
    // false.
    std::map<int32_t, bool> menu_checks, button_checks;
    int focus_toolbar = 0;
    // The open-problem note as it stands: why and the path; empty when gone.
    std::pair<std::string, std::string> open_problem;
    int open_problems = 0; // notes shown
    std::vector<viewer::OpenRequest> open_requests;
    std::optional<std::string> open_answer;
    std::vector<viewer::PromptRequest> prompts;
    std::string prompt_answer;
    std::vector<viewer::ColorRequest> color_requests;
    std::optional<int32_t> color_answer;
    std::vector<viewer::OpenRequest> picture_requests;
    std::optional<std::string> picture_answer;
    std::vector<std::pair<std::string, std::string>> information;
    std::vector<viewer::Point> moves;
    std::vector<viewer::Size> resizes;
    int copies = 0;
    std::vector<std::string> help;
};

// Base of the tests that need a viewer. SetUp connects it but does not start it, so a test can
// still change settings, paths, arguments and the client size before calling start().
class ViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        v.paths.program_folder = root.string() + "/";
        v.paths.data_folder = root.string() + "/";
        v.paths.settings_file = root.string() + "/viewer.ini";
        // The canvas must exist before start-up lays out the window, because place_canvas resizes
        // it. The 200 x 200 lasts only until then.
        v.settings.rs.TargetDC = kelvra_dc_create(200, 200);
        // Passes this object as the user pointer, which proc turns back into the fixture.
        window = kelvra_window_register(&ViewerTest::proc, this);

        // The callbacks capture this and read the members when called, so a test may change client
        // or an answer between commands. The picture-saving callbacks are not set here; tests that
        // save pictures supply their own.
        viewer::Ui& ui = v.ui;
        ui.set_title = [this](const std::string& t) { rec.titles.push_back(t); };
        ui.repaint_canvas = [this] { ++rec.repaints; };
        ui.client_size = [this] { return client; };
        ui.is_minimised = [this] { return minimised; };
        ui.place_list = [this](viewer::Rect r) { rec.list = r; };
        // Resizing the drawing surface along with the recorded rectangle keeps the rendered frame
        // at the size of the layout.
        ui.place_canvas = [this](viewer::Rect r) {
            rec.canvas = r;
            kelvra_dc_resize(v.settings.rs.TargetDC, r.width, r.height, 0);
        };
        ui.show_list = [this](bool shown) { rec.list_visible = shown; };
        ui.set_list_row_count = [this](int64_t n) { rec.row_count = n; };
        ui.refresh_list = [this] { ++rec.list_refreshes; };
        // An empty reason takes the note away: it is stored like the others but adds 0 to the
        // count of notes shown.
        ui.show_open_problem = [this](const std::string& why, const std::string& path) {
            rec.open_problem = {why, path};
            rec.open_problems += !why.empty();
        };
        ui.start_timer = [this](int32_t ms) { rec.timer_starts.push_back(ms); };
        ui.stop_timer = [this] { ++rec.timer_stops; };
        ui.set_menu_caption = [this](int32_t id, const std::string& t) { rec.captions[id] = t; };
        ui.set_menu_checked = [this](int32_t id, bool c) { rec.menu_checks[id] = c; };
        ui.set_button_checked = [this](int32_t id, bool c) { rec.button_checks[id] = c; };
        ui.focus_toolbar = [this] { ++rec.focus_toolbar; };
        ui.open_model_dialog = [this](const viewer::OpenRequest& r) {
            rec.open_requests.push_back(r);
            return rec.open_answer;
        };
        ui.value_prompt = [this](const viewer::PromptRequest& r) {
            rec.prompts.push_back(r);
            return rec.prompt_answer;
        };
        ui.pick_color = [this](const viewer::ColorRequest& r) {
            rec.color_requests.push_back(r);
            return rec.color_answer;
        };
        ui.open_picture_dialog = [this](const viewer::OpenRequest& r) {
            rec.picture_requests.push_back(r);
            return rec.picture_answer;
        };
        ui.show_information = [this](const std::string& title, const std::string& text) {
            rec.information.emplace_back(title, text);
        };
        ui.window_rect = [this] { return outer; };
        ui.is_maximised = [this] { return maximised; };
        ui.move_window = [this](viewer::Point p) { rec.moves.push_back(p); };
        ui.resize_window = [this](viewer::Size s) { rec.resizes.push_back(s); };
        ui.copy_canvas = [this] { ++rec.copies; };
        ui.open_help = [this](const std::string& page) { rec.help.push_back(page); };
    }

    // Ends the registration while the object still exists, since the window holds a pointer to it.
    void TearDown() override { kelvra_window_unregister(window); }

    // Start-up as the main window runs it, with the posted message delivered.
    void start() {
        // Start-up posts UM_MODEL_CHANGED instead of handling it at once. Without the pump after
        // it the list would not get its rows.
        viewer::start(v, window);
        kelvra_pump_messages();
    }

    std::string title() const { return rec.titles.empty() ? "" : rec.titles.back(); }

    // The current positions of the model's points 1..N.
    std::vector<PointRecord> points() const {
        // The engine's arrays count from 1, so slot 0 is skipped. The result is a copy, which lets
        // a test compare positions before and after a command; without a model it is empty.
        PointRecord* p = nullptr;
        TriangleRecord* t = nullptr;
        int32_t n = 0, m = 0;
        stl_GetDataPointers(&p, &n, &t, &m);
        return p && n > 0 ? std::vector<PointRecord>(p + 1, p + 1 + n) : std::vector<PointRecord>{};
    }

    // Static, because the platform layer takes a plain function. Only the message number is passed
    // on.
    static intptr_t proc(uint32_t, uint32_t message, uintptr_t, intptr_t, void* user) {
        viewer::handle_message(static_cast<ViewerTest*>(user)->v, message);
        return 0;
    }

    // Must stay ahead of root, which is initialised from its path. Members are destroyed in
    // reverse order, so the folder object also outlives the viewer.
    TempFolder temp;
    const fs::path root{temp.path()};
    viewer::Viewer v;
    uint32_t window = 0;
    Recorder rec;
    viewer::Size client{750, 600};
    viewer::Rect outer{300, 300, 750, 600};
    bool minimised = false;
    bool maximised = false;
};

// Compares coordinates exactly, with no tolerance, so it suits checks that nothing moved. Two
// empty lists count as the same.
inline bool same_xyz(const std::vector<PointRecord>& a, const std::vector<PointRecord>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].X != b[i].X || a[i].Y != b[i].Y || a[i].Z != b[i].Z) return false;
    return true;
}

} // namespace viewer_test
