// Memory device contexts: handle-numbered pixel surfaces, rows packed
// top-down (stride = width * 4, the row layout of a 32-bit DIB).
#include "handles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <kelvra/platform.h>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <unordered_map>

namespace {

struct Context {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
};

std::mutex table_mutex;
// Never destroyed: contexts may outlive static destruction (a client's own
// statics may release theirs late), and their pixels stay reachable to the end.
std::unordered_map<uint32_t, Context>& table = *new std::unordered_map<uint32_t, Context>;

// A surface larger than the machine's memory can never be drawn on; refusing
// it up front beats being killed by the system when its pages are touched.
uint64_t memory_limit() {
    static const uint64_t limit = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long page_size = sysconf(_SC_PAGESIZE);
        return pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size) : UINT64_MAX;
    }();
    return limit;
}

// The byte count of a width x height surface, or nothing when the size is not
// one a context can have. The stride must fit the int32 the surface reports.
std::optional<std::size_t> byte_count(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > INT32_MAX / 4) return std::nullopt;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4; // < 2^62
    if (bytes > memory_limit() || bytes > PTRDIFF_MAX) return std::nullopt;
    return static_cast<std::size_t>(bytes);
}

uint32_t new_handle_locked() {
    uint32_t handle;
    do handle = platform::detail::next_handle();
    while (table.contains(handle));
    return handle;
}

// Fills `to` with `fill` except its top-left corner, which takes the common
// part of `from`. Every pixel of `to` is written once.
void compose(uint32_t* to, int32_t width, int32_t height, uint32_t fill, const Context& from) {
    const int32_t keep_w = std::min(width, from.width);
    const int32_t keep_h = std::min(height, from.height);
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = to + std::size_t(y) * std::size_t(width);
        int32_t x = 0;
        if (y < keep_h) {
            std::memcpy(row, from.pixels + std::size_t(y) * std::size_t(from.width),
                        std::size_t(keep_w) * 4);
            x = keep_w;
        }
        std::fill(row + x, row + width, fill);
    }
}

} // namespace

extern "C" {

uint32_t kelvra_dc_create(int32_t width, int32_t height) {
    const auto bytes = byte_count(width, height);
    if (!bytes) return 0;
    // Zeroed pages from the system: no stale memory ever shows in a picture.
    auto* pixels = static_cast<uint32_t*>(std::calloc(*bytes, 1));
    if (!pixels) return 0;
    std::lock_guard lock(table_mutex);
    const uint32_t handle = new_handle_locked();
    table.emplace(handle, Context{pixels, width, height});
    return handle;
}

int32_t kelvra_dc_destroy(uint32_t dc) {
    uint32_t* pixels;
    {
        std::lock_guard lock(table_mutex);
        const auto it = table.find(dc);
        if (it == table.end()) return 0;
        pixels = it->second.pixels;
        table.erase(it);
    }
    std::free(pixels);
    return 1;
}

int32_t kelvra_dc_surface(uint32_t dc, kelvra_surface* out) {
    std::lock_guard lock(table_mutex);
    const auto it = table.find(dc);
    if (out) *out = kelvra_surface{};
    if (it == table.end()) return 0;
    const Context& c = it->second;
    if (out) *out = kelvra_surface{c.pixels, c.width, c.height, c.width * 4};
    return 1;
}

int32_t kelvra_dc_resize(uint32_t dc, int32_t width, int32_t height, uint32_t fill) {
    const auto bytes = byte_count(width, height);
    if (!bytes || dc == 0) return 0;
    auto* fresh = static_cast<uint32_t*>(std::malloc(*bytes)); // compose writes every pixel
    if (!fresh) return 0;
    uint32_t* old;
    {
        std::lock_guard lock(table_mutex);
        const auto it = table.find(dc);
        if (it == table.end()) {
            std::free(fresh);
            return 0;
        }
        Context& c = it->second;
        compose(fresh, width, height, fill, c);
        old = c.pixels;
        c = Context{fresh, width, height};
    }
    std::free(old);
    return 1;
}

} // extern "C"
