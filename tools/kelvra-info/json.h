// kelvra-info's --json form: one object a file, on one line, with the field
// names its --help lists.
#pragma once

#include <kelvra/kelvra.h>
#include <string>

namespace kelvra_info {

// The report of `file` as a JSON object.
std::string report_json(const std::string& file, const kelvra_mesh_report& r,
                        int32_t units = KELVRA_UNITS_UNSTATED);

// The object for a file that was not read: its name and the engine's message.
std::string error_json(const std::string& file, const std::string& message);

// A JSON string: quotes, backslashes and control characters escaped, bytes
// that are not UTF-8 replaced by U+FFFD.
std::string json_string(const std::string& text);

} // namespace kelvra_info
