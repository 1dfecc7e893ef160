// The numbers behind the picture: the data list's rows and cells, read from
// the engine's tables at the moment a cell is painted, and ShowModelInfo's
// facts box.
//
// Rows run from 0: first one per point (row r shows point r + 1), then one per
// triangle. Nothing is copied or cached; the tables are the ones the last
// UM_MODEL_CHANGED reported.
#pragma once

#include "core/viewer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

struct ListColumn {
    std::string_view header;
    int32_t width; // pixels
};

inline constexpr std::array<ListColumn, 6> kListColumns = {{
    {"X", 64},
    {"Y", 64},
    {"Z", 64},
    {"R", 45},
    {"G", 45},
    {"B", 45},
}};

// Points + triangles, 0 when that is negative (no model). Each count may reach
// 2^31 - 1, so the sum needs 64 bits.
int64_t list_row_count(int32_t point_count, int32_t triangle_count);

// The text of one cell: coordinates (current ones with AsIsData on, as built
// with it off) through the mask "0.0", corner indices and colour parts in the
// integer text form (" 17"). Empty for a column or row outside the tables;
// nothing at all while ShowData is 0 (the list is hidden and is not answered).
std::optional<std::string> list_cell_text(const Viewer& v, int64_t row, int column);

// What a column shows, for its header's tooltip: with AsIsData on, the
// coordinates as shown, after turns, moves and zooms; off, the file's own.
std::string list_column_tooltip(const Settings& settings, int column);

// The facts box's text: model type and size, the picture's name, the data,
// drawing and spin settings; tab-separated, each line ending in CR LF.
std::string model_info_text(const Viewer& v);

inline constexpr std::string_view kModelInfoTitle = "Kelvra Demo Settings";

// ShowModelInfo: fetches the current counts, then shows the facts box
// without an owner.
void show_model_info(Viewer& v);

} // namespace viewer
