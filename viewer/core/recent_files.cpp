#include "core/recent_files.h"

#include "core/model_sources.h"

#include <algorithm>
#include <platform/files.h>
#include <platform/text_field.h>
#include <vector>

namespace viewer {
namespace {

// A key's place in this array is the entry's place in the list, File1 being the newest.
constexpr std::string_view kKeys[kRecentCount] = {"File1", "File2", "File3", "File4", "File5",
                                                  "File6", "File7", "File8", "File9", "File10"};

} // namespace

void remember_recent(Viewer& v, const std::string& path) {
    // A path the model file's field cannot hold could not be opened again;
    // one with a line break the settings file cannot hold, and the list is
    // saved whole or its entries would shift onto the old ones.
    if (path.empty() || path.front() != '/' || path.size() >= platform::kTextFieldSize ||
        path.find_first_of("\r\n") != std::string::npos)
        return;
    auto& list = v.recent_files;
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    if (list.size() > kRecentCount) list.resize(kRecentCount);
}

bool open_recent(Viewer& v, std::size_t index) {
    auto& list = v.recent_files;
    if (index >= list.size()) return false;
    // A copy, because both the erase below and the loading change the list.
    const std::string path = list[index];
    if (!platform::file_exists(path)) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        return false;
    }
    platform::copy_to_field(v.settings.rs.CFN, path);
    set_model_shape(v.settings, Shape::File);
    load_current_model(v);
    return true;
}

void clear_recent(Viewer& v) {
    // recent_in_file stays as it is, so a section read from the file is still saved, with its keys
    // emptied.
    v.recent_files.clear();
}

void read_recent(Viewer& v, const platform::ProfileSection& section) {
    v.recent_files.clear();
    // Saved before: the keys are saved again, emptied if need be.
    v.recent_in_file = !section.values.empty();
    for (std::string_view key : kKeys) {
        std::string path = platform::profile_get(section, key, "");
        // Entries that are empty, relative or repeated are skipped and later ones move up, so the
        // list has no gaps.
        if (path.empty() || path.front() != '/' ||
            std::find(v.recent_files.begin(), v.recent_files.end(), path) != v.recent_files.end())
            continue;
        v.recent_files.push_back(std::move(path));
    }
}

std::vector<platform::ProfileEntry> recent_entries(const Viewer& v) {
    std::vector<platform::ProfileEntry> entries;
    if (v.recent_files.empty() && !v.recent_in_file) return entries;
    // The views stay valid only while the list is unchanged, so the entries have to be used before
    // the next file is remembered.
    for (std::size_t i = 0; i < kRecentCount; ++i)
        entries.push_back({kKeys[i], i < v.recent_files.size() ? std::string_view(v.recent_files[i])
                                                               : std::string_view()});
    return entries;
}

} // namespace viewer
