/*
 * Turns a look into a set of drawing switches and recognises a look from the switches. Both
 * directions read the same table, so a look that has just been set is the one found again.
 */
#include "core/appearance.h"

namespace viewer {
namespace {

struct Switches {
    int32_t gradient, surface_lines, shading;
};

Switches switches_of(Appearance look) {
    switch (look) {
    case Appearance::Outlined:
        return {1, 1, 0};
    case Appearance::Shaded:
        return {0, 0, 1};
    case Appearance::ShadedGradient:
        return {1, 0, 1};
    }
    // Reached only by a value outside the enumerators, which is drawn as Outlined.
    return {1, 1, 0};
}

} // namespace

void set_appearance(Settings& s, Appearance look) {
    const Switches w = switches_of(look);
    // Each look is one of surfaces; in points or lines it would not show.
    s.rs.Details = KELVRA_DETAILS_SURFACES;
    s.rs.Gradient = w.gradient;
    s.rs.SurfaceLines = w.surface_lines;
    s.Shading = w.shading;
    // ShadedGradient leaves the surface colour as it was.
    if (look == Appearance::Shaded) s.rs.TriangleColor = kShadedColor;
    if (look == Appearance::Outlined) s.rs.TriangleColor = s.DefTriangleColor;
}

std::optional<Appearance> appearance_of(const Settings& s) {
    if (s.rs.Details != KELVRA_DETAILS_SURFACES) return std::nullopt;
    for (Appearance look : {Appearance::Outlined, Appearance::Shaded, Appearance::ShadedGradient}) {
        const Switches w = switches_of(look);
        // Switches compare as on or off, so a Gradient of 2 matches 1. The colour is not compared:
        // a recoloured Shaded still counts as Shaded.
        if ((s.rs.Gradient != 0) == (w.gradient != 0) &&
            (s.rs.SurfaceLines != 0) == (w.surface_lines != 0) &&
            (s.Shading != 0) == (w.shading != 0))
            return look;
    }
    return std::nullopt;
}

} // namespace viewer
