/*
 * Turns a mesh report into readable text: formatted numbers and counts, a verdict in words, and a
 * table of labels and values. mesh_report_lines builds the table and closes it with the verdict;
 * one mesh_report_text passes those lines to the other, which aligns them and adds the units note.
 * The report's solid flag decides whether a volume and its centre are shown, or a reason and an
 * estimate instead.
 */
#include "report/mesh_report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace viewer {
namespace {

// Only exactly 1 takes the singular: "1 edge", "0 edges", "1,200 edges".
std::string counted(int64_t n, const char* one, const char* many) {
    return readable_count(n) + " " + (n == 1 ? one : many);
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : between) + p;
    return out;
}

std::string triple(const double v[3], const char* between) {
    return readable_number(v[0]) + between + readable_number(v[1]) + between +
           readable_number(v[2]);
}

} // namespace

// Gives about six significant digits without trailing zeros, in scientific form below 1e-4 and
// from 1e15 up. Zero and non-finite values leave first, because the logarithm below gives no
// usable digit count for them.
std::string readable_number(double value) {
    if (value == 0) return "0";
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : value > 0 ? "inf" : "-inf";
    char text[64];
    const double size = std::abs(value);
    if (size < 1e-4 || size >= 1e15) {
        std::snprintf(text, sizeof text, "%.6g", value);
        return text;
    }
    // The number of digits before the point, zero or negative for small values. 12.5 gives 2, so
    // four decimals, "12.5000", trimmed to "12.5"; 0.00123 gives -2, so eight decimals. 1234567
    // gives 7 and no decimals: whole digits are never rounded away.
    const int before = static_cast<int>(std::floor(std::log10(size))) + 1;
    std::snprintf(text, sizeof text, "%.*f", std::max(0, 6 - before), value);
    std::string out = text;
    // Zeros are trimmed only behind a decimal point; without this test "1200000" would shrink to
    // "12".
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.') out.pop_back();
    }
    return out == "-0" ? "0" : out;
}

