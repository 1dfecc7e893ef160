// The binary form: an 80-byte header, a little-endian facet count, then one
// 50-byte record a facet.
#pragma once

#include "file.h"
#include "store.h"

#include <cstdint>
#include <string_view>

namespace engine::stl {

inline constexpr uint64_t kHeaderBytes = 84;
inline constexpr uint64_t kRecordBytes = 50;

// Replaces the model with the facets of the binary file at `path`, or of
// `file`, open already; failures carry kBinaryPrefix.
LoadResult read_binary(Store& s, std::string_view path, const ModelInputs& inputs);
LoadResult read_binary(Store& s, File& file, const ModelInputs& inputs);

} // namespace engine::stl
