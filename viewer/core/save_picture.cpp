/*
 * Proposes a name, asks for a path, picks the format from its extension and hands both to the
 * window's writer. The folder is remembered only after the picture has been written, so a
 * cancelled or failed save leaves PictureFolder alone.
 */
#include "core/save_picture.h"

#include "core/captions.h"

#include <platform/ascii.h>
#include <platform/services.h>
#include <platform/text_field.h>

namespace viewer {

std::string picture_name(const Settings& settings) {
    switch (model_shape(settings)) {
    case Shape::Cube:
        return "cube.png";
    case Shape::Sphere:
        return "sphere.png";
    case Shape::File:
        break;
    }
    std::string name = file_part(platform::field_text(settings.rs.CFN));
    const auto dot = name.rfind('.');
    // Only the last extension goes: "part.v2.stl" becomes "part.v2.png". A name that starts with
    // its only dot is kept whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return (name.empty() ? std::string("picture") : name) + ".png";
}

std::optional<PictureFormat> picture_format(std::string& path) {
    const std::string name = file_part(path);
    const auto dot = name.rfind('.');
    // ".hidden" is a name, not an extension.
    if (dot == std::string::npos || dot == 0) {
        // The caller's path itself is changed, so the file written and the messages shown carry
        // the added extension.
        path += ".png";
        return PictureFormat::Png;
    }
    const std::string extension = platform::ascii_lower(name.substr(dot + 1));
    if (extension == "png") return PictureFormat::Png;
    if (extension == "jpg" || extension == "jpeg") return PictureFormat::Jpeg;
    // "ship.v2" ends up here, since "v2" is taken for an extension; the caller then refuses the
    // name instead of adding to it.
    return std::nullopt;
}

void save_picture(Viewer& v) {
    if (!v.ui.save_picture_dialog) return;
    SaveRequest request;
    request.size = &v.file_dialog_size;
    request.folder = platform::field_text(v.settings.PictureFolder);
    request.file_name = picture_name(v.settings);
    std::optional<std::string> path = v.ui.save_picture_dialog(request);
    if (!path || path->empty()) return;
    const std::optional<PictureFormat> format = picture_format(*path);
    if (!format) {
        platform::message_box("The picture was not saved as " + *path +
                                  ": Save Picture writes PNG (.png) and JPEG (.jpg, .jpeg) "
                                  "pictures.",
                              "Save Picture",
                              KELVRA_MB_OK | KELVRA_MB_ICONWARNING | KELVRA_MB_TASKMODAL);
        return;
    }
    // A window without a writer counts as a failed save, so the user is told.
    if (!v.ui.write_picture || !v.ui.write_picture(*path, *format)) {
        platform::message_box("The picture could not be saved as " + *path + ".", "Save Picture",
                              KELVRA_MB_OK | KELVRA_MB_ICONWARNING | KELVRA_MB_TASKMODAL);
        return;
    }
    // A folder too long for its field is not remembered cut short.
    const auto slash = path->rfind('/');
    // The length kept is slash + 1: "/home/a/p.png" has its last slash at 7 and keeps the 8
    // characters "/home/a/". When that does not fit, the earlier folder stays.
    if (slash != std::string::npos && slash + 1 < platform::kTextFieldSize)
        platform::copy_to_field(v.settings.PictureFolder, path->substr(0, slash + 1));
}

} // namespace viewer
