// The data list on its own, over rows it makes up as it is asked: any count,
// nothing kept per row, the list view's keys, wheel, scroll bar and selection;
// and in the main window over the engine's cube.
#include "core/data_views.h"
#include "core/model_sources.h"
#include "qt/data_list.h"
#include "settings/number_format.h"
#include "window_fixture.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <set>

namespace viewer_test {
namespace {

namespace id = viewer::id;

constexpr int64_t kLargest = 2 * int64_t{INT32_MAX}; // points + triangles at their limits

class List : public ::testing::Test {
  protected:
    void SetUp() override {
        list.resize(200, 300);
        list.set_cell_text([this](int64_t row, int column) -> std::optional<std::string> {
            asked.insert(row);
            ++cells;
            return std::to_string(row) + ":" + std::to_string(column);
        });
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // Paints once and returns the rows asked for.
    std::set<int64_t> paint() {
        asked.clear();
        cells = 0;
        list.viewport()->repaint();
        return asked;
    }
    void key(Qt::Key k) { QTest::keyClick(&list, k); }
    int64_t last_top() const { return list.row_count() - list.page_rows(); }

    viewer_qt::DataList list{nullptr};
    std::set<int64_t> asked;
    int cells = 0;
};

TEST_F(List, PaintsOnlyTheVisibleRowsOfAnyCount) {
    for (int64_t rows : {int64_t{0}, int64_t{5}, int64_t{40'000'000}, kLargest}) {
        list.set_row_count(rows);
        list.scroll_to(rows); // the end
        const std::set<int64_t> rows_asked = paint();
        const int64_t page = list.page_rows();
        EXPECT_LE(static_cast<int64_t>(rows_asked.size()), std::min(rows, page + 1)) << rows;
        if (rows == 0) continue;
        EXPECT_EQ(*rows_asked.rbegin(), rows - 1);
        // The six columns of each row, those inside the list's width only.
        EXPECT_LE(cells, static_cast<int>(rows_asked.size()) * 6);
    }
}

TEST_F(List, KeysMoveTheSelectionAndKeepItInView) {
    list.set_row_count(kLargest);
    list.setFocus();
    const int64_t page = list.page_rows();
    const struct {
        Qt::Key key;
        int64_t selected;
        int64_t top;
    } steps[] = {
        {Qt::Key_Down, 0, 0}, // the first press selects the top row
        {Qt::Key_Down, 1, 0},
        {Qt::Key_PageDown, 1 + page, 2},
        {Qt::Key_Up, page, 2},
        {Qt::Key_End, kLargest - 1, kLargest - page},
        {Qt::Key_Up, kLargest - 2, kLargest - page},
        {Qt::Key_PageUp, kLargest - 2 - page, kLargest - 2 - page},
        {Qt::Key_Home, 0, 0},
        {Qt::Key_Up, 0, 0},
    };
    for (const auto& s : steps) {
        key(s.key);
        EXPECT_EQ(list.selected_row(), s.selected) << s.key;
        EXPECT_EQ(list.top_row(), s.top) << s.key;
    }
}

TEST_F(List, TheScrollBarReachesEveryRow) {
    list.set_row_count(kLargest);
    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_EQ(list.top_row(), last_top());
    // Its arrows and page clicks move by whole rows, however many a bar unit is.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(list.top_row(), last_top() - 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(list.top_row(), last_top() - 1 - list.page_rows());
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(list.top_row(), last_top() - list.page_rows());
    bar->setValue(bar->maximum() / 2);
    EXPECT_NEAR(static_cast<double>(list.top_row()), kLargest / 2.0, kLargest / 1e8);
    bar->setValue(0);
    EXPECT_EQ(list.top_row(), 0);
    // Fewer rows than the bar counts: one unit is one row.
    list.set_row_count(1000);
    EXPECT_EQ(bar->maximum(), 1000 - list.page_rows());
    bar->setValue(17);
    EXPECT_EQ(list.top_row(), 17);
}

TEST_F(List, TheWheelScrollsThreeRowsANotch) {
    list.set_row_count(1000);
    auto turn = [&](int delta) {
        QWheelEvent wheel(QPointF(50, 50), list.mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list.viewport(), &wheel);
        EXPECT_TRUE(wheel.isAccepted()); // it goes no further (the window would zoom)
    };
    turn(-120);
    EXPECT_EQ(list.top_row(), 3);
    turn(-60); // half a notch waits for the other half
    EXPECT_EQ(list.top_row(), 3);
    turn(-60);
    EXPECT_EQ(list.top_row(), 6);
    turn(360);
    EXPECT_EQ(list.top_row(), 0);
}

TEST_F(List, AClickSelectsAndTheSelectionStaysShownWithoutTheFocus) {
    list.set_row_count(100);
    const int h = list.row_height();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(30, 2 * h + h / 2));
    EXPECT_EQ(list.selected_row(), 2);
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    elsewhere.setFocus();
    QCoreApplication::processEvents();
    const QImage shown = list.viewport()->grab().toImage();
    const QColor highlight = list.palette().color(QPalette::Inactive, QPalette::Highlight);
    EXPECT_EQ(shown.pixel(list.viewport()->width() - 3, 2 * h + 1), highlight.rgb());
    EXPECT_NE(shown.pixel(list.viewport()->width() - 3, 4 * h + 1), highlight.rgb());
    // Fewer rows: a selection beyond them is gone.
    list.set_row_count(2);
    EXPECT_EQ(list.selected_row(), -1);
}

TEST_F(List, ColumnsAreTheSixOfTheTableAndResizable) {
    QHeaderView* header = list.header();
    ASSERT_EQ(header->count(), 6);
    const char* names[] = {"X", "Y", "Z", "R", "G", "B"};
    const int widths[] = {64, 64, 64, 45, 45, 45};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(header->model()->headerData(i, Qt::Horizontal).toString(), names[i]);
        EXPECT_EQ(header->sectionSize(i), widths[i]);
        EXPECT_EQ(header->sectionResizeMode(i), QHeaderView::Interactive);
    }
    // 327 pixels in a 200-pixel list: it scrolls sideways, header and rows together.
    QScrollBar* bar = list.horizontalScrollBar();
    EXPECT_EQ(bar->maximum(), 327 - list.viewport()->width());
    header->resizeSection(0, 164);
    EXPECT_EQ(bar->maximum(), 427 - list.viewport()->width());
    bar->setValue(100);
    EXPECT_EQ(header->sectionViewportPosition(1), 64);
}

TEST_F(List, NothingIsPaintedOnceTheCellsAreNotAnswered) {
    list.set_row_count(50);
    list.set_cell_text([this](int64_t, int) -> std::optional<std::string> {
        ++cells;
        return std::nullopt;
    });
    cells = 0;
    list.viewport()->repaint();
    EXPECT_EQ(cells, 1); // the first cell says so; no more are asked for
}

using ListInWindow = WindowTest;

TEST_F(ListInWindow, ShowsTheEnginesCube) {
    write_settings("ShowData=1\n");
    show();
    window->run_command(id::kCube);
    viewer_qt::DataList* list = window->data_list();
    EXPECT_EQ(list->row_count(), 20);
    EXPECT_EQ(list->property("controlId").toInt(), 502);
    EXPECT_EQ(list->geometry(), QRect(5, 60, 200, window->height() - 65));
    // The rows it paints are read from the engine's tables as they are now.
    window->run_command(id::kMoveRight);
    const viewer::Viewer& v = window->core();
    EXPECT_EQ(viewer::list_cell_text(v, 0, 0), viewer::format_mask(v.points[1].X, "0.0"));
    window->run_command(id::kShowData);
    EXPECT_FALSE(list->isVisible());
}

// The coordinate headers say whose coordinates they show, and follow the switch.
TEST_F(ListInWindow, TheHeadersSayWhichCoordinatesTheListShows) {
    write_settings("ShowData=1\nAsIsData=1\n");
    show();
    viewer_qt::DataList* list = window->data_list();
    for (int column : {0, 1, 2})
        EXPECT_TRUE(list->column_tooltip(column).contains("as shown, after the turns")) << column;
    EXPECT_TRUE(list->column_tooltip(1).startsWith("Points: Y "));
    EXPECT_TRUE(list->column_tooltip(5).startsWith("Blue part"));
    window->run_command(id::kAsIsData);
    for (int column : {0, 1, 2})
        EXPECT_TRUE(list->column_tooltip(column).contains("as the model file gives it")) << column;
}

// The list keeps the focus a click gives it: its paging keys scroll it, and
// the arrow keys still move the model.
TEST_F(ListInWindow, KeepsTheFocusAClickGivesItAndPagesWithTheKeys) {
    write_settings("ShowData=1\n");
    show();
    viewer_qt::DataList* list = window->data_list();
    ASSERT_GT(list->row_count(), 1000); // the sphere's points and triangles
    const int h = list->row_height();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(30, h / 2));
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(list->selected_row(), 0);

