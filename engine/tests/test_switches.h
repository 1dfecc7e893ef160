// The engine's test switches, put back to their defaults when the guard goes,
// however the test ends (a failed ASSERT returns early); guards.h holds the
// general ones.
#pragma once

#include "stl_reader.h"
#include "store.h"

#include <cstdint>

namespace engine::testing {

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
