// Any bytes as a 3MF file: an input that begins as a zip archive is the
// archive; any other is the model part of an archive made around it, so that
// the fuzzer reaches the XML of models rather than stopping at the archive.
#include "formats/readers.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mesh_fuzz::set_up();
    const bool zip = size >= 4 && std::memcmp(data, "PK\x03\x04", 4) == 0;
    const std::string bytes =
        zip ? std::string(reinterpret_cast<const char*>(data), size) : archive_around(data, size);
    engine::formats::Mesh mesh;
    if (engine::formats::read_3mf(bytes.data(), bytes.size(), mesh).ok()) mesh_fuzz::check(mesh);
    return 0;
}
