/*
 * Wires the main window's widgets to the core's state v_ and back. Input goes one way: canvas
 * callbacks, menus, toolbar, shortcuts, drops and engine messages end in calls on the core with
 * v_, commands through run_command. Answers come back through the functions that connect_ui puts
 * into v_.ui. The constructor builds all this but reads no settings, so start() has to follow it.
 * Two paths run later from the event loop: fitting the window to its frame, and reloading the
 * followed file once it has settled.
 */
#include "qt/main_window.h"

#include "core/captions.h"
#include "core/commands.h"
#include "core/controls.h"
#include "core/data_views.h"
#include "core/events.h"
#include "core/follow_file.h"
#include "core/measure_overlay.h"
#include "core/model_sources.h"
#include "core/print_check.h"
#include "core/settings_file.h"
#include "core/startup.h"
#include "qt/canvas_widget.h"
#include "qt/clipboard.h"
#include "qt/color_dialog.h"
#include "qt/data_list.h"
#include "qt/file_dialog.h"
#include "qt/file_follower.h"
#include "qt/help_window.h"
#include "qt/info_box.h"
#include "qt/measure_painter.h"
#include "qt/mesh_report_window.h"
#include "qt/recent_menu.h"
#include "qt/value_prompt.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <kelvra/platform.h>
#include <platform/text_field.h>

// Q_INIT_RESOURCE declares a function, which inside a namespace would be taken for a member of it
// and not link, so this helper stands outside. It has to run before the first ":/icons/" path is
// used.
static void init_icons() {
    Q_INIT_RESOURCE(viewer_icons);
}

namespace viewer_qt {
namespace {

// Converts by length, so a zero byte inside the text does not cut it short; bytes that are not
// valid UTF-8 become replacement characters.
QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), text.size());
}

// The engine's notifications reach the main window through its platform handle.
intptr_t window_proc(uint32_t, uint32_t message, uintptr_t, intptr_t, void* user) {
    // `user` is the &v_ given at registration. Only the message number is passed on; the handle
    // and both parameters are dropped.
    viewer::handle_message(*static_cast<viewer::Viewer*>(user), message);
    return 0;
}

// Posted messages are delivered from the Qt event loop.
void schedule_pump(void*) {
    // Queued rather than called: the pump runs on qApp's thread after the current event is done,
    // so a message posted in the middle of a core call is not delivered inside that same call.
    QMetaObject::invokeMethod(
        qApp, [] { kelvra_pump_messages(); }, Qt::QueuedConnection);
}

// A key added to viewer::Key needs a case here too, or its shortcut is bound to Key_unknown and
// does not answer to the key.
Qt::Key qt_key(viewer::Key key) {
    using K = viewer::Key;
    // Without a default label the compiler can warn about an enumerator that has no case.
    switch (key) {
    case K::Left:
        return Qt::Key_Left;
    case K::Right:
        return Qt::Key_Right;
    case K::Up:
        return Qt::Key_Up;
    case K::Down:
        return Qt::Key_Down;
    case K::G:
        return Qt::Key_G;
    case K::N:
        return Qt::Key_N;
    case K::P:
        return Qt::Key_P;
    case K::T:
        return Qt::Key_T;
    case K::Z:
        return Qt::Key_Z;
    case K::C:
        return Qt::Key_C;
    case K::I:
        return Qt::Key_I;
    case K::L:
        return Qt::Key_L;
    case K::O:
        return Qt::Key_O;
    case K::S:
        return Qt::Key_S;
    case K::F:
        return Qt::Key_F;
    case K::Digit0:
        return Qt::Key_0;
    case K::Digit1:
        return Qt::Key_1;
    case K::Digit3:
        return Qt::Key_3;
    case K::Digit7:
        return Qt::Key_7;
    case K::A:
        return Qt::Key_A;
    case K::M:
        return Qt::Key_M;
    case K::D:
        return Qt::Key_D;
    case K::Escape:
        return Qt::Key_Escape;
    case K::X:
        return Qt::Key_X;
    case K::Y:
        return Qt::Key_Y;
    case K::K:
        return Qt::Key_K;
    case K::PageUp:
        return Qt::Key_PageUp;
    case K::PageDown:
        return Qt::Key_PageDown;
    }
    return Qt::Key_unknown;
}

} // namespace

