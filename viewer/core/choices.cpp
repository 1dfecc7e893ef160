/*
 * Asks for a colour or a background picture through dialogs that the user interface supplies as
 * optional callbacks, and changes nothing when a callback is unset or the dialog is cancelled. The
 * picture choice builds its request from the current settings, tests the answer, stores it in
 * BGImage, and then has the engine load it before a frame is rendered.
 */
#include "core/choices.h"

#include "core/captions.h"
#include "core/events.h"
#include "core/model_sources.h"

#include <platform/files.h>
#include <platform/text_field.h>

namespace viewer {

int32_t pick_color(Viewer& v, int32_t start) {
    if (!v.ui.pick_color) return start;
    ColorRequest request;
    // A start of 0x01FF8040 opens the dialog at 0x00FF8040, but cancelling returns 0x01FF8040,
    // because the fallback is start and not the masked value.
    request.initial = start & 0x00FFFFFF;
    request.custom_colors = &v.settings.CustomColors;
    const std::optional<int32_t> chosen = v.ui.pick_color(request);
    return chosen ? *chosen : start;
}

OpenRequest background_image_request(const Viewer& v) {
    OpenRequest request;
    request.folder = v.paths.data_folder + "bgimages";
    request.file_name = file_part(platform::field_text(v.settings.BGImage));
    request.filter_name = "Images";
    request.patterns = "*.bmp;*.png;*.gif;*.jpg;*.jpeg";
    request.default_suffix = "jpg";
    return request;
}

void select_background_image(Viewer& v) {
    if (!v.ui.open_picture_dialog) return;
    OpenRequest request = background_image_request(v);
    request.size = &v.file_dialog_size;
    const std::optional<std::string> chosen = v.ui.open_picture_dialog(request);
    if (!chosen || chosen->empty()) return;
    // A path longer than the field would be stored cut, naming another file.
    if (platform::utf8_prefix_length(*chosen, platform::kTextFieldSize - 1) != chosen->size())
        return;
    std::string path = resolve_path(v.paths, *chosen);
    if (!platform::file_exists(path)) return;
    // The setting keeps the path as chosen; the existence test and the engine use the resolved
    // one.
    platform::copy_to_field(v.settings.BGImage, *chosen);
    stl_LoadBGImage(path.data());
    const bool read = kelvra_background_size(nullptr, nullptr) != 0;
    // Also called after a good load, then with both strings empty.
    call(v.ui.show_open_problem,
         read ? std::string()
              : std::string("The picture could not be read: it is not a BMP, PNG, GIF or JPEG "
                            "picture the background can show, or it is larger than 64 M pixels; "
                            "the background shows BGColor"),
         read ? std::string() : path);
    render_now(v);
}

} // namespace viewer
