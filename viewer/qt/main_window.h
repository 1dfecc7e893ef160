// The main window: the Qt edge around the viewer's logic. It owns the core's
// state, gives the core its user interface (viewer::Ui) and turns widget
// events into the core's events and commands.
#pragma once

#include "core/viewer.h"
#include "qt/more_commands.h"
#include "qt/toolbar.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QMessageBox;
class QShortcut;

namespace viewer_qt {

inline constexpr const char* kFollowProblemName = "followProblem";
inline constexpr const char* kOpenProblemName = "openProblem";

class CanvasWidget;
class DataList;
class FileFollower;

class MeshReportWindow;

class MainWindow : public QWidget {
  public:
    // `paths` says where the program, stl_models/, bgimages/ and the settings
    // file are; `arguments` are the program's own, after its name.
    explicit MainWindow(viewer::Paths paths, std::vector<std::string> arguments = {});
    ~MainWindow() override;

    // Start-up: the settings file and the placement it holds, folders,
    // background picture, the first model, the first layout.
    void start();

    viewer::Viewer& core() { return v_; }
    CanvasWidget* canvas() const { return canvas_; }
    const Toolbar& toolbar() const { return toolbar_; }
    const SettingsMenu& settings_menu() const { return menu_; }
    DataList* data_list() const { return list_; }
    QTimer& spin_timer() { return timer_; }
    const std::vector<QShortcut*>& shortcuts() const { return shortcuts_; }
    // The commands of the context menu and of the settings menu's last section.
    const MoreCommands& more_commands() const { return more_; }
    const std::vector<QShortcut*>& more_shortcuts() const { return more_shortcuts_; }
    std::vector<QShortcut*> page_shortcuts_; // Page Up and Page Down: not in the data list
    QMetaObject::Connection page_keys_follow_focus_;
    FileFollower* follower() const { return follower_; }
    QMenu* recent_menu() const { return recent_menu_; }
    // Null until the Mesh Report command first opens it.
    MeshReportWindow* mesh_report() const { return mesh_report_; }
    // The Mesh Report window, made on first use.
    MeshReportWindow& report_window();

    void run_command(int32_t command);

  protected:
    bool event(QEvent* event) override;
    // Closing saves the settings, once, while the window still has its placement.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_shortcuts();
    void connect_ui();
    void copy_canvas();
    bool write_picture(const std::string& path, viewer::PictureFormat format);
    void layout_toolbar();
    void resize_outer(viewer::Size outer);
    QSize frame_extra() const;
    void follow_frame_later();
    void follow_frame();
    void show_information(const std::string& title, const std::string& text);
    void model_file_saved_again();
    void show_follow_problem(const std::string& why);
    void show_open_problem(const std::string& why, const std::string& path);
    QString model_name() const;

    viewer::Viewer v_;
    uint32_t handle_ = 0;
    CanvasWidget* canvas_ = nullptr;
    SettingsMenu menu_;
    MoreCommands more_;
    Toolbar toolbar_;
    DataList* list_ = nullptr;
    QTimer timer_;
    // The stored outer size, until the window manager's frame is known.
    std::optional<viewer::Size> outer_size_;
    QSize frame_extra_, asked_client_;
    bool follow_pending_ = false;
    bool saved_ = false;
    QSize started_size_; // until the first resize after start-up
    std::vector<QPointer<QMessageBox>> info_boxes_;
    QMenu* recent_menu_ = nullptr;
    FileFollower* follower_ = nullptr;
    MeshReportWindow* mesh_report_ = nullptr;
    QPointer<QMessageBox> follow_box_; // why the followed file could not be read again
    QPointer<QMessageBox> open_box_;   // why a file just opened shows nothing
    std::vector<QShortcut*> shortcuts_;
    std::vector<QShortcut*> more_shortcuts_;
};

} // namespace viewer_qt
