// JPEG through libjpeg-turbo, straight into BGRA words.
#include "picture/picture.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace engine::picture {

namespace {

// Decodes a JPEG from a buffer or a file; the two public functions differ only in the source they
// hand to decode. decode owns the decompressor, the error manager and the buffers, and run does
// the libjpeg calls in their required order. A fatal error reaches on_error, which jumps back into
// run; run then returns false and decode gives no picture. base must stay the first member,
// because on_error casts libjpeg's pointer to it back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Corrupt-data warnings would go to standard error; a picture that decodes
// with warnings is still shown.
void on_message(j_common_ptr) {}

uint32_t from_cmyk(const JSAMPLE* s, bool inverted) {
    // Adobe writes CMYK inverted; the plain product then gives the colour.
    unsigned c = s[0], m = s[1], y = s[2], k = s[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    // Rounded product of ink and black: inverted samples c = 200 and k = 128 give (25600 + 127) /
    // 255 = 100.
    unsigned r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Everything with a destructor lives in the caller, so that longjmp skips none.
// `set_source` names the bytes: a buffer or a file.
template <class SetSource>
bool run(jpeg_decompress_struct& info, ErrorManager& err, SetSource set_source, uint64_t max_pixels,
         Picture& out, std::vector<JSAMPLE>& cmyk_row) {
    // Has to precede the first libjpeg call, since even creating the decompressor can fail and
    // jump here.
    if (setjmp(err.jump)) return false;
    jpeg_create_decompress(&info);
    set_source(info);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    if (!size_acceptable(info.image_width, info.image_height, max_pixels)) return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // libjpeg turns YCCK into CMYK but not into RGB, so both kinds are taken as CMYK and converted
    // by from_cmyk.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    out.width = info.output_width;
    out.height = info.output_height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    cmyk_row.resize(cmyk ? std::size_t{out.width} * 4 : 0);
    while (info.output_scanline < info.output_height) {
        uint32_t* dst = out.pixels.data() + std::size_t{info.output_scanline} * out.width;
        // Other pictures are decoded in place: on a little-endian machine the bytes B, G, R, A
        // form the word 0xAARRGGBB.
        JSAMPROW row = cmyk ? cmyk_row.data() : reinterpret_cast<JSAMPROW>(dst);
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) {
            for (uint32_t x = 0; x < out.width; ++x)
                dst[x] = from_cmyk(&cmyk_row[std::size_t{x} * 4], info.saw_Adobe_marker);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

template <class SetSource>
std::optional<Picture> decode(SetSource set_source, uint64_t max_pixels) {
    jpeg_decompress_struct info{};
    ErrorManager err{};
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = on_error;
    err.base.output_message = on_message;
    Picture p;
    std::vector<JSAMPLE> cmyk_row;
    const bool ok = run(info, err, set_source, max_pixels, p, cmyk_row);
    // Runs after success and failure alike. If creation itself failed, the zeroed info leaves
    // nothing to free.
    jpeg_destroy_decompress(&info);
    if (!ok) return std::nullopt;
    return p;
}

} // namespace

std::optional<Picture> decode_jpeg(std::span<const uint8_t> bytes, uint64_t max_pixels) {
    return decode(
        [bytes](jpeg_decompress_struct& info) {
            jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        },
        max_pixels);
}

std::optional<Picture> decode_jpeg_file(std::FILE* file, uint64_t max_pixels) {
    return decode([file](jpeg_decompress_struct& info) { jpeg_stdio_src(&info, file); },
                  max_pixels);
}

} // namespace engine::picture
