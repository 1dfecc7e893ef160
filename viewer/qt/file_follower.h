// Watches the model's file, and its folder to see a new file renamed over it
// (as editors save), and reports a change once the file has been quiet for
// the settle time, so that a save in progress is not read half way.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

namespace viewer_qt {

class FileFollower : public QObject {
  public:
    static constexpr int kSettleMs = 300;

    // `settled` runs on the event loop after a change has settled.
    FileFollower(std::function<void()> settled, QObject* parent);

    // Follows `path` from now on, as it is now; "" follows nothing.
    void follow(const std::string& path);
    const std::string& path() const { return path_; }

  private:
    // What tells one save from the next, without reading the file.
    struct Stamp {
        bool exists = false;
        uint64_t device = 0, inode = 0;
        int64_t size = 0, modified_ns = 0, changed_ns = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp() const;
    void watch();
    void changed();
    void settle();

    std::function<void()> settled_;
    QFileSystemWatcher watcher_;
    QTimer timer_;
    std::string path_;
    Stamp handled_; // the file as last reported (or when following began)
    Stamp seen_;    // at the last change
};

} // namespace viewer_qt
