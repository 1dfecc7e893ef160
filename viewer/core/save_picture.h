// Save Picture: the canvas's last frame as a PNG or JPEG file, as its name
// says, through a save dialog that starts in the folder of the last picture
// saved (PictureFolder).
#pragma once

#include "core/viewer.h"

#include <optional>
#include <string>

namespace viewer {

// The name the dialog proposes: the model file's name with ".png" in place of
// its extension, or "cube.png", "sphere.png".
std::string picture_name(const Settings& settings);

// What a picture named `path` is written as: JPEG for .jpg and .jpeg, PNG for
// .png and for a name without an extension, which gets ".png"; nothing for
// another extension.
std::optional<PictureFormat> picture_format(std::string& path);

// Asks for the path, writes the frame and remembers its folder; a picture
// that cannot be written is said so.
void save_picture(Viewer& v);

} // namespace viewer
