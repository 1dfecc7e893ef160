#include "core/startup.h"

#include "core/command_line.h"
#include "core/events.h"
#include "core/model_sources.h"

#include <filesystem>
#include <platform/files.h>
#include <platform/services.h>
#include <platform/text_field.h>
#include <string>

namespace viewer {
namespace {

// An installed program keeps its folders per user: a new one gets the samples
// the program ships, so that a first start shows them.
void seed_folder(const std::string& folder, const std::string& shipped) {
    if (shipped == folder || !platform::folder_exists(shipped)) return;
    for (const platform::FolderEntry& e : platform::list_folder(shipped)) {
        if (e.is_folder || e.is_hidden) continue;
        std::error_code ignored;
        std::filesystem::copy_file(shipped + "/" + e.name, folder + "/" + e.name, ignored);
    }
}

} // namespace

void start(Viewer& v, uint32_t window) {
    Settings& s = v.settings;
    s.rs.TargetWindow = window;

    // A file in the way is no error: the folder is simply not there.
    for (const char* folder : {"stl_models", "bgimages"}) {
        const std::string path = v.paths.data_folder + folder;
        if (!platform::folder_exists(path) && platform::create_folder_path(path))
            seed_folder(path, shared_folder(v.paths) + folder);
    }
    v.counter_frequency = platform::counter_frequency();

    const std::string picture = resolve_path(v.paths, platform::field_text(s.BGImage));
    if (platform::file_exists(picture)) stl_LoadBGImage(const_cast<char*>(picture.c_str()));

    if (!platform::file_exists(resolve_path(v.paths, platform::field_text(s.rs.CFN)))) {
        set_model_shape(s, Shape::Sphere);
        platform::copy_to_field(s.rs.CFN, "");
    }
    // A model given on the command line (as a file manager does) is taken as
    // a drop would take it; one that cannot be is said so, and the remembered
    // model shows.
    if (const std::string file = model_argument(v.arguments); !file.empty()) {
        if (const std::string problem = model_argument_problem(file); problem.empty()) {
            platform::copy_to_field(s.rs.CFN, file);
            set_model_shape(s, Shape::File);
        } else {
            platform::message_box(model_argument_message(problem, file), {},
                                  KELVRA_MB_OK | KELVRA_MB_ICONWARNING | KELVRA_MB_TASKMODAL);
        }
    }
    if (s.Spin) call(v.ui.start_timer, s.Interval);
    update_turning(v);
    load_current_model(v);
    // The first frame's time, over the title the load gave the window.
    show_frame_time(v);
    kelvra_post_message(window, UM_MODEL_CHANGED, 0, 0);
    v.ready = true;
}

} // namespace viewer
