/*
 * Turns the engine's point and triangle tables and the current settings into text for the data
 * list's cells, its header tooltips and the facts box. Cells are made on request from v.points and
 * v.triangles, whose records are numbered from 1, so those pointers and their counts have to be
 * kept in step with each other. list_cell_text relies on someone having fetched them already,
 * while show_model_info fetches them itself before it formats. Rows and columns outside the tables
 * give empty text instead of a read past the end.
 */
#include "core/data_views.h"

#include "core/captions.h"
#include "settings/number_format.h"

#include <platform/text_field.h>

namespace viewer {
namespace {

std::string colour_part(int32_t colour, int column) {
    // The column must be 3 or more, as the callers check, or the shift would be negative. Columns
    // 3, 4 and 5 shift by 0, 8 and 16, so a colour of 0x00804020 gives 32, 64 and 128.
    const int shift = 8 * (column - 3); // R, G, B from the lowest byte up
    return text_form(static_cast<int32_t>((static_cast<uint32_t>(colour) >> shift) & 0xFFu));
}

std::string coordinate(float value) {
    return format_mask(static_cast<double>(value), "0.0");
}

const char* on_off(int32_t flag) {
    return flag != 0 ? "On" : "Off";
}

std::string model_type(Shape shape) {
    switch (shape) {
    case Shape::Cube:
        return "Cube";
    case Shape::Sphere:
        return "Sphere";
    case Shape::File:
        return "File";
    }
    // A value that matches no case leaves the type blank in the facts box.
    return "";
}

} // namespace

int64_t list_row_count(int32_t point_count, int32_t triangle_count) {
    // Widening one operand is enough, since the other is then converted before the addition.
    const int64_t rows = static_cast<int64_t>(point_count) + triangle_count;
    return rows < 0 ? 0 : rows;
}

std::optional<std::string> list_cell_text(const Viewer& v, int64_t row, int column) {
    if (v.settings.ShowData == 0) return std::nullopt;
    if (row < 0 || column < 0 || column >= static_cast<int>(kListColumns.size())) return "";
    // Rows count from 0 but records from 1: with 8 points, row 7 is point 8 and row 8 is triangle
    // 1.
    const int64_t r = row + 1;
    if (r <= v.point_count) {
        if (!v.points) return "";
        const PointRecord& p = v.points[r];
        if (column >= 3) return colour_part(p.Color, column);
        const bool current = v.settings.AsIsData != 0;
        const float xyz[3] = {current ? p.X : p.X0, current ? p.Y : p.Y0, current ? p.Z : p.Z0};
        return coordinate(xyz[column]);
    }
    // A negative point count is taken as none, so the first row still maps to triangle 1. The
    // check that follows stops rows beyond the last triangle before the table is read.
    const int64_t t = r - (v.point_count > 0 ? v.point_count : 0);
    if (!v.triangles || t > v.triangle_count) return "";
    const TriangleRecord& tr = v.triangles[t];
    if (column >= 3) return colour_part(tr.Color, column);
    const int32_t corners[3] = {tr.P1, tr.P2, tr.P3};
    return text_form(corners[column]);
}

std::string list_column_tooltip(const Settings& settings, int column) {
    static constexpr const char* kColours[] = {"Red", "Green", "Blue"};
    if (column >= 3 && column < 6)
        return std::string(kColours[column - 3]) +
               " part (0 to 255) of the gradient colour of the point or triangle";
    if (column < 0 || column >= 3) return {};
    // Columns 0, 1 and 2 become X, Y and Z by counting up from 'X'; the return above keeps other
    // columns out.
    const std::string axis(1, static_cast<char>('X' + column));
    const std::string corner = column == 0 ? "first" : column == 1 ? "second" : "third";
    const std::string points =
        settings.AsIsData ? "Points: " + axis +
                                " as shown, after the turns, moves and zooms (frame pixels from "
                                "the picture's centre)"
                          : "Points: " + axis +
                                " as the model file gives it (the cube's and sphere's as "
                                "built), before any turn";
    return points + ". Triangles: the number of the " + corner +
           " corner's point. \"Current Position Data\" switches the points' coordinates.";
}

// Uses the counts as they stand in the Viewer and fetches nothing, so the caller has to bring them
// up to date. The longer line end, gap, adds an empty line and so closes a group.
std::string model_info_text(const Viewer& v) {
    const Settings& s = v.settings;
    const RenderSettings& r = s.rs;
    const std::string end = "\r\n";
    const std::string gap = "\r\n\r\n";
    std::string t;
    t += "Model Type: \t" + model_type(model_shape(s)) + end;
    t += "Points: \t\t" + format_mask(v.point_count, "###,###,##0") + end;
    t += "Triangles: \t\t" + format_mask(v.triangle_count, "###,###,##0") + gap;
    t += "BG Image: \t" + file_part(platform::field_text(s.BGImage)) + gap;
    // The std::string is needed: a literal and on_off's result are both plain pointers, which
    // cannot be added.
    t += std::string("Show Data\t") + on_off(s.ShowData) + end;
    t += std::string("Auto Refresh Data\t") + on_off(s.ShowData) + end;
    t += std::string("Current Data\t") + on_off(s.AsIsData) + gap;
    t += std::string("Gradient\t\t") + on_off(r.Gradient) + end;
    t += std::string("Surface Lines\t") + on_off(r.SurfaceLines) + end;
    t += std::string("Markers\t\t") + on_off(r.ShowMarkers) + end;
    t += std::string("BackFace Cull\t") + on_off(r.BackFaceCull) + end;
    t += std::string("Depth Sort\t") + on_off(r.DepthSort) + gap;
    t += "Point Size\t\t" + text_form(r.PointSize) + end;
    t += "Gradient Direction\t" + text_form(r.GradientDir) + end;
    t += "Spin Step Angle\t" + text_form(s.Angle) + end;
    t += "Spin Step Interval\t" + text_form(s.Interval) + gap;
    t += std::string("Rotate X\t\t") + on_off(s.RotateX) + end;
    t += std::string("Rotate Y\t\t") + on_off(s.RotateY) + end;
    t += std::string("Rotate Z\t\t") + on_off(s.RotateZ) + end;
    return t;
}

void show_model_info(Viewer& v) {
    // Writes into the same fields the list cells are read from, so the box does not depend on
    // UM_MODEL_CHANGED having been handled. The list's row count is not set here; model_changed
    // does that.
    stl_GetDataPointers(&v.points, &v.point_count, &v.triangles, &v.triangle_count);
    call(v.ui.show_information, std::string(kModelInfoTitle), model_info_text(v));
}

} // namespace viewer
