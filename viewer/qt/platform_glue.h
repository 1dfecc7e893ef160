// The platform layer's message boxes and wait cursor, shown with Qt.
#pragma once

namespace viewer_qt {

// Message boxes become QMessageBoxes and the wait cursor an override cursor.
void install_platform_hooks();
void remove_platform_hooks();

} // namespace viewer_qt
