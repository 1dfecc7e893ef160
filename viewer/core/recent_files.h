// The last ten model files opened, newest first, kept in the settings file in
// a section of their own ("Recent", keys File1 .. File10) after "All".
#pragma once

#include "core/viewer.h"

#include <platform/profile.h>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

inline constexpr std::string_view kRecentSection = "Recent";
inline constexpr std::size_t kRecentCount = 10;

// Puts the model file at `path` (absolute) first, once.
void remember_recent(Viewer& v, const std::string& path);
// Opens entry `index` (from 0) when its file is there; one that is gone is
// dropped from the list instead. False when nothing was opened.
bool open_recent(Viewer& v, std::size_t index);
void clear_recent(Viewer& v);

// The list from the section as the settings file holds it.
void read_recent(Viewer& v, const platform::ProfileSection& section);
// What the section is saved as: every key, the unused ones empty, so that a
// shorter list leaves no entry of a longer one behind; nothing while no file
// was ever opened. The entries point into `v`.
std::vector<platform::ProfileEntry> recent_entries(const Viewer& v);

} // namespace viewer
