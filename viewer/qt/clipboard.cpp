/*
 * Puts the canvas picture on the clipboard by exporting it as a DIB, converting that to a QImage
 * and skipping a null result.
 */
#include "qt/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <canvas.h>
#include <cstring>

namespace viewer_qt {

QImage image_from_dib(std::span<const uint8_t> dib) {
    if (dib.size() < 40) return {};
    auto field = [&](std::size_t offset) {
        int32_t value;
        std::memcpy(&value, dib.data() + offset, 4);
        return value;
    };
    const int32_t width = field(4), height = field(8);
    const uint16_t bits = static_cast<uint16_t>(dib[14] | dib[15] << 8);
    if (field(0) != 40 || width < 1 || height < 1 || bits != 32) return {};
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // Checked before any row is copied: a 2 x 3 picture needs 40 + 8 * 3 = 64 bytes.
    if (dib.size() < 40 + row * static_cast<std::size_t>(height)) return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(image.scanLine(height - 1 - y), dib.data() + 40 + row * y, row);
    return image;
}

void copy_canvas_picture(uint32_t dc) {
    const std::vector<uint8_t> dib = canvas::export_dib(canvas::select(dc));
    const QImage image = image_from_dib(dib);
    if (!image.isNull()) QGuiApplication::clipboard()->setImage(image);
}

} // namespace viewer_qt
