/*
 * Copies a frame into a packed RGB buffer and lets libpng's simplified API write it to a file in
 * one call.
 */
#include "png_writer.h"

#include <cstdint>
#include <png.h>
#include <vector>

namespace kelvra_render {

bool write_png(const std::string& path, const kelvra_surface& frame) {
    if (!frame.pixels || frame.width < 1 || frame.height < 1) return false;
    // BGRX words to packed R, G, B bytes.
    std::vector<uint8_t> rgb(static_cast<std::size_t>(frame.width) * frame.height * 3);
    uint8_t* out = rgb.data();
    for (int32_t y = 0; y < frame.height; ++y) {
        // The stride is in bytes, so the row is found through a char pointer; it may be larger
        // than width * 4.
        const auto* row =
            reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(frame.pixels) +
                                              static_cast<std::ptrdiff_t>(y) * frame.stride);
        for (int32_t x = 0; x < frame.width; ++x) {
            const uint32_t px = row[x];
            *out++ = static_cast<uint8_t>(px >> 16);
            *out++ = static_cast<uint8_t>(px >> 8);
            *out++ = static_cast<uint8_t>(px);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB;
    // The zeros mean no conversion to 8 bits and a row stride worked out from the width, which
    // fits the buffer because its rows have no padding.
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

} // namespace kelvra_render