std::string readable_count(int64_t count) {
    const std::string digits = std::to_string(count < 0 ? -count : count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in 1234567 before the 2
        // and before the 5, giving "1,234,567". The test on i keeps one from leading "123".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return count < 0 ? "-" + out : out;
}

// Empty for a solid. Being open outranks being badly oriented, so a mesh with both troubles is
// called "not closed".
std::string missing_volume_reason(const kelvra_mesh_report& r) {
    if (r.solid) return {};
    // Facets without edges (all degenerate) bound nothing: no surface closes.
    if (r.facets == r.nan_facets || r.edges == 0 || r.open_edges || r.non_manifold_edges)
        return "not closed";
    return "not consistently oriented";
}

// Edge faults explain why the mesh is not a solid and go into the head; facet faults follow a
// semicolon whatever the head says, as in "closed and consistently oriented; 1 degenerate facet".
std::string mesh_verdict(const kelvra_mesh_report& r) {
    // This has to come before the NaN test, which zero NaN facets out of zero facets would also
    // meet.
    if (r.facets == 0) return "empty: no facets";
    if (r.nan_facets == r.facets) return "nothing to measure: every facet has a NaN corner";

    std::vector<std::string> edges;
    if (r.open_edges)
        edges.push_back(counted(r.open_edges, "open edge", "open edges") + " (holes)");
    if (r.non_manifold_edges)
        edges.push_back(counted(r.non_manifold_edges, "edge", "edges") +
                        " shared by three or more facets");
    if (r.inconsistent_edges)
        edges.push_back(counted(r.inconsistent_edges, "edge", "edges") +
                        " between facets facing opposite ways (flipped facets)");
    std::vector<std::string> facets;
    if (r.degenerate_facets)
        facets.push_back(counted(r.degenerate_facets, "degenerate facet", "degenerate facets"));
    if (r.duplicate_facets)
        facets.push_back(counted(r.duplicate_facets, "duplicate facet", "duplicate facets"));
    if (r.nan_facets)
        facets.push_back(counted(r.nan_facets, "facet", "facets") + " with NaN corners, left out");

    std::string head;
    if (r.solid) {
        head = "closed and consistently oriented";
        if (r.volume < 0) head += ", but inside out (every facet faces inward)";
    } else if (r.open_edges || r.non_manifold_edges) {
        // The list may hold inconsistent edges too, so an open mesh reports its flipped facets
        // here as well.
        head = "not closed: " + joined(edges, ", ");
    } else if (r.edges == 0) {
        head = "not closed: no facet has an area";
    } else {
        head = "closed but not consistently oriented: " + joined(edges, ", ");
    }
    return facets.empty() ? head : head + "; " + joined(facets, ", ");
}

// The rows vary with the report: Minimum and Maximum need a box, and Centre of volume needs a
// solid.
std::vector<std::pair<std::string, std::string>> mesh_report_lines(const kelvra_mesh_report& r,
                                                                   int32_t units) {
    std::vector<std::pair<std::string, std::string>> lines;
    auto add = [&](const char* label, std::string value) { lines.emplace_back(label, value); };
    // The units only choose the suffix; no number is converted, and any other unit leaves the
    // suffix empty.
    const bool mm = units == KELVRA_UNITS_MILLIMETRES;
    const std::string length = mm ? " mm" : "", area = mm ? " mm²" : "", volume = mm ? " mm³" : "";
    add("Facets", readable_count(r.facets));
    add("Vertices", readable_count(r.vertices));
    if (r.has_box) {
        const double low[3] = {r.min[0], r.min[1], r.min[2]};
        const double high[3] = {r.max[0], r.max[1], r.max[2]};
        add("Size", triple(r.size, " x ") + length);
        add("Minimum", triple(low, ", ") + length);
        add("Maximum", triple(high, ", ") + length);
    } else {
        add("Size", "none");
    }
    add("Surface area", readable_number(r.area) + area);
    if (r.solid) {
        // The sign of the volume tells which way the facets face, so the size is shown without it
        // and the words carry it.
        add("Volume", readable_number(std::abs(r.volume)) + volume +
                          (r.volume < 0 ? " (inside out: the facets face inward)" : ""));
        // Rounding leaves a centre on a plane of symmetry a few units of the
        // last place away from it: shown as on it.
        const double scale = std::max({r.size[0], r.size[1], r.size[2]});
        double center[3];
        // With a largest side of 20 the threshold is 2e-8, so a coordinate of 3e-9 is shown as 0.
        for (int a = 0; a < 3; ++a)
            center[a] = std::abs(r.center[a]) < 1e-9 * scale ? 0 : r.center[a];
        add("Centre of volume", r.volume != 0 ? triple(center, ", ") + length : "none");
    } else {
        const std::string why = missing_volume_reason(r);
        // With no facets, or only NaN ones, the reason stands alone. Otherwise the estimate keeps
        // its sign, as in "not closed (estimate -12.5 mm³)".
        add("Volume", r.facets == r.nan_facets
                          ? why
                          : why + " (estimate " + readable_number(r.volume) + volume + ")");
    }
    add("Shells", readable_count(r.shells));
    add("Edges", readable_count(r.edges));
    add("Open edges", readable_count(r.open_edges));
    add("Non-manifold edges", readable_count(r.non_manifold_edges));
    add("Inconsistent edges", readable_count(r.inconsistent_edges));
    add("Degenerate facets", readable_count(r.degenerate_facets));
    add("Duplicate facets", readable_count(r.duplicate_facets));
    // Corners and the facets holding them are counted apart, since one facet can have several NaN
    // corners.
    add("NaN corners", r.nan_corners == 0 ? "0"
                                          : readable_count(r.nan_corners) + " (in " +
                                                counted(r.nan_facets, "facet", "facets") + ")");
    add("Verdict", mesh_verdict(r));
    return lines;
}

std::string mesh_report_text(const kelvra_mesh_report& r, const std::string& indent,
                             int32_t units) {
    return mesh_report_text(mesh_report_lines(r, units), indent, units);
}

std::string mesh_report_text(const std::vector<std::pair<std::string, std::string>>& lines,
                             const std::string& indent, int32_t units) {
    std::size_t width = 0;
    for (const auto& line : lines) width = std::max(width, line.first.size());
    std::string out;
    for (const auto& [label, value] : lines)
        out += indent + label + ":" + std::string(width + 2 - label.size(), ' ') + value + "\n";
    return out + indent + "(" + units_note(units) + ")\n";
}

} // namespace viewer
