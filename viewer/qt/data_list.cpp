/*
 * Paints a scrolling table straight from a callback, holding no row data. The 64-bit top_ is the
 * true scroll position and the vertical bar only mirrors it, scaled down when the rows are too
 * many. Changes made here reach the bar with syncing_ set, so on_bar_value does not map them back
 * and lose the exact row; the user's bar moves come in through on_bar_action and on_bar_value. The
 * row count, the viewport height and the font decide the last top row, so top_ is clamped before
 * the bars are updated.
 */
#include "qt/data_list.h"

#include "core/data_views.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWheelEvent>
#include <algorithm>

namespace viewer_qt {
namespace {

// The scroll bar's range once the rows outnumber what it can count exactly.
constexpr int64_t kBarRange = int64_t{1} << 30;
// Blank pixels on each side of a cell's text; paintEvent and fit_index_columns both rely on it.
constexpr int kTextMargin = 4;

// a * b / c rounded to the nearest, without overflow for any int64 operands
// of the list (c > 0).
int64_t scale(int64_t a, int64_t b, int64_t c) {
    // A row of 2^33 times the bar's 2^30 is already 2^63, one past int64's maximum. Adding c / 2
    // rounds to nearest only for products that are not negative, which is what the callers pass.
    const __int128 product = static_cast<__int128>(a) * b;
    return static_cast<int64_t>((product + c / 2) / c);
}

} // namespace

DataList::DataList(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    header_model_ = new QStandardItemModel(0, static_cast<int>(viewer::kListColumns.size()), this);
    header_ = new QHeaderView(Qt::Horizontal, this);
    header_->setModel(header_model_);
    header_->setSectionsClickable(false);
    header_->setSectionsMovable(false);
    header_->setHighlightSections(false);
    header_->setStretchLastSection(false);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (std::size_t i = 0; i < viewer::kListColumns.size(); ++i) {
        const viewer::ListColumn& c = viewer::kListColumns[i];
        const int section = static_cast<int>(i);
        header_model_->setHeaderData(section, Qt::Horizontal,
                                     QString::fromUtf8(c.header.data(), c.header.size()));
        header_->resizeSection(section, c.width);
    }
    // A new column width changes the total width, and with it the horizontal range.
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        update_bars();
        viewport()->update();
    });
    // Reserves the strip above the viewport that layout_header places the header in.
    setViewportMargins(0, header_->sizeHint().height(), 0, 0);

    QScrollBar* bar = verticalScrollBar();
    // actionTriggered comes before the bar commits its value and valueChanged after, so
    // on_bar_action can still correct the position.
    connect(bar, &QScrollBar::actionTriggered, this, [this](int action) { on_bar_action(action); });
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) { on_bar_value(value); });
    update_bars();
}

void DataList::set_row_count(int64_t rows) {
    rows_ = std::max<int64_t>(rows, 0);
    if (selected_ >= rows_) selected_ = -1;
    // With 10 rows to a page, going from 100 rows to 50 moves a top row of 90 to 40.
    top_ = std::clamp<int64_t>(top_, 0, last_top());
    update_bars();
    viewport()->update();
}

void DataList::scroll_to(int64_t top) {
    top_ = std::clamp<int64_t>(top, 0, last_top());
    exact_top_.reset();
    // setValue would otherwise call on_bar_value, which maps the rounded value back. With a last
    // top row of 2^32 a bar unit is 4 rows, so row 5 gives value 1 and would return as row 4.
    syncing_ = true;
    verticalScrollBar()->setValue(bar_value(top_));
    syncing_ = false;
    viewport()->update();
}

void DataList::select_row(int64_t row) {
    if (rows_ == 0) return;
    // Out-of-range rows are clamped, so the key handler can pass current - 1 or current + page
    // unchecked.
    selected_ = std::clamp<int64_t>(row, 0, rows_ - 1);
    // Scrolls no further than needed: with top row 10 and a page of 10, selecting row 25 makes 16
    // the top row, and 25 the last one wholly visible.
    const int64_t page = page_rows();
    if (selected_ < top_)
        scroll_to(selected_);
    else if (selected_ >= top_ + page)
        scroll_to(selected_ - page + 1);
    viewport()->update();
}

