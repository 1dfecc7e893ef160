/*
 * Weighs a binary file's facet count against the records its size has room for, and turns the
 * outcome into a status, a held count and a message. judge_declared_count needs only the size and
 * header, so read_binary can call it on a file already open. probe_declared_count opens the path
 * itself and lets files that begin with "solid" through unjudged.
 */
#include "declared_count.h"

#include "binary.h"
#include "file.h"

#include <string>

namespace engine::stl {

namespace {

// Printable ASCII, a line end or a tab.
bool is_text_byte(unsigned char c) {
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

LoadResult judge_declared_count(uint64_t size, const unsigned char* head) {
    LoadResult r;
    r.announced = little_endian_u32(head + 80);
    if (size < kHeaderBytes) {
        // No facet: the model is empty, as the count reads when it is not
        // there. Where the part of it that is there promised facets, that
        // is said in the box.
        r.status = KELVRA_LOAD_NOT_A_MODEL;
        r.message = size == 0 ? "The file is empty" : "The file ends inside its 84-byte header";
        if (r.announced != 0) r.box_prefix = kBinaryPrefix;
        return r;
    }
    // The return above keeps this unsigned subtraction from wrapping. The division drops a part
    // record: 633 bytes leave 549, which is 10 whole records.
    const uint64_t records = (size - kHeaderBytes) / kRecordBytes;
    r.held =
        static_cast<uint64_t>(r.announced) <= records ? r.announced : static_cast<int64_t>(records);
    if (r.held == r.announced) return r;

    // Four text bytes read as at least 0x09090909, over 151 million facets, so a file holding
    // under half its count is taken for text.
    const unsigned char* count = head + 80;
    if (is_text_byte(count[0]) && is_text_byte(count[1]) && is_text_byte(count[2]) &&
        is_text_byte(count[3]) && r.held < r.announced / 2) {
        r.status = KELVRA_LOAD_NOT_A_MODEL;
        r.held = 0;
        r.message = kNotAnStlFile;
    } else {
        r.status = KELVRA_LOAD_TRUNCATED;
        r.message = "The file holds " + std::to_string(r.held) + " of the " +
                    std::to_string(r.announced) + " facets its header announces";
    }
    r.box_prefix = kBinaryPrefix;
    return r;
}

LoadResult open_with_header(std::string_view path, File& file, unsigned char* head) {
    if (const char* error = open_model(path, file))
        return fail(file, KELVRA_LOAD_FILE_ERROR, kBinaryPrefix, error);
    if (!read_at(file.fd, head, kHeaderBytes, 0))
        return fail(file, KELVRA_LOAD_FILE_ERROR, kBinaryPrefix, kDeviceError);
    return {};
}

LoadResult probe_declared_count(std::string_view path) {
    File file;
    unsigned char head[kHeaderBytes];
    if (LoadResult opened = open_with_header(path, file, head); opened.status != KELVRA_LOAD_OK)
        return opened;
    // In an ASCII file bytes 80 to 83 are text, not a count.
    if (file.size >= 5 && begins_with_solid(head)) return LoadResult{};
    return judge_declared_count(file.size, head);
}

} // namespace engine::stl
