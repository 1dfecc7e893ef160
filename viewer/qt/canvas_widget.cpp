/*
 * Shows the engine's picture in a Qt widget and passes mouse input on to callbacks. The engine
 * draws into a memory device context; wrap_surface lays a QImage over its pixels, so a paint shows
 * what the context holds at that moment. The image is only a view: it has to be wrapped again
 * after a resize and not used once the context is destroyed. Readouts and the border are painted
 * on the widget and never enter the picture.
 */
#include "qt/canvas_widget.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <canvas.h>

namespace viewer_qt {

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent), dc_(kelvra_dc_create(200, 200)) {
    setObjectName("canvas");
    setProperty("controlId", 500);
    // Qt no longer clears the background, so paintEvent has to cover the widget; place keeps
    // picture and widget the same size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(5, 65, 200, 200);
    if (dc_) {
        kelvra_surface s{};
        kelvra_dc_surface(dc_, &s);
        // The stride is in bytes and a pixel takes 4, so row padding is filled too: 800 / 4 * 200
        // gives 40000 pixels.
        std::fill_n(s.pixels, static_cast<std::size_t>(s.stride / 4) * s.height,
                    canvas::pixel_of(canvas::kControlBackground));
    }
    wrap_surface();
}

CanvasWidget::~CanvasWidget() {
    if (dc_) kelvra_dc_destroy(dc_);
}

void CanvasWidget::place(const QRect& rect) {
    const int w = std::max(rect.width(), 1), h = std::max(rect.height(), 1);
    if (dc_ && (w != image_.width() || h != image_.height())) {
        kelvra_dc_resize(dc_, w, h, canvas::pixel_of(canvas::kControlBackground));
        wrap_surface();
    }
    setGeometry(rect.x(), rect.y(), w, h);
}

void CanvasWidget::wrap_surface() {
    kelvra_surface s{};
    if (dc_ && kelvra_dc_surface(dc_, &s))
        image_ = QImage(reinterpret_cast<uchar*>(s.pixels), s.width, s.height, s.stride,
                        QImage::Format_RGB32);
    else
        image_ = QImage();
}

void CanvasWidget::set_readout(const QString& text) {
    if (text == readout_) return;
    readout_ = text;
    update();
}

void CanvasWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), image_);
    // The callback shares this painter: a font, brush or transform it leaves set carries into the
    // readouts and border below.
    if (paint_over) paint_over(painter);
    if (!readout_.isEmpty()) {
        // On a dark band of its own, readable over any picture.
        const QFontMetrics m = painter.fontMetrics();
        const int pad = 4;
        const int w = m.horizontalAdvance(readout_) + 2 * pad, h = m.height() + 2 * pad;
        const QRect band(width() - w, height() - h, w, h);
        painter.fillRect(band, QColor(0, 0, 0, 160));
        painter.setPen(Qt::white);
        painter.drawText(band, Qt::AlignCenter, readout_);
    }
    if (!section_lines_.isEmpty()) {
        // The section's figures in the top-right corner, in the same dark band.
        const QFontMetrics m = painter.fontMetrics();
        const int pad = 4;
        int w = 0;
        for (const QString& line : section_lines_) w = std::max(w, m.horizontalAdvance(line));
        w += 2 * pad;
        const int h = m.height() * int(section_lines_.size()) + 2 * pad;
        const QRect band(width() - w, 0, w, h);
        painter.fillRect(band, QColor(0, 0, 0, 160));
        painter.setPen(Qt::white);
        for (int i = 0; i < section_lines_.size(); ++i)
            painter.drawText(band.left() + pad, band.top() + pad + i * m.height() + m.ascent(),
                             section_lines_[i]);
    }
    // The thin border lies over the picture's outermost pixels.
    painter.setPen(palette().color(QPalette::Dark));
    // The outline reaches one pixel past the rectangle's size, so 199 for a 200-pixel side keeps
    // the far edge on pixel 199.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CanvasWidget::set_section_readout(const QStringList& lines) {
    if (lines == section_lines_) return;
    section_lines_ = lines;
    update();
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    // Calling an empty std::function throws, so an unset callback is skipped.
    if (event->button() == Qt::LeftButton && on_press) on_press(event->position().toPoint());
    if (event->button() == Qt::MiddleButton && on_middle_press)
        on_middle_press(event->position().toPoint());
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    // The press grabbed the mouse, so moves arrive wherever the pointer goes.
    if (on_move) on_move(event->position().toPoint());
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && on_release) on_release();
    if (event->button() == Qt::MiddleButton && on_middle_release) on_middle_release();
}

void CanvasWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (on_context_menu) on_context_menu(event->globalPos());
    event->accept();
}

} // namespace viewer_qt

namespace viewer_qt {

void CanvasWidget::wheelEvent(QWheelEvent* event) {
    if (on_wheel) on_wheel(event->angleDelta().y());
    // Accepted even without a callback, so the wheel does not go on to the parent widget.
    event->accept();
}

} // namespace viewer_qt
