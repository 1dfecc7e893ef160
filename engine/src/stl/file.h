// The model file: opening it, reading from it, and reporting what failed.
#pragma once

#include "load_result.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unistd.h>

namespace engine {
struct Store;
}

namespace engine::stl {

inline constexpr std::string_view kBinaryPrefix = "STLB Error: ";
inline constexpr std::string_view kAsciiPrefix = "STLA Error: ";

inline constexpr const char* kBadFileName = "Bad file name";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kPermissionDenied = "Permission denied";
// A folder, which the other system's open refused as access denied.
inline constexpr const char* kIsADirectory = "Is a directory";
inline constexpr const char* kInputPastEnd = "Input past end";
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kDeviceError = "Device I/O error";
inline constexpr const char* kAccessError = "Path/file access error";

class File {
  public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fd = -1;
    uint64_t size = 0;
};

// A failure with its description, after closing the file: the message box
// raised from it never holds the file open.
LoadResult fail(File& file, int32_t status, std::string_view prefix, std::string_view description);

// Opens an existing regular file for reading (never creating one); the
// description of the failure otherwise. A folder cannot be read as a file:
// "Is a directory". Pipes, devices and sockets are not read either: "Path/
// file access error".
const char* open_model(std::string_view path, File& file);

// Whether the file is read as ASCII: its first five bytes name the form. A
// file that cannot be opened or read gives false, so the binary reader is
// chosen and reports the failure.
bool starts_with_solid(std::string_view path);

// Reads up to `length` bytes at `offset`; what lies beyond the end of the file
// reads as zeros. False on a read error.
bool read_at(int fd, unsigned char* out, std::size_t length, uint64_t offset);

// Whether the first five bytes read "solid" in any case: the ASCII form.
bool begins_with_solid(const unsigned char* head);

inline uint32_t little_endian_u32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A window procedure that builds another model inside UM_MODEL_CHANGED
// replaces the arrays just made; the read then has nowhere to write and
// leaves the store to that model.
bool store_still_holds(const Store& s, int64_t n);

} // namespace engine::stl
