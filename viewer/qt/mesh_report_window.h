// The Mesh Report window: what the current model is made of and whether it
// is a closed solid, in text that can be selected and copied. Not modal; it
// follows the model, measuring each new one on a thread of its own so that
// the canvas stays responsive, and says so while it works.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <kelvra/kelvra.h>
#include <thread>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace viewer_qt {

class MeshReportWindow : public QWidget {
  public:
    // `model_name` names the current model ("part.stl", "Sphere").
    MeshReportWindow(QWidget* owner, std::function<QString()> model_name);
    ~MeshReportWindow() override;

    // Shows the window, in front, and measures the current model.
    void open();
    // A new model is on screen: measured when the window shows, or at once
    // when its faults are to be shown on it.
    void model_built();

    // The faults on the model: "Show on model" follows `shown`; when shown
    // and not yet found for the model on screen, it is measured now, the
    // window shown or not.
    void show_faults(bool shown);
    // "Show on model" changed by the user.
    std::function<void(bool)> on_show_faults;
    // A measurement found the model's faults and the engine keeps them.
    std::function<void()> on_faults_kept;
    // A fault of the list chosen: its index (kelvra_get_fault_place) and the
    // model's largest size as built.
    std::function<void(int64_t, double)> on_go_to;
    // The faults listed, for tests.
    QListWidget* fault_list() const { return faults_; }

    // What the window shows, for tests: the report's text, and whether a
    // measurement is under way.
    QString text() const;
    bool measuring() const { return worker_.joinable(); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void measure();
    void finish(uint64_t run, int32_t status, const kelvra_mesh_report& report,
                kelvra_mesh_job* job);
    void list_faults();
    void stop();
    void show_busy(bool busy);
    // Beside the main window, where the user looks (viewer::place_beside).
    void place_beside_owner();

    std::function<QString()> model_name_;
    int32_t units_ = KELVRA_UNITS_UNSTATED; // of the model being measured
    QLabel* state_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* copy_ = nullptr;
    QCheckBox* show_faults_ = nullptr;
    QListWidget* faults_ = nullptr;
    bool faults_shown_ = false;
    double model_size_ = 0; // the largest side of the last report's box
    std::thread worker_;
    int32_t stop_ = 0;  // read by the worker's engine call, written with atomics
    uint64_t runs_ = 0; // a result of any run but the last is of a model gone
    bool stale_ = true; // the text is not of the model on screen
};

} // namespace viewer_qt
