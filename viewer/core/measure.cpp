/*
 * Works out distances, angles and circle diameters from picked points and sets them out as
 * labelled values. measurement_lines chooses its lines by the number of points and shows a missing
 * result as a dash; measurement_text only pads those same lines, so both forms carry the same
 * values. No state is kept between calls. Points that define no angle or circle give no value
 * instead of a division by zero.
 */
#include "core/measure.h"

#include "report/mesh_report_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace viewer {
namespace {

Vec3 minus(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The result's length is the product of both lengths and the sine of the angle between them:
// angle_at uses it as the sine part, circle_diameter as twice an area.
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double length(Vec3 a) {
    return std::sqrt(dot(a, a));
}

// Three points closer to a line than this share of their spans count as in
// a line: rounding to float places points picked on a line a little off it.
constexpr double kInLine = 1e-6;

std::string triple(Vec3 v) {
    return readable_number(v.x) + ", " + readable_number(v.y) + ", " + readable_number(v.z);
}

// The suffix goes only with a value, so a missing angle shows a dash without a degree sign.
std::string or_dash(std::optional<double> value, const char* after = "") {
    return value ? readable_number(*value) + after : "\u2014";
}

} // namespace

double distance(Vec3 a, Vec3 b) {
    return length(minus(b, a));
}

std::optional<double> angle_at(Vec3 a, Vec3 b, Vec3 c) {
    // Both vectors start at b, the corner measured. For (1, 0, 0) and (0, 1, 0) the cross product
    // has length 1 and the dot product is 0, which gives 90 degrees.
    const Vec3 u = minus(a, b), v = minus(c, b);
    if (length(u) == 0 || length(v) == 0) return std::nullopt;
    // atan2 keeps its precision near 0 and 180 degrees, where acos loses it.
    return std::atan2(length(cross(u, v)), dot(u, v)) * 180 / std::numbers::pi;
}

std::optional<double> circle_diameter(Vec3 a, Vec3 b, Vec3 c) {
    const double ab = distance(a, b), bc = distance(b, c), ca = distance(c, a);
    // Twice the triangle's area; the diameter is abc / (2 area) * 2.
    const double twice_area = length(cross(minus(b, a), minus(c, a)));
    // The limit grows with the square of the longest side, as an area does, so the test does not
    // depend on the model's scale: a longest side of 10 gives 0.0001.
    if (ab == 0 || bc == 0 || ca == 0 ||
        twice_area <= kInLine * std::max({ab, bc, ca}) * std::max({ab, bc, ca}))
        return std::nullopt;
    // Sides of 3, 5 and 4 have a twice_area of 12, and 60 / 12 gives 5, the longest side of that
    // right triangle.
    return ab * bc * ca / twice_area;
}

std::vector<std::pair<std::string, std::string>> measurement_lines(const Measurement& m) {
    std::vector<std::pair<std::string, std::string>> lines;
    const std::vector<MeasuredPoint>& p = m.points;
    for (std::size_t i = 0; i < p.size(); ++i)
        lines.emplace_back("P" + std::to_string(i + 1), triple(p[i].at));
    if (p.size() == 2) {
        // The parts are signed from the first point to the second; picking in the other order
        // flips them but not the distance.
        const Vec3 d = minus(p[1].at, p[0].at);
        lines.emplace_back("Distance", readable_number(distance(p[0].at, p[1].at)) + "   (x " +
                                           readable_number(d.x) + ", y " + readable_number(d.y) +
                                           ", z " + readable_number(d.z) + ")");
    }
    if (p.size() == 3) {
        lines.emplace_back("P1 to P2", readable_number(distance(p[0].at, p[1].at)));
        lines.emplace_back("P2 to P3", readable_number(distance(p[1].at, p[2].at)));
        lines.emplace_back("Angle at P2", or_dash(angle_at(p[0].at, p[1].at, p[2].at), "\u00b0"));
        lines.emplace_back("Diameter", or_dash(circle_diameter(p[0].at, p[1].at, p[2].at)));
    }
    return lines;
}

std::string measurement_text(const Measurement& m) {
    const auto lines = measurement_lines(m);
    if (lines.empty()) return {};
    std::size_t width = 0;
    // Values start three spaces after the longest label: beside "Distance", "P1" is followed by 9
    // spaces.
    for (const auto& line : lines) width = std::max(width, line.first.size());
    std::string out;
    for (const auto& [label, value] : lines)
        out += label + std::string(width + 3 - label.size(), ' ') + value + "\n";
    return out + "(" + kMeshUnits + ")\n";
}

} // namespace viewer
