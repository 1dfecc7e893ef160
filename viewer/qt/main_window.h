// The main window: the Qt edge around the viewer's logic. It owns the core's
// state, gives the core its user interface (viewer::Ui) and turns widget
// events into the core's events and commands.
#pragma once

#include "core/viewer.h"
#include "qt/toolbar.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <vector>

class QAbstractItemView;
class QShortcut;

namespace viewer_qt {

class CanvasWidget;

class MainWindow : public QWidget {
  public:
    // `paths` says where the program, stl_models/ and bgimages/ are.
    explicit MainWindow(viewer::Paths paths);
    ~MainWindow() override;

    // Start-up: folders, background picture, the first model, the first layout.
    void start();

    viewer::Viewer& core() { return v_; }
    CanvasWidget* canvas() const { return canvas_; }
    const Toolbar& toolbar() const { return toolbar_; }
    const SettingsMenu& settings_menu() const { return menu_; }
    QAbstractItemView* data_list() const { return list_; }
    QTimer& spin_timer() { return timer_; }
    const std::vector<QShortcut*>& shortcuts() const { return shortcuts_; }

    void run_command(int32_t command);

  protected:
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_shortcuts();
    void connect_ui();
    void copy_canvas();
    void layout_toolbar();

    viewer::Viewer v_;
    uint32_t handle_ = 0;
    CanvasWidget* canvas_ = nullptr;
    SettingsMenu menu_;
    Toolbar toolbar_;
    QAbstractItemView* list_ = nullptr;
    QTimer timer_;
    std::vector<QShortcut*> shortcuts_;
};

} // namespace viewer_qt
