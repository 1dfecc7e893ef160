// The Mesh Report window in the real main window: opened by its shortcut,
// not modal, its text selectable; it follows the model, measures a large one
// on another thread while the canvas goes on drawing, and never shows the
// figures of a model that has gone.
#include "core/controls.h"
#include "core/model_sources.h"
#include "mesh_fixtures.h"
#include "qt/canvas_widget.h"
#include "qt/mesh_report_window.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <cmath>

namespace viewer_test {
namespace {

namespace id = viewer::id;
using MeshReport = WindowTest;

// A closed torus of about `facets` facets, one shell.
fixtures::Facets torus(int around, int across) {
    auto at = [&](int i, int j) {
        const double a = 2 * M_PI * (i % around) / around, b = 2 * M_PI * (j % across) / across;
        const double r = 100 + 30 * std::cos(b);
        return fixtures::Vec{static_cast<float>(r * std::cos(a)),
                             static_cast<float>(r * std::sin(a)),
                             static_cast<float>(30 * std::sin(b))};
    };
    fixtures::Facets f;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            f.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            f.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return f;
}

// The report's text once the window has measured.
QString settled_text(viewer_qt::MeshReportWindow* report) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !report->measuring(); }, 20000));
    QCoreApplication::processEvents(); // the result, posted back
    return report->text();
}

// Each opening puts it beside the main window: to the right where it fits,
// else to the left, top edges level; never in a corner of the screen.
TEST_F(MeshReport, OpensBesideTheMainWindow) {
    show();
    window->run_command(id::kMeshReport);
    viewer_qt::MeshReportWindow* report = window->mesh_report();
    ASSERT_NE(report, nullptr);
    settled_text(report);
    report->close();
    // A main window narrow enough to leave room on either side of it.
    const QRect screen = window->screen()->availableGeometry();
    const int width = screen.width() - report->frameGeometry().width() - 40;
    window->resize(width, 200);
    for (const int left : {screen.left(), screen.right() + 1 - width - 10}) {
        window->move(left, screen.top() + 40);
        QCoreApplication::processEvents();
        window->run_command(id::kMeshReport);
        settled_text(report);
        const QRect main = window->frameGeometry(), beside = report->frameGeometry();
        // Within the few pixels of a frame the window manager draws later.
        if (left == screen.left())
            EXPECT_NEAR(beside.left(), main.right() + 1 + 8, 4);
        else
            EXPECT_NEAR(beside.right() + 1 + 8, main.left(), 4);
        EXPECT_EQ(beside.top(), main.top());
        report->close();
    }
}

TEST_F(MeshReport, CtrlIOpensAWindowThatIsNotModalWithSelectableText) {
    show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier);
    viewer_qt::MeshReportWindow* report = window->mesh_report();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->windowModality(), Qt::NonModal);
    EXPECT_TRUE(report->isWindow());
    EXPECT_NE(report->minimumSize(), report->maximumSize()); // resizable
    EXPECT_EQ(report->windowTitle(), "Mesh Report - Sphere");

    const QString text = settled_text(report);
    EXPECT_TRUE(text.contains(QRegularExpression("Facets: +800\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Vertices: +402\n")));
    EXPECT_TRUE(text.contains("closed and consistently oriented"));
    EXPECT_TRUE(text.contains("units as in the file; most STL files use millimetres"));
    auto* view = report->findChild<QPlainTextEdit*>("meshReportText");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_TRUE(view->textInteractionFlags() & Qt::TextSelectableByMouse);

    // The main window goes on taking commands while the report is open.
    window->run_command(id::kCube);
    EXPECT_EQ(stl_GetTriangleCount(), 12);
}

