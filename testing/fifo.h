// A named pipe with no writer, the file that hangs a reader that opens it
// blocking, and a check that code handed one returns.
//
//   const Fifo fifo(folder / "settings.ini");
//   EXPECT_TRUE(fifo.returns([&] { read_settings(fifo.path()); }));
#pragma once

#include <chrono>
#include <fcntl.h>
#include <future>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class Fifo {
  public:
    explicit Fifo(std::string path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    }
    ~Fifo() { ::unlink(path_.c_str()); }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    const std::string& path() const { return path_; }

    // True when `work` returns within five seconds. When it does not, a
    // writer opens and closes the pipe so that it does, and the test goes on.
    template <class Work> bool returns(Work work) const {
        auto done = std::async(std::launch::async, work);
        if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
        return false;
    }

  private:
    std::string path_;
};