// The order of the steps counts. The canvas comes first because the engine settings take its
// drawing context, the menus exist before the toolbar that is given one of them, and the filter on
// the application goes in only when canvas_ and list_ are there for eventFilter to compare with.
MainWindow::MainWindow(viewer::Paths paths, std::vector<std::string> arguments) {
    init_icons();
    v_.paths = std::move(paths);
    v_.arguments = std::move(arguments);
    setObjectName("mainWindow");
    setWindowTitle("Kelvra Demo");
    setWindowIcon(QIcon(":/icons/logo.svg"));
    move(300, 300);
    resize(400, 400);
    setAcceptDrops(true);

    canvas_ = new CanvasWidget(this);
    v_.settings.rs.TargetDC = canvas_->dc();
    // The engine keeps &v_ as the user pointer for window_proc, so the registration must not
    // outlive v_; the destructor ends it.
    handle_ = kelvra_window_register(&window_proc, &v_);
    v_.settings.rs.TargetWindow = handle_;
    kelvra_set_post_notifier(&schedule_pump, nullptr);

    // Menus, context menu and toolbar share this one sink, so a command takes the same path
    // whichever of them sends it.
    const CommandSink run = [this](int32_t id) { run_command(id); };
    menu_ = build_settings_menu(this, run);
    more_ = build_more_commands(this, run);
    menu_.menu->addSeparator();
    add_more_commands(menu_.menu, more_);
    recent_menu_ = build_recent_menu(this, v_);
    // One QMenu object hangs in both menus, so a change to its entries shows in the settings menu
    // and in the context menu alike.
    menu_.menu->addMenu(recent_menu_);
    more_.context_menu->addMenu(recent_menu_);
    toolbar_ = build_toolbar(this, menu_.menu, run);
    toolbar_.bar->installEventFilter(this);

    list_ = new DataList(this);
    list_->setObjectName("dataList");
    list_->setProperty("controlId", viewer::id::kDataList);
    list_->setGeometry(5, 65, 100, 100);
    list_->set_cell_text(
        [this](int64_t row, int column) { return viewer::list_cell_text(v_, row, column); });
    list_->set_row_count(10); // the first UM_MODEL_CHANGED replaces it

    timer_.setObjectName("spinTimer");
    connect(&timer_, &QTimer::timeout, this, [this] { viewer::spin_tick(v_); });

    canvas_->on_press = [this](QPoint p) { viewer::left_press(v_, true, {p.x(), p.y()}); };
    canvas_->on_move = [this](QPoint p) { viewer::pointer_move(v_, {p.x(), p.y()}); };
    canvas_->on_release = [this] { viewer::left_release(v_); };
    canvas_->on_wheel = [this](int delta) { viewer::wheel(v_, delta); };
    canvas_->on_middle_press = [this](QPoint p) { viewer::middle_press(v_, {p.x(), p.y()}); };
    canvas_->on_middle_release = [this] { viewer::middle_release(v_); };
    canvas_->on_context_menu = [this](QPoint at) { more_.context_menu->popup(at); };
    // Measuring is painted over the canvas on screen and is not part of canvas_->image(), which is
    // why copy_canvas and write_picture add the overlay themselves.
    canvas_->paint_over = [this](QPainter& painter) {
        paint_overlay(painter, viewer::overlay_of(v_));
    };
    qApp->installEventFilter(this);

    follower_ = new FileFollower([this] { model_file_saved_again(); }, this);

    build_shortcuts();
    connect_ui();
    layout_toolbar();
}

