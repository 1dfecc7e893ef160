#include "core/window_placement.h"

#include <algorithm>

namespace viewer {
namespace {

constexpr int32_t kGap = 8; // pixels between the two windows

// `start` moved so that [start, start + length) lies in [low, high) where it can.
int32_t clamp_span(int32_t start, int32_t length, int32_t low, int32_t high) {
    return std::max(low, std::min(start, high - length));
}

} // namespace

Point place_beside(Rect owner, Size window, Rect screen) {
    const int32_t screen_right = screen.x + screen.width;
    const int32_t right = owner.x + owner.width + kGap;
    const int32_t left = owner.x - kGap - window.width;
    int32_t x;
    if (right + window.width <= screen_right)
        x = right;
    else if (left >= screen.x)
        x = left;
    else
        x = clamp_span(owner.x + (owner.width - window.width) / 2, window.width, screen.x,
                       screen_right);
    const int32_t y = clamp_span(owner.y, window.height, screen.y, screen.y + screen.height);
    return {x, y};
}

} // namespace viewer
