// What `kelvra --help` and `kelvra --version` print; the manual page says the
// same.
#pragma once

#include <string>
#include <string_view>

namespace viewer {

// The project's version, as the package carries it: "2.0.0".
std::string_view version();

// The help text, with `program` (the name the viewer was started as) in its
// usage line.
std::string usage(std::string_view program);

} // namespace viewer
