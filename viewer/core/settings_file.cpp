#include "core/settings_file.h"

#include "core/command_line.h"
#include "core/recent_files.h"
#include "settings/number_format.h"

#include <kelvra/platform.h>
#include <platform/profile.h>
#include <platform/services.h>
#include <unistd.h>
#include <vector>

namespace viewer {
namespace {

constexpr std::size_t kPlacementKeys = 4; // Left, Top, Width, Height lead the table

void read_key(const platform::ProfileSection& file, Settings& s, const SettingKey& key) {
    set_setting(s, key.name, platform::profile_get(file, key.name, key.fallback));
}

// The open dialogs' size: keys of ours after the table's, written only once
// the user has had a dialog open.
constexpr std::string_view kFileDialogWidth = "FileDialogWidth";
constexpr std::string_view kFileDialogHeight = "FileDialogHeight";

Size file_dialog_size(const platform::ProfileSection& file) {
    const Size size{setting_int(platform::profile_get(file, kFileDialogWidth, "0")),
                    setting_int(platform::profile_get(file, kFileDialogHeight, "0"))};
    // A size the dialog could not take is none.
    return size.width > 0 && size.height > 0 ? size : Size{};
}

// A missing file, or one that cannot be deleted, is no error.
void perform_reset_switch(const Viewer& v) {
    const std::string& path = v.paths.settings_file;
    if (!path.empty() && has_reset_switch(v.arguments)) ::unlink(path.c_str());
}

} // namespace

void load_settings(Viewer& v) {
    perform_reset_switch(v);
    // The settings and, in a section of their own, the recent files: one read.
    const std::string_view sections[] = {kSettingsSection, kRecentSection};
    const std::vector<platform::ProfileSection> read =
        platform::profile_read_sections(v.paths.settings_file, sections);
    const platform::ProfileSection& file = read[0];
    Settings& s = v.settings;
    const auto keys = setting_keys();
    // The window is placed before any other key is read.
    read_key(file, s, keys[0]);
    read_key(file, s, keys[1]);
    call(v.ui.move_window, Point{s.Left, s.Top});
    read_key(file, s, keys[2]);
    read_key(file, s, keys[3]);
    call(v.ui.resize_window, Size{s.Width, s.Height});
    for (const SettingKey& key : keys.subspan(kPlacementKeys)) read_key(file, s, key);
    v.file_dialog_size = file_dialog_size(file);
    read_recent(v, read[1]);
}

bool save_settings(Viewer& v) {
    perform_reset_switch(v);
    const std::string& path = v.paths.settings_file;
    if (path.empty()) return true;
    Settings& s = v.settings;
    auto keys = setting_keys();
    const bool minimised = v.ui.is_minimised && v.ui.is_minimised();
    const bool maximised = v.ui.is_maximised && v.ui.is_maximised();
    // A minimised or maximised window keeps the placement the file holds.
    if (!minimised && !maximised && v.ui.window_rect) {
        const Rect outer = v.ui.window_rect();
        s.Left = outer.x;
        s.Top = outer.y;
        s.Width = outer.width;
        s.Height = outer.height;
    } else {
        keys = keys.subspan(kPlacementKeys);
    }
    std::vector<std::string> texts;
    texts.reserve(keys.size());
    for (const SettingKey& key : keys) texts.push_back(setting_text(s, key.name));
    std::vector<platform::ProfileEntry> entries;
    entries.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) entries.push_back({keys[i].name, texts[i]});
    const Size dialog = v.file_dialog_size;
    const std::string dialog_width = text_form(dialog.width),
                      dialog_height = text_form(dialog.height);
    if (dialog.width > 0 && dialog.height > 0) {
        entries.push_back({kFileDialogWidth, dialog_width});
        entries.push_back({kFileDialogHeight, dialog_height});
    }
    // One replacement of the whole file: every key saved, or the old file kept.
    std::string why;
    // The recent files follow in a section of their own, in the same replacement.
    const std::vector<platform::ProfileEntry> recent = recent_entries(v);
    const platform::ProfileSectionEntries sections[] = {{kSettingsSection, entries},
                                                        {kRecentSection, recent}};
    // Only a settings file is rewritten: a link that names another
    // program's file leaves it as it is.
    if (platform::profile_write_own(path, kSettingsSection, sections, &why)) {
        v.recent_in_file = v.recent_in_file || !recent.empty();
        return true;
    }
    platform::message_box(settings_not_saved_message(why, path), {},
                          KELVRA_MB_OK | KELVRA_MB_ICONWARNING | KELVRA_MB_TASKMODAL);
    return false;
}

std::string settings_file_name(std::string_view program_path) {
    const auto slash = program_path.rfind('/');
    std::string_view name =
        slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
    if (name.empty()) name = "viewer";
    const auto dot = name.rfind('.');
    return std::string(name.substr(0, dot)) + ".ini";
}

bool has_reset_switch(std::span<const std::string> arguments) {
    return read_arguments(arguments).reset;
}

void read_settings(const std::string& path, Settings& settings) {
    const platform::ProfileSection file = platform::profile_read_section(path, kSettingsSection);
    for (const SettingKey& key : setting_keys()) read_key(file, settings, key);
}

std::string settings_not_saved_message(const std::string& why, const std::string& path) {
    return "The settings could not be saved: " + why + ".\r\nThe settings file keeps what it " +
           "held before:\r\n" + path;
}

} // namespace viewer
