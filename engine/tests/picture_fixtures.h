// Picture files for the tests, written with the real libraries (PNG, JPEG,
// GIF) or byte by byte (BMP).
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// Pixels as 0xAARRGGBB, rows top first.
struct Image {
    uint32_t width, height;
    // Pixel (x, y) is at y * width + x. The writers below rely on width * height entries being
    // present.
    std::vector<uint32_t> pixels;
};

inline Image reference_image() {
    // Corners and edges differ, so a flipped, shifted or transposed decode shows.
    Image im{5, 3, {}};
    // Some pixels are half or fully transparent, so lost alpha shows too. The odd width of 5 makes
    // BMP rows need padding: 15 bytes of 24-bit colour become 16.
    const uint32_t rows[3][5] = {
        {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000},
        {0xFF123456, 0x80FFFF00, 0x00000000, 0xFF808080, 0xFF00FFFF},
        {0xFFFF00FF, 0xFF654321, 0xFFABCDEF, 0x40102030, 0xFF0F0F0F},
    };
    for (auto& r : rows) im.pixels.insert(im.pixels.end(), r, r + 5);
    return im;
}

// Gives what is left of a picture in a format without alpha: 0x80FFFF00 becomes 0xFFFFFF00, the
// colour itself untouched.
inline Image opaque(Image im) {
    for (uint32_t& p : im.pixels) p |= 0xFF000000u;
    return im;
}

inline void save(const std::string& path, const Bytes& bytes) {
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be opened as soon as save() returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline Bytes png_of(const Image& im, bool alpha = true) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = im.width;
    image.height = im.height;
    // On a little-endian machine 0xAARRGGBB lies in memory as blue, green, red, alpha, so the
    // pixels can be handed over as they are. Without alpha they are first repacked to three bytes
    // in the same order.
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    std::vector<uint8_t> rgb;
    const void* src = im.pixels.data();
    if (!alpha) {
        for (uint32_t p : im.pixels)
            rgb.insert(rgb.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        src = rgb.data();
    }
    png_alloc_size_t size = 0;
    // With no buffer this call just works out the size. The second call writes the file and stores
    // the number of bytes used, to which the result is then cut.
    png_image_write_to_memory(&image, nullptr, &size, 0, src, 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, src, 0, nullptr);
    out.resize(size);
    return out;
}

// A JPEG made of flat 8 x 8 blocks at full quality without chroma
// subsampling: grey blocks then decode to exactly the values written.
inline Bytes jpeg_of(const Image& im, bool grayscale) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With a null pointer the library allocates the buffer itself and enlarges it as needed.
    // Pointer and size are final only after jpeg_finish_compress, and the buffer is then ours to
    // free.
    jpeg_mem_dest(&info, &mem, &size);
    info.image_width = im.width;
    info.image_height = im.height;
    info.input_components = grayscale ? 1 : 3;
    info.in_color_space = grayscale ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that must be set before. They also
    // overwrite quality and sampling factors, so those must come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(im.width * 3);
    for (uint32_t y = 0; y < im.height; ++y) {
        for (uint32_t x = 0; x < im.width; ++x) {
            const uint32_t p = im.pixels[y * im.width + x];
            if (grayscale)
                row[x] = JSAMPLE(p);
            else
                row[x * 3] = JSAMPLE(p >> 16), row[x * 3 + 1] = JSAMPLE(p >> 8),
                        row[x * 3 + 2] = JSAMPLE(p);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(mem, mem + size);
    free(mem);
    return out;
}

// Flat grey 8 x 8 blocks, 16 x 16 pixels.
inline Image grey_blocks() {
    Image im{16, 16, {}};
    const uint8_t level[2][2] = {{16, 200}, {96, 240}};
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            // Pixel (9, 2) takes level[0][1] = 200. The levels change at multiples of 8, on the
            // borders of JPEG's own blocks, so no block has an edge inside it.
            const uint32_t v = level[y / 8][x / 8];
            im.pixels.push_back(0xFF000000u | v << 16 | v << 8 | v);
        }
    return im;
}

struct GifFrame {
    int left, top, width, height;
    // Rows stand top first here even for an interlaced frame; gif_of() does the reordering.
    std::vector<uint8_t> indices;
    int transparent = -1;
    bool interlaced = false;
};

inline int gif_write(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    // Returning the full length tells the library that everything was written.
    return n;
}

inline Bytes gif_of(int width, int height, const std::vector<uint32_t>& palette_rgb,
                    const std::vector<GifFrame>& frames) {
    Bytes out;
    int err = 0;
    // The library keeps the address of out and appends to it through gif_write, so out must stay
    // in place until the file is closed.
    GifFileType* gif = EGifOpen(&out, gif_write, &err);
    std::vector<GifColorType> colors(palette_rgb.size());
    for (std::size_t i = 0; i < colors.size(); ++i)
        colors[i] = {GifByteType(palette_rgb[i] >> 16), GifByteType(palette_rgb[i] >> 8),
                     GifByteType(palette_rgb[i])};
    // The library accepts only palettes whose number of colours is a power of two.
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, map->BitsPerPixel, 0, map);
    for (const GifFrame& f : frames) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = f.transparent < 0 ? NO_TRANSPARENT_COLOR : f.transparent;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        // A graphics control block applies to the image that follows it, so it must be written
        // before the image descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr);
        // Interlaced frames are written in the order of their four passes.
        std::vector<int> order;
        if (f.interlaced) {
            // For a height of 10 the passes give rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
            const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (int y = start[p]; y < f.height; y += step[p]) order.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y) order.push_back(y);
        }
        for (int y : order)
            EGifPutLine(gif, const_cast<GifPixelType*>(&f.indices[std::size_t(y * f.width)]),
                        f.width);
    }
    // Closing writes the end of the file, so out is complete only after this.
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

