/*
 * Puts a section's figures into words in two forms: label and value pairs, and a short readout of
 * single lines. Both begin with the plane's axis and position, and both stop early when the plane
 * misses the model.
 */
#include "core/section_text.h"

#include "core/mesh_report_text.h"
#include "view/section.h"

namespace viewer {
namespace {

// Only exactly 1 takes the singular, so none reads "0 loops".
std::string counted(int64_t n, const char* one, const char* many) {
    return readable_count(n) + " " + (n == 1 ? one : many);
}

std::string point_text(const double p[3]) {
    return readable_number(p[0]) + ", " + readable_number(p[1]) + ", " + readable_number(p[2]);
}

} // namespace

std::vector<std::pair<std::string, std::string>> section_lines(int32_t axis, double at,
                                                               const kelvra_section_figures& f) {
    std::vector<std::pair<std::string, std::string>> lines;
    lines.emplace_back("Section " + std::string(axis_name(axis)), readable_number(at));
    // Without a box the other figures are not read, and the list ends after two lines.
    if (!f.has_box) {
        lines.emplace_back("Area", "0 (the plane misses the model)");
        return lines;
    }
    // Open chains enclose nothing, so the text says that the area covers closed loops only.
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
    // Left out at zero to keep the readout short; section_lines lists the count even then.
    if (f.open_chains > 0) lines.push_back(counted(f.open_chains, "open chain", "open chains"));
    return lines;
}

} // namespace viewer
