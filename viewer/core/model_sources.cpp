/*
 * Chooses the model and loads it. The dialog, a drop and a step each write the file's name to CFN
 * and set the shape to File, then call load_current_model, which reads both back from the
 * settings; they must be set before that call. CFN may hold a relative path, so file operations go
 * through resolve_path first. Stepping works on the path as CFN holds it and gives back a name
 * with the same folder part.
 */
#include "core/model_sources.h"

#include "core/captions.h"
#include "core/command_line.h"
#include "core/events.h"
#include "core/follow_file.h"
#include "core/recent_files.h"
#include "view/new_model.h"

#include <algorithm>
#include <filesystem>
#include <platform/ascii.h>
#include <platform/files.h>
#include <platform/services.h>
#include <platform/text_field.h>

namespace viewer {
namespace {

// Keeps the slash, so this part and the file name joined give the path again:
// "stl_models/ship.stla" gives "stl_models/", and "ship.stla" gives nothing.
std::string folder_part(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? "" : path.substr(0, slash + 1));
}

std::string cfn(const Viewer& v) {
    return std::string(platform::field_text(v.settings.rs.CFN));
}

void set_cfn(Viewer& v, std::string_view path) {
    platform::copy_to_field(v.settings.rs.CFN, path);
}

// A bare file name lies in the data folder itself. It needs its own case because resolve_path
// hands an empty path back empty.
std::string listing_folder(const Paths& paths, const std::string& folder) {
    return folder.empty() ? paths.data_folder : resolve_path(paths, folder);
}

} // namespace

bool has_model_extension(std::string_view path, std::string_view list) {
    if (path.empty() || path.size() > 260) return false;
    const auto slash = path.rfind('/');
    // The dot is looked for in the last component only, so a dot in a folder's name is not taken
    // for an extension.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    return platform::ascii_lower(list).find(platform::ascii_lower(name.substr(dot))) !=
           std::string::npos;
}

std::string standard_title(const Settings& settings, std::string_view engine_version) {
    std::string title = "Kelvra Demo  v2.0   DLL v";
    title += engine_version;
    title += "     ";
    switch (model_shape(settings)) {
    case Shape::Cube:
        title += "<Cube>";
        break;
    case Shape::Sphere:
        title += "<Sphere>";
        break;
    case Shape::File:
        title += platform::field_text(settings.rs.CFN);
        break;
    }
    return title;
}

std::string standard_title(const Settings& settings) {
    // The title is built from a view into this string, so it is freed only afterwards. The length
    // comes from SysStringByteLen because the text is held as bytes, not wide characters.
    BSTR version = stl_GetDLLVersion();
    std::string title =
        standard_title(settings, version ? std::string_view(version, SysStringByteLen(version))
                                         : std::string_view());
    SysFreeString(version);
    return title;
}

std::string resolve_path(const Paths& paths, std::string_view path) {
    if (path.empty() || path.front() == '/') return std::string(path);
    // The two are joined as they are, so data_folder must end in "/".
    return paths.data_folder + std::string(path);
}

std::string shared_folder(const Paths& paths) {
    return paths.shared_folder.empty() ? paths.program_folder : paths.shared_folder;
}

std::string model_argument(const std::vector<std::string>& arguments) {
    for (const std::string& a : read_arguments(arguments).files) {
        if (a.empty()) continue;
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(a, error);
        // Made absolute here because resolve_path would look for a relative name below the data
        // folder, not where the program was started. If that fails, the argument is returned as
        // typed.
        return error ? a : absolute.lexically_normal().string();
    }
    return {};
}

std::string step_model_file(int direction, std::string_view current, std::string_view list,
                            const Paths& paths) {
    // Names keep their letter case: on this file system a lower-cased path
    // names another file, or none.
    const std::string folder = folder_part(current);
    struct Candidate {
        std::string key; // the lower-case name orders and matches
        std::string name;
    };
    std::vector<Candidate> candidates;
    for (const platform::FolderEntry& e : platform::list_folder(listing_folder(paths, folder))) {
        if (e.is_folder || e.is_hidden) continue;
        if (has_model_extension(e.name, list))
            candidates.push_back({platform::ascii_lower(e.name), e.name});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // Names that differ only in case have equal keys; the second comparison gives them a fixed
        // order, so that repeated steps see the same list.
        return a.key != b.key ? a.key < b.key : a.name < b.name;
    });
    if (candidates.size() < 2) return std::string(current);

    // The folder is the exact beginning of current, so what follows it is the bare name.
    const std::string name(current.substr(folder.size()));
    std::size_t i = 0;
    // The exact name goes first. With "A.stl" and "a.stl" in one folder, a match by key alone
    // would find "A.stl" for both, and stepping forward from "a.stl" would return to "a.stl" each
    // time.
    auto exact = std::find_if(candidates.begin(), candidates.end(),
                              [&](const Candidate& c) { return c.name == name; });
    if (exact != candidates.end()) {
        i = static_cast<std::size_t>(exact - candidates.begin());
    } else {
        const std::string key = platform::ascii_lower(name);
        auto loose = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const Candidate& c) { return c.key == key; });
        if (loose != candidates.end()) i = static_cast<std::size_t>(loose - candidates.begin());
    }
    // Both ends wrap: with three candidates, a step forward from index 2 gives 0 and a step back
    // from 0 gives 2. A name that was not found counts as index 0.
    const std::size_t last = candidates.size() - 1;
    if (direction >= 0)
        i = i == last ? 0 : i + 1;
    else
        i = i == 0 ? last : i - 1;
    return folder + candidates[i].name;
}

