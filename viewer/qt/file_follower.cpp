#include "qt/file_follower.h"

#include <QApplication>
#include <QString>
#include <sys/stat.h>

namespace viewer_qt {
namespace {

QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

FileFollower::FileFollower(std::function<void()> settled, QObject* parent)
    : QObject(parent), settled_(std::move(settled)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { settle(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { changed(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { changed(); });
}

void FileFollower::follow(const std::string& path) {
    timer_.stop();
    if (const QStringList watched = watcher_.files() + watcher_.directories(); !watched.isEmpty())
        watcher_.removePaths(watched);
    path_ = path;
    if (path_.empty()) return;
    handled_ = seen_ = stamp();
    watch();
}

FileFollower::Stamp FileFollower::stamp() const {
    Stamp s;
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    s.changed_ns = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

// A file replaced by a rename is a new file: the watch on the old one is gone.
void FileFollower::watch() {
    const QString file = qs(path_), folder = qs(folder_of(path_));
    if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
    if (!watcher_.files().contains(file) && stamp().exists) watcher_.addPath(file);
}

void FileFollower::changed() {
    if (path_.empty()) return;
    watch();
    const Stamp now = stamp();
    // Another file of the folder, or the file back as it was.
    if (now == seen_) return;
    seen_ = now;
    timer_.start(kSettleMs); // again from the start while the file keeps changing
}

void FileFollower::settle() {
    const Stamp now = stamp();
    // Still changing, or a modal box is open (the engine may be inside a load
    // of its own): wait.
    if (now != seen_ || QApplication::activeModalWidget()) {
        seen_ = now;
        timer_.start(kSettleMs);
        return;
    }
    if (now == handled_) return;
    handled_ = now;
    if (settled_) settled_();
}

} // namespace viewer_qt
