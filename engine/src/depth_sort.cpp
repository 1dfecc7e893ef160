#include "depth_sort.h"

#include <algorithm>
#include <array>
#include <omp.h>
#include <vector>

namespace engine {

namespace {

constexpr int kDigitBits = 8;
constexpr uint32_t kBuckets = 1u << kDigitBits;
constexpr int kPasses = 4;
// Below this a single thread is faster than waking the others.
constexpr std::size_t kParallelFrom = 1 << 16;

using Histogram = std::array<uint32_t, kBuckets>;

uint32_t digit(uint32_t key, int pass) {
    return (key >> (pass * kDigitBits)) & (kBuckets - 1);
}

} // namespace

std::span<KeyIndex> radix_sort(std::span<KeyIndex> items, std::span<KeyIndex> scratch) {
    const std::size_t n = items.size();
    if (n < 2) return items;
    const int threads = n < kParallelFrom ? 1 : omp_get_max_threads();
    // hist[t * kPasses + pass]: thread t's counts of its chunk for each pass.
    std::vector<Histogram> hist(static_cast<std::size_t>(threads) * kPasses);
    KeyIndex* src = items.data();
    KeyIndex* dst = scratch.data();

    auto chunk = [n, threads](int t) { return std::pair{n * t / threads, n * (t + 1) / threads}; };

    // Every digit's histogram in one read. The totals hold for every pass; a
    // thread's own counts only while the items are still in their first order.
#pragma omp parallel num_threads(threads)
    {
        for (int t = omp_get_thread_num(); t < threads; t += omp_get_num_threads()) {
            const auto [begin, end] = chunk(t);
            for (int p = 0; p < kPasses; ++p) hist[t * kPasses + p].fill(0);
            for (std::size_t i = begin; i < end; ++i) {
                const uint32_t k = src[i].key;
                for (int p = 0; p < kPasses; ++p) ++hist[t * kPasses + p][digit(k, p)];
            }
        }
    }

    bool moved = false;
    for (int p = 0; p < kPasses; ++p) {
        // A digit that every key shares moves nothing: skip the pass.
        bool trivial = false;
        for (uint32_t d = 0; d < kBuckets && !trivial; ++d) {
            std::size_t total = 0;
            for (int t = 0; t < threads; ++t) total += hist[t * kPasses + p][d];
            if (total == n)
                trivial = true;
            else if (total != 0)
                break;
        }
        if (trivial) continue;
        if (moved && threads > 1) {
            // After a scatter each chunk holds other items: count them again.
#pragma omp parallel num_threads(threads)
            for (int t = omp_get_thread_num(); t < threads; t += omp_get_num_threads()) {
                const auto [begin, end] = chunk(t);
                Histogram& h = hist[t * kPasses + p];
                h.fill(0);
                for (std::size_t i = begin; i < end; ++i) ++h[digit(src[i].key, p)];
            }
        }
        // Exclusive prefix sums in (digit, thread) order make the scatter stable.
        uint32_t offset = 0;
        for (uint32_t d = 0; d < kBuckets; ++d) {
            for (int t = 0; t < threads; ++t) {
                uint32_t& h = hist[t * kPasses + p][d];
                const uint32_t c = h;
                h = offset;
                offset += c;
            }
        }
#pragma omp parallel num_threads(threads)
        for (int t = omp_get_thread_num(); t < threads; t += omp_get_num_threads()) {
            const auto [begin, end] = chunk(t);
            Histogram& next = hist[t * kPasses + p];
            for (std::size_t i = begin; i < end; ++i) {
                const KeyIndex item = src[i];
                dst[next[digit(item.key, p)]++] = item;
            }
        }
        std::swap(src, dst);
        moved = true;
    }
    return {src, n};
}

} // namespace engine
