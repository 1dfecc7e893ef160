// viewer (installed as kelvra): the Kelvra desktop program.
#include "core/command_line.h"
#include "core/settings_file.h"
#include "qt/program.h"

#include <cstdio>
#include <filesystem>
#include <platform/files.h>
#include <string>
#include <vector>

namespace {

// `create`: the per-user folders are made; a program that only names them
// (for --help) leaves the disk as it is.
viewer::Paths program_paths(bool create) {
    return {platform::program_folder(), platform::data_folder(create),
            platform::settings_folder(create) +
                viewer::settings_file_name(platform::program_path()),
            platform::shared_data_folder()};
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Answered before Qt starts, so that they need no display.
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "";
    if (auto reply =
            viewer::command_line_reply(program.empty() ? "viewer" : program,
                                       viewer::read_arguments(arguments), program_paths(false))) {
        std::fputs(reply->text.c_str(), reply->status == 0 ? stdout : stderr);
        return reply->status;
    }
    return viewer_qt::run_program(argc, argv, program_paths(true));
}
