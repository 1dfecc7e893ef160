// GIF through giflib: the first frame only, on the logical screen, with
// everything the frame does not cover (and its transparent colour) left
// transparent. Reading stops after the first frame, so a file of many frames
// costs no more than one.
#include "picture/picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <memory>

namespace engine::picture {

namespace {

// The bytes come from a buffer, or from a file when one is given.
struct Reader {
    std::span<const uint8_t> bytes;
    // Counts for the buffer alone; it cannot pass the end, since read_bytes takes no more than is
    // left.
    std::size_t at = 0;
    std::FILE* file = nullptr;
};

int read_bytes(GifFileType* gif, GifByteType* out, int n) {
    auto* r = static_cast<Reader*>(gif->UserData);
    if (r->file)
        return static_cast<int>(
            std::fread(out, 1, static_cast<std::size_t>(std::max(n, 0)), r->file));
    std::size_t take =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), r->bytes.size() - r->at);
    std::memcpy(out, r->bytes.data() + r->at, take);
    r->at += take;
    // A count below n tells giflib that the input ran out.
    return static_cast<int>(take);
}

struct Closer {
    void operator()(GifFileType* gif) const {
        int err = 0;
        DGifCloseFile(gif, &err);
    }
};

// The rows of an interlaced frame arrive in four passes.
std::vector<int> row_order(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    // Each row comes up exactly once: for height 10 the passes give 0 8, then 4, then 2 6, then 1
    // 3 5 7 9.
    constexpr int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
    return rows;
}

std::optional<Picture> decode(Reader& reader, uint64_t max_pixels) {
    int err = 0;
    // From here on every return closes the decoder through Closer. giflib keeps the pointer to
    // reader for its later calls, so reader must outlive gif.
    std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&reader, read_bytes, &err));
    if (!gif) return std::nullopt;

    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return std::nullopt;
        if (type == TERMINATE_RECORD_TYPE) return std::nullopt; // no frame at all
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return std::nullopt;
            // ext[0] is the length of the block and its data start at ext + 1. A later control
            // block before the frame replaces the index an earlier one set.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] == 4) {
                GraphicsControlBlock gcb{};
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // The extension has to be read through to its end, where ext becomes null; otherwise
            // the next record type would be taken from the middle of it.
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return std::nullopt;
            }
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return std::nullopt;

    const GifImageDesc& frame = gif->Image;
    // The frame's own colours go before the shared ones. Both the map and the frame's extent are
    // known only after DGifGetImageDesc.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || frame.Width <= 0 || frame.Height <= 0) return std::nullopt;
    // A logical screen of 0 (seen in broken writers) takes the frame's extent.
    const int64_t width = gif->SWidth > 0 ? gif->SWidth : int64_t{frame.Left} + frame.Width;
    // With no screen height, a frame at Top 5 with Height 20 makes the picture 25 high, so the
    // frame fits whole.
    const int64_t height = gif->SHeight > 0 ? gif->SHeight : int64_t{frame.Top} + frame.Height;
    if (!size_acceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height), max_pixels))
        return std::nullopt;

    Picture p;
    p.width = static_cast<uint32_t>(width);
    p.height = static_cast<uint32_t>(height);
    p.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);

    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        // All 256 entries are filled because a pixel byte may lie beyond the map: such an index
        // shows opaque black, unless it is the transparent one, which gives 0.
        if (i < map->ColorCount && i != transparent) {
            const GifColorType& c = map->Colors[i];
            palette[i] = 0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
        } else {
            palette[i] = i == transparent ? 0u : 0xFF000000u;
        }
    }

    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    for (int fy : row_order(frame.Height, frame.Interlace)) {
        // Lines arrive in file order, and fy says where each belongs. One that falls outside the
        // screen must still be read before it is skipped, or the following rows would shift. A
        // failed read discards the whole picture.
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
        const int64_t y = int64_t{frame.Top} + fy;
        if (y < 0 || y >= height) continue;
        uint32_t* row = p.pixels.data() + static_cast<std::size_t>(y) * p.width;
        for (int fx = 0; fx < frame.Width; ++fx) {
            const int64_t x = int64_t{frame.Left} + fx;
            // Clips the frame to the screen: with width 10, Left 8 and a frame 5 wide, columns 8
            // and 9 are written and three pixels dropped.
            if (x >= 0 && x < width) row[x] = palette[line[static_cast<std::size_t>(fx)]];
        }
    }
    return p;
}

} // namespace

std::optional<Picture> decode_gif(std::span<const uint8_t> bytes, uint64_t max_pixels) {
    Reader reader{bytes};
    return decode(reader, max_pixels);
}

std::optional<Picture> decode_gif_file(std::FILE* file, uint64_t max_pixels) {
    // Reading starts at the file's current position.
    Reader reader{{}, 0, file};
    return decode(reader, max_pixels);
}

} // namespace engine::picture
