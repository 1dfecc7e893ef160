// Guards that put what a test switched back as it was when the scope ends,
// however the test leaves it (an assertion that returns early included).
#pragma once

#include "stl_reader.h"
#include "store.h"

#include <cstdint>
#include <utility>

namespace engine::testing {

// Runs `undo` when the scope ends.
template <class Undo> class AtScopeEnd {
  public:
    explicit AtScopeEnd(Undo undo) : undo_(std::move(undo)) {}
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;
    ~AtScopeEnd() { undo_(); }

  private:
    Undo undo_;
};

// The reader's piece size and wide sweep, back to their defaults.
class ReaderSwitches {
  public:
    ReaderSwitches() = default;
    ReaderSwitches(const ReaderSwitches&) = delete;
    ReaderSwitches& operator=(const ReaderSwitches&) = delete;
    ~ReaderSwitches() {
        set_reader_chunk_bytes(0);
        set_reader_wide_sweep(true);
    }
};

// A cap on what the store may take, lifted again when the scope ends.
class StoreMemoryCap {
  public:
    explicit StoreMemoryCap(uint64_t bytes) { set_store_memory_cap(bytes); }
    StoreMemoryCap(const StoreMemoryCap&) = delete;
    StoreMemoryCap& operator=(const StoreMemoryCap&) = delete;
    ~StoreMemoryCap() { set_store_memory_cap(0); }
};

} // namespace engine::testing