// The members go before QWidget's destructor deletes the children, so whatever could still call
// back into them is cut off here: the focus connection, which uses page_shortcuts_, the event
// filter, the post notifier and the engine's handle with its pointer to v_.
MainWindow::~MainWindow() {
    // The focus moves while the children go.
    disconnect(page_keys_follow_focus_);
    // These boxes have no parent and would outlive the window. A box the user has already closed
    // and Qt has deleted leaves a null QPointer, and deleting null does nothing.
    for (const QPointer<QMessageBox>& box : info_boxes_) delete box.data();
    delete follow_box_.data();
    delete open_box_.data();
    qApp->removeEventFilter(this);
    kelvra_set_post_notifier(nullptr, nullptr);
    kelvra_window_unregister(handle_);
}

// To be called once after construction. The settings are loaded first because viewer::start works
// from what they left in v_.
void MainWindow::start() {
    viewer::load_settings(v_);
    layout_toolbar();
    viewer::start(v_, handle_);
    // Taken after viewer::start, which may have resized the window; resizeEvent compares the first
    // resize with it.
    started_size_ = size();
    const viewer::Settings& s = v_.settings;
    // The "Spin" button shows whether the model spins from the start.
    if (QAction* spin = toolbar_.buttons[viewer::id::kSpin]) spin->setChecked(s.Spin != 0);
}

void MainWindow::run_command(int32_t command) {
    viewer::run_command(v_, command);
}

// Fills two lists, and page_shortcuts_ beside them with those keys that must give way to the data
// list.
void MainWindow::build_shortcuts() {
    auto add = [this](const viewer::Shortcut& s, Qt::KeyboardModifiers extra,
                      std::vector<QShortcut*>& into) {
        // A shortcut with ctrl and shift set on key S becomes Ctrl+Shift+S; `extra` adds the
        // keypad modifier for the number-pad twin.
        const Qt::KeyboardModifiers modifiers = extra |
                                                (s.ctrl ? Qt::ControlModifier : Qt::NoModifier) |
                                                (s.shift ? Qt::ShiftModifier : Qt::NoModifier);
        auto* shortcut = new QShortcut(QKeySequence(qt_key(s.key) | modifiers), this);
        // Fires while this window is the active one, whichever child has the focus.
        shortcut->setContext(Qt::WindowShortcut);
        // Copied out of `s`, a reference that is good only during this call, while the connection
        // lives as long as the shortcut.
        const int32_t command = s.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] { run_command(command); });
        if (s.key == viewer::Key::PageUp || s.key == viewer::Key::PageDown)
            page_shortcuts_.push_back(shortcut);
        into.push_back(shortcut);
    };
    for (const viewer::Shortcut& s : viewer::shortcuts()) add(s, Qt::NoModifier, shortcuts_);
    for (const viewer::Shortcut& s : viewer::more_shortcuts()) {
        add(s, Qt::NoModifier, more_shortcuts_);
        // A number-pad key arrives with the keypad modifier, which the plain
        // sequence does not match.
        const Qt::Key key = qt_key(s.key);
        // A digit therefore gets two entries in more_shortcuts_: for Digit7 one on 7 and one on
        // the number pad's 7, both with the same command. The list can be longer than
        // viewer::more_shortcuts().
        if (key >= Qt::Key_0 && key <= Qt::Key_9) add(s, Qt::KeypadModifier, more_shortcuts_);
    }
    // The data list keeps its own Page Up and Page Down while it has the focus.
    page_keys_follow_focus_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // `now` is null when the focus leaves the program; that counts as outside the list,
            // and the page shortcuts are enabled again.
            const bool in_list = now && (now == list_ || list_->isAncestorOf(now));
            for (QShortcut* shortcut : page_shortcuts_) shortcut->setEnabled(!in_list);
        });
}

