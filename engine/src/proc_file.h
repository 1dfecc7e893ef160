// The small text files of /proc, read at once.
#pragma once

#include <cstddef>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace engine {

// The head of the file at `path`, at most N - 1 bytes, in `text` and ended
// by a zero; empty when it cannot be read.
template <std::size_t N> std::string_view read_head(const char* path, char (&text)[N]) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t got = ::read(fd, text, N - 1);
    ::close(fd);
    if (got <= 0) return {};
    text[got] = '\0';
    return {text, static_cast<std::size_t>(got)};
}

} // namespace engine
