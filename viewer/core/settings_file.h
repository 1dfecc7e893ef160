// SettingsFile: every preference, the custom colours and the main window's
// placement, read once at start-up ("get") and written once at close
// ("save"), one profile call per key, section "All".
//
//   v.paths.settings_file = folder + viewer::settings_file_name(program_path);
//   viewer::settings_file(v, "get");   // ... the run ...
//   viewer::settings_file(v, "save");
//
// Keys the viewer does not know, and other sections, stay in the file as they
// are. Each write replaces the file atomically, so an interrupted save leaves
// a whole file behind (some keys old, the rest new).
#pragma once

#include "core/settings.h"
#include "core/viewer.h"

#include <span>
#include <string>
#include <string_view>

namespace viewer {

// The program file's name with its last extension replaced by ".ini" (the
// whole name when it has none): "/opt/kelvra/viewer" gives "viewer.ini".
// An unknown program gives "viewer.ini".
std::string settings_file_name(std::string_view program_path);

// "\clear" anywhere in an argument (exact, case-sensitive), or an argument
// "--clear".
bool has_reset_switch(std::span<const std::string> arguments);

// Every key in table order with its default, converted as the file's rule
// says; the placement keys only into Left, Top, Width and Height.
void read_settings(const std::string& path, Settings& settings);

// "get" or "save" (exact); any other action only performs the reset switch,
// which deletes the file before either action.
void settings_file(Viewer& v, std::string_view action);

} // namespace viewer
