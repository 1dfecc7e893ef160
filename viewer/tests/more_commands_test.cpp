// The commands beyond the toolbar's and settings menu's own, through the real window: the canvas's
// context menu, the settings menu's last section, their shortcuts, the
// middle-button pan and Save Picture.
#include "core/appearance.h"
#include "core/controls.h"
#include "qt/canvas_widget.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <fstream>

namespace viewer_test {
namespace {

namespace id = viewer::id;
using MoreCommands = WindowTest;

// What a file holds by its first bytes, not its name.
std::string picture_kind(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Zeroed so that a missing or very short file reads as "other" instead of as leftover bytes.
    char head[4] = {};
    in.read(head, 4);
    // A PNG signature has these three letters at bytes 1 to 3, after one byte that is not a
    // letter.
    if (std::string_view(head + 1, 3) == "PNG") return "PNG";
    // A JPEG begins with the bytes FF D8. The casts are needed because char may be signed, and
    // then the byte FF would compare as -1, not as 255.
    if (static_cast<unsigned char>(head[0]) == 0xFF && static_cast<unsigned char>(head[1]) == 0xD8)
        return "JPEG";
    return "other";
}

// The actions of a menu and of its submenus but `skip`, in order.
std::vector<QAction*> flat_actions(const QMenu* menu, const QMenu* skip = nullptr) {
    std::vector<QAction*> out;
    for (QAction* a : menu->actions()) {
        // An action without a submenu has a null menu(). Without the second test, a null `skip`
        // would equal it, and each plain action would be dropped from the result.
        if (a->menu() == skip && skip)
            continue;
        else if (a->menu())
            for (QAction* inner : flat_actions(a->menu(), skip)) out.push_back(inner);
        else if (!a->isSeparator())
            out.push_back(a);
    }
    return out;
}

TEST_F(MoreCommands, TheCanvasMenuAndTheSettingsSectionOfferTheSameCommands) {
    show();
    const viewer_qt::MoreCommands& more = window->more_commands();
    // The event is sent straight to the canvas, with its position given both in the canvas and on
    // the screen, as a real right click would give it.
    QContextMenuEvent ask(QContextMenuEvent::Mouse, QPoint(30, 30),
                          window->canvas()->mapToGlobal(QPoint(30, 30)));
    QCoreApplication::sendEvent(window->canvas(), &ask);
    // Waits for the menu rather than a fixed time, which a busy machine can exceed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activePopupWidget() == more.context_menu; }, 10000));
    more.context_menu->close();

    // Both end with the recent files, a submenu of their own.
    QMenu* recent = window->recent_menu();
    // The recent files are checked here and then left out of the lists below, since their entries
    // depend on which files have been opened.
    EXPECT_EQ(more.context_menu->actions().back()->menu(), recent);
    EXPECT_EQ(window->settings_menu().menu->actions().back()->menu(), recent);
    const std::vector<QAction*> in_context = flat_actions(more.context_menu, recent);
    std::vector<QAction*> in_settings = flat_actions(window->settings_menu().menu, recent);
    // Anyone who adds an item to the menu's own part must raise this 20 as well; otherwise the
    // comparison below starts at the wrong action.
    in_settings.erase(in_settings.begin(), in_settings.begin() + 20); // the menu's own 20 items
    // Pointers are compared, so both menus must hold the very same actions. That is why a check
    // mark or a text set once shows in both.
    EXPECT_EQ(in_context, in_settings);
    std::vector<int32_t> ids;
    for (QAction* a : in_context) {
        ids.push_back(a->data().toInt());
        EXPECT_FALSE(a->toolTip().isEmpty()) << a->text().toStdString();
        // The range test relies on the ids of the looks following one another, with no other
        // command's id between the first and the last.
        const bool look = a->data().toInt() >= id::kLookOutlined &&
                          a->data().toInt() <= id::kLookShadedGradient; // no key of their own
        const bool keyless = look || a->data().toInt() == id::kCopyMeasurements;
        // A menu text carries its shortcut after a tab, so the tab must be there exactly when the
        // command has a key.
        EXPECT_EQ(a->text().contains('\t'), !keyless) << a->text().toStdString(); // its shortcut
    }
    // The order matters as well as the content: this is the sequence in which the menus list the
    // commands.
    EXPECT_EQ(ids, (std::vector<int32_t>{id::kViewFront,
                                         id::kViewBack,
                                         id::kViewLeft,
                                         id::kViewRight,
                                         id::kViewTop,
                                         id::kViewBottom,
                                         id::kViewIso,
                                         id::kShading,
                                         id::kLookOutlined,
                                         id::kLookShaded,
                                         id::kLookShadedGradient,
                                         id::kShowAxes,
                                         id::kSectionOff,
                                         id::kSectionX,
                                         id::kSectionY,
                                         id::kSectionZ,
                                         id::kSectionKeepOther,
                                         id::kMeasure,
                                         id::kDimensions,
                                         id::kCopyMeasurements,
                                         id::kOverhangs,
                                         id::kOverhangAngle,
                                         id::kShowFaults,
                                         id::kMeshReport,
                                         id::kSavePicture,
                                         id::kCopy,
                                         id::kOpen}));
    EXPECT_EQ(more.actions.at(id::kSavePicture)->text(), "Save Picture ...\tCtrl+S");
    EXPECT_EQ(more.actions.at(id::kViewFront)->text(), "Front\t1");
}

TEST_F(MoreCommands, EachShortcutReachesItsCommand) {
    show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The same digit works on the main keys and on the keypad, and Ctrl turns a view to the
    // opposite side: 1 is front and Ctrl+1 back, 3 right and Ctrl+3 left, 7 top and Ctrl+7 bottom.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int32_t command;
    } keys[] = {
        {Qt::Key_1, Qt::NoModifier, id::kViewFront},
        {Qt::Key_1, Qt::KeypadModifier, id::kViewFront},
        {Qt::Key_1, Qt::ControlModifier, id::kViewBack},
        {Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier, id::kViewLeft},
        {Qt::Key_3, Qt::NoModifier, id::kViewRight},
        {Qt::Key_7, Qt::KeypadModifier, id::kViewTop},
        {Qt::Key_7, Qt::ControlModifier, id::kViewBottom},
        {Qt::Key_0, Qt::NoModifier, id::kViewIso},
    };
    for (const auto& k : keys) {
        // Both the key and the command start from a reset view, so their points can be compared
        // directly.
        window->run_command(id::kReset);
        const auto reset = points();
        QTest::keyClick(window.get(), k.key, k.modifiers);
        const auto by_key = points();
        window->run_command(id::kReset);
        window->run_command(k.command);
        EXPECT_TRUE(same_xyz(by_key, points())) << k.command;
        // Without this check, a key and a command that both did nothing would agree and pass.
        EXPECT_FALSE(same_xyz(by_key, reset)) << k.command;
    }

