/*
 * Draws the model once for each cell of an n x n grid within the pixel, adds the blue, green and
 * red bytes into running sums, and writes their mean back over the surface. The same surface
 * serves as scratch for each pass and as the result, so a pass must be summed before the next one
 * draws over it.
 */
#include "antialias.h"

#include <vector>

namespace kelvra_render {

void render_smoothed(RenderSettings& settings, int n) {
    kelvra_view base{};
    if (n <= 1 || !kelvra_view_get(&base)) {
        stl_Render(&settings);
        return;
    }
    kelvra_surface frame{};
    if (!kelvra_dc_surface(settings.TargetDC, &frame)) return;
    const std::size_t pixels = std::size_t(frame.width) * std::size_t(frame.height);
    // Four sums of 255 a channel fit 16 bits many times over: 16 x 255 < 2^16.
    std::vector<uint16_t> sums(pixels * 3, 0);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // The centres of an n x n grid over one pixel.
            kelvra_view shifted = base;
            // The shifts are centred on zero, so the average does not drift: n = 2 gives -0.25 and
            // +0.25, n = 3 gives -1/3, 0 and +1/3.
            shifted.offset[0] += (i + 0.5) / n - 0.5;
            shifted.offset[1] += (j + 0.5) / n - 0.5;
            kelvra_view_set(&shifted);
            stl_Render(&settings);
            for (int32_t y = 0; y < frame.height; ++y) {
                // The stride is in bytes and the pixels are 32 bits wide, hence the division.
                const uint32_t* row = frame.pixels + std::size_t(y) * (frame.stride / 4);
                uint16_t* sum = sums.data() + std::size_t(y) * frame.width * 3;
                for (int32_t x = 0; x < frame.width; ++x, sum += 3) {
                    sum[0] += row[x] & 0xFF;
                    sum[1] += (row[x] >> 8) & 0xFF;
                    sum[2] += (row[x] >> 16) & 0xFF;
                }
            }
        }
    }
    kelvra_view_set(&base);
    const unsigned count = unsigned(n) * unsigned(n);
    for (int32_t y = 0; y < frame.height; ++y) {
        uint32_t* row = frame.pixels + std::size_t(y) * (frame.stride / 4);
        const uint16_t* sum = sums.data() + std::size_t(y) * frame.width * 3;
        for (int32_t x = 0; x < frame.width; ++x, sum += 3) {
            // Rounded to nearest.
            auto mean = [count](unsigned s) { return (s + count / 2) / count; };
            row[x] = mean(sum[0]) | mean(sum[1]) << 8 | mean(sum[2]) << 16;
        }
    }
}

} // namespace kelvra_render
