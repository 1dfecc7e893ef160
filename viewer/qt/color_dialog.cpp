/*
 * Translates between COLORREF integers and QColor, and runs Qt's colour dialog between the two
 * translations. The custom colours travel through QColorDialog's static slots, which all colour
 * dialogs of the process share, so they are loaded before the dialog is built and read back after
 * it closes. The caller's array is updated in place.
 */
#include "qt/color_dialog.h"

#include <QColorDialog>

namespace viewer_qt {

QColor color_from_colorref(int32_t colour) {
    // Unsigned, so that the shifts bring in no sign bits: 0x00FF8040 gives red 0x40, green 0x80,
    // blue 0xFF.
    const auto c = static_cast<uint32_t>(colour);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                  static_cast<int>(c >> 16 & 0xFF));
}

int32_t colorref_from_color(const QColor& colour) {
    const QRgb rgb = colour.rgb();
    return static_cast<int32_t>(static_cast<uint32_t>(qRed(rgb)) |
                                static_cast<uint32_t>(qGreen(rgb)) << 8 |
                                static_cast<uint32_t>(qBlue(rgb)) << 16);
}

std::optional<int32_t> choose_color(QWidget* owner, const viewer::ColorRequest& request) {
    std::array<int32_t, 16>* custom = request.custom_colors;
    if (custom)
        for (int i = 0; i < 16; ++i)
            QColorDialog::setCustomColor(i, color_from_colorref((*custom)[std::size_t(i)]));

    QColorDialog dialog(owner);
    dialog.setObjectName("colorDialog");
    dialog.setOption(QColorDialog::DontUseNativeDialog); // so that it opens where placed
    dialog.setCurrentColor(color_from_colorref(request.initial));
    dialog.move(owner->frameGeometry().topLeft() + QPoint(request.offset_x, request.offset_y));
    const bool confirmed = dialog.exec() == QDialog::Accepted;

    // An entry the user left alone keeps its value as stored, top byte and all.
    if (custom)
        for (int i = 0; i < 16; ++i) {
            int32_t& entry = (*custom)[std::size_t(i)];
            const int32_t shown = colorref_from_color(QColorDialog::customColor(i));
            // A stored 0x01FF8040 left alone reads back as 0x00FF8040, equal to the masked entry,
            // so its 0x01 survives.
            if (shown != (entry & 0x00FFFFFF)) entry = shown;
        }
    if (!confirmed) return std::nullopt;
    return colorref_from_color(dialog.selectedColor());
}

} // namespace viewer_qt