void set_standard_title(Viewer& v) {
    call(v.ui.set_title, standard_title(v.settings));
}

std::string load_box_text() {
    BSTR text = kelvra_load_box_text();
    if (text == nullptr) return {};
    // Copied by its byte length before the engine's string is freed; a null string has already
    // been answered with an empty text.
    std::string out(text, SysStringByteLen(text));
    SysFreeString(text);
    return out;
}

bool show_load_box() {
    const std::string text = load_box_text();
    if (text.empty()) return false;
    platform::message_box(text, {}, KELVRA_MB_OK | KELVRA_MB_TASKMODAL | KELVRA_MB_SETFOREGROUND);
    return true;
}

std::string open_problem(const kelvra_load_result& result) {
    const bool held = result.status == KELVRA_LOAD_OK || result.status == KELVRA_LOAD_TRUNCATED;
    // A file read without error but holding no facets is still a problem, because there is nothing
    // to show.
    if (held && result.facets_held > 0 && result.status == KELVRA_LOAD_OK) return {};
    // The engine's own message comes before the general texts below.
    if (result.message[0] != '\0') return result.message;
    return held ? "The file holds no facets: there is no model to show"
                : "The file could not be read as a model";
}

// Builds whatever the settings name, then brings the note, picture, captions, title and followed
// file into line with it. These steps run after a failed load too, so callers need not tell the
// cases apart.
void load_current_model(Viewer& v) {
    const Shape shape = model_shape(v.settings);
    const std::string path = shape == Shape::File ? resolve_path(v.paths, cfn(v)) : std::string();
    const kelvra_load_result result = build_model(shape, path, v.settings.rs.GradientDir);
    // One failure, one message: the engine's box where it speaks, else the note.
    const bool boxed = shape == Shape::File && show_load_box();
    const std::string problem = shape == Shape::File && !boxed ? open_problem(result) : "";
    // Called after a good load as well, with two empty texts, so the window hears that there is no
    // problem now.
    call(v.ui.show_open_problem, problem, problem.empty() ? std::string() : path);
    show_new_model(v);
    update_menu_captions(v);
    set_standard_title(v);
    call(v.ui.show_follow_problem, std::string());
    call(v.ui.follow_file, followed_file(v));
    call(v.ui.model_built);
    // Only a file that showed a model joins the recent files.
    const bool shown =
        (result.status == KELVRA_LOAD_OK || result.status == KELVRA_LOAD_TRUNCATED) &&
        result.facets_held > 0;
    // The resolved path is passed on, not CFN, because remember_recent turns away a path that does
    // not begin with "/".
    if (shape == Shape::File && shown && platform::file_exists(path)) remember_recent(v, path);
}

void open_model_dialog(Viewer& v) {
    const std::string current = cfn(v);
    OpenRequest request;
    const std::string folder = folder_part(current);
    // Without a folder in CFN, or when that folder is gone, the dialog starts in the shipped
    // models.
    request.folder = !folder.empty() && platform::folder_exists(resolve_path(v.paths, folder))
                         ? resolve_path(v.paths, folder)
                         : v.paths.data_folder + "stl_models";
    request.file_name = file_part(current);
    request.filter_name = "3D Models";
    request.patterns = "*.stl;*.stla;*.stlb;*.3mf;*.obj;*.ply;*.off";
    request.more_filters = {{"STL Files", "*.stl;*.stla;*.stlb"},
                            {"3MF Files", "*.3mf"},
                            {"OBJ Files", "*.obj"},
                            {"PLY Files", "*.ply"},
                            {"OFF Files", "*.off"}};
    request.default_suffix = "stl";
    request.size = &v.file_dialog_size;
    if (!v.ui.open_model_dialog) return;
    const std::optional<std::string> chosen = v.ui.open_model_dialog(request);
    // Cancelling, or naming a file that is not there, returns before the settings are touched, so
    // the current model stays.
    if (!chosen || chosen->empty() || !platform::file_exists(resolve_path(v.paths, *chosen)))
        return;
    set_cfn(v, *chosen);
    set_model_shape(v.settings, Shape::File);
    load_current_model(v);
}

void drop_files(Viewer& v, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    const std::string& path = paths.front();
    // Only the first path is tried; when it is refused, the rest of the drop is not looked at.
    if (!platform::file_exists(resolve_path(v.paths, path)) || !has_model_extension(path)) return;
    set_cfn(v, path);
    set_model_shape(v.settings, Shape::File);
    load_current_model(v);
}

void step_model(Viewer& v, int direction) {
    // When CFN names no existing file, it is pointed at the first visible entry of stl_models, so
    // that the step below has a folder to list and a name to start from.
    if (!platform::file_exists(resolve_path(v.paths, cfn(v)))) {
        const std::string models = v.paths.data_folder + "stl_models/";
        std::string first;
        for (const platform::FolderEntry& e : platform::list_folder(models)) {
            if (e.is_folder || e.is_hidden) continue;
            first = e.name;
            break;
        }
        set_cfn(v, models + first);
    }
    // Stepping from the cube or the sphere goes over to files.
    set_model_shape(v.settings, Shape::File);
    set_cfn(v, step_model_file(direction, cfn(v), kModelExtensions, v.paths));
    load_current_model(v);
}

} // namespace viewer
