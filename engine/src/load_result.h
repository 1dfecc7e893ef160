// What a load found, handed back by every reader to its caller. The message
// box of stl_LoadObjectFromFile is raised from it at the export, and
// kelvra_load_file copies it into the client's record.
#pragma once

#include <cstdint>
#include <kelvra/kelvra.h>
#include <string>
#include <string_view>

namespace engine {

struct LoadResult {
    int32_t status = KELVRA_LOAD_OK;
    int64_t held = 0;      // facets now in the store
    int64_t announced = 0; // facets the file's count says; = held where there is none
    std::string message;   // one line, no prefix; "" when OK
    // The prefix of stl_LoadObjectFromFile's message box ("STLB Error: ");
    // empty where that export shows none.
    std::string_view box_prefix;

    bool ok() const { return status == KELVRA_LOAD_OK; }
};

inline LoadResult loaded(int64_t facets) {
    return {KELVRA_LOAD_OK, facets, facets, {}, {}};
}

// A failure the export shows in its box: `description` is the message.
inline LoadResult failed(int32_t status, std::string_view box_prefix,
                         std::string_view description) {
    return {status, 0, 0, std::string(description), box_prefix};
}

// The text of the export's box for `result` on `path`: the prefix, CR LF,
// the message, CR LF, the path; "" when it shows none.
std::string box_text(const LoadResult& result, std::string_view path);

// Shows that box, when there is one.
void show_load_box(const LoadResult& result, std::string_view path);

// The client's record of `result`, the message cut at a character to fit.
void fill_load_record(const LoadResult& result, kelvra_load_result& record);

} // namespace engine