// The functions capture `this` and look up the widgets when they are called. They have to be in
// place before start(), where the core begins to use them.
void MainWindow::connect_ui() {
    viewer::Ui& ui = v_.ui;
    ui.set_title = [this](const std::string& title) { setWindowTitle(qs(title)); };
    // repaint() draws before it returns, whereas refresh_list below only asks for a paint on a
    // later turn of the event loop.
    ui.repaint_canvas = [this] { canvas_->repaint(); };
    ui.client_size = [this] { return viewer::Size{width(), height()}; };
    // Position and size both include the frame, to match move() and resize_outer(); client_size
    // above is the inside alone.
    ui.window_rect = [this] {
        const QRect r = frameGeometry();
        return viewer::Rect{r.x(), r.y(), r.width(), r.height()};
    };
    ui.is_minimised = [this] { return isMinimized(); };
    // Full screen is this desktop's other placement that is not the window's own.
    ui.is_maximised = [this] { return isMaximized() || isFullScreen(); };
    // A window's position is its frame's: move() places the outer corner.
    ui.move_window = [this](viewer::Point p) { move(p.x, p.y); };
    ui.resize_window = [this](viewer::Size s) { resize_outer(s); };
    ui.place_list = [this](viewer::Rect r) { list_->setGeometry(r.x, r.y, r.width, r.height); };
    ui.place_canvas = [this](viewer::Rect r) {
        canvas_->place(QRect(r.x, r.y, r.width, r.height));
    };
    ui.show_list = [this](bool shown) { list_->setVisible(shown); };
    ui.set_list_row_count = [this](int64_t rows) { list_->set_row_count(rows); };
    // The list is a scroll area, so its rows are painted on the viewport; updating the list widget
    // itself would not redraw them.
    ui.refresh_list = [this] { list_->viewport()->update(); };
    ui.set_list_tooltip = [this](int column, const std::string& text) {
        list_->set_column_tooltip(column, qs(text));
    };
    ui.fit_index_columns = [this](const std::string& widest) {
        list_->fit_index_columns(qs(widest));
    };
    ui.start_timer = [this](int32_t ms) { timer_.start(ms); };
    ui.stop_timer = [this] { timer_.stop(); };
    ui.set_menu_caption = [this](int32_t id, const std::string& text) {
        // A single & in an action's text marks the mnemonic letter and is not shown. Doubled, "A &
        // B" becomes "A && B" and reads as "A & B" again. An id without an item gives null and is
        // passed over.
        if (QAction* a = menu_.items[id]) a->setText(qs(text).replace("&", "&&"));
    };
    // The same id may sit in the settings menu, in the further commands or in both, so both maps
    // are searched. The fault setting also goes to the report window, if there is one.
    ui.set_menu_checked = [this](int32_t id, bool checked) {
        auto it = menu_.items.find(id);
        if (it != menu_.items.end()) it->second->setChecked(checked);
        auto more = more_.actions.find(id);
        if (more != more_.actions.end()) more->second->setChecked(checked);
        if (id == viewer::id::kShowFaults && mesh_report_) mesh_report_->show_faults(checked);
    };
    ui.set_button_checked = [this](int32_t id, bool checked) {
        auto it = toolbar_.buttons.find(id);
        if (it != toolbar_.buttons.end()) it->second->setChecked(checked);
    };
    ui.set_canvas_readout = [this](const std::vector<std::string>& lines) {
        QStringList text;
        for (const std::string& line : lines) text << qs(line);
        canvas_->set_section_readout(text);
    };
    ui.focus_toolbar = [this] {
        activateWindow();
        toolbar_.bar->setFocus(Qt::MouseFocusReason);
    };
    ui.open_model_dialog = [this](const viewer::OpenRequest& r) { return choose_file(this, r); };
    ui.open_picture_dialog = [this](const viewer::OpenRequest& r) { return choose_file(this, r); };
    ui.pick_color = [this](const viewer::ColorRequest& r) { return choose_color(this, r); };
    ui.value_prompt = [](const viewer::PromptRequest& r) { return ask_value(r); };
    ui.show_information = [this](const std::string& title, const std::string& text) {
        show_information(title, text);
    };
    ui.copy_canvas = [this] { copy_canvas(); };
    ui.copy_text = [](const std::string& text) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    };
    ui.save_picture_dialog = [this](const viewer::SaveRequest& r) {
        return choose_save_file(this, r);
    };
    ui.write_picture = [this](const std::string& path, viewer::PictureFormat format) {
        return write_picture(path, format);
    };
    ui.follow_file = [this](const std::string& path) { follower_->follow(path); };
    ui.show_follow_problem = [this](const std::string& why) { show_follow_problem(why); };
    ui.show_open_problem = [this](const std::string& why, const std::string& path) {
        show_open_problem(why, path);
    };
    ui.open_help = [this](const std::string& page) { open_help_page(this, qs(page)); };
    ui.show_mesh_report = [this] { report_window().open(); };
    // With ShowFaults set, the report window is made here if need be, without being opened,
    // because it has work to do for the faults on the model. With neither a window nor the
    // setting, a build does not create one.
    ui.model_built = [this] {
        if (mesh_report_ || v_.settings.ShowFaults) report_window().model_built();
    };
    ui.faults_wanted = [this] { report_window().show_faults(true); };
    ui.set_readout = [this](const std::string& text) { canvas_->set_readout(qs(text)); };
}

