// The open-file dialogs of the model and the background picture, and the
// save dialog of the picture: Qt's own dialog rather than the desktop's, so
// that it opens where it is placed.
#pragma once

#include "core/ui.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

class QWidget;

namespace viewer_qt {

// "Images (*.bmp *.png *.BMP *.PNG)" from the name and "*.bmp;*.png": names
// are matched with their letter case here, so both spellings are offered.
QString name_filter(const std::string& name, const std::string& patterns);
// The request's filters in order: its own first, then the more it names.
QStringList name_filters(const viewer::OpenRequest& request);

// Modal to `owner`, placed at the request's offset from the owner's outer
// top-left corner; an existing file or nothing.
std::optional<std::string> choose_file(QWidget* owner, const viewer::OpenRequest& request);

// Modal to `owner`: the path to save to, its suffix added when the name has
// none; an existing file is replaced only when the user confirms it.
std::optional<std::string> choose_save_file(QWidget* owner, const viewer::SaveRequest& request);

} // namespace viewer_qt
