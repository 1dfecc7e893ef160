// Height-gradient colouring: a five-stop ramp from blue through cyan, green
// and yellow to red along one axis.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace engine {

struct Store;

// The ramp colour (COLORREF) of v between the limits l (blue) and h (red).
int32_t gradient_color(float v, float h, float l);

// gradient_color between two fixed limits, remembering recent values: models
// repeat coordinates (a corner is shared by several facets, a flat face has
// one height), so most colours are looked up rather than computed. One per
// thread.
class GradientMemo {
  public:
    void start(float h, float l);
    int32_t color(float v) {
        const auto bits = std::bit_cast<uint32_t>(v);
        Entry& e = entries_[(bits * 0x9E3779B1u) >> (32 - kBits)];
        if (e.bits != bits) e = {bits, gradient_color(v, h_, l_)};
        return e.color;
    }

  private:
    static constexpr int kBits = 14;
    struct Entry {
        uint32_t bits;
        int32_t color;
    };
    std::vector<Entry> entries_;
    float h_ = 0, l_ = 0;
};

// The six point limits from the current coordinates (all 0 without points).
void set_point_high_low(Store& s);
// Colours of every point and every triangle by `direction`; directions
// outside 1..6 change nothing. Points are placed by their built
// coordinates between the limits of those (measured at the time), so that
// turning, moving or refitting never shifts their colours; triangles by their
// centres between the triangle limits of the last build. Point colours go
// into DrawPoints as well when it exists.
void set_point_gradient_colors(Store& s, int32_t direction);
void set_triangle_gradient_colors(Store& s, int32_t direction);

} // namespace engine
