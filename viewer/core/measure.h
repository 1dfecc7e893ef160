// Measuring on the model: the points picked, in the model's coordinates as
// built, and what they measure, as the readout shows it:
//
//   P1   10, 0, 0
//   P2   13, 4, 0
//   Distance   5   (x 3, y 4, z 0)
//
// Three points also give the angle at the middle one and the diameter of the
// circle through all three (a hole's size from three points on its rim).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

struct Vec3 {
    double x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

// A box of coordinates as built: the model's dimensions.
struct BuiltBox {
    Vec3 low, high;
};

struct MeasuredPoint {
    Vec3 at;           // as built (X0, Y0, Z0)
    int32_t point = 0; // the corner it snapped to, 0 for a point on a surface
};

// A measurement holds up to three points; a fourth starts a new one.
inline constexpr std::size_t kMostMeasured = 3;

struct Measurement {
    std::vector<MeasuredPoint> points;

    // The next point: the first of a new measurement after the third.
    void add(const MeasuredPoint& p) {
        if (points.size() >= kMostMeasured) points.clear();
        points.push_back(p);
    }
};

double distance(Vec3 a, Vec3 b);
// The angle abc at b in degrees, 0 to 180; none when a or c is b.
std::optional<double> angle_at(Vec3 a, Vec3 b, Vec3 c);
// The diameter of the circle through a, b and c; none when two of them are
// one point or all three lie in a line.
std::optional<double> circle_diameter(Vec3 a, Vec3 b, Vec3 c);

// The readout's lines, label and value; none without points.
std::vector<std::pair<std::string, std::string>> measurement_lines(const Measurement& m);
// The readout as text, the values lined up, with the units note of the Mesh
// Report: what Copy Measurements puts on the clipboard.
std::string measurement_text(const Measurement& m);

} // namespace viewer
