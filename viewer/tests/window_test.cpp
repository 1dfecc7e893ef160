// The Qt edge on the offscreen platform: the real main window over the real
// engine, driven by synthetic input.
#include "core/controls.h"
#include "qt/canvas_widget.h"
#include "qt/data_list.h"
#include "qt/main_window.h"
#include "qt_environment.h"
#include "window_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

namespace viewer_test {
namespace {

namespace id = viewer::id;

// Runs during static initialisation, before the tests start, which is when GoogleTest needs an
// environment registered. GoogleTest takes ownership of the object, so nothing here deletes it;
// the pointer exists only to give the call a place to run.
const auto* const qt_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using Window = WindowTest;

TEST_F(Window, ToolbarButtonsInOrderWithCaptionsIconsAndTooltips) {
    show();
    const QList<QAction*> actions = window->toolbar().bar->actions();
    const auto table = viewer::toolbar_buttons();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        QAction* a = actions[static_cast<qsizetype>(i)];
        const viewer::ToolButton& b = table[i];
        if (b.style == viewer::ButtonStyle::Separator) {
            EXPECT_TRUE(a->isSeparator()) << i;
            EXPECT_EQ(window->toolbar().bar->widgetForAction(a)->sizeHint().width(), 20);
            continue;
        }
        EXPECT_EQ(a->data().toInt(), b.id);
        EXPECT_EQ(a->text().toStdString(), b.caption);
        EXPECT_FALSE(a->icon().pixmap(24, 24).isNull()) << b.icon;
        EXPECT_EQ(a->isCheckable(), b.style == viewer::ButtonStyle::Check ||
                                        b.style == viewer::ButtonStyle::CheckGroup);
        // The tooltip that hovering shows.
        auto* widget = button_widget(b.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // Hiding a tip may leave its text readable for a moment, and for a button without a
        // tooltip that text would be taken for its own.
        QToolTip::hideText();
        // Let the last tip fade out, however long a busy machine takes.
        if (b.tooltip.empty())
            EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 10000));
        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(widget, &hover);
        EXPECT_EQ(QToolTip::text().toStdString(), b.tooltip) << b.caption;
    }
    EXPECT_EQ(window->toolbar().bar->iconSize(), QSize(24, 24));
    EXPECT_EQ(window->toolbar().settings, button_widget(id::kSettings));
    EXPECT_EQ(window->toolbar().settings->popupMode(), QToolButton::MenuButtonPopup);
}

TEST_F(Window, TheSettingsArrowOpensTheMenuBelowTheButton) {
    show();
    window->move(0, 0);
    QToolButton* settings = window->toolbar().settings;
    QMenu* menu = window->settings_menu().menu;
    // The 26 entries, then a section of the commands beyond them.
    ASSERT_GT(menu->actions().size(), 27);
    // The entries hold indices 0 to 25 and the separator 26, so more than 27 actions means that at
    // least one further command follows.
    EXPECT_EQ(menu->actions()[3]->isSeparator(), true);
    EXPECT_EQ(menu->actions()[25]->text(), "Rotation Interval  (50.0) ...");
    EXPECT_TRUE(menu->actions()[26]->isSeparator());
    EXPECT_EQ(menu->actions()[2]->text(), "File:  ");
    EXPECT_TRUE(menu->actions()[1]->isChecked()); // Sphere

    bool opened = false;
    QRect where;
    // The menu runs its own event loop inside the click below, which returns only once the menu
    // has closed. The timer is therefore set beforehand; it notes the state and closes the menu,
    // and without it the click would wait forever.
    QTimer::singleShot(200, [&] {
        opened = QApplication::activePopupWidget() == menu;
        where = menu->geometry();
        menu->close();
    });
    // The arrow is the button's right-hand part.
    QTest::mouseClick(settings, Qt::LeftButton, {},
                      QPoint(settings->width() - 4, settings->height() / 2));
    EXPECT_TRUE(opened);
    // At the button's bottom-left corner where the screen has room for it; Qt
    // keeps a menu on screen otherwise (the offscreen screen is 800 x 600).
    const QRect screen = settings->screen()->geometry();
    const QPoint corner = settings->mapToGlobal(QPoint(0, settings->height()));
    // QRect::bottom() is the last row inside, so adding 1 gives the edge: on a screen 600 high it
    // is 599 + 1 = 600. A menu that ends exactly there still fits.
    if (corner.y() + where.height() <= screen.bottom() + 1) {
        EXPECT_GE(where.top(), corner.y() - 1);
    }
    if (corner.x() + where.width() <= screen.right() + 1) {
        EXPECT_NEAR(where.left(), corner.x(), 2);
    }
}

