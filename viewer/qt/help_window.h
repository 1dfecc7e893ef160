// The help page: in the user's browser through the desktop's launcher, or,
// when that cannot show it (no launcher, no browser), in a window of the
// program's own that says where the page lies.
#pragma once

#include <QString>

class QWidget;

namespace viewer_qt {

inline constexpr const char* kHelpWindowName = "helpWindow";

// Returns at once; the launcher's answer arrives later. `owner` keeps the
// launcher and the window.
void open_help_page(QWidget* owner, const QString& page);

// The program's own window over the page; one, raised when asked again.
QWidget* show_help_window(QWidget* owner, const QString& page);

} // namespace viewer_qt
