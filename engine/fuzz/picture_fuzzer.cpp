// Feeds arbitrary bytes to the picture decoders. A smaller pixel limit than
// the engine's keeps each run within the fuzzer's memory.
#include "picture/picture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto p = engine::picture::decode({data, size}, uint64_t{1} << 22);
    if (p) {
        // Every pixel the decoder claims must be there to read.
        volatile uint32_t sum = 0;
        for (uint32_t px : p->pixels) sum = sum + px;
        if (p->pixels.size() != std::size_t{p->width} * p->height) __builtin_trap();
    }
    return 0;
}
