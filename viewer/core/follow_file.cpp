#include "core/follow_file.h"

#include "core/captions.h"
#include "core/events.h"
#include "core/model_sources.h"
#include "view/new_model.h"

#include <algorithm>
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

} // namespace

std::string incomplete_model_reason(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {}; // the engine says why it cannot open it
    struct stat st;
    char head[84] = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const off_t size = regular ? st.st_size : 0;
    const bool whole_head = regular && read_at(fd, head, sizeof head, 0);
    uint32_t facets = 0;
    std::memcpy(&facets, head + 80, sizeof facets);
    const bool binary_size = whole_head && facets >= 1 && size == 84 + 50 * off_t{facets};
    std::string why;
    if (regular && size >= 5 && starts_with_solid(head) && !binary_size) {
        if (last_line(fd, size).rfind("endsolid", 0) != 0)
            why = "The file ends before its closing endsolid line";
    } else if (regular) {
        // What the engine would find of its size against its count.
        kelvra_load_result probed;
        const int32_t status = kelvra_probe_file(path.c_str(), &probed);
        if (status == KELVRA_LOAD_TRUNCATED || status == KELVRA_LOAD_NOT_A_MODEL)
            why = probed.message;
    }
    ::close(fd);
    return why;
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

    // The view the model on screen lies under: the new model takes it, so
    // that its turn, zoom and pan stay. An unknown one (the data set by hand)
    // gives a fresh fit.
    kelvra_view view{};
    const bool kept = kelvra_view_get(&view) != 0;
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
    if (kept && why.empty() && !minimised && kelvra_view_set(&view)) {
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