int DataList::row_height() const {
    return fontMetrics().height() + 3;
}

int64_t DataList::page_rows() const {
    // The division drops a partly visible row; the minimum of 1 keeps paging moving in a viewport
    // shorter than a row.
    return std::max(1, viewport()->height() / row_height());
}

int64_t DataList::row_at(int y) const {
    // Division truncates toward zero, so a small negative y would otherwise hit the top row.
    if (y < 0) return -1;
    const int64_t row = top_ + y / row_height();
    return row < rows_ ? row : -1;
}

int64_t DataList::last_top() const {
    return std::max<int64_t>(rows_ - page_rows(), 0);
}

bool DataList::scaled() const {
    return last_top() > kBarRange;
}

int DataList::bar_value(int64_t top) const {
    return static_cast<int>(scaled() ? scale(top, kBarRange, last_top()) : top);
}

int64_t DataList::top_for(int value) const {
    return scaled() ? scale(value, last_top(), kBarRange) : value;
}

void DataList::update_bars() {
    QScrollBar* v = verticalScrollBar();
    const int64_t page = page_rows();
    // Set before setRange, since narrowing the range can itself change the value and emit
    // valueChanged.
    syncing_ = true;
    v->setRange(0, bar_value(last_top()));
    // On a scaled bar a page can round to 0 units, hence the minimum of 1.
    v->setPageStep(std::max(1, scaled() ? bar_value(page) : static_cast<int>(page)));
    v->setSingleStep(1);
    v->setValue(bar_value(top_));
    syncing_ = false;

    QScrollBar* h = horizontalScrollBar();
    const int width = viewport()->width();
    h->setRange(0, std::max(0, header_->length() - width));
    h->setPageStep(std::max(1, width));
    h->setSingleStep(20);
    header_->setOffset(h->value());
}

void DataList::set_column_tooltip(int column, const QString& text) {
    header_model_->setHeaderData(column, Qt::Horizontal, text, Qt::ToolTipRole);
}

QString DataList::column_tooltip(int column) const {
    return header_model_->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString();
}

void DataList::layout_header() {
    const QRect area = viewport()->geometry();
    const int height = header_->sizeHint().height();
    header_->setGeometry(area.left(), area.top() - height, area.width(), height);
}

// Steps and pages move by whole rows, whatever one unit of the bar stands for.
void DataList::on_bar_action(int action) {
    // Targets count from top_, not from the bar, whose unit may stand for many rows.
    const int64_t page = page_rows();
    int64_t target;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        target = top_ + 1;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        target = top_ - 1;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        target = top_ + page;
        break;
    case QAbstractSlider::SliderPageStepSub:
        target = top_ - page;
        break;
    case QAbstractSlider::SliderToMinimum:
        target = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        target = last_top();
        break;
    default:
        return; // a drag: the bar's value says where
    }
    top_ = std::clamp<int64_t>(target, 0, last_top());
    // Remembered for on_bar_value, which would otherwise round it. If the bar's value stays the
    // same, no valueChanged follows, but top_ is already set and the update below repaints.
    exact_top_ = top_;
    verticalScrollBar()->setSliderPosition(bar_value(top_));
    viewport()->update();
}

void DataList::on_bar_value(int value) {
    if (syncing_) return;
    // A match means the value stems from on_bar_action, so its exact row is kept; other values,
    // such as a drag's, are mapped to the nearest row.
    if (exact_top_ && bar_value(*exact_top_) == value)
        top_ = *exact_top_;
    else
        top_ = std::clamp<int64_t>(top_for(value), 0, last_top());
    exact_top_.reset();
    viewport()->update();
}

