// viewer: the Kelvra desktop program.
#include "core/settings_file.h"
#include "qt/main_window.h"
#include "qt/platform_glue.h"

#include <QApplication>
#include <QFont>
#include <platform/files.h>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The arguments as given, before Qt takes out the ones it knows.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelvra");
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
