// Switches a test turns for its own length, put back when the guard goes,
// however the test ends (a failed ASSERT returns early); shared by every
// folder's tests.
//
//   const Scoped<bool> maximised_now(maximised, true);
//   const ScopedEnvironment path("PATH", "/tmp/bin");
//   MessageBoxRecorder boxes;   // boxes.texts: what would have been shown
//   const FileSizeLimit full(1024); // writes past 1 KB fail, as on a full disk
#pragma once

#include <cstdint>
#include <cstdlib>
#include <kelvra/platform.h>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

template <class T> class Scoped {
  public:
    Scoped(T& place, T value) : place_(place), old_(std::exchange(place, std::move(value))) {}
    ~Scoped() { place_ = std::move(old_); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

  private:
    T& place_;
    T old_;
};

class ScopedEnvironment {
  public:
    ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// The message boxes the platform layer would show, recorded instead.
class MessageBoxRecorder {
  public:
    MessageBoxRecorder() { kelvra_set_message_box_hook(&record, this); }
    ~MessageBoxRecorder() { kelvra_set_message_box_hook(nullptr, nullptr); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<std::string> texts;

  private:
    static int32_t record(const char* text, const char*, uint32_t, void* self) {
        static_cast<MessageBoxRecorder*>(self)->texts.emplace_back(text);
        return 1; // OK
    }
};

// Writes past `bytes` fail with EFBIG instead of raising SIGXFSZ, as a full
// file system makes them fail; `applied()` says whether the limit is in force.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &saved_signal_);
        getrlimit(RLIMIT_FSIZE, &saved_limit_);
        const rlimit small{bytes, saved_limit_.rlim_max};
        applied_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_limit_);
        sigaction(SIGXFSZ, &saved_signal_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool applied() const { return applied_; }

  private:
    struct sigaction saved_signal_ {};
    rlimit saved_limit_{};
    bool applied_ = false;
};
