// Large arrays in 2 MB pages: one fault, not 512, fills each 2 MB, and the
// passes that visit them out of order (the depth sort's scatter, the corners
// read in depth order) miss the translation cache far less often.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace engine {

// Asks for 2 MB pages over the whole 2 MB pages inside [block, block + bytes).
inline void advise_huge_pages(void* block, std::size_t bytes) {
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (start + bytes) & ~(kHuge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace engine
