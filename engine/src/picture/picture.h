// Decoding background pictures: PNG, JPEG, GIF (first frame) and BMP, the
// format told by the file's first bytes, never by its name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::picture {

// A decoded picture at its natural size, rows top first. Each pixel is
// 0xAARRGGBB: the frame's BGRX layout with the alpha in the spare byte.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
    bool has_alpha = false; // some pixel is not fully opaque
};

// Larger pictures are refused before their pixels are allocated, so that a
// small file cannot ask for gigabytes: 64 M pixels, 256 MB decoded, well
// beyond any screen.
inline constexpr uint64_t kMaxPixels = uint64_t{64} << 20;

enum class Format { Unknown, Png, Jpeg, Gif, Bmp };

Format sniff_format(std::span<const uint8_t> bytes);

// The picture in `bytes`, or nothing when it does not decode or has more than
// `max_pixels` pixels.
std::optional<Picture> decode(std::span<const uint8_t> bytes, uint64_t max_pixels = kMaxPixels);

// Decodes a regular file, reading only what its format needs: a file of no
// known format is refused after its first bytes. Nothing when it cannot be
// read or decoded, and for pipes, devices and sockets (never waited on).
std::optional<Picture> load_file(const std::string& path, uint64_t max_pixels = kMaxPixels);

// The decoders behind `decode`, one a format.
std::optional<Picture> decode_png(std::span<const uint8_t> bytes, uint64_t max_pixels);
std::optional<Picture> decode_jpeg(std::span<const uint8_t> bytes, uint64_t max_pixels);
std::optional<Picture> decode_gif(std::span<const uint8_t> bytes, uint64_t max_pixels);
std::optional<Picture> decode_bmp(std::span<const uint8_t> bytes, uint64_t max_pixels);

// The same, reading from a file's current position as far as they need.
std::optional<Picture> decode_png_file(std::FILE* file, uint64_t max_pixels);
std::optional<Picture> decode_jpeg_file(std::FILE* file, uint64_t max_pixels);
std::optional<Picture> decode_gif_file(std::FILE* file, uint64_t max_pixels);

// How many of a BMP file's first bytes decode_bmp may read (headers, masks,
// palette and pixel rows), from at least its first 64 KiB (or all of a
// smaller file); nothing for a header decode_bmp would refuse.
inline constexpr std::size_t kBmpHead = 64 * 1024;
std::optional<uint64_t> bmp_extent(std::span<const uint8_t> head, uint64_t max_pixels);

// True when width x height is a picture we are willing to hold.
inline bool size_acceptable(uint64_t width, uint64_t height, uint64_t max_pixels) {
    return width > 0 && height > 0 && width <= UINT32_MAX && height <= UINT32_MAX &&
           width * height <= max_pixels;
}

} // namespace engine::picture
