// A copy that writes past the caches.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::drawing {

// Copies larger than this (beyond what the caches keep) bypass the caches.
inline constexpr std::size_t kStreamFrom = std::size_t{16} << 20;

// Orders the writes past the caches before anything that follows.
inline void stream_fence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Copies `bytes` from `src` to `dst`, writing past the caches where the
// processor can: for large outputs written once and not read again soon,
// which would otherwise first be read in, only to be overwritten.
inline void stream_copy(void* dst, const void* src, std::size_t bytes) {
#if defined(__SSE2__)
    auto* d = static_cast<char*>(dst);
    const auto* from = static_cast<const char*>(src);
    const std::size_t head = std::min(bytes, (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15);
    std::memcpy(d, from, head);
    d += head, from += head, bytes -= head;
    for (; bytes >= 64; bytes -= 64, d += 64, from += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 48), e);
    }
    for (; bytes >= 16; bytes -= 16, d += 16, from += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    std::memcpy(d, from, bytes);
    stream_fence();
#else
    std::memcpy(dst, src, bytes);
#endif
}

// Writes src to dst past the caches, where the processor can: for records
// of whole 16-byte blocks, aligned to them, written one after another in
// arrays too large for the caches; stream_fence() after them.
template <class T> inline void stream_record(T* dst, const T& src) {
    static_assert(sizeof(T) % 16 == 0 && alignof(T) >= 16);
#if defined(__SSE2__)
    auto* d = reinterpret_cast<__m128i*>(dst);
    const auto* from = reinterpret_cast<const __m128i*>(&src);
    for (std::size_t k = 0; k < sizeof(T) / 16; ++k)
        _mm_stream_si128(d + k, _mm_loadu_si128(from + k));
#else
    *dst = src;
#endif
}

// Writes src to dst, past the caches when `streamed` (see stream_record).
template <class T> inline void put_record(T* dst, const T& src, bool streamed) {
    if (streamed)
        stream_record(dst, src);
    else
        *dst = src;
}

} // namespace engine::drawing
