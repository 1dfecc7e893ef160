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

class QLabel;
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
    // A new model is on screen: measured when the window shows.
    void model_built();

    // What the window shows, for tests: the report's text, and whether a
    // measurement is under way.
    QString text() const;
    bool measuring() const { return worker_.joinable(); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void measure();
    void finish(uint64_t run, int32_t status, const kelvra_mesh_report& report);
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
    std::thread worker_;
    int32_t stop_ = 0;  // read by the worker's engine call, written with atomics
    uint64_t runs_ = 0; // a result of any run but the last is of a model gone
    bool stale_ = true; // the text is not of the model on screen
};

} // namespace viewer_qt
