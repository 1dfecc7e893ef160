// A model as the mesh report reads it: each distinct corner position once,
// and three vertex indices a facet. The report's passes (measures.h,
// edges.h) and any pass over the mesh's faults run over these arrays, built
// from the store's points (vertices.h) or straight from a file.
//
// Corners are one vertex when their positions are equal bit for bit, -0 and
// +0 alike. A corner that names no point or lies at a NaN or infinite
// position has no vertex: kNone.
#pragma once

#include "huge_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace engine::report {

inline constexpr uint32_t kNone = 0xFFFFFFFFu;

// An uninitialised array of its own allocation, freed with it. Pages are
// taken from the system only as they are written, so an array sized for the
// most a model could need costs what it uses.
template <class T> class Buffer {
  public:
    Buffer() = default;
    explicit Buffer(std::size_t count) { allocate(count); }
    ~Buffer() { reset(); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
    Buffer& operator=(Buffer&& other) noexcept {
        std::swap(data_, other.data_);
        return *this;
    }
    // False when the memory cannot be had.
    bool allocate(std::size_t count) {
        reset();
        const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(T);
        if (bytes / sizeof(T) < count) return false;
        data_ = static_cast<T*>(std::malloc(bytes));
        if (data_ != nullptr) advise_huge_pages(data_, bytes);
        return data_ != nullptr;
    }
    void reset() {
        std::free(data_);
        data_ = nullptr;
    }
    explicit operator bool() const { return data_ != nullptr; }
    T* get() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }

  private:
    T* data_ = nullptr;
};

struct Position {
    float x, y, z;
};

struct IndexedMesh {
    int64_t facets = 0;
    // Vertex ids lie below this; a few below it may name no position (ids
    // are handed out to threads in blocks).
    int64_t vertex_ids = 0;
    Buffer<Position> positions; // of each vertex id
    Buffer<uint32_t> corners;   // 3 a facet, vertex ids or kNone
};

// What ends a report early: the caller's flag, or a new model.
struct Stop {
    const int32_t* flag = nullptr;
    uint64_t model = 0;
};
bool cancelled(const Stop& stop);

// Below this many items a pass runs on one thread.
inline constexpr int64_t kParallelMin = 16384;

} // namespace engine::report
