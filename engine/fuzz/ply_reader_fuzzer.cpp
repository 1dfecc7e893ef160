// Any bytes as an PLY file.
#include "formats/readers.h"
#include "mesh_reader_fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mesh_fuzz::check_text_reader(data, size, engine::formats::read_ply);
    return 0;
}
