#include "depth_sort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <omp.h>
#include <vector>

namespace engine {

namespace {

// Below this a single thread is faster than waking the others.
constexpr std::size_t kParallelFrom = 1 << 16;
// Buckets of the first, parallel pass; their counts per block stay in a
// core's first-level cache.
constexpr int kBucketBits = 12;
constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
// Blocks of the first pass: several per thread, handed out one by one, yet
// few enough that their counts stay small beside the items.
constexpr std::size_t kMinBlock = 1 << 12, kMaxBlocks = 64;
// Runs this short are sorted by insertion.
constexpr std::size_t kInsertionMax = 32;
// The widest digit of the buckets' own sorts.
constexpr int kMaxDigitBits = 11;
// Items of the buffer each thread sorts its buckets with: 64 KB, within a
// core's second-level cache.
constexpr std::size_t kOwnItems = 8192;

void insertion_sort(KeyIndex* a, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        const KeyIndex v = a[i];
        std::size_t j = i;
        for (; j > 0 && a[j - 1].key > v.key; --j) a[j] = a[j - 1];
        a[j] = v;
    }
}

// Sorts a[0..n) stably by key with b[0..n) as scratch; returns whichever of
// the two holds the result. One pass per digit of the bits in which the keys
// differ; the digit width balances the passes against the counts.
//
// Each pass moves the items of its four lanes (quarters of the items) in
// turn, every lane with offsets of its own. Items close together often share
// a digit, and an offset written by one item and read again by the next
// holds the processor up item after item; four lanes give it four such
// chains to work on at once.
KeyIndex* lsd_sort(KeyIndex* a, KeyIndex* b, std::size_t n) {
    uint32_t differ = 0;
    for (std::size_t i = 1; i < n; ++i) differ |= a[i].key ^ a[0].key;
    if (differ == 0) return a; // all keys equal: the order stands
    if (n <= kInsertionMax) {
        insertion_sort(a, n);
        return a;
    }
    const int bits = std::bit_width(differ);
    int passes = 1;
    auto cost = [&](int p) {
        const int d = (bits + p - 1) / p;
        return d > kMaxDigitBits
                   ? 1e300
                   : static_cast<double>(p) * (static_cast<double>(n) + std::ldexp(1.0, d));
    };
    for (int p = 2; p <= 4; ++p)
        if (cost(p) < cost(passes)) passes = p;
    const int width = (bits + passes - 1) / passes;
    const uint32_t size = 1u << width, mask = size - 1;
    constexpr std::size_t kLanes = 4;
    const std::size_t lane = n / kLanes; // the last lane takes the rest too
    uint32_t offset[kLanes][1 << kMaxDigitBits];
    for (int p = 0; p < passes; ++p) {
        const int shift = p * width;
        auto digit = [&](const KeyIndex& item) { return (item.key >> shift) & mask; };
        for (auto& counts : offset) std::fill_n(counts, size, 0);
        for (std::size_t l = 0; l < kLanes; ++l) {
            const std::size_t end = l + 1 < kLanes ? (l + 1) * lane : n;
            for (std::size_t i = l * lane; i < end; ++i) ++offset[l][digit(a[i])];
        }
        uint32_t next = 0;
        bool trivial = false; // every key shares this digit
        for (uint32_t d = 0; d < size; ++d) {
            const uint32_t first = next;
            for (auto& counts : offset) {
                const uint32_t here = counts[d];
                counts[d] = next;
                next += here;
            }
            trivial = trivial || next - first == n;
        }
        if (trivial) continue;
        for (std::size_t i = 0; i < lane; ++i)
            for (std::size_t l = 0; l < kLanes; ++l) {
                const KeyIndex item = a[l * lane + i];
                b[offset[l][digit(item)]++] = item;
            }
        for (std::size_t i = kLanes * lane; i < n; ++i) {
            const KeyIndex item = a[i];
            b[offset[kLanes - 1][digit(item)]++] = item;
        }
        std::swap(a, b);
    }
    return a;
}

// The first pass's buckets: by the top bits in which the keys differ, so
// that a narrow range of depths still spreads over all of them.
struct BitSplit {
    int low;
    explicit BitSplit(uint32_t lo, uint32_t hi)
        : low(std::max(0, static_cast<int>(std::bit_width(lo ^ hi)) - kBucketBits)) {}
    std::size_t operator()(uint32_t key) const { return (key >> low) & (kBuckets - 1); }
};

// The shared state of one parallel sort.
struct Pass {
    const KeyIndex* src;
    KeyIndex* dst;
    KeyIndex* spare; // src, free once the items are in their buckets
    std::size_t n, blocks, block;
    uint32_t* count; // [block * kBuckets + bucket]
    uint32_t* start; // kBuckets + 1
    uint32_t* order; // buckets, the large ones first
};

// Within a parallel region: counts the blocks' items per bucket and sets
// each bucket's start.
template <class Split> void count_buckets(const Pass& p, const Split& split) {
#pragma omp for schedule(monotonic : dynamic, 1)
    for (std::size_t k = 0; k < p.blocks; ++k) {
        uint32_t* c = p.count + k * kBuckets;
        std::fill_n(c, kBuckets, 0);
        const std::size_t end = std::min(p.n, (k + 1) * p.block);
        for (std::size_t i = k * p.block; i < end; ++i) ++c[split(p.src[i].key)];
    }
    // Offsets within each bucket, block by block, keep the pass stable. Each
    // thread takes a run of buckets and walks the blocks' counts for them row
    // by row: down a column, the counts lie a power of two apart and would
    // all fall in the same few cache sets.
    constexpr std::size_t kRun = 64;
    static_assert(kBuckets % kRun == 0);
#pragma omp for schedule(static)
    for (std::size_t first = 0; first < kBuckets; first += kRun) {
        uint32_t* sum = p.start + first;
        std::fill_n(sum, kRun, 0);
        for (std::size_t k = 0; k < p.blocks; ++k) {
            uint32_t* c = p.count + k * kBuckets + first;
            for (std::size_t b = 0; b < kRun; ++b) {
                const uint32_t here = c[b];
                c[b] = sum[b];
                sum[b] += here;
            }
        }
    }
#pragma omp single
    {
        // Bucket starts; the buckets' own sorts take the large ones first,
        // so that none of them starts last and holds up the end.
        const std::size_t large = p.n / (16 * static_cast<std::size_t>(omp_get_num_threads()));
        std::size_t front = 0, back = kBuckets;
        uint32_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            const uint32_t here = p.start[b];
            p.start[b] = sum;
            sum += here;
            p.order[here >= large ? front++ : --back] = static_cast<uint32_t>(b);
        }
        p.start[kBuckets] = sum;
    }
}

