#include "qt/mesh_report_window.h"

#include "core/window_placement.h"
#include "report/mesh_report_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace viewer_qt {
namespace {

// A measurement that takes longer than this shows that it is working; a
// quicker one just replaces the text.
constexpr int kBusyAfterMs = 150;
// The faults' places listed at most; a count stands for the rest.
constexpr int64_t kMostListed = 300;

QString report_text(const QString& name, const kelvra_mesh_report& r, int32_t units) {
    return name + "\n\n" + QString::fromStdString(viewer::mesh_report_text(r, "", units));
}

} // namespace

MeshReportWindow::MeshReportWindow(QWidget* owner, std::function<QString()> model_name)
    : QWidget(owner, Qt::Window), model_name_(std::move(model_name)) {
    setObjectName("meshReport");
    setWindowTitle("Mesh Report");
    setAttribute(Qt::WA_QuitOnClose, false);

    state_ = new QLabel(this);
    busy_ = new QProgressBar(this);
    busy_->setRange(0, 0); // moving, without an end
    busy_->setTextVisible(false);
    busy_->setMaximumHeight(state_->sizeHint().height());
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("meshReportText");
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    copy_ = new QPushButton("Copy", this);
    copy_->setToolTip("Copy the whole report to the clipboard");
    show_faults_ = new QCheckBox("Show on model", this);
    show_faults_->setObjectName("showFaults");
    show_faults_->setToolTip(
        "Mark the open and non-manifold edges and the flipped facets on the model");
    connect(show_faults_, &QCheckBox::toggled, this, [this](bool on) {
        if (on_show_faults) on_show_faults(on);
    });
    faults_ = new QListWidget(this);
    faults_->setObjectName("faultList");
    faults_->hide(); // until a measurement finds faults
    faults_->setToolTip(
        "Double-click a fault (or press Enter) to bring it to the picture's centre");
    connect(faults_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QVariant index = item->data(Qt::UserRole);
        if (index.isValid() && on_go_to) on_go_to(index.toLongLong(), model_size_);
    });
    auto* close = new QPushButton("Close", this);
    connect(copy_, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(text_->toPlainText()); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(state_, 1);
    top->addWidget(busy_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(show_faults_);
    buttons->addStretch(1);
    buttons->addWidget(copy_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(text_, 3);
    layout->addWidget(faults_, 1);
    layout->addLayout(buttons);
    show_busy(false);

    const QFontMetrics m(text_->font());
    resize(m.horizontalAdvance(QString(64, 'x')) + 40, m.lineSpacing() * 26 + 80);
}

MeshReportWindow::~MeshReportWindow() {
    stop();
}

void MeshReportWindow::open() {
    const bool was_shown = isVisible();
    if (!was_shown) place_beside_owner();
    show();
    raise();
    activateWindow();
    if (stale_ || !was_shown) measure();
}

void MeshReportWindow::place_beside_owner() {
    const QWidget* owner = parentWidget();
    const QScreen* screen = owner ? owner->screen() : nullptr;
    if (!owner || !screen) return;
    const QRect o = owner->frameGeometry(), area = screen->availableGeometry();
    // Before its first showing the frame is not known: the size stands for it.
    const QSize outer = testAttribute(Qt::WA_WState_Created) ? frameGeometry().size() : size();
    const viewer::Point at =
        viewer::place_beside({o.x(), o.y(), o.width(), o.height()}, {outer.width(), outer.height()},
                             {area.x(), area.y(), area.width(), area.height()});
    move(at.x, at.y);
}

void MeshReportWindow::model_built() {
    stale_ = true;
    faults_->clear();
    faults_->hide();
    if (isVisible() || faults_shown_) measure();
}

void MeshReportWindow::show_faults(bool shown) {
    faults_shown_ = shown;
    const QSignalBlocker quiet(show_faults_);
    show_faults_->setChecked(shown);
    if (shown && stale_ && !measuring()) measure();
}

void MeshReportWindow::list_faults() {
    faults_->clear();
    int64_t open = 0, non_manifold = 0, flipped = 0;
    const int64_t places = kelvra_fault_places(&open, &non_manifold, &flipped);
    const int64_t listed = std::min(places, kMostListed);
    for (int64_t i = 0; i < listed; ++i) {
        kelvra_fault_place p;
        if (!kelvra_get_fault_place(i, &p)) break;
        QString what;
        switch (p.kind) {
        case KELVRA_FAULT_OPEN_EDGE:
            what = QString("Open edge %1 of %2").arg(i + 1).arg(open);
            break;
        case KELVRA_FAULT_NON_MANIFOLD_EDGE:
            what = QString("Non-manifold edge %1 of %2").arg(i - open + 1).arg(non_manifold);
            break;
        default:
            what = QString("Flipped facet %1 of %2").arg(i - open - non_manifold + 1).arg(flipped);
            break;
        }
        auto* item = new QListWidgetItem(what, faults_);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(i));
    }
    faults_->setVisible(places > 0);
    if (places > listed) {
        auto* rest = new QListWidgetItem(QString("... and %1 more").arg(places - listed), faults_);
        rest->setFlags(Qt::NoItemFlags);
    }
}

QString MeshReportWindow::text() const {
    return text_->toPlainText();
}

void MeshReportWindow::closeEvent(QCloseEvent* event) {
    // A measurement nobody will see stops, unless its faults are to be
    // shown; the next opening measures afresh.
    if (!faults_shown_) {
        if (measuring()) stale_ = true;
        stop();
    }
    show_busy(false);
    event->accept();
}

void MeshReportWindow::stop() {
    if (!worker_.joinable()) return;
    __atomic_store_n(&stop_, 1, __ATOMIC_RELAXED);
    worker_.join();
}

// The job takes the corners on this thread, where the engine is called; the
// points are read in place on the worker. A new model stops the worker from
// inside the engine before the old arrays go.
void MeshReportWindow::measure() {
    stop();
    const uint64_t run = ++runs_;
    stale_ = false;
    const QString name = model_name_ ? model_name_() : QString();
    setWindowTitle(name.isEmpty() ? "Mesh Report" : "Mesh Report - " + name);
    units_ = kelvra_model_units();
    kelvra_mesh_job* job = kelvra_mesh_job_begin();
    // Where the faults lie too, for the list and the model (12 bytes a facet).
    if (job != nullptr) kelvra_mesh_job_find_faults(job);
    if (job == nullptr) {
        state_->setText(stl_GetPointCount() < 0 ? "No model" : "Not enough memory to measure");
        text_->clear();
        return;
    }
    state_->setText("Measuring " +
                    QString::fromStdString(viewer::readable_count(stl_GetTriangleCount())) +
                    " facets ...");
    QTimer::singleShot(kBusyAfterMs, this, [this, run] {
        if (run == runs_ && measuring()) show_busy(true);
    });
    __atomic_store_n(&stop_, 0, __ATOMIC_RELAXED);
    worker_ = std::thread([this, job, run] {
        kelvra_mesh_report report;
        const int32_t status = kelvra_mesh_job_run(job, &report, &stop_);
        // Queued: runs on the window's thread, and never once the window has
        // gone (the destructor waits for this thread first). The job goes
        // with the call, or with the call dropped unrun; its faults are kept
        // on the engine's thread.
        const std::shared_ptr<kelvra_mesh_job> held(job, kelvra_mesh_job_free);
        QMetaObject::invokeMethod(
            this, [this, run, status, report, held] { finish(run, status, report, held.get()); },
            Qt::QueuedConnection);
    });
}

void MeshReportWindow::finish(uint64_t run, int32_t status, const kelvra_mesh_report& report,
                              kelvra_mesh_job* job) {
    if (run != runs_) return; // of a model gone, or of a run stopped since
    if (worker_.joinable()) worker_.join();
    show_busy(false);
    switch (status) {
    case KELVRA_REPORT_DONE: {
        const QString name = model_name_ ? model_name_() : QString();
        state_->setText(QString::fromStdString(viewer::mesh_verdict(report)));
        text_->setPlainText(report_text(name, report, units_));
        model_size_ = std::max({report.size[0], report.size[1], report.size[2]});
        if (kelvra_mesh_job_keep_faults(job) && on_faults_kept) on_faults_kept();
        list_faults();
        break;
    }
    case KELVRA_REPORT_NO_MEMORY:
        state_->setText("Not enough memory to measure");
        text_->clear();
        break;
    default: // stopped: a new model follows, or the window closed
        break;
    }
}

void MeshReportWindow::show_busy(bool busy) {
    busy_->setVisible(busy);
    text_->setEnabled(!busy);
    copy_->setEnabled(!busy);
}

} // namespace viewer_qt
