// The canvas picture on the clipboard: the canvas's packed DIB, offered as an
// image that any program can paste.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>

namespace viewer_qt {

// The picture of a packed 32-bit DIB (rows bottom-up); a null image when the
// bytes are not one.
QImage image_from_dib(std::span<const uint8_t> dib);

// Puts the last frame of the canvas `dc` on the clipboard; nothing when it
// cannot be exported.
void copy_canvas_picture(uint32_t dc);

} // namespace viewer_qt
