/*
 * Opens a zip archive held in memory with libzip and inflates its entries under one shared budget.
 * open sets the budget from the archive's size, and whatever any entry inflates to is taken from
 * it for good, so reading an entry twice costs twice. stream does the inflating on a second thread
 * and passes a few reused buffers between it and the caller's sink; read_small is a stream whose
 * sink gathers a string. open must succeed before the other calls.
 */
#include "zip_archive.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <zip.h>

namespace engine::formats {

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// Copied into a string because the text belongs to the error and goes with zip_error_fini.
std::string zip_reason(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    return text;
}

struct ZipFile {
    zip_file_t* file;
    ~ZipFile() {
        if (file) zip_fclose(file);
    }
};

} // namespace

ZipArchive::~ZipArchive() {
    if (archive_) zip_discard(archive_);
}

std::optional<std::string> ZipArchive::open(const char* data, std::size_t size) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the data, which stays the caller's.
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (source == nullptr) {
        std::string reason = zip_reason(&error);
        zip_error_fini(&error);
        return reason;
    }
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive_ == nullptr) {
        // The archive takes over the source only when opening succeeds; on failure it is still
        // ours to free.
        zip_source_free(source);
        std::string reason = zip_reason(&error);
        zip_error_fini(&error);
        return reason;
    }
    zip_error_fini(&error);
    // An archive of 1000 bytes may inflate to 64000 + 1048576 = 1112576 bytes in all.
    budget_ = kMostInflation * static_cast<uint64_t>(size) + (uint64_t{1} << 20);
    return std::nullopt;
}

std::optional<uint64_t> ZipArchive::find(std::string_view name) const {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    // A string_view need not end in a null byte, which libzip's name lookup relies on.
    const std::string wanted(name);
    const zip_int64_t index = zip_name_locate(archive_, wanted.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    return static_cast<uint64_t>(index);
}

std::string ZipArchive::name_of(uint64_t index) const {
    const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_GUESS);
    return name ? name : "?";
}

// 0 stands for an empty entry and for a size that is not recorded, so it serves only as a hint.
uint64_t ZipArchive::inflated_size(uint64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
    return st.size;
}

bool ZipArchive::take_budget(uint64_t bytes) {
    // Compared before subtracting, since the unsigned budget would wrap around; a refusal leaves
    // it unchanged.
    if (bytes > budget_) return false;
    budget_ -= bytes;
    return true;
}

std::optional<std::string> ZipArchive::read_small(uint64_t index, std::size_t most,
                                                  std::string& error) {
    std::string text;
    // What the entry says it holds, or as much of it as the bound allows.
    text.reserve(
        static_cast<std::size_t>(std::min<uint64_t>({inflated_size(index), most, budget_})));
    error = stream(index, [&](const char* p, std::size_t n) {
        if (text.size() + n > most) return false;
        text.append(p, n);
        return true;
    });
    if (!error.empty()) return std::nullopt;
    return text;
}

std::string ZipArchive::stream(uint64_t index,
                               const std::function<bool(const char*, std::size_t)>& sink) {
    const std::string name = name_of(index);
    const std::string too_large = name + " inflates to more than " +
                                  std::to_string(kMostInflation) +
                                  " times the file's size; it is not read";
    zip_stat_t st;
    zip_stat_init(&st);
    // Refuses early on the recorded size. A missing or understated size is caught by take_budget
    // as the bytes really come out.
    if (zip_stat_index(archive_, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size > budget_)
        return too_large;
    ZipFile file{zip_fopen_index(archive_, index, 0)};
    if (file.file == nullptr) return name + " cannot be inflated: " + zip_strerror(archive_);

    // Pieces go from the inflating thread to this one and back again.
    struct Piece {
        std::vector<char> bytes;
        std::size_t size = 0;
    };
    // Guards both queues, done, stop, failure and, while the inflater runs, budget_.
    std::mutex mutex;
    std::condition_variable changed;
    // Three buffers bound the memory: when none is empty, the inflater waits for the sink.
    std::deque<Piece> full, empty(3);
    // Pieces no larger than the entry says it inflates to: small parts take
    // small buffers.
    const std::size_t piece_bytes = (st.valid & ZIP_STAT_SIZE)
                                        ? std::clamp<std::size_t>(st.size + 1, 4096, kPieceBytes)
                                        : kPieceBytes;
    // An entry of 100 bytes gets buffers of 4096 bytes, one of 5000 gets 5001, and one of 5 MB
    // gets 1 MiB.
    for (Piece& p : empty) p.bytes.resize(piece_bytes);
    bool done = false, stop = false;
    std::string failure;

    std::thread inflater([&] {
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || !empty.empty(); });
                if (stop) break;
                piece = std::move(empty.front());
                empty.pop_front();
            }
            // Inflated without the lock, so the sink can work meanwhile; the piece belongs to this
            // thread alone until it is queued.
            const zip_int64_t got = zip_fread(file.file, piece.bytes.data(), piece.bytes.size());
            std::unique_lock lock(mutex);
            if (got < 0) {
                failure = name + " is damaged: " + zip_file_strerror(file.file);
            } else if (!take_budget(static_cast<uint64_t>(got))) {
                failure = too_large;
            } else if (got > 0) {
                piece.size = static_cast<std::size_t>(got);
                full.push_back(std::move(piece));
                changed.notify_all();
                continue;
            }
            // Reached at the entry's end (got is 0) as well as on failure.
            done = true;
            changed.notify_all();
            break;
        }
    });
    for (;;) {
        Piece piece;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done || !full.empty(); });
            // Pieces queued before done are still delivered, so the sink may have seen data from
            // an entry that stream then reports as damaged.
            if (full.empty()) break;
            piece = std::move(full.front());
            full.pop_front();
        }
        const bool more = sink(piece.bytes.data(), piece.size);
        std::unique_lock lock(mutex);
        empty.push_back(std::move(piece));
        changed.notify_all();
        if (!more) {
            stop = true;
            break;
        }
    }
    {
        // Wakes an inflater still waiting for an empty buffer after the sink has stopped; without
        // this the join could hang.
        std::unique_lock lock(mutex);
        stop = true;
        changed.notify_all();
    }
    // The thread uses this function's locals by reference, so it must end before they go and
    // before failure is read without the lock.
    inflater.join();
    return failure;
}

} // namespace engine::formats
