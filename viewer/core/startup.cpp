#include "core/startup.h"

#include "core/events.h"
#include "core/model_sources.h"

#include <platform/files.h>
#include <platform/services.h>
#include <platform/text_field.h>
#include <string>

namespace viewer {

void start(Viewer& v, uint32_t window) {
    Settings& s = v.settings;
    s.rs.TargetWindow = window;

    // A file in the way is no error: the folder is simply not there.
    for (const char* folder : {"stl_models", "bgimages"}) {
        const std::string path = v.paths.data_folder + folder;
        if (!platform::folder_exists(path)) platform::create_folder_path(path);
    }
    v.counter_frequency = platform::counter_frequency();

    const std::string picture = resolve_path(v.paths, platform::field_text(s.BGImage));
    if (platform::file_exists(picture)) stl_LoadBGImage(const_cast<char*>(picture.c_str()));

    if (!platform::file_exists(resolve_path(v.paths, platform::field_text(s.rs.CFN)))) {
        s.rs.Shape = 2;
        platform::copy_to_field(s.rs.CFN, "");
    }
    if (s.Spin) call(v.ui.start_timer, s.Interval);
    load_current_model(v);
    kelvra_post_message(window, UM_MODEL_CHANGED, 0, 0);

    resized(v);
    v.ready = true;
}

} // namespace viewer
