// What the readers of the formats beside STL make: a mesh of shared
// vertices, or why there is none. A reader works on the file's bytes alone;
// load.h puts its mesh into the store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::formats {

struct Mesh {
    std::vector<float> xyz;        // three floats a vertex
    std::vector<uint32_t> corners; // three 0-based vertex indices a triangle
    // Sizes are in millimetres (3MF); the others have no unit.
    bool millimetres = false;

    std::size_t vertex_count() const { return xyz.size() / 3; }
    std::size_t triangle_count() const { return corners.size() / 3; }
};

enum class ReadStatus { ok, broken, no_memory };

struct ReadResult {
    ReadStatus status = ReadStatus::ok;
    std::string message; // what and where; empty when ok

    bool ok() const { return status == ReadStatus::ok; }
};

inline ReadResult broken(std::string message) {
    return {ReadStatus::broken, std::move(message)};
}

inline ReadResult no_memory() {
    return {ReadStatus::no_memory, "Out of memory"};
}

} // namespace engine::formats
