/*
 * Offers a monotonic nanosecond count and its tick rate for measuring intervals.
 */
#include <platform/services.h>
#include <time.h>

namespace platform {

int64_t counter_now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 2 s and 5 ns give 2000000005.
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t counter_frequency() {
    return 1'000'000'000;
}

} // namespace platform
