#include "core/follow_file.h"

#include "core/captions.h"
#include "core/events.h"
#include "core/model_sources.h"
#include "view/new_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <platform/ascii.h>
#include <platform/files.h>
#include <platform/text_field.h>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {
namespace {

// Reads `size` bytes at `offset`; false when the file holds fewer.
bool read_at(int fd, void* out, std::size_t size, off_t offset) {
    return ::pread(fd, out, size, offset) == static_cast<ssize_t>(size);
}

bool starts_with_solid(const char* head) {
    static constexpr char kSolid[] = "solid";
    for (int i = 0; i < 5; ++i)
        if ((head[i] | 0x20) != kSolid[i]) return false;
    return true;
}

// The last line of an ASCII file, lower-cased, without its line end.
std::string last_line(int fd, off_t size) {
    constexpr off_t kTail = 1024;
    const off_t start = std::max<off_t>(0, size - kTail);
    std::string tail(static_cast<std::size_t>(size - start), '\0');
    if (!read_at(fd, tail.data(), tail.size(), start)) return {};
    const auto end = tail.find_last_not_of(std::string_view(" \t\r\n\x1a\0", 6));
    if (end == std::string::npos) return {};
    tail.resize(end + 1);
    const auto begin = tail.find_last_of("\r\n");
    std::string line = tail.substr(begin == std::string::npos ? 0 : begin + 1);
    line.erase(0, line.find_first_not_of(" \t"));
    return platform::ascii_lower(line);
}

using Vec = std::array<double, 3>;

Vec built(const PointRecord& p) {
    return {p.X0, p.Y0, p.Z0};
}
Vec current(const PointRecord& p) {
    return {p.X, p.Y, p.Z};
}
Vec minus(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double length(const Vec& a) {
    return std::sqrt(dot(a, a));
}

// The radius the engine's fit makes fill the frame: the distance from the
// middle of the built points' box to the built point farthest from the origin
// (the first of equals), as the engine finds it when it finishes a model.
double fit_radius(const PointRecord* points, int32_t count) {
    // One pass: the box, and the point farthest from the origin.
    float low[3] = {points[1].X0, points[1].Y0, points[1].Z0};
    float high[3] = {low[0], low[1], low[2]};
    int32_t far = 1;
    float best = 0;
#pragma omp parallel
    {
        float my_low[3] = {low[0], low[1], low[2]}, my_high[3] = {high[0], high[1], high[2]};
        int32_t my_far = 1;
        float my_best = 0;
#pragma omp for schedule(static) nowait
        for (int32_t i = 1; i <= count; ++i) {
            const PointRecord& p = points[i];
            const float c[3] = {p.X0, p.Y0, p.Z0};
            for (int k = 0; k < 3; ++k) {
                my_low[k] = std::min(my_low[k], c[k]);
                my_high[k] = std::max(my_high[k], c[k]);
            }
            const float d = static_cast<float>(
                std::sqrt(double{c[0]} * c[0] + double{c[1]} * c[1] + double{c[2]} * c[2]));
            if (d > my_best) my_best = d, my_far = i;
        }
#pragma omp critical
        {
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], my_low[k]);
                high[k] = std::max(high[k], my_high[k]);
            }
            if (my_best > best || (my_best == best && my_far < far)) best = my_best, far = my_far;
        }
    }
    const Vec middle = {(double{low[0]} + high[0]) / 2, (double{low[1]} + high[1]) / 2,
                        (double{low[2]} + high[2]) / 2};
    return length(minus(built(points[far]), middle));
}

// Three points far apart: their built and current positions fix the turn and
// the scale (the current points are the built ones turned, scaled, moved).
struct Frame {
    bool valid = false;
    std::array<Vec, 3> rotation{}; // rows
    double scale = 0;
};

Frame measure_frame(const PointRecord* points, int32_t count) {
    Frame f;
    if (!points || count < 3) return f;
    // Any three points well apart serve: a spread of some thousands is
    // looked at, not every point of a big model.
    const int32_t stride = std::max<int32_t>(1, count / 65536);
    const Vec b0 = built(points[1]);
    int32_t i1 = 1, i2 = 1;
    double best = 0;
    for (int32_t i = 2; i <= count; i += stride)
        if (const Vec d = minus(built(points[i]), b0); dot(d, d) > best) best = dot(d, d), i1 = i;
    const Vec u = minus(built(points[i1]), b0);
    best = 0;
    for (int32_t i = 2; i <= count; i += stride)
        if (const Vec w = cross(u, minus(built(points[i]), b0)); dot(w, w) > best)
            best = dot(w, w), i2 = i;
    const Vec v = minus(built(points[i2]), b0);
    const Vec w = cross(u, v);
    const double lu = length(u);
    // A model along one line has no turn to read.
    if (!(lu > 0) || !(length(w) > 1e-9 * lu * lu)) return f;
    const Vec c0 = current(points[1]);
    const Vec U = minus(current(points[i1]), c0), V = minus(current(points[i2]), c0);
    const double s = length(U) / lu;
    if (!(s > 0) || !std::isfinite(s)) return f;
    const Vec UxV = cross(U, V);
    const Vec W = {UxV[0] / s, UxV[1] / s, UxV[2] / s};
    // M [u v w] = [U V W], so M = [U V W] [u v w]^-1; the rows of the inverse
    // of a matrix of columns u, v, w are (v x w, w x u, u x v) / det.
    const double det = dot(u, cross(v, w));
    const std::array<Vec, 3> inverse_rows = {cross(v, w), cross(w, u), cross(u, v)};
    std::array<Vec, 3> m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = (U[r] * inverse_rows[0][c] + V[r] * inverse_rows[1][c] +
                       W[r] * inverse_rows[2][c]) /
                      (det * s);
    f.rotation = m;
    f.scale = s;
    f.valid = std::all_of(m.begin(), m.end(), [](const Vec& row) {
        return std::all_of(row.begin(), row.end(), [](double x) { return std::isfinite(x); });
    });
    return f;
}

} // namespace

