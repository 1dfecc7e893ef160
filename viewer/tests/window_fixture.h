// The real main window on the offscreen platform over a private folder that
// holds its models, pictures and settings file; and a way to act on a window
// that opens inside a nested event loop (a dialog, a prompt).
#pragma once

#include "core/controls.h"
#include "qt/main_window.h"
#include "viewer_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>
#include <sstream>

namespace viewer_test {

// Once a visible window named `name` (and titled `title`, when given) exists,
// runs `act` on it from the event loop that is waiting for it. After 30 s
// without one (a busy machine can take seconds to open a window) the test
// fails, and for 30 s more every dialog that is open or opens late is
// rejected, so that no loop waits forever.
inline void on_window(const QString& name, std::function<void(QWidget*)> act,
                      const QString& title = {}) {
    constexpr qint64 kPatience = 30000;
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    auto failed = std::make_shared<bool>(false);
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (!*failed) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != name || !w->isVisible()) continue;
                if (!title.isEmpty() && w->windowTitle() != title) continue;
                timer->stop();
                timer->deleteLater();
                act(w);
                return;
            }
            if (clock->elapsed() <= kPatience) return;
            *failed = true;
            ADD_FAILURE() << "no window " << name.toStdString() << " opened";
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
        if (clock->elapsed() > 2 * kPatience) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { make_window(); }
    void TearDown() override { window.reset(); }
    // A main window over this test's own folders and settings file.
    void make_window(std::vector<std::string> arguments = {}) {
        window.reset();
        const std::string folder = root.string() + "/";
        window = std::make_unique<viewer_qt::MainWindow>(
            viewer::Paths{folder, folder, settings_file()}, std::move(arguments));
    }
    std::string settings_file() const { return (root / "viewer.ini").string(); }
    void write_settings(const std::string& lines) { touch(settings_file(), "[All]\n" + lines); }
    std::string settings_text() const { return read_text(settings_file()); }
    void show() {
        window->start();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents(); // the posted UM_MODEL_CHANGED
    }
    QAction* button(int32_t command) { return window->toolbar().buttons.at(command); }
    QToolButton* button_widget(int32_t command) {
        return qobject_cast<QToolButton*>(window->toolbar().bar->widgetForAction(button(command)));
    }
    std::vector<PointRecord> points() const {
        PointRecord* p = nullptr;
        TriangleRecord* t = nullptr;
        int32_t n = 0, m = 0;
        stl_GetDataPointers(&p, &n, &t, &m);
        return p && n > 0 ? std::vector<PointRecord>(p + 1, p + 1 + n) : std::vector<PointRecord>{};
    }

    TempFolder temp;
    const fs::path root{temp.path()};
    std::unique_ptr<viewer_qt::MainWindow> window;
};

} // namespace viewer_test
