// Asks a window on an X display to close, as a window manager does when its
// close button is pressed: a WM_DELETE_WINDOW client message. Spoken in the
// X11 protocol over the display's local socket, so that the test needs no X
// library of its own.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace viewer_test {

namespace x11 {

inline bool send_all(int fd, const std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

inline bool receive(int fd, uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

inline void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}

inline uint32_t get32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// InternAtom (opcode 16) for an existing atom; 0 when it fails.
inline uint32_t atom(int fd, const std::string& name) {
    std::vector<uint8_t> request = {16, 1};
    const std::size_t padded = (name.size() + 3) / 4 * 4;
    put16(request, static_cast<uint16_t>(2 + padded / 4));
    put16(request, static_cast<uint16_t>(name.size()));
    put16(request, 0);
    request.insert(request.end(), name.begin(), name.end());
    request.resize(8 + padded, 0);
    uint8_t reply[32];
    if (!send_all(fd, request) || !receive(fd, reply, sizeof reply) || reply[0] != 1) return 0;
    return get32(reply + 8);
}

} // namespace x11

// `display` is ":N"; `window` the window's id. True when the message was sent.
inline bool close_window(const std::string& display, uint32_t window) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bool sent = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // Connection set-up: little-endian, protocol 11.0, no authorisation.
        std::vector<uint8_t> setup = {'l', 0};
        x11::put16(setup, 11);
        x11::put16(setup, 0);
        x11::put16(setup, 0);
        x11::put16(setup, 0);
        x11::put16(setup, 0);
        uint8_t head[8];
        if (x11::send_all(fd, setup) && x11::receive(fd, head, sizeof head) && head[0] == 1) {
            std::vector<uint8_t> rest(std::size_t(head[6] | head[7] << 8) * 4);
            if (x11::receive(fd, rest.data(), rest.size())) {
                const uint32_t protocols = x11::atom(fd, "WM_PROTOCOLS");
                const uint32_t del = x11::atom(fd, "WM_DELETE_WINDOW");
                if (protocols && del) {
                    // SendEvent (opcode 25) of a ClientMessage (33), format 32,
                    // to the client that owns the window.
                    std::vector<uint8_t> request = {25, 0};
                    x11::put16(request, 11);
                    x11::put32(request, window);
                    x11::put32(request, 0);
                    request.push_back(33);
                    request.push_back(32);
                    x11::put16(request, 0);
                    x11::put32(request, window);
                    x11::put32(request, protocols);
                    x11::put32(request, del);
                    x11::put32(request, 0); // CurrentTime
                    request.resize(44, 0);
                    sent = x11::send_all(fd, request);
                    // A round trip, so that the request has been handled.
                    sent = sent && x11::atom(fd, "WM_PROTOCOLS") == protocols;
                }
            }
        }
    }
    ::close(fd);
    return sent;
}

} // namespace viewer_test
