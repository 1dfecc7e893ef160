// The picture's looks, one click each in the context menu's "Appearance":
// each sets the drawing switches together (surfaces, gradient, surface lines,
// lit shading and, for the one-colour look, the surface colour).
#pragma once

#include "settings/settings.h"

#include <cstdint>
#include <optional>

namespace viewer {

enum class Appearance {
    Outlined,       // the default look: height gradient, every triangle outlined
    Shaded,         // lit, one light grey colour, no outlines
    ShadedGradient, // lit height gradient, no outlines
};

// The surface colour of the one-colour look (COLORREF).
inline constexpr int32_t kShadedColor = 0xC8C8C8;

void set_appearance(Settings& settings, Appearance look);
// The look the switches now make, if they make one of the three.
std::optional<Appearance> appearance_of(const Settings& settings);

} // namespace viewer
