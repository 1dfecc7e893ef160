/*
 * Answers the informational options with text and explains why a model argument cannot be shown.
 * Nothing is printed here: each function returns a string or an empty result, and the caller
 * decides where it goes. model_argument_problem supplies the reason that model_argument_message
 * then wraps for display.
 */
#include "core/command_line.h"

#include "core/model_sources.h"

#include <kelvra/kelvra.h>
#include <platform/files.h>
#include <platform/text_field.h>
#include <sys/stat.h>

namespace viewer {
namespace {

std::string engine_version() {
    BSTR version = stl_GetDLLVersion();
    // The length is the byte count stored with the string, so no terminator is searched for. The
    // copy must be made before the string is freed; a null version yields empty text.
    std::string text = version ? std::string(version, SysStringByteLen(version)) : "";
    SysFreeString(version);
    return text;
}

std::string usage(std::string_view program, const Paths& paths) {
    const std::string name(program);
    std::string text = "Usage: " + name + " [MODEL] [--clear]\n";
    text += "Shows an STL model (binary or ASCII), the cube or the sphere.\n"
            "\n"
            "  MODEL        an STL file (.stl, .stla, .stlb) to open; without one the\n"
            "               viewer opens on the model it showed last\n"
            "  --clear      start from the default settings: the settings file is\n"
            "               deleted first (\"\\clear\" does the same)\n"
            "  --help       this text\n"
            "  --version    the viewer's and the engine's versions\n"
            "\n";
    const std::string settings = paths.settings_file.empty() ? "(none)" : paths.settings_file;
    text += "Settings file:  " + settings + "\n";
    text += "Models:         " + paths.data_folder + "stl_models/\n";
    text += "Pictures:       " + paths.data_folder + "bgimages/\n";
    text += "Help page:      " + shared_folder(paths) + "help/index.html\n";
    text += "A relative model or picture path is taken from " + paths.data_folder + ".\n";
    return text;
}

} // namespace

std::optional<std::string> command_line_reply(std::string_view program,
                                              const std::vector<std::string>& arguments,
                                              const Paths& paths) {
    // The first matching argument decides, so "--version --help" gives the versions. Other
    // arguments are passed over without complaint.
    for (const std::string& a : arguments) {
        if (a == "--help" || a == "-h") return usage(program, paths);
        if (a == "--version")
            return std::string(program) + " 2.0, engine " + engine_version() + "\n";
    }
    return std::nullopt;
}

std::string model_argument_problem(const std::string& file) {
    // The field needs one byte for its terminator, so a name of exactly kTextFieldSize bytes is
    // already too long.
    if (file.empty() || file.size() >= platform::kTextFieldSize) return "Bad file name";
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
        const auto slash = file.rfind('/');
        // The slash stays in the folder, so "/a.stl" tests "/" and not an empty name; a bare
        // "a.stl" tests the current folder.
        const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
        return platform::folder_exists(folder) ? "File not found" : "Path not found";
    }
    if (S_ISDIR(st.st_mode)) return "This is a folder, not a model file";
    if (!platform::file_exists(file)) return "File not found"; // a name with wildcards
    // The extension is tested last, so a missing file is reported as missing whatever its name
    // ends in.
    if (!has_model_extension(file))
        return "Not a model file: the name must end in .stl, .stla or .stlb";
    return {};
}

std::string model_argument_message(const std::string& problem, const std::string& file) {
    return "Cannot open the model named on the command line:\r\n" + problem + "\r\n" + file;
}

} // namespace viewer
