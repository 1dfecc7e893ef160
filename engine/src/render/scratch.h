// Memory the render keeps between frames.
#pragma once

#include "huge_pages.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace engine {

// A buffer kept from frame to frame, grown only when a larger model needs it,
// never initialised.
template <class T> class Scratch {
    static_assert(std::is_trivially_default_constructible_v<T> &&
                  std::is_trivially_destructible_v<T>);

  public:
    T* get(std::size_t n) {
        if (n > capacity_) {
            data_.reset();
            capacity_ = 0;
            // Room to spare, so that a piece whose share grows a little from
            // one frame to the next does not allocate again.
            const std::size_t capacity = n + n / 8;
            void* block = std::malloc(capacity * sizeof(T));
            if (block == nullptr) throw std::bad_alloc();
            advise_huge_pages(block, capacity * sizeof(T));
            data_.reset(static_cast<T*>(block));
            capacity_ = capacity;
        }
        return data_.get();
    }
    const T* data() const { return data_.get(); }

  private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> data_;
    std::size_t capacity_ = 0;
};

} // namespace engine
