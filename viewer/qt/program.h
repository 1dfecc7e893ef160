// The desktop program as a whole: the application, its one main window on
// the given folders, the event loop.
#pragma once

#include "core/viewer.h"

#include <functional>

namespace viewer_qt {

class MainWindow;

// Runs until the window closes and gives the exit status. `started`, when
// given, sees the window once it has started, just before it shows.
int run_program(int argc, char** argv, viewer::Paths paths,
                const std::function<void(MainWindow&)>& started = {});

} // namespace viewer_qt