TEST_F(MeshReport, FollowsTheModelOnScreen) {
    show();
    window->run_command(id::kMeshReport);
    viewer_qt::MeshReportWindow* report = window->mesh_report();
    ASSERT_NE(report, nullptr);
    settled_text(report);

    window->run_command(id::kCube);
    EXPECT_EQ(report->windowTitle(), "Mesh Report - Cube");
    QString text = settled_text(report);
    EXPECT_TRUE(text.contains(QRegularExpression("Facets: +12\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Volume: +1000000\n"))) << text.toStdString();

    fixtures::Facets open = fixtures::cube();
    open.pop_back();
    const std::string path = (root / "open.stl").string();
    fixtures::write_binary_stl(path, open);
    viewer::drop_files(window->core(), {path});
    EXPECT_EQ(report->windowTitle(), "Mesh Report - open.stl");
    text = settled_text(report);
    EXPECT_TRUE(text.contains("not closed: 3 open edges (holes)")) << text.toStdString();

    // Closed, it waits; opened again, it shows the model of the moment.
    report->close();
    window->run_command(id::kSphere);
    window->run_command(id::kMeshReport);
    text = settled_text(report);
    EXPECT_TRUE(text.contains(QRegularExpression("Facets: +800\n"))) << text.toStdString();
}

// A model large enough to take a while: the canvas draws meanwhile, and a
// model built while it is measured stops that measurement, whose figures
// never show.
TEST_F(MeshReport, ALargeModelIsMeasuredAsideAndAModelGoneIsNeverShown) {
    const std::string big = (root / "torus.stl").string();
    fixtures::write_binary_stl(big, torus(800, 400)); // 640 000 facets
    show();
    viewer::drop_files(window->core(), {big});
    window->run_command(id::kMeshReport);
    viewer_qt::MeshReportWindow* report = window->mesh_report();
    ASSERT_NE(report, nullptr);
    int frames = 0;
    while (report->measuring() && frames < 3) {
        window->run_command(id::kMoveLeft); // moved and drawn
        ++frames;
    }
    QString text = settled_text(report);
    EXPECT_TRUE(text.contains(QRegularExpression("Facets: +640,000\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Shells: +1\n")));

    // Again, and at once another model: only the new one's figures show.
    for (int round = 0; round < 3; ++round) {
        viewer::drop_files(window->core(), {big});
        window->run_command(id::kCube);
        text = settled_text(report);
        EXPECT_TRUE(text.contains(QRegularExpression("Facets: +12\n"))) << text.toStdString();
    }
}

// The faults' places are listed; choosing one brings it to the picture's
// centre; "Show on model" and the Show Faults command are one switch, and
// with it on a new model is measured with the window closed.
TEST_F(MeshReport, ListsTheFaultsGoesToThemAndShowsThemOnTheModel) {
    fixtures::Facets open = fixtures::cube();
    open.pop_back();
    const std::string path = (root / "open.stl").string();
    fixtures::write_binary_stl(path, open);
    show();
    viewer::drop_files(window->core(), {path});
    window->run_command(id::kMeshReport);
    viewer_qt::MeshReportWindow* report = window->mesh_report();
    ASSERT_NE(report, nullptr);
    settled_text(report);
    QListWidget* list = report->fault_list();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Open edge 1 of 3");

    const QImage before = window->canvas()->image().copy();
    emit list->itemActivated(list->item(1));
    kelvra_fault_place place;
    ASSERT_TRUE(kelvra_get_fault_place(1, &place));
    EXPECT_NEAR(place.center[0], 0, 1e-2);
    EXPECT_NEAR(place.center[1], 0, 1e-2);
    EXPECT_NE(window->canvas()->image(), before); // drawn again, closer

    auto* on_model = report->findChild<QCheckBox*>("showFaults");
    ASSERT_NE(on_model, nullptr);
    EXPECT_FALSE(on_model->isChecked());
    on_model->click();
    EXPECT_EQ(window->core().settings.ShowFaults, 1);
    window->run_command(id::kShowFaults);
    EXPECT_FALSE(on_model->isChecked());
    window->run_command(id::kShowFaults);
    EXPECT_TRUE(on_model->isChecked());

    // Closed, it still measures a new model for its faults.
    report->close();
    viewer::drop_files(window->core(), {path});
    EXPECT_TRUE(QTest::qWaitFor([&] { return kelvra_fault_places(nullptr, nullptr, nullptr) == 3; },
                                20000));
}

TEST_F(MeshReport, TheWindowGoesWithTheMainWindowEvenWhileMeasuring) {
    const std::string big = (root / "torus.stl").string();
    fixtures::write_binary_stl(big, torus(800, 400));
    show();
    viewer::drop_files(window->core(), {big});
    window->run_command(id::kMeshReport);
    window.reset(); // stops the measurement and waits for it
    QCoreApplication::processEvents();
}

} // namespace
} // namespace viewer_test