// Makes the window once and returns the same one from then on; `this` as parent owns it. The name
// is passed as a function, so that it is read when needed and follows a change of model.
MeshReportWindow& MainWindow::report_window() {
    if (mesh_report_) return *mesh_report_;
    mesh_report_ = new MeshReportWindow(this, [this] { return model_name(); });
    mesh_report_->on_show_faults = [this](bool on) {
        // Nothing runs when the window and the setting already agree, so bringing the window in
        // line with the setting does not send the command again.
        if (on != (v_.settings.ShowFaults != 0)) run_command(viewer::id::kShowFaults);
    };
    mesh_report_->on_faults_kept = [this] {
        if (v_.settings.ShowFaults) viewer::render_now(v_);
    };
    mesh_report_->on_go_to = [this](int64_t index, double model_size) {
        // The canvas picture's size is passed, not the widget's. A false result means there is
        // nothing new to draw.
        if (viewer::go_to_fault(index, model_size, canvas_->image().width(),
                                canvas_->image().height()))
            viewer::render_now(v_);
    };
    // Changes of the setting made before the window existed passed it by in set_menu_checked, so
    // it starts from the current value.
    mesh_report_->show_faults(v_.settings.ShowFaults != 0);
    return *mesh_report_;
}

QString MainWindow::model_name() const {
    switch (viewer::model_shape(v_.settings)) {
    case viewer::Shape::Cube:
        return "Cube";
    case viewer::Shape::Sphere:
        return "Sphere";
    case viewer::Shape::File:
        break;
    }
    return qs(viewer::file_part(platform::field_text(v_.settings.rs.CFN)));
}

// Called by the follower once the file has been quiet. A good load clears the note by passing an
// empty reason; a file that is gone or not followed leaves any note as it stands.
void MainWindow::model_file_saved_again() {
    const viewer::FollowResult result = viewer::reload_followed_file(v_);
    switch (result.outcome) {
    case viewer::FollowOutcome::Loaded:
        show_follow_problem({});
        break;
    case viewer::FollowOutcome::Incomplete:
    case viewer::FollowOutcome::Failed:
        show_follow_problem(result.why);
        break;
    case viewer::FollowOutcome::Gone: // the last model stays on screen
    case viewer::FollowOutcome::NotFollowed:
        break;
    }
}

