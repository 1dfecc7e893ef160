// Writing a frame as a PNG file.
#pragma once

#include <kelvra/platform.h>
#include <string>

namespace kelvra_render {

// Writes the surface as 8-bit RGB; false when the file cannot be written.
bool write_png(const std::string& path, const kelvra_surface& frame);

} // namespace kelvra_render
