// Writing a frame as a JPEG file.
#pragma once

#include <kelvra/platform.h>
#include <string>

namespace kelvra_render {

// Writes the surface as a baseline RGB JPEG of quality 92; false, leaving no
// file, when it cannot be written.
bool write_jpeg(const std::string& path, const kelvra_surface& frame);

} // namespace kelvra_render