TEST_F(Window, ButtonStatesFollowTheCommands) {
    show();
    EXPECT_TRUE(button(id::kSurface)->isChecked());
    // Lines, Points and Surface exclude one another, so choosing one has to clear the button that
    // was down.
    QTest::mouseClick(button_widget(id::kLines), Qt::LeftButton);
    EXPECT_EQ(window->core().settings.rs.Details, 2);
    EXPECT_TRUE(button(id::kLines)->isChecked());
    EXPECT_FALSE(button(id::kPoints)->isChecked());
    EXPECT_FALSE(button(id::kSurface)->isChecked());
    QTest::mouseClick(button_widget(id::kLines), Qt::LeftButton); // clicking it again keeps it
    EXPECT_TRUE(button(id::kLines)->isChecked());

    QTest::mouseClick(button_widget(id::kRotateX), Qt::LeftButton);
    EXPECT_EQ(window->core().settings.RotateX, 0);
    EXPECT_FALSE(button(id::kRotateX)->isChecked());

    EXPECT_FALSE(button(id::kSpin)->isChecked());
    QTest::mouseClick(button_widget(id::kSpin), Qt::LeftButton);
    EXPECT_TRUE(button(id::kSpin)->isChecked());
    EXPECT_TRUE(window->spin_timer().isActive());
    EXPECT_EQ(window->spin_timer().interval(), 50);

    const int canvas_width = window->canvas()->width();
    EXPECT_FALSE(window->data_list()->isVisible());
    QTest::mouseClick(button_widget(id::kShowData), Qt::LeftButton);
    EXPECT_TRUE(window->data_list()->isVisible());
    EXPECT_TRUE(button(id::kShowData)->isChecked());
    EXPECT_EQ(window->canvas()->width(), canvas_width - 205);

    // Choosing the cube has to move the check mark away from the sphere, and the title names a
    // built-in shape in angle brackets.
    window->settings_menu().items.at(id::kCube)->trigger();
    EXPECT_EQ(window->windowTitle(), "Kelvra Demo  v2.0   DLL v2.0     <Cube>");
    EXPECT_TRUE(window->settings_menu().items.at(id::kCube)->isChecked());
    EXPECT_FALSE(window->settings_menu().items.at(id::kSphere)->isChecked());
}

TEST_F(Window, SpinButtonShowsASpinningStart) {
    // SetUp has already built the window, so the file must be written before show(), whose call to
    // start() comes after it and can pick the setting up.
    write_settings("Spin=1\n");
    show();
    EXPECT_TRUE(button(id::kSpin)->isChecked());
    EXPECT_TRUE(window->spin_timer().isActive());
}

TEST_F(Window, ADragTurnsTheModelAndAReleaseAnywhereEndsIt) {
    show();
    // Both turns begin from the same reset pose, the dragged one and the direct one, as otherwise
    // their points could not be compared.
    window->run_command(id::kReset);
    const auto before = points();
    viewer_qt::CanvasWidget* canvas = window->canvas();
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(canvas, QPoint(100, 95));
    const auto dragged = points();
    // The same turn made directly: 5 pixels up is +0.1 radians about X.
    window->run_command(id::kReset);
    // The product is formed in long double and rounded to float once; rounding in other places
    // could shift the last bit of the angle and so the points.
    float angle = static_cast<float>(static_cast<long double>(0.02f) * 5);
    stl_RotateAboutXAxis(&angle);
    EXPECT_TRUE(same_xyz(dragged, points()));
    EXPECT_FALSE(same_xyz(dragged, before));

    // Out of the window and released there: the grab still ends the drag.
    QTest::mouseMove(canvas, QPoint(-400, 900));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(-400, 900));
    EXPECT_FALSE(window->core().dragging);
    const auto after = points();
    QTest::mouseMove(canvas, QPoint(50, 50));
    EXPECT_TRUE(same_xyz(points(), after));
}

