// PNG through libpng's simplified reader, which handles every colour type,
// bit depth, palette transparency and interlacing alike.
#include "picture/picture.h"

#include <png.h>

namespace engine::picture {

namespace {

// The pixels of an image whose header was read.
std::optional<Picture> finish(png_image& image, uint64_t max_pixels) {
    if (!size_acceptable(image.width, image.height, max_pixels)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Bytes B, G, R, A in memory: 0xAARRGGBB words, straight (not premultiplied) alpha.
    image.format = PNG_FORMAT_BGRA;
    Picture p;
    p.width = image.width;
    p.height = image.height;
    p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
    if (!png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return p;
}

} // namespace

std::optional<Picture> decode_png(std::span<const uint8_t> bytes, uint64_t max_pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    return finish(image, max_pixels);
}

std::optional<Picture> decode_png_file(std::FILE* file, uint64_t max_pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file)) return std::nullopt;
    return finish(image, max_pixels);
}

} // namespace engine::picture
