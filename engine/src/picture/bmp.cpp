// BMP: our own reader of device-independent bitmaps. 1, 4 and 8 bits with a
// palette, 16, 24 and 32 bits direct; BI_RGB and BI_BITFIELDS; rows bottom-up
// or top-down. Every offset and size is checked against the file before it
// is read.
#include "picture/picture.h"

#include <algorithm>
#include <bit>

namespace engine::picture {

namespace {

// Turns the bytes of a bitmap into a Picture whose first row is the top one, each pixel a word
// 0xAARRGGBB. read_header brings both kinds of header to one Header; decode_bmp then checks the
// sizes, sets up a palette or one Channel per mask, and converts the rows. bmp_extent works from
// the first bytes alone and tells how far the data may reach. The byte readers check no bounds, so
// a check on the span's length has to come before the reads that rely on it.
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;
constexpr std::size_t kFileHeader = 14;

uint32_t u16(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8;
}
uint32_t u32(std::span<const uint8_t> b, std::size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}

// One colour channel of a direct-colour pixel, widened to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0; // largest value after the shift; 0 for an absent channel

    static std::optional<Channel> of(uint32_t mask) {
        Channel c;
        c.mask = mask;
        // A zero mask is a channel the picture lacks, not a failure. Returning here also avoids a
        // shift by 32, which is undefined for a 32-bit value.
        if (mask == 0) return c;
        c.shift = std::countr_zero(mask);
        // 0x7C00 gives shift 10 and max 31, and 31 & 32 is 0, so it passes. A mask of 5 keeps max
        // 5, and 5 & 6 is 4, so it is refused.
        c.max = mask >> c.shift;
        if ((c.max & (c.max + 1)) != 0) return std::nullopt; // not one run of bits
        return c;
    }
    uint32_t get(uint32_t px) const {
        if (max == 0) return 0;
        // Rounds to nearest: with max 31, a value of 16 gives (4080 + 15) / 31 = 132, and 31 gives
        // 255. A mask may span all 32 bits, hence the 64-bit product.
        return static_cast<uint32_t>((uint64_t{(px & mask) >> shift} * 255 + max / 2) / max);
    }
};

struct Header {
    int64_t width = 0, height = 0; // height < 0: rows top-down
    uint32_t bits = 0, compression = kBiRgb;
    uint32_t colors_used = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    bool has_masks = false;
    std::size_t palette_at = 0, palette_entry = 4;
};

std::optional<Header> read_header(std::span<const uint8_t> b) {
    if (b.size() < kFileHeader + 4) return std::nullopt;
    const uint32_t size = u32(b, kFileHeader);
    // The subtraction cannot wrap after the check above. Past this line the whole header lies
    // inside b, and with it the fixed offsets read below.
    if (size < 12 || size > b.size() - kFileHeader) return std::nullopt;
    Header h;
    const std::size_t at = kFileHeader;
    if (size < 40) {
        if (size != 12) return std::nullopt;
        h.width = u16(b, at + 4);
        h.height = u16(b, at + 6);
        h.bits = u16(b, at + 10);
        h.palette_entry = 3;
        h.palette_at = at + 12;
        return h;
    }
    h.width = static_cast<int32_t>(u32(b, at + 4));
    h.height = static_cast<int32_t>(u32(b, at + 8));
    h.bits = u16(b, at + 14);
    h.compression = u32(b, at + 16);
    h.colors_used = u32(b, at + 32);
    h.palette_at = at + size;
    if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
        const std::size_t mask_count = h.compression == kBiAlphaBitfields ? 4 : 3;
        std::size_t mask_at = at + 40;
        if (size == 40) {
            // The masks follow a plain info header, before the palette.
            if (b.size() < mask_at + 4 * mask_count) return std::nullopt;
            // decode_bmp takes palette_at as the start of the pixels when the file gives no
            // offset, so this step matters even without a palette.
            h.palette_at += 4 * mask_count;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            // A longer header holds the masks itself, as many as its size reaches: 52 bytes hold
            // three, 56 also the alpha mask. A missing one stays 0, an absent channel.
            const bool present = size == 40 ? i < mask_count : 40 + 4 * i + 4 <= size;
            if (present) h.masks[i] = u32(b, mask_at + 4 * i);
        }
        h.has_masks = true;
    }
    return h;
}

} // namespace

std::optional<uint64_t> bmp_extent(std::span<const uint8_t> head, uint64_t max_pixels) {
    if (head.size() < kFileHeader + 16) return head.size();
    const uint64_t header_size = u32(head, kFileHeader);
    int64_t width = 0, height = 0;
    uint32_t bits = 0;
    if (header_size == 12) {
        width = u16(head, kFileHeader + 4);
        height = u16(head, kFileHeader + 6);
        bits = u16(head, kFileHeader + 10);
    } else if (header_size >= 40) {
        width = static_cast<int32_t>(u32(head, kFileHeader + 4));
        height = static_cast<int32_t>(u32(head, kFileHeader + 8));
        bits = u16(head, kFileHeader + 14);
    } else {
        return std::nullopt;
    }
    if (height < 0) height = -height;
    if (width <= 0 || bits == 0 || bits > 32 ||
        !size_acceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height), max_pixels))
        return std::nullopt;
    // Beyond the headers come at most four masks and a palette of 256 entries.
    const uint64_t tables_end = kFileHeader + header_size + 16 + 256 * 4;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 = 4 words,
    // or 16 bytes.
    const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t data_at = u32(head, 10) != 0 ? u32(head, 10) : tables_end;
    // With a 40-byte header, 100 x 10 pixels of 24 bits at offset 54 give 54 + 3000 = 3054. A 1 x
    // 1 picture would end at 58, but the tables' bound of 1094 wins.
    return std::max(tables_end, data_at + stride * static_cast<uint64_t>(height));
}

