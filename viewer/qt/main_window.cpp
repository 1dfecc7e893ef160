#include "qt/main_window.h"

#include "core/commands.h"
#include "core/controls.h"
#include "core/events.h"
#include "core/model_sources.h"
#include "core/startup.h"
#include "qt/canvas_widget.h"
#include "qt/clipboard.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <kelvra/platform.h>

static void init_icons() {
    Q_INIT_RESOURCE(viewer_icons);
}

namespace viewer_qt {
namespace {

QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), text.size());
}

// The engine's notifications reach the main window through its platform handle.
intptr_t window_proc(uint32_t, uint32_t message, uintptr_t, intptr_t, void* user) {
    viewer::handle_message(*static_cast<viewer::Viewer*>(user), message);
    return 0;
}

// Posted messages are delivered from the Qt event loop.
void schedule_pump(void*) {
    QMetaObject::invokeMethod(
        qApp, [] { kelvra_pump_messages(); }, Qt::QueuedConnection);
}

int qt_key(int32_t key_code) {
    switch (key_code) {
    case 37:
        return Qt::Key_Left;
    case 38:
        return Qt::Key_Up;
    case 39:
        return Qt::Key_Right;
    case 40:
        return Qt::Key_Down;
    default:
        return key_code; // letters: Qt's key codes are their capitals
    }
}

} // namespace

MainWindow::MainWindow(viewer::Paths paths) {
    init_icons();
    v_.paths = std::move(paths);
    setObjectName("mainWindow");
    setWindowTitle("Kelvra Demo");
    setWindowIcon(QIcon(":/icons/logo.svg"));
    move(300, 300);
    resize(400, 400);
    setAcceptDrops(true);

    canvas_ = new CanvasWidget(this);
    v_.settings.rs.TargetDC = canvas_->dc();
    handle_ = kelvra_window_register(&window_proc, &v_);
    v_.settings.rs.TargetWindow = handle_;
    kelvra_set_post_notifier(&schedule_pump, nullptr);

    const CommandSink run = [this](int32_t id) { run_command(id); };
    menu_ = build_settings_menu(this, run);
    toolbar_ = build_toolbar(this, menu_.menu, run);
    toolbar_.bar->installEventFilter(this);

    auto* list = new QTableView(this);
    list->setObjectName("dataList");
    list->setProperty("controlId", viewer::id::kDataList);
    list->setGeometry(5, 65, 100, 100);
    list_ = list;

    timer_.setObjectName("spinTimer");
    connect(&timer_, &QTimer::timeout, this, [this] { viewer::spin_tick(v_); });

    canvas_->on_press = [this](QPoint p) { viewer::left_press(v_, true, {p.x(), p.y()}); };
    canvas_->on_move = [this](QPoint p) { viewer::pointer_move(v_, {p.x(), p.y()}); };
    canvas_->on_release = [this] { viewer::left_release(v_); };
    canvas_->on_wheel = [this](int delta) { viewer::wheel(v_, delta); };
    qApp->installEventFilter(this);

    build_shortcuts();
    connect_ui();
    layout_toolbar();
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    kelvra_set_post_notifier(nullptr, nullptr);
    kelvra_window_unregister(handle_);
}

void MainWindow::start() {
    // The stored placement comes with the settings file; these are its defaults.
    const viewer::Settings& s = v_.settings;
    move(s.Left, s.Top);
    resize(s.Width, s.Height);
    layout_toolbar();
    viewer::start(v_, handle_);
    // The "Spin" button shows whether the model spins from the start.
    if (QAction* spin = toolbar_.buttons[viewer::id::kSpin]) spin->setChecked(s.Spin != 0);
}

void MainWindow::run_command(int32_t command) {
    viewer::run_command(v_, command);
}

void MainWindow::build_shortcuts() {
    for (const viewer::Shortcut& s : viewer::shortcuts()) {
        const QKeySequence keys(qt_key(s.key_code) |
                                (s.ctrl ? Qt::ControlModifier : Qt::NoModifier));
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        const int32_t command = s.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] { run_command(command); });
        shortcuts_.push_back(shortcut);
    }
}

void MainWindow::connect_ui() {
    viewer::Ui& ui = v_.ui;
    ui.set_title = [this](const std::string& title) { setWindowTitle(qs(title)); };
    ui.repaint_canvas = [this] { canvas_->repaint(); };
    ui.client_size = [this] { return viewer::Size{width(), height()}; };
    ui.is_minimised = [this] { return isMinimized(); };
    ui.place_list = [this](viewer::Rect r) { list_->setGeometry(r.x, r.y, r.width, r.height); };
    ui.place_canvas = [this](viewer::Rect r) {
        canvas_->place(QRect(r.x, r.y, r.width, r.height));
    };
    ui.show_list = [this](bool shown) { list_->setVisible(shown); };
    ui.set_list_row_count = [this](int32_t rows) { list_->setProperty("rowCount", rows); };
    ui.refresh_list = [this] { list_->viewport()->update(); };
    ui.start_timer = [this](int32_t ms) { timer_.start(ms); };
    ui.stop_timer = [this] { timer_.stop(); };
    ui.set_menu_caption = [this](int32_t id, const std::string& text) {
        if (QAction* a = menu_.items[id]) a->setText(qs(text).replace("&", "&&"));
    };
    ui.set_menu_checked = [this](int32_t id, bool checked) {
        auto it = menu_.items.find(id);
        if (it != menu_.items.end()) it->second->setChecked(checked);
    };
    ui.set_button_checked = [this](int32_t id, bool checked) {
        auto it = toolbar_.buttons.find(id);
        if (it != toolbar_.buttons.end()) it->second->setChecked(checked);
    };
    ui.focus_toolbar = [this] {
        activateWindow();
        toolbar_.bar->setFocus(Qt::MouseFocusReason);
    };
    ui.open_model_dialog = [this](const viewer::OpenRequest& r) -> std::optional<std::string> {
        QFileDialog dialog(this);
        dialog.setOption(QFileDialog::DontUseNativeDialog); // so that it opens where placed
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Upper-case spellings too: names are matched with their case here.
        dialog.setNameFilter(qs(r.filter_name) + " (*.stl *.stla *.stlb *.STL *.STLA *.STLB)");
        dialog.setDirectory(qs(r.folder));
        dialog.selectFile(qs(r.file_name));
        dialog.setDefaultSuffix(qs(r.default_suffix));
        dialog.move(frameGeometry().topLeft() + QPoint(r.offset_x, r.offset_y));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().first().toStdString();
    };
    ui.copy_canvas = [this] { copy_canvas(); };
    ui.open_help = [](const std::string& page) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(qs(page)));
    };
}

void MainWindow::copy_canvas() {
    copy_canvas_picture(canvas_->dc());
}

void MainWindow::layout_toolbar() {
    toolbar_.bar->setGeometry(0, 0, width(), toolbar_.bar->sizeHint().height());
}

void MainWindow::resizeEvent(QResizeEvent*) {
    layout_toolbar();
    if (v_.ready) viewer::resized(v_);
}

void MainWindow::wheelEvent(QWheelEvent* event) {
    viewer::wheel(v_, event->angleDelta().y());
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    viewer::drop_files(v_, paths);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Every left release in the window ends a drag, as the canvas's own does.
    if (event->type() == QEvent::MouseButtonRelease && watched != canvas_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A click in the data list keeps the focus there.
        const bool in_list = widget && (widget == list_ || widget->parentWidget() == list_);
        if (widget && widget->window() == this && !in_list && mouse->button() == Qt::LeftButton)
            viewer::left_release(v_);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace viewer_qt
