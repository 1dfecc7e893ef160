// BSTR texts: a 4-byte little-endian byte length, the bytes, two NUL bytes.
// The pointer handed out addresses the first byte.
#include <cstdlib>
#include <cstring>
#include <kelvra/platform.h>

namespace {

constexpr std::size_t kPrefix = 4;
constexpr std::size_t kSuffix = 2;

// The whole block must stay describable by a 32-bit size, as it is for every
// other user of this layout.
constexpr uint32_t kMaxLength = UINT32_MAX - kPrefix - kSuffix;

char* block_of(BSTR text) {
    return text - kPrefix;
}

} // namespace

extern "C" {

BSTR SysAllocStringByteLen(const char* bytes, uint32_t length) {
    if (length > kMaxLength) return nullptr;
    // calloc: the suffix (and, without source bytes, the content) comes back
    // zeroed, for large texts straight from fresh pages.
    auto* block = static_cast<char*>(std::calloc(kPrefix + std::size_t{length} + kSuffix, 1));
    if (!block) return nullptr;
    for (std::size_t i = 0; i < kPrefix; ++i) block[i] = static_cast<char>(length >> (8 * i));
    if (bytes && length) std::memcpy(block + kPrefix, bytes, length);
    return block + kPrefix;
}

void SysFreeString(BSTR text) {
    if (text) std::free(block_of(text));
}

uint32_t SysStringByteLen(BSTR text) {
    if (!text) return 0;
    const auto* prefix = reinterpret_cast<const unsigned char*>(block_of(text));
    uint32_t length = 0;
    for (std::size_t i = 0; i < kPrefix; ++i) length |= uint32_t{prefix[i]} << (8 * i);
    return length;
}

} // extern "C"
