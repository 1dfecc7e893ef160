#include "picture/picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace engine::picture {

namespace {

bool starts_with(std::span<const uint8_t> bytes, const char* magic, std::size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

void note_alpha(Picture& p) {
    p.has_alpha = std::any_of(p.pixels.begin(), p.pixels.end(),
                              [](uint32_t px) { return (px >> 24) != 0xFF; });
}

} // namespace

Format sniff_format(std::span<const uint8_t> bytes) {
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n", 8)) return Format::Png;
    if (starts_with(bytes, "\xFF\xD8\xFF", 3)) return Format::Jpeg;
    if (starts_with(bytes, "GIF87a", 6) || starts_with(bytes, "GIF89a", 6)) return Format::Gif;
    if (starts_with(bytes, "BM", 2)) return Format::Bmp;
    return Format::Unknown;
}

std::optional<Picture> decode(std::span<const uint8_t> bytes, uint64_t max_pixels) {
    std::optional<Picture> p;
    switch (sniff_format(bytes)) {
    case Format::Png:
        p = decode_png(bytes, max_pixels);
        break;
    case Format::Jpeg:
        p = decode_jpeg(bytes, max_pixels);
        break;
    case Format::Gif:
        p = decode_gif(bytes, max_pixels);
        break;
    case Format::Bmp:
        p = decode_bmp(bytes, max_pixels);
        break;
    case Format::Unknown:
        break;
    }
    if (p) note_alpha(*p);
    return p;
}

std::optional<Picture> load_file(const std::string& path, uint64_t max_pixels) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) return std::nullopt;
    struct stat st {};
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f.get());
    bytes.resize(got);
    return decode(bytes, max_pixels);
}

} // namespace engine::picture
