// The mesh report as people read it, shared by the viewer's Mesh Report
// window and kelvra-info:
//
//   mesh_verdict(r)      -> "not closed: 3 open edges (holes)"
//   mesh_report_lines(r) -> {{"Facets", "12"}, {"Vertices", "8"}, ...}
#pragma once

#include <kelvra/kelvra.h>
#include <string>
#include <utility>
#include <vector>

namespace viewer {

// Said beside every report: STL files carry no units; 3MF files are in
// millimetres (kelvra_model_units).
inline constexpr const char* kMeshUnits = "units as in the file; most STL files use millimetres";
inline constexpr const char* kMillimetres = "millimetres, as the file states";

// The note for the units kelvra_model_units gives.
inline const char* units_note(int32_t units) {
    return units == KELVRA_UNITS_MILLIMETRES ? kMillimetres : kMeshUnits;
}

// One line a user can act on: "closed and consistently oriented", or what is
// wrong and how many.
std::string mesh_verdict(const kelvra_mesh_report& r);

// Why there is no volume, in the verdict's words: "not closed" or "not
// consistently oriented"; "" for a solid, which has one.
std::string missing_volume_reason(const kelvra_mesh_report& r);

// The report's figures as label and value, in reading order, ending with the
// verdict; lengths, areas and volumes labelled "mm", "mm²" and "mm³" when the
// model is in millimetres.
std::vector<std::pair<std::string, std::string>>
mesh_report_lines(const kelvra_mesh_report& r, int32_t units = KELVRA_UNITS_UNSTATED);

// The lines as a block of text, the values lined up, each line starting with
// `indent`, followed by the units note.
std::string mesh_report_text(const kelvra_mesh_report& r, const std::string& indent = "",
                             int32_t units = KELVRA_UNITS_UNSTATED);
// The same of lines given.
std::string mesh_report_text(const std::vector<std::pair<std::string, std::string>>& lines,
                             const std::string& indent = "", int32_t units = KELVRA_UNITS_UNSTATED);

// A measure for reading: about six significant digits, no exponent between
// 1e-4 and 1e15 ("1047198", "0.001234", "12.5").
std::string readable_number(double value);

// Counts grouped by three: "1,234,567".
std::string readable_count(int64_t count);

} // namespace viewer
