// Memory the render keeps between frames.
#pragma once

#include "huge_pages.h"
#include "store.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace engine {

// Buffers from this size on are checked against the memory the system has,
// and must leave others room (memory_margin).
inline constexpr std::size_t kCheckedFrom = std::size_t{64} << 20;

// Bytes of checked buffers handed out since the frame began. The system
// counts memory as used only once it is written, so these are asked for on
// top of what the next buffer needs; the frame adds what it will make later.
inline std::atomic<std::size_t>& frame_promised() {
    static std::atomic<std::size_t> bytes{0};
    return bytes;
}

// A buffer kept from frame to frame, grown only when a larger model needs it,
// never initialised.
template <class T> class Scratch {
    static_assert(std::is_trivially_default_constructible_v<T> &&
                  std::is_trivially_destructible_v<T>);

  public:
    // Room for n items; throws std::bad_alloc when there is none.
    T* get(std::size_t n) {
        T* p = try_get(n);
        if (p == nullptr && n > 0) throw std::bad_alloc();
        return p;
    }
    // Room for n items, or null when the memory cannot be had. Memory the
    // system does not have is refused here rather than promised and then
    // taken back by ending the process once it is written.
    T* try_get(std::size_t n) noexcept {
        if (n > capacity_) {
            release();
            // Room to spare, so that a piece whose share grows a little from
            // one frame to the next does not allocate again.
            const std::size_t capacity = n + n / 8;
            if (capacity > SIZE_MAX / sizeof(T)) return nullptr;
            const std::size_t bytes = capacity * sizeof(T);
            const bool checked = bytes >= kCheckedFrom;
            if (checked && !fits_in_memory(bytes + memory_margin() + frame_promised()))
                return nullptr;
            void* block = allocate(bytes);
            if (block == nullptr) return nullptr;
            if (checked) frame_promised() += bytes;
            advise_huge_pages(block, bytes);
            data_.reset(static_cast<T*>(block));
            capacity_ = capacity;
        }
        return data_.get();
    }
    // Gives the memory back.
    void release() noexcept {
        data_.reset();
        capacity_ = 0;
    }
    const T* data() const { return data_.get(); }

  private:
    // Items aligned beyond what malloc promises (a record kept within one
    // cache line) get their alignment.
    static void* allocate(std::size_t bytes) noexcept {
        if constexpr (alignof(T) > alignof(std::max_align_t))
            return std::aligned_alloc(alignof(T),
                                      (bytes + alignof(T) - 1) / alignof(T) * alignof(T));
        return std::malloc(bytes);
    }
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> data_;
    std::size_t capacity_ = 0;
};

} // namespace engine
