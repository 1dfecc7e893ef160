#include "view/axes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <kelvra/kelvra.h>

namespace viewer {
namespace {

// Pixels as the surface holds them: 0x00RRGGBB.
constexpr uint32_t kRed = 0xE02020, kGreen = 0x20B020, kBlue = 0x3050F0;

// The letters x, y, z, 5 x 5 pixels, one row a byte (bit 4 leftmost).
constexpr std::array<std::array<uint8_t, 5>, 3> kLetters = {{
    {0b10001, 0b01010, 0b00100, 0b01010, 0b10001},
    {0b10001, 0b01010, 0b00100, 0b00100, 0b00100},
    {0b11111, 0b00010, 0b00100, 0b01000, 0b11111},
}};

struct Canvas {
    kelvra_surface s;
    void dot(int64_t x, int64_t y, uint32_t pixel) const {
        if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
        reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(s.pixels) + y * s.stride)[x] = pixel;
    }
    // A line `thick` pixels wide from (x1, y1) to (x2, y2).
    void line(double x1, double y1, double x2, double y2, int thick, uint32_t pixel) const {
        const int steps =
            static_cast<int>(std::ceil(std::max(std::fabs(x2 - x1), std::fabs(y2 - y1))));
        for (int i = 0; i <= steps; ++i) {
            const double t = steps == 0 ? 0 : static_cast<double>(i) / steps;
            const auto x = static_cast<int64_t>(std::lround(x1 + (x2 - x1) * t));
            const auto y = static_cast<int64_t>(std::lround(y1 + (y2 - y1) * t));
            for (int dy = 0; dy < thick; ++dy)
                for (int dx = 0; dx < thick; ++dx) dot(x + dx, y + dy, pixel);
        }
    }
    void letter(int which, double cx, double cy, int size, uint32_t pixel) const {
        const auto left = static_cast<int64_t>(std::lround(cx - 2.5 * size));
        const auto top = static_cast<int64_t>(std::lround(cy - 2.5 * size));
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 5; ++col)
                if (kLetters[which][row] >> (4 - col) & 1)
                    for (int dy = 0; dy < size; ++dy)
                        for (int dx = 0; dx < size; ++dx)
                            dot(left + col * size + dx, top + row * size + dy, pixel);
    }
};

} // namespace

void draw_axes(uint32_t dc) {
    kelvra_view view{};
    if (!kelvra_view_get(&view)) return;
    Canvas c{};
    if (!kelvra_dc_surface(dc, &c.s) || c.s.width < 1 || c.s.height < 1) return;
    // Some 30 pixels long in a window, less in a thumbnail.
    const double shorter = std::min(c.s.width, c.s.height);
    const double length = std::clamp(shorter / 10, 6.0, 30.0);
    const int thick = length >= 15 ? 2 : 1;
    const int glyph = length >= 15 ? 2 : 1;
    const double ox = length + 8 * glyph + 4, oy = c.s.height - (length + 8 * glyph + 4);
    // The model's axis k in the frame is the record's column k; its length is
    // the zoom, which the indicator leaves out.
    struct Arm {
        int axis;
        double x, y, z;
        bool shown;
    };
    std::array<Arm, 3> arms{};
    for (int k = 0; k < 3; ++k) {
        const double x = view.linear[k], y = view.linear[3 + k], z = view.linear[6 + k];
        const double size = std::sqrt(x * x + y * y + z * z);
        const bool shown = size > 0 && std::isfinite(size);
        arms[k] = shown ? Arm{k, x / size, y / size, z / size, true} : Arm{k, 0, 0, 0, false};
    }
    // The farther arms first, so that the nearer ones lie on top.
    std::sort(arms.begin(), arms.end(), [](const Arm& a, const Arm& b) { return a.z < b.z; });
    constexpr uint32_t kColours[3] = {kRed, kGreen, kBlue};
    for (const Arm& a : arms) {
        if (!a.shown) continue;
        const uint32_t pixel = kColours[a.axis];
        c.line(ox, oy, ox + a.x * length, oy + a.y * length, thick, pixel);
        // The letter just beyond the tip; for an arm seen end-on, up and to
        // the right of the origin.
        const double reach = std::hypot(a.x, a.y);
        const double ux = reach > 0.1 ? a.x / reach : 0.7, uy = reach > 0.1 ? a.y / reach : -0.7;
        const double beyond = length * reach + 6 * glyph;
        c.letter(a.axis, ox + ux * beyond, oy + uy * beyond, glyph, pixel);
    }
}

} // namespace viewer
