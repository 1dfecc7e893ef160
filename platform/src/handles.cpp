/*
 * Draws handle numbers from one atomic counter, with no lock.
 */
#include "handles.h"

#include <atomic>

namespace platform::detail {

uint32_t next_handle() {
    static std::atomic<uint32_t> counter{0};
    uint32_t handle;
    // After 4294967295 the sum wraps to 0, so another draw gives 1.
    do {
        handle = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (handle == 0);
    return handle;
}

} // namespace platform::detail
