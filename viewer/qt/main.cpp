// viewer: the Kelvra desktop program.
#include "qt/main_window.h"
#include "qt/platform_glue.h"

#include <QApplication>
#include <QFont>
#include <platform/files.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelvra");
    QApplication::setFont(QFont("Tahoma", 10, QFont::Bold)); // falls back to the sans-serif
    viewer_qt::install_platform_hooks();

    int status = 0;
    {
        viewer_qt::MainWindow window({platform::program_folder(), platform::data_folder()});
        window.start();
        window.show();
        window.raise();
        window.activateWindow();
        status = app.exec();
    }
    viewer_qt::remove_platform_hooks();
    return status;
}
