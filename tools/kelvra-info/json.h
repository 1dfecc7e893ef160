// kelvra-info's --json form: one object a file, on one line, with the field
// names its --help lists.
#pragma once

#include <kelvra/kelvra.h>
#include <string>
#include <vector>

namespace kelvra_info {

// A file that holds fewer facets than its header announces.
struct Truncation {
    int64_t held = 0, announced = 0;
};

// The verdict, said first when the file is truncated.
std::string verdict(const kelvra_mesh_report& r, const Truncation* truncated);

// The report of `file` as a JSON object; `truncated` may be null; `units`
// as kelvra_model_units gives them.
std::string report_json(const std::string& file, const kelvra_mesh_report& r,
                        const Truncation* truncated = nullptr,
                        int32_t units = KELVRA_UNITS_UNSTATED);

// The figures of sections of one model, as a JSON list of objects.
struct MeasuredSection {
    int32_t axis;
    double at;
    kelvra_section_figures figures;
};
std::string sections_json(const std::vector<MeasuredSection>& sections);

// The object for a file that was not read: its name and the engine's message.
std::string error_json(const std::string& file, const std::string& message);

// A JSON string: quotes, backslashes and control characters escaped, bytes
// that are not UTF-8 replaced by U+FFFD.
std::string json_string(const std::string& text);

} // namespace kelvra_info
