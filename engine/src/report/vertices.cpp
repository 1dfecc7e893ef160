#include "report/vertices.h"

#include <cstring>

namespace engine::report {

namespace {

constexpr uint32_t kBusy = 0xFFFFFFFFu;
constexpr uint32_t kIdBlock = 1024;

} // namespace

bool VertexTable::start(int64_t corners, int threads, IndexedMesh& mesh) {
    // A third more slots than corners: under a quarter full when most
    // vertices are met by six corners, as in a closed mesh, and under
    // three quarters when no two corners meet.
    size_ = static_cast<uint64_t>(std::max<int64_t>(64, corners + corners / 3));
    limit_ = static_cast<uint64_t>(corners) + uint64_t{kIdBlock} * (threads + 1);
    if (limit_ >= kBusy) return false;
    if (!slots_.allocate(size_) || !mesh.positions.allocate(limit_)) return false;
    uint32_t* slots = slots_.get();
    const int64_t size = static_cast<int64_t>(size_);
#pragma omp parallel for schedule(static) if (size > 65536)
    for (int64_t i = 0; i < size; i += 4096)
        std::memset(slots + i, 0, std::min<int64_t>(4096, size - i) * sizeof(uint32_t));
    positions_ = mesh.positions.get();
    mesh_ = &mesh;
    handed_ = 0;
    return true;
}

uint32_t VertexTable::new_id(Ids& ids) {
    if (ids.next == ids.end) {
        ids.next = static_cast<uint32_t>(handed_.fetch_add(kIdBlock, std::memory_order_relaxed));
        ids.end = ids.next + kIdBlock;
    }
    return ids.next++;
}

uint32_t VertexTable::vertex_of(const Key& k, Ids& ids) {
    uint64_t i = slot_of(k);
    for (;;) {
        std::atomic_ref<uint32_t> slot(slots_[i]);
        uint32_t s = slot.load(std::memory_order_acquire);
        if (s == 0) {
            if (slot.compare_exchange_strong(s, kBusy, std::memory_order_acq_rel)) {
                const uint32_t id = new_id(ids);
                positions_[id] = {std::bit_cast<float>(k.x), std::bit_cast<float>(k.y),
                                  std::bit_cast<float>(k.z)};
                slot.store(id + 1, std::memory_order_release);
                return id;
            }
        }
        // Another thread is writing the position of this slot: a few loads.
        while (s == kBusy) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            s = slot.load(std::memory_order_acquire);
        }
        const Position& p = positions_[s - 1];
        if (std::bit_cast<uint32_t>(p.x) == k.x && std::bit_cast<uint32_t>(p.y) == k.y &&
            std::bit_cast<uint32_t>(p.z) == k.z)
            return s - 1;
        if (++i == size_) i = 0;
    }
}

void VertexTable::finish() {
    slots_.reset();
    mesh_->vertex_ids = static_cast<int64_t>(std::min(handed_.load(), limit_));
}

} // namespace engine::report