// One note, its text replaced by each failed save and gone with the next good
// one: a save caught half way must not stack boxes or stop the program.
void MainWindow::show_follow_problem(const std::string& why) {
    if (why.empty()) {
        if (follow_box_) follow_box_->close();
        return;
    }
    QString text = "The model file changed but could not be read again:\n\n" +
                   qs(why).replace("\r\n", "\n") + "\n\n" + qs(follower_->path()) +
                   "\n\nThe model on screen stays until the file is saved whole.";
    // The QPointer turns null when a closed box is deleted, so the next problem makes a new box
    // instead of writing to a dead one.
    if (!follow_box_) {
        follow_box_ = new QMessageBox(QMessageBox::Warning, "Kelvra: model file not read", text,
                                      QMessageBox::Ok);
        follow_box_->setObjectName(kFollowProblemName);
        follow_box_->setAttribute(Qt::WA_DeleteOnClose);
        // Must not be modal: FileFollower::settle waits as long as a modal box is active, so a
        // modal note would hold back the very save that should clear it.
        follow_box_->setWindowModality(Qt::NonModal);
        follow_box_->show();
    } else {
        follow_box_->setText(text);
    }
}

// As the follower's note: one at a time, its text replaced by the next
// problem, gone with the next file that opens whole.
void MainWindow::show_open_problem(const std::string& why, const std::string& path) {
    if (why.empty()) {
        if (open_box_) open_box_->close();
        return;
    }
    const QString text = qs(why) + ".\n\n" + qs(path);
    if (!open_box_) {
        open_box_ =
            new QMessageBox(QMessageBox::Warning, "Kelvra: file not shown", text, QMessageBox::Ok);
        open_box_->setObjectName(kOpenProblemName);
        open_box_->setAttribute(Qt::WA_DeleteOnClose);
        // Not modal for the same reason as the follower's note: a modal box would keep the
        // follower from reporting changes.
        open_box_->setWindowModality(Qt::NonModal);
        open_box_->show();
    } else {
        open_box_->setText(text);
    }
}

void MainWindow::show_information(const std::string& title, const std::string& text) {
    // A second box may join the first; each goes when closed.
    QMessageBox* box = show_info_box(title, text);
    // Drops the pointers of boxes deleted since the last call, so the vector does not grow with
    // each box shown.
    info_boxes_.erase(std::remove(info_boxes_.begin(), info_boxes_.end(), nullptr),
                      info_boxes_.end());
    info_boxes_.emplace_back(box);
}

// The stored size is the frame's. Before the window manager has framed the
// window its frame is not known; the size follows once it is (follow_frame).
void MainWindow::resize_outer(viewer::Size outer) {
    // Kept so that follow_frame can correct the size when the frame appears or changes.
    outer_size_ = outer;
    frame_extra_ = frame_extra();
    resize(outer.width - frame_extra_.width(), outer.height - frame_extra_.height());
    // Read back from the widget, because size limits may have altered the request; follow_frame
    // takes any other size as someone else's.
    asked_client_ = size();
}

// A frame has a part to the left or above the client (a border, a title bar).
// Extents only to the right and below are a resize on its way: the window's
// size on the display is ahead of the one the widget has been told.
QSize MainWindow::frame_extra() const {
    const QWindow* handle = windowHandle();
    // There is no native window, and so no margins, before the window is first created.
    if (!handle) return {0, 0};
    const QMargins m = handle->frameMargins();
    if (m.left() <= 0 && m.top() <= 0) return {0, 0};
    return {m.left() + m.right(), m.top() + m.bottom()};
}

// Looked at once the events that came together have all been handled.
void MainWindow::follow_frame_later() {
    // Without a stored size there is nothing left to fit, and with a check already queued a second
    // would only repeat it.
    if (!outer_size_ || follow_pending_) return;
    follow_pending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the call, so that events caused by the resize in follow_frame can queue a
        // check of their own.
        follow_pending_ = false;
        follow_frame();
    });
}