std::optional<Picture> decode_bmp(std::span<const uint8_t> b, uint64_t max_pixels) {
    const auto header = read_header(b);
    if (!header) return std::nullopt;
    const Header& h = *header;
    const bool top_down = h.height < 0;
    const int64_t height = top_down ? -h.height : h.height;
    if (h.width <= 0 ||
        !size_acceptable(static_cast<uint64_t>(h.width), static_cast<uint64_t>(height), max_pixels))
        return std::nullopt;

    const bool paletted = h.bits == 1 || h.bits == 4 || h.bits == 8;
    const bool direct = h.bits == 16 || h.bits == 24 || h.bits == 32;
    if (!paletted && !direct) return std::nullopt;
    if (h.compression != kBiRgb && !(h.has_masks && (h.bits == 16 || h.bits == 32)))
        return std::nullopt;

    uint32_t palette[256] = {};
    if (paletted) {
        const uint64_t capacity = uint64_t{1} << h.bits;
        // A count of 0 stands for the full palette, and a larger one is cut to what an index can
        // name: at 4 bits, 200 becomes 16. The cut also keeps the loop below inside the array.
        const uint64_t count =
            h.colors_used == 0 ? capacity : std::min<uint64_t>(h.colors_used, capacity);
        if (h.palette_at + count * h.palette_entry > b.size()) return std::nullopt;
        for (uint64_t i = 0; i < count; ++i) {
            const std::size_t e = h.palette_at + i * h.palette_entry;
            palette[i] = 0xFF000000u | uint32_t{b[e + 2]} << 16 | uint32_t{b[e + 1]} << 8 | b[e];
        }
        // Indices past the palette show black.
        for (uint64_t i = count; i < 256; ++i) palette[i] = 0xFF000000u;
    }

    uint32_t masks[4] = {};
    // Without masks in the file, 16 bits hold five a channel and 32 bits eight, with no alpha. At
    // 24 bits the masks stay 0 and the channels go unused, as the pixel loop takes the bytes
    // directly.
    if (h.bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (h.bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (h.compression != kBiRgb)
        for (int i = 0; i < 4; ++i) masks[i] = h.masks[i];
    std::optional<Channel> ch[4];
    for (int i = 0; i < 4; ++i) {
        ch[i] = Channel::of(masks[i]);
        if (!ch[i]) return std::nullopt;
    }
    const bool has_alpha = masks[3] != 0;

    const uint64_t stride = (static_cast<uint64_t>(h.width) * h.bits + 31) / 32 * 4;
    uint64_t data_at = u32(b, 10);
    if (data_at == 0) data_at = h.palette_at;
    // Testing data_at first keeps the subtraction from wrapping. Once both tests pass, the rows
    // read below lie within b, padding included.
    if (data_at > b.size() || stride * static_cast<uint64_t>(height) > b.size() - data_at)
        return std::nullopt;

    Picture p;
    p.width = static_cast<uint32_t>(h.width);
    p.height = static_cast<uint32_t>(height);
    p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
    bool any_alpha = false;
    for (uint32_t r = 0; r < p.height; ++r) {
        const uint8_t* src = b.data() + data_at + r * stride;
        // r counts rows as stored, y as shown: bottom-up with height 3, r = 0 fills y = 2.
        const uint32_t y = top_down ? r : p.height - 1 - r;
        uint32_t* dst = p.pixels.data() + std::size_t{y} * p.width;
        for (uint32_t x = 0; x < p.width; ++x) {
            uint32_t px;
            if (paletted) {
                const uint32_t bit = x * h.bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12,
                // so it is in byte 1 with shift 8 - 4 - 4 = 0, the low half.
                const uint32_t shift = 8 - h.bits - bit % 8;
                px = palette[(src[bit / 8] >> shift) & ((1u << h.bits) - 1)];
            } else if (h.bits == 24) {
                const uint8_t* s = src + std::size_t{x} * 3;
                px = 0xFF000000u | uint32_t{s[2]} << 16 | uint32_t{s[1]} << 8 | s[0];
            } else {
                const uint8_t* s = src + std::size_t{x} * (h.bits / 8);
                const uint32_t v = h.bits == 16 ? uint32_t{s[0]} | uint32_t{s[1]} << 8
                                                : uint32_t{s[0]} | uint32_t{s[1]} << 8 |
                                                      uint32_t{s[2]} << 16 | uint32_t{s[3]} << 24;
                const uint32_t a = has_alpha ? ch[3]->get(v) : 255;
                any_alpha |= a != 0;
                px = a << 24 | ch[0]->get(v) << 16 | ch[1]->get(v) << 8 | ch[2]->get(v);
            }
            dst[x] = px;
        }
    }
    // Many writers declare an alpha mask and leave every alpha at 0; such a
    // picture is meant opaque, not invisible.
    if (has_alpha && !any_alpha)
        for (uint32_t& px : p.pixels) px |= 0xFF000000u;
    return p;
}

} // namespace engine::picture
