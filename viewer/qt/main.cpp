// viewer: the Kelvra desktop program.
#include "core/settings_file.h"
#include "qt/program.h"

#include <platform/files.h>

int main(int argc, char** argv) {
    return viewer_qt::run_program(
        argc, argv,
        {platform::program_folder(), platform::data_folder(),
         platform::settings_folder() + viewer::settings_file_name(platform::program_path()),
         platform::shared_data_folder()});
}