    const int64_t page = list->page_rows();
    const int64_t last = list->row_count() - 1;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int64_t selected;
    } steps[] = {
        {Qt::Key_PageDown, {}, page},
        {Qt::Key_End, {}, last},
        {Qt::Key_Home, {}, 0},
        {Qt::Key_End, Qt::ControlModifier, last},
        {Qt::Key_Home, Qt::ControlModifier, 0},
    };
    for (const auto& s : steps) {
        QTest::keyClick(QApplication::focusWidget(), s.key, s.modifiers);
        EXPECT_EQ(list->selected_row(), s.selected) << s.key;
        EXPECT_TRUE(list->hasFocus());
    }
    const std::vector<PointRecord> before = points();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_FALSE(same_xyz(points(), before)); // the model moved
    EXPECT_EQ(list->selected_row(), 0);       // the list did not
    EXPECT_TRUE(list->hasFocus());
}

// Seven-digit indices fit their columns when the model loads; the colour
// columns keep their widths.
TEST_F(ListInWindow, IndexColumnsFitTheLargestIndexOfTheModel) {
    write_settings("ShowData=1\n");
    const fs::path big = root / "big.stl";
    write_stl(big, 400'000); // 1,200,000 points
    show();
    viewer_qt::DataList* list = window->data_list();
    QHeaderView* header = list->header();
    EXPECT_EQ(header->sectionSize(0), 64); // the sphere's indices fit the column as it is
    window->core().arguments.clear();
    viewer::drop_files(window->core(), {big.string()});
    ASSERT_EQ(window->core().point_count, 1'200'000);
    const int needed = list->fontMetrics().horizontalAdvance(" 1200000");
    for (int column = 0; column < 3; ++column) {
        EXPECT_GE(header->sectionSize(column), needed + 8) << column;
        const QString shown = list->fontMetrics().elidedText(" 1200000", Qt::ElideRight,
                                                             header->sectionSize(column) - 8);
        EXPECT_EQ(shown, " 1200000");
    }
    for (int column = 3; column < 6; ++column) EXPECT_EQ(header->sectionSize(column), 45);
    // A smaller model again: the columns' own widths.
    window->run_command(id::kCube);
    EXPECT_EQ(header->sectionSize(0), 64);
}

} // namespace
} // namespace viewer_test