// ---- BMP, byte by byte ----

inline void put16(Bytes& b, uint32_t v) {
    // BMP numbers are stored low byte first: 0x1234 becomes 34 12.
    b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF), put16(b, v >> 16);
}

struct BmpLayout {
    uint32_t header_size = 40; // 12, 40, 108 or 124
    uint32_t bits = 24;
    uint32_t compression = 0; // 0 BI_RGB, 3 BI_BITFIELDS
    uint32_t masks[4] = {};   // with BI_BITFIELDS
    bool top_down = false;
    // Goes into the header's colour count, separately from the palette passed to bmp_of(). Zero
    // there means the full number for the bit depth.
    uint32_t palette_size = 0;
};

// A BMP file of `im` in the layout given. Paletted layouts take the indices in
// `indices` and the colours in `palette` (0x00RRGGBB).
inline Bytes bmp_of(const Image& im, const BmpLayout& l, const std::vector<uint8_t>& indices = {},
                    const std::vector<uint32_t>& palette = {}) {
    Bytes h;
    // Rows are rounded up to whole groups of 32 bits: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 groups, so 16 bytes.
    const uint32_t stride = (im.width * l.bits + 31) / 32 * 4;
    const bool masks_after = l.header_size == 40 && l.compression == 3;
    const uint32_t entry = l.header_size == 12 ? 3 : 4;
    // With the 40-byte header and masks after it the pixels start at 14 + 40 + 12 = 66. The longer
    // headers hold the masks themselves, so nothing is added for them.
    const uint32_t data_at =
        14 + l.header_size + (masks_after ? 12 : 0) + entry * uint32_t(palette.size());
    h.insert(h.end(), {'B', 'M'});
    put32(h, data_at + stride * im.height);
    put32(h, 0);
    put32(h, data_at);
    put32(h, l.header_size);
    if (l.header_size == 12) {
        put16(h, im.width), put16(h, im.height), put16(h, 1), put16(h, l.bits);
    } else {
        put32(h, im.width);
        // A negative height marks rows stored top first; 3 becomes 0xFFFFFFFD.
        put32(h, l.top_down ? uint32_t(-int32_t(im.height)) : im.height);
        put16(h, 1), put16(h, l.bits);
        put32(h, l.compression);
        put32(h, stride * im.height);
        put32(h, 2835), put32(h, 2835);
        put32(h, l.palette_size), put32(h, 0);
        if (masks_after) {
            for (int i = 0; i < 3; ++i) put32(h, l.masks[i]);
        } else if (l.header_size > 40) {
            for (int i = 0; i < 4; ++i) put32(h, l.compression == 3 ? l.masks[i] : 0);
            while (h.size() < 14 + l.header_size) h.push_back(0);
        }
    }
    for (uint32_t c : palette) {
        h.push_back(uint8_t(c)), h.push_back(uint8_t(c >> 8)), h.push_back(uint8_t(c >> 16));
        if (entry == 4) h.push_back(0);
    }
    for (uint32_t r = 0; r < im.height; ++r) {
        const uint32_t y = l.top_down ? r : im.height - 1 - r;
        Bytes row(stride, 0);
        for (uint32_t x = 0; x < im.width; ++x) {
            const uint32_t p = im.pixels[y * im.width + x];
            if (l.bits <= 8) {
                const uint32_t bit = x * l.bits;
                // The leftmost pixel takes the highest bits: at 4 bits, pixel 0 is shifted by 4
                // and pixel 1 by 0. An index must fit into the bit depth, or it runs into its
                // neighbour's bits.
                row[bit / 8] |= uint8_t(indices[y * im.width + x] << (8 - l.bits - bit % 8));
            } else if (l.bits == 24) {
                row[x * 3] = uint8_t(p), row[x * 3 + 1] = uint8_t(p >> 8),
                        row[x * 3 + 2] = uint8_t(p >> 16);
            } else {
                uint32_t v = 0;
                const uint32_t rgb555[4] = {0x7C00, 0x03E0, 0x001F, 0};
                const uint32_t* masks = l.compression == 3 ? l.masks : rgb555;
                if (l.compression == 3 || l.bits == 16) {
                    // Pack each 8-bit channel into its mask, keeping its top bits.
                    const uint32_t ch[4] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24};
                    for (int i = 0; i < 4; ++i) {
                        const uint32_t m = masks[i];
                        if (!m) continue;
                        // For mask 0x03E0 the shift is 5 and the width 5, so green 0x80 becomes 16
                        // and then 0x200. A mask may be at most 8 bits wide, and an empty one is
                        // skipped above because counting its trailing zeros is undefined.
                        const int shift = __builtin_ctz(m), width = __builtin_popcount(m);
                        v |= ((ch[i] >> (8 - width)) << shift) & m;
                    }
                } else if (l.bits == 32) {
                    v = (p & 0xFFFFFF) | 0x5A000000u; // the spare byte holds junk
                }
                for (uint32_t k = 0; k < l.bits / 8; ++k)
                    row[x * (l.bits / 8) + k] = uint8_t(v >> (8 * k));
            }
        }
        h.insert(h.end(), row.begin(), row.end());
    }
    return h;
}

} // namespace fixtures
