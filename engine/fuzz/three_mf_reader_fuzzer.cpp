// Any bytes as a 3MF file: an input that begins as a zip archive is the
// archive; any other is the model part of an archive made around it, so that
// the fuzzer reaches the XML of models rather than stopping at the archive.
#include "formats/readers.h"
#include "formats/three_mf_runs.h"
#include "mesh_reader_fuzzer.h"

#include <cstring>
#include <string>
#include <zip.h>

namespace {

// A stored (not deflated) archive holding the model part, in memory.
std::string archive_around(const uint8_t* data, size_t size) {
    std::string out;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (archive != nullptr) {
        zip_source_keep(buffer);
        zip_source_t* model = zip_source_buffer(archive, data, size, 0);
        const zip_int64_t index = model ? zip_file_add(archive, "3D/3dmodel.model", model, 0) : -1;
        if (index < 0) zip_source_free(model);
        if (index >= 0)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (zip_close(archive) != 0) {
            zip_discard(archive);
        } else if (zip_source_open(buffer) == 0) {
            char piece[4096];
            zip_int64_t got;
            while ((got = zip_source_read(buffer, piece, sizeof piece)) > 0)
                out.append(piece, static_cast<size_t>(got));
            zip_source_close(buffer);
        }
    }
    if (buffer) zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

using engine::formats::three_mf::Model;
using engine::formats::three_mf::PartReader;
using engine::formats::three_mf::Run;

// The model text read with its runs cut on every core (as a large part is
// read) must, when that reading takes it, give what one parser gives.
void check_runs(const char* text, size_t size) {
    std::vector<Run> runs;
    if (!engine::formats::three_mf::read_runs(text, size, runs, 1)) return;
    Model cut;
    PartReader reader(cut, 0, "3D/3dmodel.model");
    reader.use_runs(&runs);
    size_t at = 0;
    bool read = true;
    for (const Run& run : runs) {
        read = read && reader.feed(text + at, run.begin - at, false);
        at = run.end;
    }
    read = read && reader.feed(text + at, size - at, true) && reader.took_every_run();
    if (!read) return;
    Model whole;
    PartReader one(whole, 0, "3D/3dmodel.model");
    if (!one.feed(text, size, true)) __builtin_trap();
    if (cut.xyz.size() != whole.xyz.size() || cut.corners != whole.corners ||
        cut.objects.size() != whole.objects.size() ||
        (!cut.xyz.empty() &&
         std::memcmp(cut.xyz.data(), whole.xyz.data(), cut.xyz.size() * sizeof(float)) != 0))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mesh_fuzz::set_up();
    const bool zip = size >= 4 && std::memcmp(data, "PK\x03\x04", 4) == 0;
    const std::string bytes =
        zip ? std::string(reinterpret_cast<const char*>(data), size) : archive_around(data, size);
    if (!zip) check_runs(reinterpret_cast<const char*>(data), size);
    engine::formats::Mesh mesh;
    if (engine::formats::read_3mf(bytes.data(), bytes.size(), mesh).ok()) mesh_fuzz::check(mesh);
    return 0;
}
