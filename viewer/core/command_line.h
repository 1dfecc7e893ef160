// The viewer's command line, read by one rule everywhere: options up to "--",
// the reset switch only as a word of its own, the model among the rest.
// --help and --version are answered, and an unknown option refused, before
// any window opens or any folder is made.
//
//   const viewer::Arguments a = viewer::read_arguments(args);
//   if (auto reply = viewer::command_line_reply("kelvra", a, paths)) ...
#pragma once

#include "core/viewer.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

struct Arguments {
    bool reset = false; // "\clear" or "--clear", exactly
    bool help = false;  // --help or -h
    bool version = false;
    std::vector<std::string> files; // every other word, and all after "--"
    std::string unknown;            // the first option no one takes; "" for none
};

Arguments read_arguments(std::span<const std::string> arguments);

// What the program says instead of opening its window.
struct Reply {
    std::string text;
    int status = 0; // 0: written to standard output; 2: a usage error, to standard error
};

// The usage text for --help (what the viewer takes and where its settings and
// folders are), the versions for --version, one line and a pointer to --help
// for an unknown option; nothing when the window is to open.
std::optional<Reply> command_line_reply(std::string_view program, const Arguments& arguments,
                                        const Paths& paths);

// Why `file`, named on the command line, cannot be shown (in the engine's
// words where it has them), or "" when it can.
std::string model_argument_problem(const std::string& file);

// The box that says so: the problem, then the path, as the engine's model
// errors read.
std::string model_argument_message(const std::string& problem, const std::string& file);

} // namespace viewer
