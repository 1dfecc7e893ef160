// A PNG picture read back as 8-bit RGB, for the tests of kelvra-render.
#pragma once

#include <cstdint>
#include <optional>
#include <png.h>
#include <string>
#include <vector>

struct Rgb {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    // Rows lie top to bottom with no padding, three bytes a pixel, so in a picture 240 wide pixel
    // (1, 2) starts at byte (2 * 240 + 1) * 3 = 1443. The caller keeps x and y inside the picture.
    uint32_t at(uint32_t x, uint32_t y) const {
        const uint8_t* p = &bytes[(std::size_t(y) * width + x) * 3];
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
};

inline std::optional<Rgb> read_png(const std::string& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
    // The format must be set before PNG_IMAGE_SIZE, which works out the buffer's size from it.
    image.format = PNG_FORMAT_RGB;
    Rgb out{image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr)) return std::nullopt;
    return out;
}
