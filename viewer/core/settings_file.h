// The settings file: every preference, the custom colours and the main
// window's placement, read once at start-up and written once at close,
// section "All", each in one pass over the file.
//
//   v.paths.settings_file = folder + viewer::settings_file_name(program_path);
//   viewer::load_settings(v);   // ... the run ...
//   viewer::save_settings(v);
//
// Keys the viewer does not know, and other sections, stay in the file as they
// are. A save replaces the whole file atomically: every key is saved, or,
// when anything fails (a full disk, a read-only file), the old file stays as
// it was and a message box says why.
#pragma once

#include "core/viewer.h"
#include "settings/settings.h"

#include <span>
#include <string>
#include <string_view>

namespace viewer {

// The program file's name with its last extension replaced by ".ini" (the
// whole name when it has none): "/opt/kelvra/viewer" gives "viewer.ini".
// An unknown program gives "viewer.ini".
std::string settings_file_name(std::string_view program_path);

// An argument that is exactly "\clear" or "--clear", before any "--"
// (read_arguments): a model path is never taken for it.
bool has_reset_switch(std::span<const std::string> arguments);

// Every key in table order with its default, converted as the file's rule
// says; the placement keys only into Left, Top, Width and Height.
void read_settings(const std::string& path, Settings& settings);

// Both first perform the reset switch, which deletes the file.
// Reads every key, placing the window as soon as its placement is read.
void load_settings(Viewer& v);
// Writes every key; nothing without a settings file. False, after the
// message box, when the file could not be written.
bool save_settings(Viewer& v);

// What that message box says: `why` in a few words, then the file.
std::string settings_not_saved_message(const std::string& why, const std::string& path);

} // namespace viewer
