// viewer (installed as kelvra): the Kelvra desktop program.
#include "core/command_line.h"
#include "core/settings_file.h"
#include "qt/main_window.h"
#include "qt/platform_glue.h"

#include <QApplication>
#include <QFont>
#include <cstdio>
#include <filesystem>
#include <platform/files.h>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The arguments as given, before Qt takes out the ones it knows.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const viewer::Paths paths{platform::program_folder(), platform::data_folder(),
                              platform::settings_folder() +
                                  viewer::settings_file_name(platform::program_path()),
                              platform::shared_data_folder()};
    // Answered before Qt starts, so that they need no display.
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "";
    if (auto reply = viewer::command_line_reply(program.empty() ? "viewer" : program, arguments,
                                                paths)) {
        std::fputs(reply->c_str(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelvra");
    // Ties the windows to the desktop entry and its icon (Wayland, task bars).
    QGuiApplication::setDesktopFileName("io.github.kelvra.Kelvra");
    QApplication::setFont(QFont("Tahoma", 10, QFont::Bold)); // falls back to the sans-serif
    viewer_qt::install_platform_hooks();

    int status = 0;
    {
        viewer_qt::MainWindow window(paths, arguments);
        window.start();
        window.show();
        window.raise();
        window.activateWindow();
        status = app.exec();
    }
    viewer_qt::remove_platform_hooks();
    return status;
}
