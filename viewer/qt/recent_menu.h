// The "Recent Files" submenu of the canvas's context menu and of the settings
// menu's last section: filled from the list each time it opens, a file that
// is gone greyed out.
#pragma once

#include "core/viewer.h"

#include <QMenu>

namespace viewer_qt {

inline constexpr const char* kRecentMenuName = "recentFiles";

QMenu* build_recent_menu(QWidget* parent, viewer::Viewer& v);

} // namespace viewer_qt