TEST_F(Window, AWheelEventZoomsOneStep) {
    show();
    const auto before = points();
    // An angle delta of 240 is two notches of 120, yet the zoom expected below is a single factor
    // of 1.05, so an X of 100 becomes 105: this event counts as one step.
    QWheelEvent wheel(QPointF(50, 50), window->canvas()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window->canvas(), &wheel);
    const auto after = points();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_FLOAT_EQ(after[i].X, before[i].X * 1.05f);
}

TEST_F(Window, ShortcutsWorkWhileTheListHasTheFocus) {
    write_settings("ShowData=1\n");
    show();
    // The list can hold the keyboard focus only inside the active window, so the test waits for
    // activation before it sets the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->data_list()->setFocus();
    ASSERT_TRUE(window->data_list()->hasFocus());
    const auto before = points();
    QTest::keyClick(window->data_list(), Qt::Key_Left);
    const auto after = points();
    EXPECT_FLOAT_EQ(after[0].X, before[0].X - 1);
    QTest::keyClick(window->data_list(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(window->core().settings.rs.GradientDir, 4);
    QTest::keyClick(window->data_list(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(window->windowTitle().endsWith(" seconds"));
    EXPECT_EQ(window->shortcuts().size(), 9u);
}

TEST_F(Window, ADropOfThreeFilesLoadsTheFirst) {
    show();
    std::vector<fs::path> files = {root / "first.stl", root / "second.stl", root / "third.stl"};
    // The files are written with 1, 2 and 3, so they differ, and the point count of 3 at the end
    // tells together with the path which one was loaded.
    for (int i = 0; i < 3; ++i) write_stl(files[i], i + 1);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(files[0].string())),
                  QUrl::fromLocalFile(QString::fromStdString(files[1].string())),
                  QUrl::fromLocalFile(QString::fromStdString(files[2].string()))});
    // Qt delivers a drop only where the drag was accepted on entry, so both events are sent in
    // that order. They refer to data without owning it, so it has to outlive them.
    QDragEnterEvent enter(QPoint(100, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    EXPECT_EQ(std::string(window->core().settings.rs.CFN), files[0].string());
    EXPECT_EQ(stl_GetPointCount(), 3);
    EXPECT_EQ(window->windowTitle().toStdString(),
              "Kelvra Demo  v2.0   DLL v2.0     " + files[0].string());
}

TEST_F(Window, ResizingRefitsTheCanvasAndTheFrame) {
    show();
    window->resize(900, 700);
    QCoreApplication::processEvents();
    // The canvas keeps margins of 5 at the left, right and bottom and 60 at the top: 900 - 5 - 5 =
    // 890 and 700 - 60 - 5 = 635.
    EXPECT_EQ(window->canvas()->geometry(), QRect(5, 60, 890, 635));
    EXPECT_EQ(window->canvas()->image().size(), QSize(890, 635));
    EXPECT_EQ(window->toolbar().bar->width(), 900);
    // The sphere is fitted into the new frame: it reaches beyond the old one.
    float widest = 0;
    for (const PointRecord& p : points()) widest = std::max(widest, std::fabs(p.Y));
    // The fit radius is 0.45 x 635 = 285.75 in the new frame, against 0.45 x 535 = 240.75 in the
    // old, so a sphere that was not refitted would fail here.
    EXPECT_GT(widest, 535 * 0.45f);
}

TEST_F(Window, CopyPutsTheCanvasPictureOnTheClipboard) {
    show();
    window->run_command(id::kCopy);
    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage& shown = window->canvas()->image();
    ASSERT_EQ(copied.size(), shown.size());
    // Samples near two corners and at the centre; the mask compares red, green and blue and
    // ignores the alpha byte, which may not survive the clipboard.
    for (QPoint p : {QPoint(3, 3), QPoint(shown.width() / 2, shown.height() / 2),
                     QPoint(shown.width() - 4, shown.height() - 4)})
        EXPECT_EQ(copied.pixel(p) & 0xFFFFFF, shown.pixel(p) & 0xFFFFFF) << p.x() << "," << p.y();
}

} // namespace
} // namespace viewer_test
