// The viewer's command line: --help and --version answered before any window
// opens, and why a model named there cannot be shown.
//
//   if (auto text = viewer::command_line_reply("viewer", args, paths)) {
//       std::fputs(text->c_str(), stdout);
//       return 0;
//   }
#pragma once

#include "core/viewer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// The usage text (what the viewer takes and where its settings and folders
// are) for --help or -h, the versions for --version; nothing otherwise.
std::optional<std::string> command_line_reply(std::string_view program,
                                              const std::vector<std::string>& arguments,
                                              const Paths& paths);

// Why `file`, named on the command line, cannot be shown (in the engine's
// words where it has them), or "" when it can.
std::string model_argument_problem(const std::string& file);

// The box that says so: the problem, then the path, as the engine's model
// errors read.
std::string model_argument_message(const std::string& problem, const std::string& file);

} // namespace viewer
