// Switches a test turns for its own length, put back when the guard goes,
// however the test ends (a failed ASSERT returns early); shared by every
// folder's tests.
//
//   const Scoped<bool> maximised_now(maximised, true);
//   const ScopedEnvironment path("PATH", "/tmp/bin");
//   MessageBoxRecorder boxes;   // boxes.texts: what would have been shown
#pragma once

#include <cstdint>
#include <cstdlib>
#include <kelvra/platform.h>
#include <optional>
#include <string>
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