// Example: an outer size of 400x300 is asked for with the frame unknown, so the client is made
// 400x300. Later the margins are 1 left, 1 right, 30 top and 1 bottom, an extra of 2x31. The
// client becomes 398x269, and with its frame the window measures 400x300 as stored.
void MainWindow::follow_frame() {
    if (!outer_size_ || windowState() != Qt::WindowNoState) return;
    // Resized by someone else (the user, the window manager): their size stands.
    if (size() != asked_client_) {
        outer_size_.reset();
        return;
    }
    const QSize extra = frame_extra();
    // The margins and the frame's geometry may be updated at different moments. Until they agree,
    // as 402x331 does with a client of 400x300 and an extra of 2x31, the stored size is kept for a
    // later event.
    if (extra == frame_extra_ || frameGeometry().size() != size() + extra) return;
    frame_extra_ = extra;
    resize(outer_size_->width - extra.width(), outer_size_->height - extra.height());
    outer_size_.reset();
}

// What measuring shows goes with the picture; without it the picture is the
// canvas's own.
void MainWindow::copy_canvas() {
    const viewer::Overlay overlay = viewer::overlay_of(v_);
    if (overlay.empty())
        copy_canvas_picture(canvas_->dc());
    else
        QGuiApplication::clipboard()->setImage(with_overlay(canvas_->image(), overlay));
}

// Returns false when Qt cannot write the file. The quality is on Qt's scale of 0 to 100 and
// applies to JPEG only; the PNG is saved without loss.
bool MainWindow::write_picture(const std::string& path, viewer::PictureFormat format) {
    constexpr int kJpegQuality = 90;
    const QImage picture = with_overlay(canvas_->image(), viewer::overlay_of(v_));
    return format == viewer::PictureFormat::Jpeg
               ? picture.save(QString::fromStdString(path), "JPEG", kJpegQuality)
               : picture.save(QString::fromStdString(path), "PNG");
}

void MainWindow::layout_toolbar() {
    toolbar_.bar->setGeometry(0, 0, width(), toolbar_.bar->sizeHint().height());
}

bool MainWindow::event(QEvent* event) {
    // The base class goes first, so that resizeEvent and the other handlers have run before the
    // check is queued.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowActivate:
        follow_frame_later();
        break;
    default:
        break;
    }
    return handled;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Nothing is written before the core is ready, and saved_ keeps a second close event from
    // writing again.
    if (v_.ready && !saved_) {
        viewer::save_settings(v_);
        saved_ = true;
    }
    // The boxes without an owner go with the window they belong to.
    for (const QPointer<QMessageBox>& box : info_boxes_)
        if (box) box->close();
    if (follow_box_) follow_box_->close();
    if (open_box_) open_box_->close();
    // No pointer to an open value prompt is kept here, so it is found by its object name among the
    // program's top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == kValuePromptName && w->isVisible()) w->close();
    QWidget::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    layout_toolbar();
    // The first showing reports the size start-up laid out and drew at.
    const bool as_started = event->size() == started_size_;
    // An empty QSize is invalid and equals no real size, so only the first resize can be skipped;
    // returning to the start-up size later counts as a resize.
    started_size_ = QSize();
    if (v_.ready && !as_started) viewer::resized(v_);
}

void MainWindow::wheelEvent(QWheelEvent* event) {
    // Turns over parts that do not take the wheel themselves arrive here and act as on the canvas.
    // Qt counts in eighths of a degree, 120 for a usual notch.
    viewer::wheel(v_, event->angleDelta().y());
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Links that are not local files are accepted here as well and sorted out in dropEvent, which
    // can then pass on an empty list.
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
        // The filter on the application also sees objects that are not widgets, such as the
        // QWindow below this one. The cast gives null for them, and they are passed over.
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A click in the data list keeps the focus there.
        const bool in_list = widget && (widget == list_ || list_->isAncestorOf(widget));
        if (widget && widget->window() == this && !in_list && mouse->button() == Qt::LeftButton)
            viewer::left_release(v_);
    }
    // The base class returns false, so the release still reaches the widget it was meant for.
    return QWidget::eventFilter(watched, event);
}

} // namespace viewer_qt
