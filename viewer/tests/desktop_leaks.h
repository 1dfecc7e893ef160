// Leaks the sanitizer build reports inside the desktop libraries themselves
// (caches that live until the process ends), not in Kelvra's code: the
// suppressions of LeakSanitizer, one "leak:" line per library.
#pragma once

namespace viewer_test {

inline constexpr const char* kDesktopLeaks = "leak:libfontconfig.so\n"
                                             "leak:libfreetype.so\n"
                                             "leak:libglib-2.0.so\n"
                                             "leak:libxcb\n"
                                             "leak:libX11.so\n"
                                             "leak:libdbus-1.so\n"
                                             "leak:libQt6Gui.so\n"
                                             "leak:libQt6Core.so\n"
                                             "leak:libQt6Widgets.so\n"
                                             "leak:libqoffscreen.so\n"
                                             "leak:libqxcb.so\n"
                                             "leak:libQt6XcbQpa.so\n";

} // namespace viewer_test
