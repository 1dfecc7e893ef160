#include "core/settings_file.h"

#include <platform/profile.h>
#include <unistd.h>

namespace viewer {
namespace {

constexpr std::size_t kPlacementKeys = 4; // Left, Top, Width, Height lead the table

void read_key(const std::string& path, Settings& s, const SettingKey& key) {
    set_setting(s, key.name, platform::profile_get(path, kSettingsSection, key.name, key.fallback));
}

void write_key(const std::string& path, const Settings& s, const SettingKey& key) {
    platform::profile_set(path, kSettingsSection, key.name, setting_text(s, key.name));
}

// A missing file, or one that cannot be deleted, is no error.
void perform_reset_switch(const Viewer& v) {
    const std::string& path = v.paths.settings_file;
    if (!path.empty() && has_reset_switch(v.arguments)) ::unlink(path.c_str());
}

} // namespace

void load_settings(Viewer& v) {
    perform_reset_switch(v);
    const std::string& path = v.paths.settings_file;
    Settings& s = v.settings;
    const auto keys = setting_keys();
    // The window is placed before any other key is read.
    read_key(path, s, keys[0]);
    read_key(path, s, keys[1]);
    call(v.ui.move_window, Point{s.Left, s.Top});
    read_key(path, s, keys[2]);
    read_key(path, s, keys[3]);
    call(v.ui.resize_window, Size{s.Width, s.Height});
    for (const SettingKey& key : keys.subspan(kPlacementKeys)) read_key(path, s, key);
}

void save_settings(Viewer& v) {
    perform_reset_switch(v);
    const std::string& path = v.paths.settings_file;
    if (path.empty()) return;
    Settings& s = v.settings;
    const auto keys = setting_keys();
    const bool minimised = v.ui.is_minimised && v.ui.is_minimised();
    const bool maximised = v.ui.is_maximised && v.ui.is_maximised();
    // A minimised or maximised window keeps the placement the file holds.
    if (!minimised && !maximised && v.ui.window_rect) {
        const Rect outer = v.ui.window_rect();
        s.Left = outer.x;
        s.Top = outer.y;
        s.Width = outer.width;
        s.Height = outer.height;
        for (const SettingKey& key : keys.first(kPlacementKeys)) write_key(path, s, key);
    }
    for (const SettingKey& key : keys.subspan(kPlacementKeys)) write_key(path, s, key);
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
    for (const std::string& a : arguments)
        if (a == "--clear" || a.find("\\clear") != std::string::npos) return true;
    return false;
}

void read_settings(const std::string& path, Settings& settings) {
    for (const SettingKey& key : setting_keys()) read_key(path, settings, key);
}

} // namespace viewer
