// UpdateMenuCaptions: the value captions, check marks, toolbar check states
// and the data list's visibility that follow from the settings.
#pragma once

#include "core/viewer.h"
#include "settings/settings.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace viewer {

// The eleven steps' results, in their order.
struct MenuState {
    std::vector<std::pair<int32_t, std::string>> captions;
    bool list_visible = false;
    std::vector<std::pair<int32_t, bool>> button_checks;
    std::vector<std::pair<int32_t, bool>> menu_checks;
};

MenuState menu_state(const Settings& settings);

// The name and extension of a path: the text after its last "/".
std::string file_part(std::string_view path);

// Applies menu_state through the user interface.
void update_menu_captions(Viewer& v);

} // namespace viewer
