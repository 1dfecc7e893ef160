// The program as its entry builds it: the application with its one main
// window, on the offscreen platform, closed once it has shown.
#include "qt/main_window.h"
#include "qt/program.h"
#include "temp_folder.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// The desktop's own face and size, as Qt reports them for the platform, in
// every window; the original's bold dialog face is not asked for.
TEST(Program, TextsUseTheDesktopsUserInterfaceFont) {
    TempFolder folder;
    setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string root = folder.path() + "/";
    char name[] = "viewer";
    char* argv[] = {name, nullptr};
    QFont application, window, desktop;
    int titled = 0;
    const int status = viewer_qt::run_program(
        1, argv, {root, root, root + "viewer.ini"}, [&](viewer_qt::MainWindow& w) {
            application = QApplication::font();
            window = w.font();
            desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            titled = w.windowTitle().startsWith("Kelvra Demo");
            QTimer::singleShot(0, &w, [&w] { w.close(); });
        });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(titled);
    for (const QFont& font : {application, window}) {
        EXPECT_EQ(font.family(), desktop.family());
        EXPECT_EQ(font.pointSizeF(), desktop.pointSizeF());
        EXPECT_EQ(font.weight(), desktop.weight());
        EXPECT_FALSE(font.bold());
    }
}

} // namespace
