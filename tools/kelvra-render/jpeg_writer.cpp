/*
 * Compresses a frame row by row through one reused RGB buffer. An error inside libjpeg jumps back
 * into write_jpeg, which releases the compressor, closes the file and removes what was written.
 */
#include "jpeg_writer.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace kelvra_render {
namespace {

constexpr int kQuality = 92;

// libjpeg's default on an error ends the process: jump back instead.
struct Failure {
    // Has to stay the first member: on_error casts libjpeg's pointer to it back to the whole
    // Failure.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void on_error(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Failure*>(info->err)->back, 1);
}

} // namespace

bool write_jpeg(const std::string& path, const kelvra_surface& frame) {
    if (!frame.pixels || frame.width < 1 || frame.height < 1) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // Made before setjmp, so a jump back passes over no constructor or destructor and the buffer
    // is freed on return.
    std::vector<uint8_t> row(static_cast<std::size_t>(frame.width) * 3);
    // Zeroed, so that destroying it is harmless even when the error comes from creating it.
    jpeg_compress_struct info{};
    Failure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = on_error;
    // Gives 0 when first called and 1 when on_error jumps here.
    if (setjmp(failure.back)) {
        jpeg_destroy_compress(&info);
        std::fclose(file);
        std::remove(path.c_str());
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(frame.width);
    info.image_height = static_cast<JDIMENSION>(frame.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int32_t y = 0; y < frame.height; ++y) {
        // BGRX words to R, G, B bytes.
        const auto* pixels =
            reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(frame.pixels) +
                                              static_cast<std::ptrdiff_t>(y) * frame.stride);
        for (int32_t x = 0; x < frame.width; ++x) {
            // The cast keeps the low byte: 0x00112233 gives 0x11, 0x22, 0x33.
            row[3 * x] = static_cast<uint8_t>(pixels[x] >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(pixels[x] >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(pixels[x]);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Closing flushes buffered data, so a full disk may show only now.
    const bool closed = std::fclose(file) == 0;
    if (!closed) std::remove(path.c_str());
    return closed;
}

} // namespace kelvra_render
