// PickColor's dialog: Qt's colour dialog over the viewer's 16 custom colours.
// Colours are COLORREF values, red in the lowest byte.
#pragma once

#include "core/ui.h"

#include <QColor>
#include <cstdint>
#include <optional>

class QWidget;

namespace viewer_qt {

QColor color_from_colorref(int32_t colour); // the top byte is ignored
int32_t colorref_from_color(const QColor& colour);

// Modal to `owner`, placed at the request's offset from the owner's outer
// top-left corner. The custom colours go into the dialog first and come back
// out whether or not the choice is confirmed; the chosen colour only on OK.
std::optional<int32_t> choose_color(QWidget* owner, const viewer::ColorRequest& request);

} // namespace viewer_qt
