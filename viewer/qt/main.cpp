// viewer (installed as kelvra): the Kelvra desktop program.
#include "core/command_line.h"
#include "core/settings_file.h"
#include "qt/program.h"

#include <cstdio>
#include <filesystem>
#include <platform/files.h>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The program name is skipped only if there is one: with argc 3 the list holds argv[1] and
    // argv[2], and with argc 0 it is empty.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const viewer::Paths paths{platform::program_folder(), platform::data_folder(),
                              platform::settings_folder() +
                                  viewer::settings_file_name(platform::program_path()),
                              platform::shared_data_folder()};
    // Answered before Qt starts, so that they need no display.
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "";
    // A reply ends the program here; without one, start-up goes on. An argc of 0 or an empty
    // argv[0] makes the name "viewer".
    if (auto reply =
            viewer::command_line_reply(program.empty() ? "viewer" : program, arguments, paths)) {
        std::fputs(reply->c_str(), stdout);
        return 0;
    }
    return viewer_qt::run_program(argc, argv, paths);
}
