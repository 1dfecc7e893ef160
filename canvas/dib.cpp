// The picture as a packed device-independent bitmap.
#include "canvas.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "pixel words are written as stored");

namespace canvas {
namespace {

void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

std::vector<uint8_t> export_dib(const Surface& s) {
    if (s.pixels == nullptr || s.width <= 0 || s.height <= 0) return {};
    constexpr std::size_t kHeader = 40;
    const std::size_t row_bytes = std::size_t(s.width) * 4;
    std::vector<uint8_t> dib(kHeader + row_bytes * std::size_t(s.height));
    uint8_t* h = dib.data();
    put32(h + 0, kHeader);                         // biSize
    put32(h + 4, static_cast<uint32_t>(s.width));  // biWidth
    put32(h + 8, static_cast<uint32_t>(s.height)); // biHeight: positive, rows bottom-up
    h[12] = 1;                                     // biPlanes
    h[14] = 32;                                    // biBitCount; BI_RGB and the rest stay 0
    // Pixel words are already B, G, R, X in memory order on this
    // little-endian platform; the rows only need reversing.
    uint8_t* out = h + kHeader;
    for (int32_t y = s.height - 1; y >= 0; --y, out += row_bytes)
        std::memcpy(out, s.row(y), row_bytes);
    return dib;
}

} // namespace canvas
