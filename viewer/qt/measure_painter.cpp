/*
 * Draws a measurement overlay in three layers: the box with its sizes, the lines with their
 * numbered points, and the text panel, so a later layer covers an earlier one. paint_overlay sets
 * the font and the antialiasing they share and restores the painter afterwards; with_overlay runs
 * the same painting on a copy of an image. The layers leave pens and brushes changed, so each sets
 * its own before drawing.
 */
#include "qt/measure_painter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace viewer_qt {
namespace {

QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPointF at(viewer::OverlayPoint p) {
    return {p.x, p.y};
}

const QColor kMarker(255, 214, 0), kShadow(0, 0, 0, 170), kBox(0, 200, 255);

// Text in `colour` with a dark rim, legible over any picture.
void outlined_text(QPainter& painter, QPointF baseline, const QString& text, QColor colour) {
    // The stroke is centred on the glyph outlines, so half of its 3 units falls inside the
    // letters. Filling afterwards covers that half and leaves a rim of 1.5.
    QPainterPath path;
    path.addText(baseline, painter.font(), text);
    painter.strokePath(path, QPen(kShadow, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, colour);
}

void paint_box(QPainter& painter, const viewer::Overlay& o) {
    painter.setPen(QPen(kBox, 1));
    for (const viewer::OverlayLine& l : o.box) painter.drawLine(at(l.from), at(l.to));
    const QFontMetricsF metrics(painter.font());
    for (const viewer::OverlayLabel& label : o.sizes) {
        const QString text = qs(label.text);
        const QPointF centre = at(label.at);
        // Text starts at the left end of its baseline and y grows downwards: a label 40 wide with
        // capitals 8 high, centred on (100, 50), starts at (80, 54).
        outlined_text(painter,
                      {centre.x() - metrics.horizontalAdvance(text) / 2,
                       centre.y() + metrics.capHeight() / 2},
                      text, kBox);
    }
}

void paint_markers(QPainter& painter, const viewer::Overlay& o) {
    // All the dark lines go down before the first yellow one; otherwise the rim of one line would
    // cut across the colour of another where they meet.
    painter.setPen(QPen(kShadow, 4, Qt::SolidLine, Qt::RoundCap));
    for (const viewer::OverlayLine& l : o.lines) painter.drawLine(at(l.from), at(l.to));
    painter.setPen(QPen(kMarker, 2, Qt::SolidLine, Qt::RoundCap));
    for (const viewer::OverlayLine& l : o.lines) painter.drawLine(at(l.from), at(l.to));
    for (const viewer::OverlayMarker& m : o.markers) {
        painter.setPen(QPen(kShadow, 1.5));
        painter.setBrush(kMarker);
        painter.drawEllipse(at(m.at), 4.5, 4.5);
        outlined_text(painter, at(m.at) + QPointF(7, -7), QString::number(m.number), kMarker);
    }
}

void paint_readout(QPainter& painter, const viewer::Overlay& o) {
    // The note decides whether there is a panel: without it the readout is not drawn either.
    if (o.note.empty()) return;
    const QFontMetrics metrics(painter.font());
    const int gap = metrics.horizontalAdvance("    ");
    int labels = 0, values = 0;
    for (const auto& [label, value] : o.readout) {
        labels = std::max(labels, metrics.horizontalAdvance(qs(label)));
        values = std::max(values, metrics.horizontalAdvance(qs(value)));
    }
    // The note runs across both columns, so the wider of the two counts: columns of 50 and 60 with
    // a gap of 12 need 122, but a note of 150 makes it 150.
    const int width = std::max(labels + gap + values, metrics.horizontalAdvance(qs(o.note)));
    const int pad = 6, line_height = metrics.lineSpacing();
    const int lines = static_cast<int>(o.readout.size()) + 1;
    const QRect panel(6, 6, width + 2 * pad, line_height * lines + 2 * pad);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 160));
    painter.drawRoundedRect(panel, 4, 4);
    painter.setPen(Qt::white);
    const int x = panel.left() + pad;
    // drawText takes the baseline, so the first row starts one ascent below the padding.
    int y = panel.top() + pad + metrics.ascent();
    for (const auto& [label, value] : o.readout) {
        painter.drawText(x, y, qs(label));
        painter.drawText(x + labels + gap, y, qs(value));
        y += line_height;
    }
    painter.setPen(QColor(200, 200, 200));
    painter.drawText(x, y, qs(o.note));
}

} // namespace

void paint_overlay(QPainter& painter, const viewer::Overlay& overlay) {
    if (overlay.empty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(QApplication::font());
    paint_box(painter, overlay);
    paint_markers(painter, overlay);
    paint_readout(painter, overlay);
    painter.restore();
}

QImage with_overlay(const QImage& picture, const viewer::Overlay& overlay) {
    if (overlay.empty()) return picture;
    // A deep copy, so painting leaves the caller's pixels alone.
    QImage out = picture.copy();
    QPainter painter(&out);
    paint_overlay(painter, overlay);
    return out;
}

} // namespace viewer_qt
