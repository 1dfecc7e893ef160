// Files, folders and the program's own locations.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Something that is not a folder exists at `path`. A path holding "*" or "?"
// counts as absent.
bool file_exists(const std::string& path);
// A folder exists at `path`; wildcards count as absent.
bool folder_exists(const std::string& path);
// Opens a regular file (or a link to one) for reading; -1 with errno set
// otherwise: EISDIR for a folder, EINVAL for a pipe, device or socket, which
// are refused without waiting for a writer or a medium. Close it with close().
int open_regular_file(const std::string& path);
// Creates one folder; false when it cannot (it exists, or its parent does not).
bool create_folder(const std::string& path);
// Creates a folder and any missing parents; true when the folder exists after.
bool create_folder_path(const std::string& path);

struct FolderEntry {
    std::string name; // the name only, no folder
    bool is_folder;   // a folder, or a link to one
    bool is_hidden;   // the name begins with "."
};
// The entries of a folder in the file system's own order (unsorted), without
// "." and "..". Empty when the folder cannot be read. "" lists the current
// folder.
std::vector<FolderEntry> list_folder(const std::string& path);

// The running program's file, a full path from /proc/self/exe ("" when that
// cannot be read).
std::string program_path();
// The folder of the running program, ending in "/" ("./" when unknown).
std::string program_folder();
// Where the settings file lives: the program's folder when it is writable
// and not an installed one (a program in bin/ beside share/kelvra/),
// otherwise user_config_folder(). Ends in "/". `create`: as the per-user
// folders' below.
std::string settings_folder(bool create = true);
// Where "stl_models" and "bgimages" live: the program's folder under the same
// rule, otherwise user_data_folder(). Ends in "/".
std::string data_folder(bool create = true);
// The installed program's shared files (help, samples): program_folder() +
// "../share/kelvra/" when that exists, else the program's folder.
std::string shared_data_folder();

// The per-user folders: $XDG_CONFIG_HOME/kelvra/ and $XDG_DATA_HOME/kelvra/,
// or ~/.config/kelvra/ and ~/.local/share/kelvra/ when the variable is unset
// or not an absolute path. Created (mode 0700) when missing, unless `create`
// is false (a program that only names them). End in "/".
std::string user_config_folder(bool create = true);
std::string user_data_folder(bool create = true);

} // namespace platform
