// Surfaces over the tests' own buffers, fenced by guard pixels that no
// drawing may touch.
#pragma once

#include "canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace canvas::testing {

inline constexpr uint32_t kGuard = 0xDEADBEEF;
// Width of the fence on each side, in pixels; the constructors and guard_intact() must agree on it
// to find the picture in the buffer.
inline constexpr int kMargin = 3;

// Owns the pixels that s points into, so s must not outlive it.
struct TestSurface {
    // The whole buffer starts as guard words, and the picture is then painted over its middle. A 3
    // x 2 surface has 9 words a row and 9 * 8 = 72 in all.
    TestSurface(int32_t w, int32_t h, Colorref background = 0xFFFFFF)
        : stride_pixels(w + 2 * kMargin),
          buffer(std::size_t(stride_pixels) * (h + 2 * kMargin), kGuard) {
        // Skips three full rows and three columns: word 3 * 9 + 3 = 30 when w is 3.
        s.pixels = buffer.data() + kMargin * stride_pixels + kMargin;
        s.width = w;
        s.height = h;
        s.stride = stride_pixels * 4;
        s.clip_x1 = w;
        s.clip_y1 = h;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) s.row(y)[x] = pixel_of(background);
    }
    // The copied s still points into o's buffer, so it is aimed at the new one; otherwise drawing
    // on the copy would change the original.
    TestSurface(const TestSurface& o) : stride_pixels(o.stride_pixels), buffer(o.buffer), s(o.s) {
        s.pixels = buffer.data() + kMargin * stride_pixels + kMargin;
    }
    // A memberwise assignment would leave s pointing into the other surface's buffer.
    TestSurface& operator=(const TestSurface&) = delete;

    Colorref at(int32_t x, int32_t y) const { return colorref_of(s.row(y)[x]); }
    void set(int32_t x, int32_t y, Colorref c) { s.row(y)[x] = pixel_of(c); }

    bool guard_intact() const {
        for (int32_t y = -kMargin; y < s.height + kMargin; ++y)
            for (int32_t x = -kMargin; x < s.width + kMargin; ++x) {
                // Coordinates run from -kMargin, so the picture itself must be skipped.
                bool inside = x >= 0 && y >= 0 && x < s.width && y < s.height;
                if (!inside &&
                    buffer[std::size_t(y + kMargin) * stride_pixels + x + kMargin] != kGuard)
                    return false;
            }
        return true;
    }

    // Compares stored words, top byte included, over this surface's size; o must be at least as
    // large. The guards are not compared.
    bool same_pixels(const TestSurface& o) const {
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x)
                if (s.row(y)[x] != o.s.row(y)[x]) return false;
        return true;
    }

    // One character a pixel, rows separated by newlines: `marks` maps colours.
    template <class Mark> std::string art(Mark mark) const {
        std::string out;
        for (int32_t y = 0; y < s.height; ++y) {
            for (int32_t x = 0; x < s.width; ++x) out += mark(at(x, y));
            out += '\n';
        }
        return out;
    }

    // Must stay declared before buffer, whose size is computed from it during construction.
    int32_t stride_pixels;
    std::vector<uint32_t> buffer;
    Surface s;
};

// Rows of an ASCII picture joined with newlines, for comparison with art().
inline std::string rows(std::initializer_list<const char*> lines) {
    std::string out;
    // The last line gets a newline too, as in art().
    for (const char* l : lines) (out += l) += '\n';
    return out;
}

} // namespace canvas::testing
