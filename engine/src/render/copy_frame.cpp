/*
 * Copies the overlap of two surfaces in strips of 64 rows, handed out one at a time to the
 * threads.
 */
#include "copy_frame.h"

#include "parallel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace engine::drawing {

void copy_frame(const canvas::Surface& target, const canvas::Surface& frame) {
    constexpr int32_t kRows = 64;
    const int32_t height = std::min(target.height, frame.height);
    // A negative height cast straight to size_t would wrap to a huge pixel count.
    const std::size_t pixels = static_cast<std::size_t>(std::min(target.width, frame.width)) *
                               static_cast<std::size_t>(std::max(height, 0));
    in_parallel(pixels, kParallelPixels, [&] {
#pragma omp for schedule(monotonic : dynamic, 1)
        for (int32_t y = 0; y < height; y += kRows)
            canvas::copy(canvas::band(target, y, y + kRows), frame);
    });
}

} // namespace engine::drawing
