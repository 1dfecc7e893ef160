// Measuring in the real window: the keys and the context menu, clicks and a
// drag on the canvas, and the pictures that Save Picture and Copy Picture
// give while the markers are shown.
#include "core/measure_overlay.h"
#include "qt/canvas_widget.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <cstring>
#include <kelvra/kelvra.h>

namespace viewer_test {
namespace {

using Measure = WindowTest;
namespace id = viewer::id;

// Delivers the event at once, without the event queue, so its effects can be checked on return.
// `held` is the state of the buttons after the event: the left one for a press or a move, none for
// a release.
void send_mouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const QPointF local(at), global(to->mapToGlobal(at));
    QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// The pointer travels in four steps and the last lands exactly on `to`. A drag of 40 pixels moves
// by 10 at a time, so its first step already passes the 4-pixel limit for a click.
void drag(QWidget* canvas, QPoint from, QPoint to) {
    send_mouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int k = 1; k <= 4; ++k)
        send_mouse(canvas, QEvent::MouseMove, from + (to - from) * k / 4, Qt::LeftButton);
    send_mouse(canvas, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Counts pixels whose colour differs, with alpha masked off. Sizes that differ give -1, which
// fails both the "more than 100" and the "exactly 0" checks of the test.
int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return n;
}

// The steps build on each other: the two points picked first are still needed for the pictures and
// the copied text, and the keys at the end switch off what was switched on before.
TEST_F(Measure, KeysClicksAndADragOnTheCanvasAndThePicturesThatShowThem) {
    show();
    viewer::Viewer& v = window->core();
    QWidget* canvas = window->canvas();
    const QAction* measure = window->more_commands().actions.at(id::kMeasure);
    QTest::keyClick(window.get(), Qt::Key_M);
    EXPECT_TRUE(v.measuring);
    EXPECT_TRUE(measure->isChecked());

    const QPoint centre(canvas->width() / 2, canvas->height() / 2);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, centre);
    drag(canvas, centre + QPoint(0, 30), centre + QPoint(2, 31)); // under 4 pixels: a click
    ASSERT_EQ(v.measurement.points.size(), 2u);
    kelvra_view before, after;
    kelvra_view_get(&before);
    drag(canvas, centre, centre + QPoint(40, 0));
    kelvra_view_get(&after);
    EXPECT_NE(std::memcmp(before.linear, after.linear, sizeof before.linear), 0);
    EXPECT_EQ(v.measurement.points.size(), 2u);

    // The markers and the readout go with the pictures, not into the frame.
    const QImage frame = window->canvas()->image().copy();
    const std::string shot = (root / "measured.png").string();
    ASSERT_TRUE(v.ui.write_picture(shot, viewer::PictureFormat::Png));
    EXPECT_GT(differing(QImage(QString::fromStdString(shot)), frame), 100);
    // Emptied first, so that an image left from earlier can't pass for the one copied here.
    QGuiApplication::clipboard()->clear();
    window->run_command(id::kCopy);
    EXPECT_GT(differing(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                        frame),
              100);
    window->run_command(id::kCopyMeasurements);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              viewer::measurement_text(v.measurement));

    // Escape clears the points but leaves measure mode on, which is why M further down switches it
    // off.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(v.measurement.points.empty());
    QTest::keyClick(window.get(), Qt::Key_D);
    EXPECT_TRUE(v.dimensions);
    EXPECT_TRUE(window->more_commands().actions.at(id::kDimensions)->isChecked());
    QTest::keyClick(window.get(), Qt::Key_M);
    QTest::keyClick(window.get(), Qt::Key_D);
    EXPECT_FALSE(measure->isChecked());
    // Both off: the saved picture is the frame, pixel for pixel.
    ASSERT_TRUE(v.ui.write_picture(shot, viewer::PictureFormat::Png));
    // The file is written over the earlier one, so a picture that still held markers or sizes
    // would show up here as differing pixels.
    EXPECT_EQ(differing(QImage(QString::fromStdString(shot)), window->canvas()->image()), 0);
}

} // namespace
} // namespace viewer_test
