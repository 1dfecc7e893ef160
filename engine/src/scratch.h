// Memory the render keeps between frames.
#pragma once

#include <cstddef>
#include <memory>

namespace engine {

// A buffer kept from frame to frame, grown only when a larger model needs it,
// never initialised.
template <class T> class Scratch {
  public:
    T* get(std::size_t n) {
        if (n > capacity_) {
            data_.reset();
            // Room to spare, so that a piece whose share grows a little from
            // one frame to the next does not allocate again.
            capacity_ = n + n / 8;
            data_ = std::make_unique_for_overwrite<T[]>(capacity_);
        }
        return data_.get();
    }
    const T* data() const { return data_.get(); }

  private:
    std::unique_ptr<T[]> data_;
    std::size_t capacity_ = 0;
};

} // namespace engine
