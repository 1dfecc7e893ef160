// A zip archive in memory, read through libzip, with every entry bounded: what
// all entries inflate to together may not pass a fixed multiple of the
// archive's own size, so that a small file cannot make the reader inflate
// gigabytes (a zip bomb).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace engine::formats {

// The most the entries may inflate to, as a multiple of the archive's size
// (meshes in XML shrink to a fifth or a tenth), with 1 MiB of room for tiny
// archives.
inline constexpr uint64_t kMostInflation = 64;

class ZipArchive {
  public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the archive held in [data, data + size), which must outlive it.
    // The reason when it is no zip archive libzip can read.
    std::optional<std::string> open(const char* data, std::size_t size);

    // The entry of that name, letters compared without case as part names
    // are; a leading '/' is not part of it.
    std::optional<uint64_t> find(std::string_view name) const;

    // What the entry says it inflates to.
    uint64_t inflated_size(uint64_t index) const;

    // The whole entry, when it inflates to at most `most` bytes.
    std::optional<std::string> read_small(uint64_t index, std::size_t most, std::string& error);

    // Streams the entry to `sink`, a piece at a time, inflated on a thread of
    // its own while `sink` works on this one; `sink` returns false to stop.
    // The reason when the entry is damaged or passes the bound; "" otherwise.
    std::string stream(uint64_t index, const std::function<bool(const char*, std::size_t)>& sink);

  private:
    std::string name_of(uint64_t index) const;
    bool take_budget(uint64_t bytes);

    zip* archive_ = nullptr;
    uint64_t budget_ = 0; // what the entries may still inflate to
};

} // namespace engine::formats
