// Feeds arbitrary bytes to the picture decoders, from memory and from a file:
// both must give the same picture, or both none. A smaller pixel limit than
// the engine's keeps each run within the fuzzer's memory.
#include "memory_file.h"
#include "picture/picture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    constexpr uint64_t kLimit = uint64_t{1} << 22;
    const auto p = engine::picture::decode({data, size}, kLimit);
    if (p) {
        // Every pixel the decoder claims must be there to read.
        volatile uint32_t sum = 0;
        for (uint32_t px : p->pixels) sum = sum + px;
        if (p->pixels.size() != std::size_t{p->width} * p->height) __builtin_trap();
    }
    const MemoryFile file("picture", data, size);
    if (file) {
        const auto from_file = engine::picture::load_file(file.path(), kLimit);
        if (from_file.has_value() != p.has_value()) __builtin_trap();
        if (p && (from_file->width != p->width || from_file->height != p->height ||
                  from_file->pixels != p->pixels || from_file->has_alpha != p->has_alpha))
            __builtin_trap();
    }
    return 0;
}
