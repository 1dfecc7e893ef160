// Paints what measuring shows (viewer::Overlay) over a picture: on the
// canvas, and into the pictures Save Picture and Copy Picture give.
#pragma once

#include "core/measure_overlay.h"

#include <QImage>

class QPainter;

namespace viewer_qt {

void paint_overlay(QPainter& painter, const viewer::Overlay& overlay);

// The picture with the overlay painted on a copy; the picture itself when
// there is nothing to paint.
QImage with_overlay(const QImage& picture, const viewer::Overlay& overlay);

} // namespace viewer_qt