// Within a parallel region: moves the items into their buckets, then sorts
// each bucket on its own, in cache.
template <class Split> void fill_buckets(const Pass& p, const Split& split) {
#pragma omp for schedule(monotonic : dynamic, 1)
    for (std::size_t k = 0; k < p.blocks; ++k) {
        uint32_t* c = p.count + k * kBuckets;
        const std::size_t end = std::min(p.n, (k + 1) * p.block);
        for (std::size_t i = k * p.block; i < end; ++i) {
            const KeyIndex item = p.src[i];
            const std::size_t b = split(item.key);
            p.dst[p.start[b] + c[b]++] = item;
        }
    }
    // A bucket's passes work between its place and a buffer of the thread's
    // own, which stays in the core's cache: the spare half of the items, far
    // in memory by now, is read and written only for buckets too large for it.
    // Made here, on the thread that uses it, and never thrown for: without
    // it the buckets work in the spare half.
    thread_local std::unique_ptr<KeyIndex[]> own(new (std::nothrow) KeyIndex[kOwnItems]);
#pragma omp for schedule(monotonic : dynamic, 1)
    for (std::size_t j = 0; j < kBuckets; ++j) {
        const std::size_t b = p.order[j];
        const std::size_t begin = p.start[b], size = p.start[b + 1] - begin;
        if (size < 2) continue;
        KeyIndex* spare = size <= kOwnItems && own ? own.get() : p.spare + begin;
        const KeyIndex* out = lsd_sort(p.dst + begin, spare, size);
        if (out != p.dst + begin) std::memcpy(p.dst + begin, out, size * sizeof(KeyIndex));
    }
}

} // namespace

std::span<KeyIndex> radix_sort(std::span<KeyIndex> items, std::span<KeyIndex> scratch, int threads,
                               const KeyRange* range) {
    const std::size_t n = items.size();
    if (n < 2) return items;
    if (n < kParallelFrom) return {lsd_sort(items.data(), scratch.data(), n), n};

    Pass p;
    p.src = p.spare = items.data();
    p.dst = scratch.data();
    p.n = n;
    p.blocks = std::clamp<std::size_t>(n / kMinBlock, 1, kMaxBlocks);
    p.block = (n + p.blocks - 1) / p.blocks;
    // Kept for the calling thread's next sort; the team reaches them through p.
    thread_local std::vector<uint32_t> count, start, order;
    count.resize(p.blocks * kBuckets);
    start.resize(kBuckets + 1);
    order.resize(kBuckets);
    p.count = count.data();
    p.start = start.data();
    p.order = order.data();

    uint32_t lo = range ? range->lowest : UINT32_MAX, hi = range ? range->highest : 0;
#pragma omp parallel num_threads(threads > 0 ? threads : omp_get_max_threads())
    {
        if (!range) {
#pragma omp for schedule(static) reduction(min : lo) reduction(max : hi)
            for (std::size_t i = 0; i < n; ++i) {
                lo = std::min(lo, p.src[i].key);
                hi = std::max(hi, p.src[i].key);
            }
        }
        if (lo != hi) {
            const BitSplit split(lo, hi);
            count_buckets(p, split);
            fill_buckets(p, split);
        }
    }
    // All keys equal: the order stands.
    return lo == hi ? items : std::span<KeyIndex>{p.dst, n};
}

} // namespace engine
