// Finding the distinct corner positions of a model: every corner goes
// through one table shared by all threads, and gets the vertex id of the
// first corner at its position.
#pragma once

#include "report/indexed_mesh.h"

#include <atomic>
#include <bit>
#include <cstdint>

namespace engine::report {

// A position's bits, with -0 as +0.
struct Key {
    uint32_t x, y, z;
    bool operator==(const Key&) const = default;
};
inline uint32_t bits_of(float f) {
    const uint32_t u = std::bit_cast<uint32_t>(f);
    return u == 0x80000000u ? 0 : u;
}
inline Key key_of(float x, float y, float z) {
    return {bits_of(x), bits_of(y), bits_of(z)};
}
inline bool finite_key(const Key& k) {
    // An exponent of all ones is an infinity or a NaN.
    auto finite = [](uint32_t u) { return (u & 0x7F800000u) != 0x7F800000u; };
    return finite(k.x) && finite(k.y) && finite(k.z);
}
inline uint64_t mix(uint64_t x) {
    x ^= x >> 32;
    x *= 0xd6e8feb86659fd93ull;
    x ^= x >> 32;
    x *= 0xd6e8feb86659fd93ull;
    x ^= x >> 32;
    return x;
}
inline uint64_t hash_of(const Key& k) {
    return mix((uint64_t{k.x} << 32 | k.y) ^ mix(k.z + 0x9e3779b97f4a7c15ull));
}

// The table from positions to vertex ids, filled by many threads at once.
// Its slots hold ids only (4 bytes each, four slots a facet); a position is
// compared against the mesh's own array.
class VertexTable {
  public:
    // Room for the vertices of `corners` corners into `mesh`, whose
    // positions it allocates; false when memory is short.
    bool start(int64_t corners, int threads, IndexedMesh& mesh);
    // Each thread hands out ids from a block of its own.
    struct Ids {
        uint32_t next = 0, end = 0;
    };
    // The vertex id of the position, a new one when it is new.
    uint32_t vertex_of(const Key& k, Ids& ids);
    // Asks for the slot where `k` starts its search, ahead of vertex_of:
    // the table is far larger than the caches, and a corner's slot is a
    // miss of its own.
    void prefetch(const Key& k) const { __builtin_prefetch(&slots_[slot_of(k)], 1); }
    // The table goes; the mesh keeps what the ids need.
    void finish();

  private:
    uint64_t slot_of(const Key& k) const {
        return static_cast<uint64_t>((static_cast<unsigned __int128>(hash_of(k)) * size_) >> 64);
    }
    uint32_t new_id(Ids& ids);
    Buffer<uint32_t> slots_; // 0: empty, kBusy: being filled, else id + 1
    uint64_t size_ = 0;
    Position* positions_ = nullptr;
    IndexedMesh* mesh_ = nullptr;
    std::atomic<uint64_t> handed_{0};
    uint64_t limit_ = 0;
};

} // namespace engine::report
