#include "qt/program.h"

#include "qt/main_window.h"
#include "qt/platform_glue.h"

#include <QApplication>
#include <QFontDatabase>
#include <string>
#include <string_view>
#include <vector>

namespace viewer_qt {

int run_program(int argc, char** argv, viewer::Paths paths,
                const std::function<void(MainWindow&)>& started) {
    // The arguments as given, before Qt takes out the ones it knows.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Qt sees the program's name and what comes before "--": a model named
    // after it is never taken for one of Qt's options.
    std::vector<char*> qt_argv(argv, argv + (argc > 0 ? 1 : 0));
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) qt_argv.push_back(argv[i]);
    int qt_argc = static_cast<int>(qt_argv.size());
    qt_argv.push_back(nullptr);
    QApplication app(qt_argc, qt_argv.data());
    QApplication::setApplicationName("Kelvra");
    // Ties the windows to the desktop entry and its icon (Wayland, task bars).
    QGuiApplication::setDesktopFileName("io.github.kelvra.Kelvra");
    // The desktop's own user-interface face and size: the dialog face of the
    // original is not on Linux, and its fallback set every text in bold.
    QApplication::setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    install_platform_hooks();

    int status = 0;
    {
        MainWindow window(std::move(paths), arguments);
        window.start();
        if (started) started(window);
        window.show();
        window.raise();
        window.activateWindow();
        status = app.exec();
    }
    remove_platform_hooks();
    return status;
}

} // namespace viewer_qt
