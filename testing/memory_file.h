// A fuzzer's input for code that reads files: the bytes in a file that lives
// in memory, opened by its /proc/self/fd path.
//
//   const MemoryFile file("stl", data, size);
//   if (file) read_something(file.path());
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

class MemoryFile {
  public:
    MemoryFile(const char* name, const uint8_t* data, size_t size)
        : fd_(memfd_create(name, MFD_CLOEXEC)) {
        if (fd_ < 0) return;
        while (size > 0) {
            const ssize_t done = ::write(fd_, data, size);
            if (done <= 0) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            data += done, size -= static_cast<size_t>(done);
        }
        std::snprintf(path_, sizeof path_, "/proc/self/fd/%d", fd_);
    }
    ~MemoryFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // False when the file could not be made or filled.
    explicit operator bool() const { return fd_ >= 0; }
    const char* path() const { return path_; }

  private:
    int fd_;
    char path_[64] = "";
};
