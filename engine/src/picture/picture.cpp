/*
 * Recognises a picture by its leading bytes, hands it to the matching decoder and then sets
 * has_alpha from the decoded pixels. Bytes in memory go through decode; load_file makes the same
 * choice for a file on disk, but passes the open stream on so that the decoder reads from it
 * directly. BMP has no stream decoder, so its needed bytes are gathered here first and decoded
 * from memory.
 */
#include "picture/picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <platform/files.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::picture {

namespace {

// The size test comes first, so memcmp never reads past a short or empty input.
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

namespace {

// A BMP's bytes as far as its headers say it reaches, the rest never read.
std::optional<Picture> decode_bmp_file(std::FILE* file, uint64_t file_size, uint64_t max_pixels) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(std::min<uint64_t>(file_size, kBmpHead)));
    // Shrinks to what fread delivered, so a short read leaves no zero padding to be taken for file
    // data.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    const std::optional<uint64_t> extent = bmp_extent(bytes, max_pixels);
    if (!extent) return std::nullopt;
    // The file's size caps what the header claims: an extent of 1,000,000 in a 200,000-byte file
    // gives 200,000, so after the 65,536 head bytes another 134,464 are read.
    const uint64_t wanted = std::min(*extent, file_size);
    if (wanted > bytes.size()) {
        const std::size_t had = bytes.size();
        bytes.resize(static_cast<std::size_t>(wanted));
        bytes.resize(had + std::fread(bytes.data() + had, 1, bytes.size() - had, file));
    }
    return decode_bmp(bytes, max_pixels);
}

} // namespace

std::optional<Picture> load_file(const std::string& path, uint64_t max_pixels) {
    const int fd = platform::open_regular_file(path);
    if (fd < 0) return std::nullopt;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(::fdopen(fd, "rb"), std::fclose);
    // A failed fdopen leaves the descriptor open and f holds no stream to close it; after success
    // fclose closes both.
    if (!f) {
        ::close(fd);
        return std::nullopt;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size <= 0) return std::nullopt;
    // Eight bytes hold the longest signature tested, PNG's.
    uint8_t head[8];
    const std::size_t got = std::fread(head, 1, sizeof head, f.get());
    const Format format = sniff_format(std::span<const uint8_t>(head, got));
    // The sniffed bytes must be read again, since the decoders start at the stream's current
    // position.
    if (format == Format::Unknown || std::fseek(f.get(), 0, SEEK_SET) != 0) return std::nullopt;
    std::optional<Picture> p;
    switch (format) {
    case Format::Png:
        p = decode_png_file(f.get(), max_pixels);
        break;
    case Format::Jpeg:
        p = decode_jpeg_file(f.get(), max_pixels);
        break;
    case Format::Gif:
        p = decode_gif_file(f.get(), max_pixels);
        break;
    case Format::Bmp:
        p = decode_bmp_file(f.get(), static_cast<uint64_t>(st.st_size), max_pixels);
        break;
    case Format::Unknown:
        break;
    }
    if (p) note_alpha(*p);
    return p;
}

} // namespace engine::picture