    // Ctrl+L: shading, checked in both menus (one action).
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(window->core().settings.Shading, 1);
    EXPECT_TRUE(window->more_commands().actions.at(id::kShading)->isChecked());

    // Ctrl+C: the picture on the clipboard.
    QGuiApplication::clipboard()->clear();
    // The clipboard was cleared first, so a picture left there earlier cannot satisfy the size
    // check.
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), window->canvas()->image().size());

    // Ctrl+O and Ctrl+S: their dialogs.
    bool open_seen = false, save_seen = false;
    // The handler is set before the key is pressed, because it has to act on the dialog while that
    // is open. Rejecting the dialog lets the test go on.
    on_window("openDialog", [&](QWidget* w) {
        open_seen = true;
        qobject_cast<QDialog*>(w)->reject();
    });
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    window->activateWindow(); // back from the dialog
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    on_window("saveDialog", [&](QWidget* w) {
        save_seen = true;
        qobject_cast<QDialog*>(w)->reject();
    });
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    // Without the flags, a shortcut that opened no dialog would go unnoticed, as its handler would
    // simply not run.
    EXPECT_TRUE(open_seen);
    EXPECT_TRUE(save_seen);
}

TEST_F(MoreCommands, SavePictureWritesThePixelsOfTheFrameAndRemembersTheFolder) {
    const fs::path shots = root / "shots";
    fs::create_directories(shots);
    // Written before the window is shown, so that the folder comes from the settings and not from
    // a default.
    write_settings("PictureFolder=" + shots.string() + "/\n");
    show();
    window->run_command(id::kViewIso);
    QString folder, proposed;
    on_window("saveDialog", [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        folder = dialog->directory().absolutePath();
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        proposed = edit->text();
        edit->clear();
        QTest::keyClicks(edit, "iso sphere"); // no suffix: the dialog adds it
        QPushButton* save = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
        // The button may become enabled a little after the typing, so this waits in steps of 20
        // ms, at most 250 x 20 = 5000 ms.
        for (int i = 0; i < 250 && !save->isEnabled(); ++i) QTest::qWait(20);
        save->click();
        // If the save did not close the dialog, it is rejected here, so the checks below fail
        // instead of the test standing still.
        if (dialog->isVisible()) dialog->reject();
    });
    window->run_command(id::kSavePicture);
    EXPECT_EQ(folder.toStdString(), shots.string());
    // The proposed name is taken from the model on screen, here the sphere the viewer starts with.
    EXPECT_EQ(proposed, "sphere.png");
    const QImage saved(QString::fromStdString((shots / "iso sphere.png").string()));
    EXPECT_EQ(picture_kind(shots / "iso sphere.png"), "PNG");
    const QImage& frame = window->canvas()->image();
    // The sizes must agree before the loops read both images at the same coordinates.
    ASSERT_EQ(saved.size(), frame.size());
    // Counts the pixels whose colours differ. The mask 0xFFFFFF drops the alpha byte, which the
    // file and the canvas may hold differently.
    int differ = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            differ += (saved.pixel(x, y) & 0xFFFFFF) != (frame.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
    // The folder is looked for in the settings file after the window has closed, so it must last
    // beyond the session.
    window->close();
    EXPECT_NE(settings_text().find("PictureFolder=" + shots.string() + "/\n"), std::string::npos);
}

TEST_F(MoreCommands, SavePictureWritesJpegForAJpgName) {
    const fs::path shot = root / "shot.jpg";
    show();
    on_window("saveDialog", [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        // No picture folder is set in this test, so the dialog is pointed at the root by hand.
        dialog->setDirectory(QString::fromStdString(root.string()));
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        edit->clear();
        QTest::keyClicks(edit, "shot.jpg");
        QPushButton* save = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
        for (int i = 0; i < 250 && !save->isEnabled(); ++i) QTest::qWait(20);
        save->click();
        if (dialog->isVisible()) dialog->reject();
    });
    window->run_command(id::kSavePicture);
    EXPECT_EQ(picture_kind(shot), "JPEG");
    // JPEG is lossy, so the size is compared and not the pixels.
    EXPECT_EQ(QImage(QString::fromStdString(shot.string())).size(),
              window->canvas()->image().size());
}

// Each look sets its switches together, and the toolbar and both menus show them.
TEST_F(MoreCommands, AnAppearanceSetsItsSwitchesAndTheControlsShowThem) {
    show();
    // Starts from a state that matches no look, so the marks checked later must come from the
    // commands that follow.
    window->run_command(id::kLines);
    const viewer_qt::MoreCommands& more = window->more_commands();
    // Three views of the same state: the toolbar's buttons, the settings menu's items and the
    // actions that both menus share.
    auto button = [&](int32_t command) {
        return window->toolbar().buttons.at(command)->isChecked();
    };
    auto item = [&](int32_t command) {
        return window->settings_menu().items.at(command)->isChecked();
    };
    auto look = [&](int32_t command) { return more.actions.at(command)->isChecked(); };
    // A reference, so each check reads the settings as the latest command left them.
    const viewer::Settings& s = window->core().settings;
    EXPECT_FALSE(look(id::kLookOutlined)); // lines are no look

    window->run_command(id::kLookShaded);
    EXPECT_TRUE(button(id::kSurface));
    EXPECT_FALSE(button(id::kGradient));
    EXPECT_FALSE(item(id::kSurfaceLines));
    EXPECT_TRUE(look(id::kShading));
    EXPECT_EQ(s.rs.TriangleColor, viewer::kShadedColor);
    EXPECT_TRUE(look(id::kLookShaded));
    EXPECT_FALSE(look(id::kLookOutlined));

    window->run_command(id::kLookShadedGradient);
    EXPECT_TRUE(button(id::kGradient));
    EXPECT_FALSE(item(id::kSurfaceLines));
    EXPECT_TRUE(look(id::kShading));
    EXPECT_TRUE(look(id::kLookShadedGradient));
    // Choosing one look must clear the mark of the one before it.
    EXPECT_FALSE(look(id::kLookShaded));

    // Back to the look the viewer starts with, in the user's default colour.
    window->run_command(id::kLookOutlined);
    EXPECT_TRUE(button(id::kGradient));
    EXPECT_TRUE(item(id::kSurfaceLines));
    EXPECT_FALSE(look(id::kShading));
    EXPECT_EQ(s.rs.TriangleColor, s.DefTriangleColor);
    EXPECT_TRUE(look(id::kLookOutlined));
    // The defaults alone, without any command, must already be recognised as the outlined look.
    const viewer::Settings defaults = viewer::default_settings();
    EXPECT_EQ(viewer::appearance_of(defaults), viewer::Appearance::Outlined);
}

TEST_F(MoreCommands, AMiddleDragMovesTheModelWithThePointer) {
    show();
    window->run_command(id::kReset);
    const auto before = points();
    viewer_qt::CanvasWidget* canvas = window->canvas();
    QTest::mousePress(canvas, Qt::MiddleButton, {}, QPoint(100, 100));
    QTest::mouseMove(canvas, QPoint(130, 90));
    QTest::mouseRelease(canvas, Qt::MiddleButton, {}, QPoint(130, 90));
    // The button is up by now, so this move must change nothing. If the drag went on, the model
    // would end 90 to the left of its start, not 30 to the right.
    QTest::mouseMove(canvas, QPoint(10, 10));
    const auto after = points();
    // Stops the test before the loop indexes both lists with one counter.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // From (100, 100) to (130, 90) the pointer goes 30 right and 10 up, and each point must
        // move by the same amounts, one unit to a pixel, with Y falling as the pointer rises.
        EXPECT_FLOAT_EQ(after[i].X, before[i].X + 30);
        EXPECT_FLOAT_EQ(after[i].Y, before[i].Y - 10);
    }
}

} // namespace
} // namespace viewer_test
