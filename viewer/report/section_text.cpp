/*
 * Turns a section's axis, position and measured figures into words, and reads the option text that
 * names a section back into an axis, a value and a side. Parsing hands any problem back as the
 * returned sentence, so an empty result means success. The printed lines and the on-picture
 * readout take the same figures and both stop early when the plane misses the model. Numbers go
 * through the mesh report's formatters, which keeps their look the same in both.
 */
#include "report/section_text.h"

#include "report/mesh_report_text.h"

#include <cmath>
#include <cstdlib>

namespace viewer {
namespace {

std::string counted(int64_t n, const char* one, const char* many) {
    return readable_count(n) + " " + (n == 1 ? one : many);
}

std::string point_text(const double p[3]) {
    return readable_number(p[0]) + ", " + readable_number(p[1]) + ", " + readable_number(p[2]);
}

} // namespace

std::string_view axis_name(int32_t axis) {
    switch (axis) {
    case KELVRA_SECTION_X:
        return "x";
    case KELVRA_SECTION_Y:
        return "y";
    case KELVRA_SECTION_Z:
        return "z";
    }
    return "";
}

std::string parse_section_option(std::string_view text, bool sides, SectionOption& out) {
    // With no '=' the whole text is taken as the axis, so "w" is told about the axis and "z" about
    // its missing value. The result in out is filled as parsing goes on, so it counts only when
    // the returned text is empty.
    const std::size_t eq = text.find('=');
    const std::string_view axis = text.substr(0, eq);
    if (axis == "x" || axis == "X")
        out.axis = KELVRA_SECTION_X;
    else if (axis == "y" || axis == "Y")
        out.axis = KELVRA_SECTION_Y;
    else if (axis == "z" || axis == "Z")
        out.axis = KELVRA_SECTION_Z;
    else
        return "the axis must be x, y or z (AXIS=VALUE)";
    if (eq == std::string_view::npos) return "a value must follow the axis (AXIS=VALUE)";
    std::string_view rest = text.substr(eq + 1);
    out.keep = KELVRA_KEEP_BELOW;
    // For "z=12.5,above" the rest is "12.5,above": the side is cut off and "12.5" stays. Without
    // sides the comma stays in the number and fails there.
    if (sides) {
        const std::size_t comma = rest.find(',');
        if (comma != std::string_view::npos) {
            const std::string_view side = rest.substr(comma + 1);
            if (side == "above")
                out.keep = KELVRA_KEEP_ABOVE;
            else if (side != "below")
                return "the side must be above or below";
            rest = rest.substr(0, comma);
        }
    }
    if (rest.empty()) return "a value must follow the axis (AXIS=VALUE)";
    // strtod needs a terminated string, which a view does not promise, hence the copy.
    const std::string number(rest);
    char* end = nullptr;
    out.at = std::strtod(number.c_str(), &end);
    if (*end != '\0' || end == number.c_str()) return "the value " + number + " is no number";
    // strtod accepts "inf" and "nan" and turns an overflow such as "1e999" into infinity, so these
    // are caught here.
    if (!std::isfinite(out.at)) return "the value " + number + " is not finite";
    return {};
}

std::vector<std::pair<std::string, std::string>> section_lines(int32_t axis, double at,
                                                               const kelvra_section_figures& f) {
    std::vector<std::pair<std::string, std::string>> lines;
    lines.emplace_back("Section " + std::string(axis_name(axis)), readable_number(at));
    if (!f.has_box) {
        lines.emplace_back("Area", "0 (the plane misses the model)");
        return lines;
    }
    lines.emplace_back("Area",
                       readable_number(f.area) +
                           (f.open_chains > 0 ? " (closed loops only: the mesh is open)" : ""));
    lines.emplace_back("Perimeter", readable_number(f.perimeter));
    lines.emplace_back("Loops", readable_count(f.loops));
    lines.emplace_back("Open chains", readable_count(f.open_chains));
    lines.emplace_back("Box", point_text(f.min) + " to " + point_text(f.max));
    return lines;
}

std::vector<std::string> section_readout(int32_t axis, double at, const kelvra_section_figures& f) {
    std::vector<std::string> lines{std::string(axis_name(axis)) + " = " + readable_number(at)};
    if (!f.has_box) {
        lines.push_back("no section");
        return lines;
    }
    lines.push_back("area " + readable_number(f.area));
    lines.push_back("perimeter " + readable_number(f.perimeter));
    lines.push_back(counted(f.loops, "loop", "loops"));
    if (f.open_chains > 0) lines.push_back(counted(f.open_chains, "open chain", "open chains"));
    return lines;
}

} // namespace viewer
