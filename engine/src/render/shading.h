// Lit shading (kelvra_set_shading): a triangle's colour scaled by how
// squarely it faces a light at the viewer, so that curved and flat parts of
// the same colour and height tell apart.
#pragma once

#include <cmath>
#include <cstdint>

namespace engine::drawing {

// The share of its colour a triangle keeps seen edge-on (or without area);
// the rest follows the cosine between its normal and the viewing direction.
inline constexpr double kAmbient = 0.25;
// A colour channel is scaled by weight / 256.
inline constexpr uint32_t kFullWeight = 256;
inline constexpr uint32_t kAmbientWeight = static_cast<uint32_t>(kFullWeight * kAmbient + 0.5);

// round(256 * (kAmbient + (1 - kAmbient) * |Nz| / |N|)) for the normal N =
// (P2 - P1) x (P3 - P1) of corners (x, y, z); either side of a triangle is lit
// alike, and one without area (or a corner not finite) takes kAmbientWeight.
inline uint32_t shade_weight(float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                             float y3, float z3) {
    const double ux = double{x2} - x1, uy = double{y2} - y1, uz = double{z2} - z1;
    const double vx = double{x3} - x1, vy = double{y3} - y1, vz = double{z3} - z1;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double squared = nx * nx + ny * ny + nz * nz;
    if (!(squared > 0) || !std::isfinite(squared)) return kAmbientWeight;
    const double cosine = std::fmin(std::fabs(nz) / std::sqrt(squared), 1.0);
    return static_cast<uint32_t>(kFullWeight * (kAmbient + (1 - kAmbient) * cosine) + 0.5);
}

// A weight kept in a byte: its excess over the ambient weight (0 to 192).
inline uint8_t packed_weight(uint32_t weight) {
    return static_cast<uint8_t>(weight - kAmbientWeight);
}
inline uint32_t unpacked_weight(uint8_t packed) {
    return kAmbientWeight + packed;
}

// Each 8-bit channel c of a pixel as (c * weight + 128) / 256, rounded down:
// the full weight keeps the pixel as it is. Red and blue share one multiply.
inline uint32_t shaded(uint32_t pixel, uint32_t weight) {
    const uint32_t red_blue = ((pixel & 0xFF00FFu) * weight + 0x800080u) >> 8 & 0xFF00FFu;
    const uint32_t green = ((pixel & 0x00FF00u) * weight + 0x008000u) >> 8 & 0x00FF00u;
    return red_blue | green;
}

} // namespace engine::drawing