void DataList::scrollContentsBy(int, int) {
    // The deltas go unused: rows are repainted from top_, and only the header needs the new
    // sideways offset.
    header_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void DataList::paintEvent(QPaintEvent*) {
    if (!cell_text_ || rows_ == 0) return;
    QPainter painter(viewport());
    const int height = row_height();
    const int width = viewport()->width();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QFontMetrics metrics = fontMetrics();
    // One more than fits, for the row cut off at the bottom: 205 pixels at 18 a row give 11 + 1.
    const int shown = viewport()->height() / height + 1;
    for (int i = 0; i < shown; ++i) {
        const int64_t row = top_ + i;
        if (row >= rows_) break;
        const QRect line(0, i * height, width, height);
        const bool selected = row == selected_;
        // The selection shows also while the list does not have the focus.
        if (selected) painter.fillRect(line, palette().brush(group, QPalette::Highlight));
        painter.setPen(
            palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        for (int column = 0; column < header_->count(); ++column) {
            // Includes the header's offset, so cells stay under their titles when scrolled
            // sideways.
            const int x = header_->sectionViewportPosition(column);
            const int w = header_->sectionSize(column);
            if (x + w <= 0 || x >= width) continue; // only the cells on screen are asked for
            const std::optional<std::string> text = cell_text_(row, column);
            if (!text) return;
            const QRect cell(x + kTextMargin, line.top(), w - 2 * kTextMargin, height);
            painter.drawText(
                cell, Qt::AlignLeft | Qt::AlignVCenter,
                metrics.elidedText(QString::fromStdString(*text), Qt::ElideRight, cell.width()));
        }
    }
}

void DataList::keyPressEvent(QKeyEvent* event) {
    if (rows_ == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Without a selection the keys start from the top row, and the first Up or Down selects that
    // row itself.
    const int64_t current = selected_ < 0 ? top_ : selected_;
    const int64_t page = page_rows();
    switch (event->key()) {
    case Qt::Key_Up:
        select_row(selected_ < 0 ? current : current - 1);
        break;
    case Qt::Key_Down:
        select_row(selected_ < 0 ? current : current + 1);
        break;
    case Qt::Key_PageUp:
        select_row(current - page);
        break;
    case Qt::Key_PageDown:
        select_row(current + page);
        break;
    case Qt::Key_Home:
        select_row(0);
        break;
    case Qt::Key_End:
        select_row(rows_ - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DataList::wheelEvent(QWheelEvent* event) {
    // The list scrolls; the wheel does not reach the main window's zoom.
    event->accept();
    wheel_rest_ += event->angleDelta().y();
    // Fine-grained wheels send less than 120 at a time: three deltas of 50 make one notch and
    // leave 30 for the next event.
    const int notches = wheel_rest_ / 120;
    wheel_rest_ -= notches * 120;
    if (notches != 0) scroll_to(top_ - int64_t{notches} * QApplication::wheelScrollLines());
    if (const int dx = event->angleDelta().x(); dx != 0) {
        QScrollBar* h = horizontalScrollBar();
        h->setValue(h->value() - dx / 120 * h->singleStep());
    }
}

void DataList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int64_t row = row_at(event->position().toPoint().y());
    // A click below the last row gives -1 and keeps the selection. Clicking the cut-off bottom row
    // scrolls it wholly into view.
    if (row >= 0) select_row(row);
    event->accept();
}

// The release stays here: passed on, the main window would take it for the
// end of a drag and hand the focus to the toolbar.
void DataList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QAbstractScrollArea::mouseReleaseEvent(event);
}

void DataList::fit_index_columns(const QString& widest) {
    // A little room beyond the text: elision measures it to the fraction of a pixel.
    const int needed = fontMetrics().horizontalAdvance(widest) + 2 * kTextMargin + 2;
    // This sets the width rather than only growing it: a column dragged wider returns to the
    // larger of its own width and the needed one.
    for (int column = 0; column < 3; ++column)
        header_->resizeSection(column, std::max(viewer::kListColumns[column].width, needed));
}

void DataList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layout_header();
    // A taller viewport lowers the last top row: with 100 rows, growing the page from 10 to 25
    // moves top row 90 to 75.
    top_ = std::clamp<int64_t>(top_, 0, last_top());
    update_bars();
}

void DataList::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The selection's colours depend on focus, so gaining or losing it needs a repaint.
    viewport()->update();
}

void DataList::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace viewer_qt