std::string incomplete_model_reason(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {}; // the engine says why it cannot open it
    struct stat st;
    std::string why;
    char head[84] = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // not ours to judge
    } else if (st.st_size == 0) {
        why = "The file is empty.";
    } else {
        const off_t size = st.st_size;
        const bool whole_head = read_at(fd, head, sizeof head, 0);
        uint32_t facets = 0;
        std::memcpy(&facets, head + 80, sizeof facets);
        const bool binary_size = whole_head && facets >= 1 && size == 84 + 50 * off_t{facets};
        // Only an STL file is judged here; the readers of the other kinds
        // say what is wrong with a file caught half way.
        const bool stl = (size >= 5 && starts_with_solid(head)) || binary_size ||
                         has_model_extension(path, ".stl.stla.stlb");
        if (!stl) {
            // not ours to judge
        } else if (size >= 5 && starts_with_solid(head) && !binary_size) {
            if (last_line(fd, size).rfind("endsolid", 0) != 0)
                why = "The file ends before its closing endsolid line.";
        } else if (!whole_head) {
            why = "The file ends inside its 84-byte header.";
        } else if (size < 84 + 50 * off_t{facets}) {
            why = "The file holds " + std::to_string((size - 84) / 50) + " of the " +
                  std::to_string(facets) + " facets its header announces.";
        }
    }
    ::close(fd);
    return why;
}

ViewTurn measure_view(const PointRecord* points, int32_t point_count) {
    ViewTurn view;
    const Frame f = measure_frame(points, point_count);
    if (!f.valid) return view;
    const auto& r = f.rotation;
    // r = Rz(c) Ry(b) Rx(a), the engine's turns about x, then y, then z.
    const double sin_b = std::clamp(-r[2][0], -1.0, 1.0);
    view.about_y = std::asin(sin_b);
    if (std::abs(sin_b) < 1 - 1e-9) {
        view.about_x = std::atan2(r[2][1], r[2][2]);
        view.about_z = std::atan2(r[1][0], r[0][0]);
    } else {
        view.about_x = 0;
        view.about_z = std::atan2(-r[0][1], r[1][1]);
    }
    // The zoom beyond the fit: the scale over the one that makes the fit
    // radius fill the frame, which is the next model's just after its fit
    // (apply_view): the fit's scale times the radius is the frame's half.
    view.zoom = f.scale * fit_radius(points, point_count);
    view.valid = std::isfinite(view.zoom) && view.zoom > 0;
    return view;
}

void apply_view(const ViewTurn& view, const PointRecord* points, int32_t point_count) {
    if (!view.valid) return;
    // Just fitted: the points are the built ones scaled about the middle.
    const Frame f = measure_frame(points, point_count);
    if (f.valid) {
        const double fitted = f.scale * fit_radius(points, point_count);
        float step = static_cast<float>(view.zoom / fitted - 1);
        if (std::isfinite(step) && std::abs(step) > 1e-6f && step > -1) stl_ChangeSize(&step);
    }
    // Each turn is a pass over every point: none for an angle of nothing.
    float x = static_cast<float>(view.about_x), y = static_cast<float>(view.about_y),
          z = static_cast<float>(view.about_z);
    if (std::abs(x) > 1e-7f) stl_RotateAboutXAxis(&x);
    if (std::abs(y) > 1e-7f) stl_RotateAboutYAxis(&y);
    if (std::abs(z) > 1e-7f) stl_RotateAboutZAxis(&z);
}

std::string followed_file(const Viewer& v) {
    if (!v.settings.FollowFile || model_shape(v.settings) != Shape::File) return {};
    const std::string_view cfn = platform::field_text(v.settings.rs.CFN);
    return cfn.empty() ? std::string() : resolve_path(v.paths, cfn);
}

FollowResult reload_followed_file(Viewer& v) {
    const std::string path = followed_file(v);
    if (path.empty()) return {FollowOutcome::NotFollowed, {}};
    if (!platform::file_exists(path)) return {FollowOutcome::Gone, {}};
    if (std::string why = incomplete_model_reason(path); !why.empty())
        return {FollowOutcome::Incomplete, std::move(why)};

    const ViewTurn view = measure_view(v.points, v.point_count);
    // A reload the user did not ask for shows no modal box: what the engine
    // would have said in one is the note's text.
    const kelvra_load_result loaded = build_model(Shape::File, path, v.settings.rs.GradientDir);
    std::string why;
    if (loaded.status != KELVRA_LOAD_OK) {
        why = load_box_text();
        if (why.empty()) why = loaded.message;
    }
    // Minimised, the fit waits for the window to come back: shown as new.
    const bool minimised = v.ui.is_minimised && v.ui.is_minimised();
    if (view.valid && why.empty() && !minimised) {
        refit_model(v);
        apply_view(view, v.points, v.point_count);
        render_now(v);
    } else {
        show_new_model(v);
    }
    update_menu_captions(v);
    set_standard_title(v);
    call(v.ui.model_built);
    if (why.empty()) return {FollowOutcome::Loaded, {}};
    return {FollowOutcome::Failed, why};
}

} // namespace viewer
