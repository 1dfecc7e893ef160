// viewer (installed as kelvra): the Kelvra desktop program.
#include "core/settings_file.h"
#include "core/usage.h"
#include "qt/main_window.h"
#include "qt/platform_glue.h"

#include <QApplication>
#include <QFont>
#include <algorithm>
#include <cstdio>
#include <platform/files.h>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The arguments as given, before Qt takes out the ones it knows.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Answered before the toolkit starts, so they work without a display.
    auto given = [&](const char* option) {
        return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
    };
    if (given("--help") || given("-h")) {
        const std::string program = argc > 0 ? argv[0] : "kelvra";
        std::fputs(viewer::usage(program.substr(program.rfind('/') + 1)).c_str(), stdout);
        return 0;
    }
    if (given("--version")) {
        std::printf("kelvra %s\n", std::string(viewer::version()).c_str());
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelvra");
    const std::string_view version = viewer::version();
    QApplication::setApplicationVersion(QString::fromUtf8(version.data(), version.size()));
    // Ties the windows to the desktop entry and its icon (Wayland, task bars).
    QGuiApplication::setDesktopFileName("io.github.kelvra.Kelvra");
    QApplication::setFont(QFont("Tahoma", 10, QFont::Bold)); // falls back to the sans-serif
    viewer_qt::install_platform_hooks();

    int status = 0;
    {
        viewer_qt::MainWindow window(
            {platform::program_folder(), platform::data_folder(),
             platform::settings_folder() + viewer::settings_file_name(platform::program_path()),
             platform::shared_data_folder()},
            arguments);
        window.start();
        window.show();
        window.raise();
        window.activateWindow();
        status = app.exec();
    }
    viewer_qt::remove_platform_hooks();
    return status;
}
