// The dialogs through the real window: the facts box, the colour and picture
// choices and the value prompts, each answered the way a user answers it.
#include "core/data_views.h"
#include "core/model_sources.h"
#include "guards.h"
#include "qt/canvas_widget.h"
#include "qt/help_window.h"
#include "qt/main_window.h"
#include "qt/value_prompt.h"
#include "window_fixture.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTreeView>
#include <platform/text_field.h>

namespace viewer_test {
namespace {

namespace id = viewer::id;

using Dialogs = WindowTest;

// Collects the message boxes on screen at this moment. The pointers hold until a box is closed and
// deleted, so the tests call this again after such a step instead of keeping an old result.
std::vector<QMessageBox*> info_boxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes.push_back(box);
    return boxes;
}

// A dropped file that holds no model leaves a note, not a silent star field;
// the next one replaces it and a whole file takes it away.
TEST_F(Dialogs, ADropOfAFileWithoutAModelLeavesOneNote) {
    show();
    const fs::path notes = root / "notes.stl", empty = root / "empty.stl", good = root / "good.stl";
    touch(notes, "these are notes, not a model\n");
    touch(empty, "");
    write_stl(good, 2);
    // Picks the notes out by object name, so that another message box, such as a facts box, would
    // not be counted.
    auto notes_shown = [] {
        std::vector<QMessageBox*> out;
        for (QMessageBox* box : info_boxes())
            if (box->objectName() == viewer_qt::kOpenProblemName) out.push_back(box);
        return out;
    };
    viewer::drop_files(window->core(), {notes.string()});
    ASSERT_EQ(notes_shown().size(), 1u);
    EXPECT_TRUE(notes_shown()[0]->text().contains(QString::fromStdString(notes.string())));
    // The note must not block the program: no modal window may be active while it is up.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    viewer::drop_files(window->core(), {empty.string()});
    // Counted straight after the drop, with no events processed between, so the old note has to be
    // gone by the time drop_files returns.
    ASSERT_EQ(notes_shown().size(), 1u);
    EXPECT_TRUE(notes_shown()[0]->text().contains(QString::fromStdString(empty.string())));
    viewer::drop_files(window->core(), {good.string()});
    QCoreApplication::processEvents();
    EXPECT_TRUE(notes_shown().empty());
}

TEST_F(Dialogs, TheSettingsFaceOpensFactsBoxesThatLeaveTheWindowLive) {
    show();
    QToolButton* settings = window->toolbar().settings;
    QTest::mouseClick(settings, Qt::LeftButton, {}, QPoint(5, settings->height() / 2)); // the face
    std::vector<QMessageBox*> boxes = info_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    QMessageBox* box = boxes[0];
    EXPECT_EQ(box->windowTitle(), "Kelvra Demo Settings");
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    // Having no parent, the box is not closed or deleted by Qt along with the main window; the end
    // of this test checks that it goes all the same.
    EXPECT_EQ(box->parentWidget(), nullptr);
    // The box shows its facts as an HTML table, so the plain text is compared through a property
    // that carries it beside the markup.
    EXPECT_EQ(box->property("plainText").toString().toStdString(),
              viewer::model_info_text(window->core()));
    EXPECT_TRUE(
        box->text().contains("<td>Spin Step Angle</td><td width=\"24\"></td><td> .02</td>"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The window goes on: it spins, and a second box joins the first.
    window->run_command(id::kSpin);
    const auto before = points();
    // Waits up to 150 * 20 ms = 3 seconds but stops at the first change, so a slow machine passes
    // and a fast one loses no time.
    for (int i = 0; i < 150 && same_xyz(before, points()); ++i) QTest::qWait(20);
    EXPECT_FALSE(same_xyz(before, points()));
    window->run_command(id::kSettings);
    EXPECT_EQ(info_boxes().size(), 2u);
    // They go with the window.
    window->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(info_boxes().empty());
}

// Colours are stored as blue, green, red from the high byte down, with a further byte on top that
// a QColor cannot carry. Cancelling must leave the stored number whole, and confirming writes one
// without that byte.
TEST_F(Dialogs, AColourDialogCancelledKeepsTheTopByteConfirmedDropsIt) {
    write_settings("BGColor=&H01FF0000\nCustomColorC00=255\nCustomColorC01=&H01000000\n");
    show();
    QRgb shown = 0, custom0 = 0;
    QPoint at;
    QWidget* modal = nullptr;
    // The answer is registered before the command, because run_command comes back only when the
    // dialog has been closed. What the checks need is copied out while the dialog still exists.
    on_window("colorDialog", [&](QWidget* w) {
        auto* dialog = qobject_cast<QColorDialog*>(w);
        shown = dialog->currentColor().rgb();
        custom0 = QColorDialog::customColor(0).rgb();
        at = dialog->frameGeometry().topLeft();
        modal = QApplication::activeModalWidget();
        // Qt keeps the custom colours for the whole application, not per dialog, so this change
        // outlives Cancel and has to find its way into the settings.
        QColorDialog::setCustomColor(5, QColor(1, 2, 3)); // the user adds a custom colour
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    window->run_command(id::kBGColor);
    const viewer::Settings& s = window->core().settings;
    EXPECT_EQ(shown, qRgb(0, 0, 255)); // 0x01FF0000 without its top byte: blue
    EXPECT_EQ(custom0, qRgb(255, 0, 0));
    EXPECT_EQ(at, window->frameGeometry().topLeft() + QPoint(200, 200));
    EXPECT_NE(modal, nullptr);
    EXPECT_EQ(s.rs.BGColor, 0x01FF0000);
    // Red 1, green 2, blue 3 become 0x030201. Writing all the colours back from Qt would turn
    // entry 1 from 0x01000000 into 0, so an entry that was not changed must be left alone.
    EXPECT_EQ(s.CustomColors[5], 0x030201);   // kept although cancelled
    EXPECT_EQ(s.CustomColors[1], 0x01000000); // untouched, stays as stored

    on_window("colorDialog", [&](QWidget* w) {
        auto* dialog = qobject_cast<QColorDialog*>(w);
        shown = QColorDialog::customColor(5).rgb(); // offered again
        dialog->setCurrentColor(QColor(10, 20, 30));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    window->run_command(id::kLineColor);
    EXPECT_EQ(shown, qRgb(1, 2, 3));
    // Red 10 = 0x0A, green 20 = 0x14 and blue 30 = 0x1E, with red in the lowest byte.
    EXPECT_EQ(s.rs.LineColor, 0x1E140A);
    window->close();
    // 197121 is 0x030201 in decimal: 3 * 65536 + 2 * 256 + 1. Closing the window is what writes
    // the file.
    EXPECT_NE(settings_text().find("CustomColorC05= 197121\n"), std::string::npos);
}

TEST_F(Dialogs, ThePictureDialogOpensBesideTheWindowInBgimages) {
    const fs::path red = root / "bgimages" / "red.png";
    fs::create_directories(red.parent_path());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(red.string())));
    // The stored picture lies in another folder, one this test does not create. The dialog must
    // still open in bgimages and offer the bare file name.
    write_settings("BGImage=" + (root / "other" / "blue.png").string() + "\nBGImageFit=1\n");
    show();

    QString folder, name;
    QStringList filters;
    QPoint at;
    on_window("openDialog", [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        folder = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        name = edit->text();
        at = dialog->frameGeometry().topLeft();
        // The offered name has to go first, or the typed one would be added to it.
        edit->clear();
        QTest::keyClicks(edit, "red.png");
        // The button waits for the folder's listing, which is read in the background.
        QPushButton* open = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        for (int i = 0; i < 250 && !open->isEnabled(); ++i) QTest::qWait(20);
        open->click();
        // If the click did not take the file, the dialog would stay open and run_command would not
        // return. Rejecting it ends the wait, and the check of BGImage below then fails.
        if (dialog->isVisible()) dialog->reject();
    });
    window->run_command(id::kSelectBGImage);
    EXPECT_EQ(folder.toStdString(), (root / "bgimages").string());
    // Both spellings of the endings are listed, since file names on Linux differ by case.
    EXPECT_EQ(filters, QStringList{"Images (*.bmp *.png *.gif *.jpg *.jpeg *.BMP *.PNG *.GIF *.JPG "
                                   "*.JPEG)"});
    EXPECT_EQ(name, "blue.png");
    EXPECT_EQ(at, window->frameGeometry().topLeft() + QPoint(100, 100));
    EXPECT_EQ(std::string(window->core().settings.BGImage), red.string());
    // Loaded and drawn, stretched over the whole frame.
    const QImage& frame = window->canvas()->image();
    // The mask drops the alpha byte, leaving red, green and blue to compare.
    EXPECT_EQ(frame.pixel(3, 3) & 0xFFFFFF, 0xFF0000u);

    // Leaving the dialog without a choice must keep the picture chosen before.
    on_window("openDialog", [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    window->run_command(id::kSelectBGImage);
    EXPECT_EQ(std::string(window->core().settings.BGImage), red.string());
}

// The open dialogs open wide enough to read the size, type and date of a
// file, and at the size the user last left them, also after a restart.
TEST_F(Dialogs, FileDialogsShowTheirColumnsWholeAndKeepTheSizeTheyAreGiven) {
    fs::create_directories(root / "stl_models");
    write_stl(root / "stl_models" / "a_part_with_a_rather_long_name.stl", 400);
    show();
    QSize opened;
    int unreadable = 0;
    on_window("openDialog", [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        opened = dialog->size();
        auto* view = dialog->findChild<QTreeView*>("treeView");
        QAbstractItemModel* model = view->model();
        // The listing is read in the background.
        for (int i = 0; i < 250 && model->rowCount(view->rootIndex()) == 0; ++i) QTest::qWait(20);
        QTest::qWait(50);
        const QModelIndex root_index = view->rootIndex();
        EXPECT_EQ(model->rowCount(root_index), 1);
        // Column 0, the name, is left out: a long name may be cut, while size, type and date must
        // be readable.
        for (int column = 1; column < 4; ++column) {
            const QModelIndex cell = model->index(0, column, root_index);
            const QString text = model->data(cell).toString();
            const int wanted = view->fontMetrics().horizontalAdvance(text);
            // The text's own width is not enough, because a cell also has margins; 8 pixels are
            // allowed for them.
            if (view->header()->sectionSize(column) < wanted + 8) {
                ++unreadable;
                ADD_FAILURE() << text.toStdString() << " in "
                              << view->header()->sectionSize(column);
            }
        }
        // Saves a picture of the dialog when the variable names a file; without it the test does
        // nothing here.
        if (const char* keep = std::getenv("KELVRA_DIALOG_SCREENSHOT")) dialog->grab().save(keep);
        // The new size is given just before a rejection, so it has to be kept even when no file is
        // opened.
        dialog->resize(1000, 640);
        dialog->reject();
    });
    window->run_command(id::kOpen);
    EXPECT_GE(opened.width(), 800);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(window->core().file_dialog_size, (viewer::Size{1000, 640}));

    // The picture dialog too opens at it; closing keeps it for the next start.
    on_window("openDialog", [&](QWidget* w) {
        opened = w->size();
        qobject_cast<QDialog*>(w)->reject();
    });
    window->run_command(id::kSelectBGImage);
    EXPECT_EQ(opened, QSize(1000, 640));
    window->close();
    // After the keys of the table.
    const std::string saved = settings_text();
    const auto size_at = saved.find("\nFileDialogWidth= 1000\nFileDialogHeight= 640\n");
    EXPECT_NE(size_at, std::string::npos) << saved;
    // find returns the largest possible value when it finds nothing, so this check also fails if
    // the last custom colour is missing from the file.
    EXPECT_LT(saved.find("CustomColorC15="), size_at);
    // A second window in the same test stands for a restart: it has to take the size from the
    // settings written by the close above.
    make_window();
    show();
    EXPECT_EQ(window->core().file_dialog_size, (viewer::Size{1000, 640}));
}

// What the prompt looked like while it was open, copied out because the box is gone when the
// checks run. The three flags start at the values the test rejects, so an answer that never ran
// cannot pass.
struct PromptSeen {
    QRect frame, edit, ok, cancel, prompt;
    QSize size;
    QString title, selected, prompt_text;
    bool window_enabled = false, modal = true, spun = false;
};

TEST_F(Dialogs, TheValuePromptIsTheNarrowBoxBesideTheWindow) {
    show();
    window->run_command(id::kSpin);
    PromptSeen seen;
    on_window(viewer_qt::kValuePromptName, [&](QWidget* box) {
        seen.frame = box->frameGeometry();
        seen.size = box->size();
        seen.title = box->windowTitle();
        auto* edit = box->findChild<QLineEdit*>("value");
        seen.edit = edit->geometry();
        seen.selected = edit->selectedText();
        seen.ok = box->findChild<QPushButton*>("ok")->geometry();
        seen.cancel = box->findChild<QPushButton*>("cancel")->geometry();
        seen.prompt = box->findChild<QLabel*>("prompt")->geometry();
        seen.prompt_text = box->findChild<QLabel*>("prompt")->text();
        seen.window_enabled = window->isEnabled();
        seen.modal = QApplication::activeModalWidget() != nullptr;
        // The command is still waiting inside the prompt here, so a changed point shows that
        // timers go on being served meanwhile.
        const auto before = points();
        for (int i = 0; i < 150 && same_xyz(before, points()); ++i)
            QTest::qWait(20); // the spin timer keeps turning
        seen.spun = !same_xyz(before, points());
        QTest::keyClicks(edit, "5"); // replaces the selected default
        QTest::keyClick(edit, Qt::Key_Return);
    });
    window->run_command(id::kPointSize);
    EXPECT_EQ(window->core().settings.rs.PointSize, 5);
    EXPECT_EQ(seen.frame.topLeft(), window->frameGeometry().topLeft() + QPoint(100, 100));
    EXPECT_EQ(seen.size, QSize(200, 70));
    EXPECT_EQ(seen.title, "Point Size");
    // The default has its leading blank and is wholly selected, which is why typing "5" gives 5
    // and not 25.
    EXPECT_EQ(seen.selected, " 2");
    EXPECT_EQ(seen.edit, QRect(8, 34, 100, 24));
    EXPECT_EQ(seen.ok, QRect(120, 10, 60, 20));
    EXPECT_EQ(seen.cancel, QRect(120, 38, 60, 20));
    // The label covers x 8 to 113 and y 2 to 32, so it ends short of the buttons at x 120 and of
    // the field at y 34.
    EXPECT_EQ(seen.prompt, QRect(8, 2, 106, 31)); // above the field, beside the buttons
    EXPECT_EQ(seen.prompt_text, "Pixels, 1 or more");
    // Although the command waits for an answer, the prompt neither disables the main window nor
    // counts as modal.
    EXPECT_TRUE(seen.window_enabled);
    EXPECT_FALSE(seen.modal);
    EXPECT_TRUE(seen.spun);
    // The menu entry carries the current value, so it must have been rewritten after the prompt
    // was confirmed.
    EXPECT_EQ(window->settings_menu().items.at(id::kPointSize)->text(), "Point Size  (5) ...");
}

TEST_F(Dialogs, EveryOtherWayOutOfAPromptChangesNothing) {
    show();
    // Escape, the Cancel button and the close box; after each of them the distance must still be
    // 1.
    const std::vector<std::function<void(QWidget*)>> ways = {
        [](QWidget* box) { QTest::keyClick(box->findChild<QLineEdit*>("value"), Qt::Key_Escape); },
        [](QWidget* box) {
            QTest::mouseClick(box->findChild<QPushButton*>("cancel"), Qt::LeftButton);
        },
        [](QWidget* box) { box->close(); }, // the close box
    };
    for (std::size_t i = 0; i < ways.size(); ++i) {
        on_window(viewer_qt::kValuePromptName, ways[i]);
        window->run_command(id::kMoveDistance);
        EXPECT_EQ(window->core().settings.rs.MoveDistance, 1) << i;
    }
    // A text without a number is refused in the box: OK is unavailable, and
    // Enter and a click on it do nothing, until a number is typed.
    window->core().settings.rs.MoveDistance = 4;
    std::vector<bool> ok_enabled;
    bool still_open = false;
    on_window(viewer_qt::kValuePromptName, [&](QWidget* box) {
        auto* edit = box->findChild<QLineEdit*>("value");
        auto* ok = box->findChild<QPushButton*>("ok");
        ok_enabled.push_back(ok->isEnabled()); // " 4"
        // Both texts are followed by Enter and by a click on OK, and neither may close the box, or
        // the later steps would have no prompt to work on.
        for (const char* text : {"", "abc"}) {
            edit->setText(text);
            ok_enabled.push_back(ok->isEnabled());
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        still_open = box->isVisible();
        edit->setText("0");
        ok_enabled.push_back(ok->isEnabled());
        QTest::keyClick(edit, Qt::Key_Return); // out of range: the lowest value
    });
    window->run_command(id::kMoveDistance);
    // In order: the offered " 4", the empty text, "abc" and "0". A number out of range still
    // enables OK, because it is corrected and not refused.
    EXPECT_EQ(ok_enabled, (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(still_open);
    EXPECT_EQ(window->core().settings.rs.MoveDistance, 1);
}

TEST_F(Dialogs, APromptOffTheScreenCentresAndASecondMayOpenOverTheFirst) {
    show();
    // A prompt normally opens 100 pixels right of the window's corner, here at -150 + 100 = -50,
    // which is off the screen, so it has to be centred instead.
    window->move(-150, 300);
    QCoreApplication::processEvents();
    QPoint centre;
    on_window(viewer_qt::kValuePromptName, [&](QWidget* first) {
        centre = first->frameGeometry().center();
        // Registered from within the first answer, while the first prompt is open. Both boxes have
        // the same object name, so the title is given to pick out the second.
        on_window(
            viewer_qt::kValuePromptName,
            [](QWidget* second) {
                QTest::keyClicks(second->findChild<QLineEdit*>("value"), "7");
                QTest::keyClick(second->findChild<QLineEdit*>("value"), Qt::Key_Return);
            },
            "Move Distance");
        // Returns once the second prompt is answered; the first is still open and is then
        // completed with its own value.
        window->run_command(id::kMoveDistance);
        first->findChild<QLineEdit*>("value")->selectAll();
        QTest::keyClicks(first->findChild<QLineEdit*>("value"), "0.5");
        QTest::keyClick(first->findChild<QLineEdit*>("value"), Qt::Key_Return);
    });
    window->run_command(id::kAngle);
    const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
    // A few pixels are allowed, since halving odd widths and heights rounds.
    EXPECT_LE((centre - screen).manhattanLength(), 4);
    EXPECT_EQ(window->core().settings.rs.MoveDistance, 7);
    EXPECT_FLOAT_EQ(window->core().settings.Angle, 0.5f);
}

// The help page goes to the desktop's launcher; when there is none, or it
// finds no browser, the page shows in the program's own window, which says
// where the file is.
TEST_F(Dialogs, HelpWithNoBrowserShowsThePageInAWindowOfItsOwn) {
    fs::create_directories(root / "help");
    touch(root / "help" / "index.html", "<html><body><h1>Kelvra help</h1><p>Drag to turn.</p>"
                                        "</body></html>");
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    // The search path holds this one folder for the test, so a launcher installed on the machine
    // is not found and no real browser opens. The scripts therefore name their programs by full
    // path.
    const ScopedEnvironment path("PATH", bin.string());
    show();
    // Puts a fresh launcher in place for a case, or leaves none when the script is null. The old
    // one is removed first, so nothing carries over from the case before.
    auto launcher = [&](const char* script) {
        fs::remove(bin / "xdg-open");
        if (!script) return;
        touch(bin / "xdg-open", std::string("#!/bin/sh\n") + script + "\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    };
    auto help_window = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == viewer_qt::kHelpWindowName && w->isVisible()) return w;
        // The cast gives both returns the same type, which a lambda without a stated return type
        // needs.
        return static_cast<QWidget*>(nullptr);
    };
    const struct {
        const char* name;
        const char* script; // null: no launcher at all
        bool own_window;
    } cases[] = {
        {"no launcher", nullptr, true},
        {"no browser", "echo 'xdg-open: no method available' >&2; exit 3", true},
        {"a browser took it", "/usr/bin/touch \"$0.opened\"; exit 0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launcher(c.script);
        window->run_command(id::kHelp);
        QWidget* own = nullptr;
        const fs::path opened = bin / "xdg-open.opened";
        // Whichever comes first ends the wait, the program's own window or the launcher's mark,
        // with 5 seconds as the limit.
        for (int i = 0; i < 250 && !(own = help_window()) && !fs::exists(opened); ++i)
            QTest::qWait(20);
        if (!c.own_window) {
            QTest::qWait(100); // the launcher's end, which must open nothing
            own = help_window();
            EXPECT_EQ(own, nullptr);
            EXPECT_TRUE(fs::exists(opened));
            continue;
        }
        ASSERT_NE(own, nullptr);
        auto* page = own->findChild<QTextBrowser*>("helpPage");
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->toPlainText().contains("Drag to turn."));
        auto* where = own->findChild<QLabel*>("helpLocation");
        ASSERT_NE(where, nullptr);
        EXPECT_TRUE(where->text().contains(
            QString::fromStdString((root / "help" / "index.html").string())));
        // Closed before the next case, or help_window would find this window again and take it for
        // a new one.
        own->close();
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace viewer_test
