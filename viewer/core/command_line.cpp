/*
 * Sorts the command line's words into an Arguments record, answers those that need no window, and
 * checks a model named there. read_arguments only records what it finds; command_line_reply then
 * picks one reply, with help before version and version before an unknown option, and returns
 * nothing when the window is to open. The model check yields a short phrase, or an empty string
 * for a usable file, and the last function wraps that phrase and the path into the message.
 */
#include "core/command_line.h"

#include "core/model_sources.h"

#include <kelvra/kelvra.h>
#include <platform/files.h>
#include <platform/text_field.h>
#include <sys/stat.h>

namespace viewer {
namespace {

// The length is the string's own byte count, and the text is copied before the string is freed. A
// null result gives an empty text, and SysFreeString accepts null.
std::string engine_version() {
    BSTR version = stl_GetDLLVersion();
    std::string text = version ? std::string(version, SysStringByteLen(version)) : "";
    SysFreeString(version);
    return text;
}

// The toolkit's own options (it takes them out of the arguments it is given),
// with one dash or two; those of the first list take the next word as a value.
constexpr std::string_view kToolkitValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin",      "display",
    "style",    "stylesheet",         "session",       "name",        "title",
    "geometry", "qwindowgeometry",    "qwindowicon",   "qwindowtitle"};
constexpr std::string_view kToolkitFlags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

// The option's name without its one or two dashes; "" when `word` is none.
std::string_view toolkit_name(std::string_view word) {
    // The two-dash test has to come first, since "--style" also starts with one dash and would
    // otherwise keep the second one as part of its name.
    if (word.starts_with("--"))
        word.remove_prefix(2);
    else if (word.starts_with("-"))
        word.remove_prefix(1);
    else
        return {};
    return word;
}

bool is_in(std::string_view name, std::span<const std::string_view> list) {
    for (std::string_view n : list)
        if (n == name) return true;
    return false;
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
            "  --           the arguments after it are models, whatever they start with\n"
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

Arguments read_arguments(std::span<const std::string> arguments) {
    Arguments a;
    bool options = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // After "--" this test catches each word before the option tests, so "-- --help" names a
        // model called "--help".
        if (!options) {
            a.files.push_back(word);
        } else if (word == "--") {
            options = false;
        } else if (word == "\\clear" || word == "--clear") {
            a.reset = true;
        } else if (word == "--help" || word == "-h") {
            a.help = true;
        } else if (word == "--version") {
            // The size test also covers an empty word, on which front() would be undefined.
            a.version = true;
        } else if (word.size() < 2 || word.front() != '-') {
            a.files.push_back(word); // "-" is a name as any other
        } else if (is_in(toolkit_name(word), kToolkitValueOptions)) {
            // Steps over the option's value so that it is not taken for a model: "-style fusion
            // part.stl" leaves part.stl as the only file. If the option is the last word, the loop
            // simply ends.
            ++i;
        } else if (const std::string_view n = toolkit_name(word);
                   !is_in(n, kToolkitFlags) &&
                   !is_in(n.substr(0, n.find('=')), kToolkitValueOptions) && a.unknown.empty()) {
            // "--style=fusion" does not get here: cut at "=" it gives "style", a known option, and
            // the next word is not skipped. Later unknown words leave the first one in place.
            a.unknown = word;
        }
    }
    return a;
}

std::optional<Reply> command_line_reply(std::string_view program, const Arguments& arguments,
                                        const Paths& paths) {
    const std::string name(program);
    if (arguments.help) return Reply{usage(program, paths)};
    if (arguments.version) return Reply{name + " 2.0, engine " + engine_version() + "\n"};
    if (!arguments.unknown.empty())
        return Reply{name + ": unrecognized option '" + arguments.unknown + "'\nTry '" + name +
                         " --help' for more information.\n",
                     2};
    return std::nullopt;
}

std::string model_argument_problem(const std::string& file) {
    // The longest name accepted is kTextFieldSize - 1 bytes, the same limit the background
    // picture's path has.
    if (file.empty() || file.size() >= platform::kTextFieldSize) return "Bad file name";
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
        const auto slash = file.rfind('/');
        // The slash stays on the folder, so "/part.stl" is looked for in "/" and not in an empty
        // name; a bare "part.stl" uses the current folder.
        const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
        return platform::folder_exists(folder) ? "File not found" : "Path not found";
    }
    // Tested before the extension, so a folder named "parts.stl" is reported as a folder.
    if (S_ISDIR(st.st_mode)) return "This is a folder, not a model file";
    if (!platform::file_exists(file)) return "File not found"; // a name with wildcards
    if (!has_model_extension(file))
        return "Not a model file: the name must end in .stl, .stla or .stlb";
    return {};
}

std::string model_argument_message(const std::string& problem, const std::string& file) {
    return "Cannot open the model named on the command line:\r\n" + problem + "\r\n" + file;
}

} // namespace viewer
