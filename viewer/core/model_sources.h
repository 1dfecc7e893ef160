// Which model is shown: the cube, the sphere or a model file (STL, 3MF, OBJ,
// PLY or OFF), chosen by the open dialog, a drop or a step through the
// current file's folder.
//
// Paths use "/". A relative path (the default "stl_models/ship.stla") is
// resolved against the data folder, never against the process's current
// directory.
#pragma once

#include "core/viewer.h"

#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// The extensions of every kind the engine reads.
inline constexpr std::string_view kModelExtensions = ".stl.stla.stlb.3mf.obj.ply.off";

// A path's extension (its last component from the last "."), lower-cased, is
// not empty and occurs anywhere in `list`; so ".st" and a lone "." pass too.
bool has_model_extension(std::string_view path, std::string_view list = kModelExtensions);

// "Kelvra Demo  v2.0   DLL v<engine>     " and "<Cube>", "<Sphere>" or CFN.
std::string standard_title(const Settings& settings, std::string_view engine_version);
// The same with the engine's version text.
std::string standard_title(const Settings& settings);

// The path a file operation uses for `path`: as it is when absolute or empty,
// else below the data folder.
std::string resolve_path(const Paths& paths, std::string_view path);
// The folder of the files the program ships; ends in "/".
std::string shared_folder(const Paths& paths);
// The model file named among the program's arguments (the first of
// read_arguments' files), made absolute against the current folder; empty
// when there is none.
std::string model_argument(const std::vector<std::string>& arguments);

// The neighbouring model file of `current` in its folder: candidates are the
// folder's visible files that pass the extension test, ordered by their
// lower-case names; fewer than two give `current` back unchanged.
std::string step_model_file(int direction, std::string_view current, std::string_view list,
                            const Paths& paths);

// The message box stl_LoadObjectFromFile would have shown for the last file
// loaded (kelvra_load_box_text), or "" where it shows none.
std::string load_box_text();
// Shows that box as the engine shows it; false when there is none.
bool show_load_box();

// What the note says after a load that shows no model, or not all of the
// file's: the engine's message, or why an empty model is none; "" for a load
// that shows the whole file.
std::string open_problem(const kelvra_load_result& result);

void set_standard_title(Viewer& v);
// Builds the model Shape and CFN name, fits, turns, renders and retitles it.
void load_current_model(Viewer& v);
void open_model_dialog(Viewer& v);
// Loads the first path of a drop when it is a file with a model extension.
void drop_files(Viewer& v, const std::vector<std::string>& paths);
// Ctrl+N (+1) and Ctrl+P (-1).
void step_model(Viewer& v, int direction);

} // namespace viewer
