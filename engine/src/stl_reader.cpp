// Both forms are read in parallel pieces straight into the store, and the
// model is finished on the way rather than in passes of its own.
//
// Binary: the facet records are read twice, piece by piece into each thread's
// buffer; the first time to fold the far point and the limits, the second to
// write every field of every record, colours included.
//
// ASCII: the file is mapped once. A first sweep counts "endfacet" and
// summarises what each piece's lines do to the seven-line pattern; a short
// serial pass turns the summaries into each piece's place in the pattern; a
// second sweep parses the vertex lines. The result is that of reading the
// lines one after another.
#include "stl_reader.h"

#include "number_text.h"
#include "store.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <kelvra/kelvra.h>
#include <memory>
#include <omp.h>
#include <platform/services.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Processors with AVX2 sweep 32 bytes at a time; the library itself stays
// built for the baseline instruction set.
#define KELVRA_SWEEP_AVX2 1
#include <immintrin.h>
#endif

namespace engine {

namespace {

constexpr uint32_t kBoxFlags = KELVRA_MB_OK | KELVRA_MB_TASKMODAL | KELVRA_MB_SETFOREGROUND;
constexpr std::string_view kBinaryPrefix = "STLB Error: ";
constexpr std::string_view kAsciiPrefix = "STLA Error: ";

constexpr const char* kBadFileName = "Bad file name";
constexpr const char* kFileNotFound = "File not found";
constexpr const char* kPathNotFound = "Path not found";
constexpr const char* kPermissionDenied = "Permission denied";
constexpr const char* kInputPastEnd = "Input past end";
constexpr const char* kOutOfMemory = "Out of memory";
constexpr const char* kDeviceError = "Device I/O error";
constexpr const char* kAccessError = "Path/file access error";

std::size_t chunk_bytes_override = 0;
bool wide_sweep_allowed = true;

bool wide_sweep() {
#if defined(KELVRA_SWEEP_AVX2)
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return supported && wide_sweep_allowed;
#else
    return false;
#endif
}

void report(std::string_view prefix, std::string_view description, std::string_view path) {
    std::string text;
    text.reserve(prefix.size() + description.size() + path.size() + 4);
    text.append(prefix).append("\r\n").append(description).append("\r\n").append(path);
    platform::message_box(text, {}, kBoxFlags);
}

// ---- Opening ----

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

// The message box never holds the file open.
void fail(File& file, std::string_view prefix, std::string_view description,
          std::string_view path) {
    file.close();
    report(prefix, description, path);
}

bool folder_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder that would hold `path`.
std::string parent_of(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

const char* describe_open_error(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
        return folder_exists(parent_of(path)) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
        return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
        return kPermissionDenied;
    case ENAMETOOLONG:
        return kBadFileName;
    default:
        return kAccessError;
    }
}

// Opens an existing regular file for reading (never creating one); the
// description of the failure otherwise. A folder cannot be read as a file:
// "Permission denied". Pipes, devices and sockets are not read either: "Path/
// file access error".
const char* open_model(std::string_view path, File& file) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return kBadFileName;
    const std::string name(path);
    // O_NONBLOCK: opening a pipe without a writer must not hang.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return describe_open_error(errno, name);
    file.fd = fd;
    struct stat st;
    if (::fstat(fd, &st) != 0) return kDeviceError;
    if (S_ISDIR(st.st_mode)) return kPermissionDenied;
    if (!S_ISREG(st.st_mode)) return kAccessError;
    file.size = static_cast<uint64_t>(st.st_size);
    return nullptr;
}

// Reads up to `length` bytes at `offset`; what lies beyond the end of the file
// reads as zeros. False on a read error.
bool read_at(int fd, unsigned char* out, std::size_t length, uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got =
            ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    std::memset(out + done, 0, length - done);
    return true;
}

// The first five bytes name the form; a file that cannot be opened or read
// gives zeros, so the binary reader is chosen and reports the failure.
bool starts_with_solid(std::string_view path) {
    File file;
    if (open_model(path, file) != nullptr) return false;
    unsigned char head[5];
    if (!read_at(file.fd, head, sizeof head, 0)) return false;
    for (unsigned char& c : head) c = static_cast<unsigned char>(c | 0x20);
    return std::memcmp(head, "solid", 5) == 0;
}

uint32_t little_endian_u32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A window procedure that builds another model inside UM_MODEL_CHANGED
// replaces the arrays just made; the read then has nowhere to write and
// leaves the store to that model.
bool store_still_holds(int64_t n) {
    const Store& s = store();
    return s.point_count == 3 * n && s.triangle_count == n && s.points.data() != nullptr &&
           s.triangles.data() != nullptr;
}

// ---- Binary ----

constexpr uint64_t kHeaderBytes = 84;
constexpr uint64_t kRecordBytes = 50;

constexpr int64_t kPieceFacets = 8192;

// The three vertices of a facet record: nine floats at byte 12.
struct Corners {
    float v[9];
};

inline Corners corners_of(const unsigned char* record) {
    Corners c;
    std::memcpy(c.v, record + 12, sizeof c.v);
    return c;
}

// Runs body(first, last, records) on pieces of the n facet records, in
// parallel, each piece read into the thread's own buffer (bytes beyond the end
// of the file zero). False on a read error.
template <class Body> bool for_each_piece(const File& file, int64_t n, Body body) {
    const int64_t pieces = (n + kPieceFacets - 1) / kPieceFacets;
    std::atomic<bool> failed{false};
#pragma omp parallel if (pieces > 1)
    {
        std::vector<unsigned char> records(kRecordBytes * kPieceFacets);
#pragma omp for schedule(dynamic, 2)
        for (int64_t k = 0; k < pieces; ++k) {
            const int64_t first = k * kPieceFacets, last = std::min(n, first + kPieceFacets);
            const uint64_t begin = kHeaderBytes + kRecordBytes * static_cast<uint64_t>(first);
            const auto length = static_cast<std::size_t>(kRecordBytes * (last - first));
            if (begin >= file.size)
                std::memset(records.data(), 0, length);
            else if (!read_at(file.fd, records.data(), length, begin))
                failed.store(true, std::memory_order_relaxed);
            body(k, first, last, records.data());
        }
    }
    return !failed.load();
}

// Fills the store, sized already, from the n facet records, and finishes the
// model. The file is read twice: once to fold the far point and the limits,
// then to write every field of every record, colours included, in one pass
// over the store. False on a read error.
bool decode_binary(const File& file, int64_t n) {
    const int64_t pieces = (n + kPieceFacets - 1) / kPieceFacets;
    std::vector<FinishPiece> folded(pieces);
    const bool read = for_each_piece(
        file, n, [&](int64_t k, int64_t first, int64_t last, const unsigned char* records) {
            FinishPiece piece;
            for (int64_t f = first; f < last; ++f) {
                const Corners c = corners_of(records + kRecordBytes * (f - first));
                for (int v = 0; v < 3; ++v)
                    piece.add_point(c.v[3 * v], c.v[3 * v + 1], c.v[3 * v + 2],
                                    static_cast<int32_t>(3 * f + 1 + v));
                piece.add_triangle(mid_of(c.v[0], c.v[3], c.v[6]), mid_of(c.v[1], c.v[4], c.v[7]),
                                   mid_of(c.v[2], c.v[5], c.v[8]));
            }
            folded[k] = piece;
        });
    if (!read) return false;

    unsigned char head[kRecordBytes];
    if (!read_at(file.fd, head, sizeof head, kHeaderBytes)) return false;
    const Corners c = corners_of(head);
    const float first_mid[3] = {mid_of(c.v[0], c.v[3], c.v[6]), mid_of(c.v[1], c.v[4], c.v[7]),
                                mid_of(c.v[2], c.v[5], c.v[8])};
    Store& s = store();
    // Until the model is finished its far point and limits are the old ones.
    const Limits point_limits = s.point_limits, triangle_limits = s.triangle_limits;
    const int32_t far_point = s.far_point;
    settle_extremes(folded.data(), folded.size(), c.v, first_mid);

    PointRecord* points = s.points.data();
    TriangleRecord* triangles = s.triangles.data();
    // A window procedure may have rendered points inside UM_MODEL_CHANGED.
    PointRecord* draw = s.draw_points.size() == s.points.size() ? s.draw_points.data() : nullptr;
    // One set of colours a thread, so that what it remembers carries over
    // from piece to piece.
    std::vector<std::unique_ptr<ModelColors>> thread_colors(omp_get_max_threads());
    const bool written = for_each_piece(
        file, n, [&](int64_t, int64_t first, int64_t last, const unsigned char* records) {
            std::unique_ptr<ModelColors>& mine = thread_colors[omp_get_thread_num()];
            if (!mine) mine = std::make_unique<ModelColors>();
            ModelColors& colors = *mine;
            for (int64_t f = first; f < last; ++f) {
                const Corners c = corners_of(records + kRecordBytes * (f - first));
                const auto index = static_cast<int32_t>(3 * f + 1);
                for (int v = 0; v < 3; ++v) {
                    PointRecord& p = points[index + v];
                    p.X = p.X0 = c.v[3 * v], p.Y = p.Y0 = c.v[3 * v + 1],
                    p.Z = p.Z0 = c.v[3 * v + 2];
                    if (colors.active()) p.Color = colors.of_point(p.X0, p.Y0, p.Z0);
                    if (draw)
                        draw[index + v].X = p.X, draw[index + v].Y = p.Y, draw[index + v].Z = p.Z,
                                     draw[index + v].Color = p.Color;
                }
                TriangleRecord& t = triangles[f + 1];
                t.P1 = index, t.P2 = index + 1, t.P3 = index + 2;
                set_mid(t, points[index], points[index + 1], points[index + 2]);
                if (colors.active()) t.Color = colors.of_triangle(t.MidX, t.MidY, t.MidZ);
            }
        });
    if (!written) {
        s.point_limits = point_limits, s.triangle_limits = triangle_limits, s.far_point = far_point;
        return false;
    }
    set_markers();
    return true;
}

void read_binary(std::string_view path, File& file) {
    unsigned char head[kHeaderBytes];
    if (!read_at(file.fd, head, sizeof head, 0))
        return fail(file, kBinaryPrefix, kDeviceError, path);
    const int64_t n = little_endian_u32(head + 80);
    if (!resize_store(3 * n, n)) return fail(file, kBinaryPrefix, kOutOfMemory, path);
    if (!store_still_holds(n)) return file.close();
    const bool read = decode_binary(file, n);
    file.close();
    if (!read) return report(kBinaryPrefix, kDeviceError, path);
}

void read_binary(std::string_view path) {
    File file;
    if (const char* error = open_model(path, file)) return fail(file, kBinaryPrefix, error, path);
    read_binary(path, file);
}

// ---- ASCII: lines ----
//
// A line ends at CR (with an LF right after it), at a lone LF, at byte 26 or
// at the end of the file. Position q starts a line when q is 0, or when q is
// inside the file and follows a line end.

constexpr char kCR = '\r', kLF = '\n', kSUB = 26;

inline bool is_line_end(char c) {
    return c == kCR || c == kLF || c == kSUB;
}

// The first line end in [p, end), or end.
inline const char* find_line_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(kCR), lf = _mm_set1_epi8(kLF), sub = _mm_set1_epi8(kSUB);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                         _mm_cmpeq_epi8(v, sub));
        if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(mask);
    }
#endif
    while (p < end && !is_line_end(*p)) ++p;
    return p;
}

struct Text {
    const char* data;
    std::size_t size;

    // Where the next line starts after the line end at t.
    std::size_t after_line_end(std::size_t t) const {
        return data[t] == kCR && t + 1 < size && data[t + 1] == kLF ? t + 2 : t + 1;
    }
    // The first line start in [from, stop), or stop.
    std::size_t first_line_start(std::size_t from, std::size_t stop) const {
        if (from == 0) return 0;
        const char before = data[from - 1];
        if (before == kLF || before == kSUB || (before == kCR && data[from] != kLF)) return from;
        const std::size_t t = find_line_end(data + from, data + stop) - data;
        return t < stop ? std::min(after_line_end(t), stop) : stop;
    }
    std::size_t line_end(std::size_t q, std::size_t stop) const {
        return find_line_end(data + q, data + stop) - data;
    }
};

uint64_t load_u64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

constexpr uint64_t kCaseBits = 0x2020202020202020;

// Letters compare without case: every byte of the word is a letter, and only
// its two cases give the lower-case letter when bit 5 is set.
inline bool word_at(const char* p, const char (&word)[9]) {
    return (load_u64(p) | kCaseBits) == load_u64(word);
}

// An "endsolid" line: blanks, then the word in any case.
inline bool is_endsolid_line(const Text& text, std::size_t q) {
    while (q < text.size && (text.data[q] == ' ' || text.data[q] == '\t')) ++q;
    return q + 8 <= text.size && word_at(text.data + q, "endsolid");
}

// ---- ASCII: the seven-line pattern ----
//
// States of the reader before it takes a line: 0 the facet line, 1 the outer
// loop, 2..4 the vertices, 5 the end loop, 6 the end facet (after which a
// facet is complete), 7 a line to skip (the solid line at the top, or the one
// after an "endsolid" line met where a facet line was due).
constexpr int kSkip = 7;
constexpr int kStates = 8;

// A run of the pattern from a known state: `state` holds at line `line`
// (counted within a piece), `facets` were completed before it, and no
// "endsolid" line intervenes.
struct Track {
    int64_t line;
    int state;
    int64_t facets;

    int state_at(int64_t i) const {
        if (state == kSkip) return i == line ? kSkip : static_cast<int>((i - line - 1) % 7);
        return static_cast<int>((state + (i - line)) % 7);
    }
    int64_t facets_before(int64_t i) const {
        if (state == kSkip) return i == line ? facets : facets + (i - line - 1) / 7;
        return facets + (state + (i - line)) / 7;
    }
};

// What a piece does to the pattern for each state it may begin in.
struct PieceSummary {
    int64_t endfacets = 0;
    int64_t lines = 0;
    int end_state[kStates];
    int64_t facets[kStates];
};

// One sweep over the piece's bytes finds its line starts, its "endfacet"
// words and its "endsolid" lines together: the first two by counting, the
// last, which are rare, by looking back from each "endsolid" word to the start
// of its line.
class PieceSweep {
  public:
    PieceSweep(const Text& text, std::size_t begin, std::size_t stop)
        : text_(text), begin_(begin), stop_(stop) {
        for (int s = 0; s < kStates; ++s) tracks_[s] = {0, s, 0};
    }

    PieceSummary run() {
        std::size_t x = begin_;
        for (; x < stop_ && x < 1; ++x) at(x);
#if defined(KELVRA_SWEEP_AVX2)
        if (wide_sweep()) wide_blocks(x);
#endif
#if defined(__SSE2__)
        // A block reads 16 bytes at x - 1, x and x + 7.
        for (; x + 16 <= stop_ && x + 23 <= text_.size; x += 16) block(x);
#endif
        for (; x < stop_; ++x) at(x);
        // The piece's last line may hold its "endsolid" word beyond the piece.
        if (last_start_ != kNone) {
            const std::size_t word = after_blanks(last_start_);
            if (word >= stop_ && word + 8 <= text_.size && word_at(text_.data + word, "endsolid"))
                endsolid_line(lines_ - 1);
        }
        PieceSummary out;
        out.endfacets = endfacets_;
        out.lines = lines_;
        for (int s = 0; s < kStates; ++s) {
            out.end_state[s] = tracks_[s].state_at(lines_);
            out.facets[s] = tracks_[s].facets_before(lines_);
        }
        return out;
    }

  private:
    static constexpr std::size_t kNone = ~std::size_t{0};

    bool starts_line(std::size_t q) const {
        if (q == 0) return text_.size > 0;
        const char before = text_.data[q - 1];
        return q < text_.size &&
               (before == kLF || before == kSUB || (before == kCR && text_.data[q] != kLF));
    }
    std::size_t after_blanks(std::size_t q) const {
        while (q < text_.size && (text_.data[q] == ' ' || text_.data[q] == '\t')) ++q;
        return q;
    }
    // An "endsolid" word at x, with `starts` line starts in [begin, x].
    void endsolid_word(std::size_t x, int64_t starts) {
        std::size_t s = x;
        while (s > 0 && (text_.data[s - 1] == ' ' || text_.data[s - 1] == '\t')) --s;
        // Blanks only between the start of the piece's line starts[-1] and x.
        if (starts >= 1 && starts_line(s) && s >= begin_) endsolid_line(starts - 1);
    }
    void endsolid_line(int64_t i) {
        for (Track& track : tracks_)
            if (track.state_at(i) == 0) track = {i + 1, kSkip, track.facets_before(i)};
    }
    void at(std::size_t x) {
        if (starts_line(x)) ++lines_, last_start_ = x;
        if (x + 8 <= text_.size) {
            endfacets_ += word_at(text_.data + x, "endfacet");
            if (word_at(text_.data + x, "endsolid")) endsolid_word(x, lines_);
        }
    }
#if defined(__SSE2__)
    // The set bits of a 16-bit mask, without the library call that the
    // baseline instruction set makes of __builtin_popcount.
    static int bits_set(unsigned m) {
        m -= (m >> 1) & 0x5555;
        m = (m & 0x3333) + ((m >> 2) & 0x3333);
        m = (m + (m >> 4)) & 0x0F0F;
        return static_cast<int>((m + (m >> 8)) & 0x1F);
    }
    void block(std::size_t x) {
        const char* p = text_.data + x;
        const auto load = [](const char* at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        };
        const __m128i before = load(p - 1), here = load(p), seventh = load(p + 7);
        const __m128i lf = _mm_set1_epi8(kLF);
        const __m128i ends = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(before, lf), _mm_cmpeq_epi8(before, _mm_set1_epi8(kSUB))),
            _mm_andnot_si128(_mm_cmpeq_epi8(here, lf), _mm_cmpeq_epi8(before, _mm_set1_epi8(kCR))));
        const int starts = _mm_movemask_epi8(ends);
        const __m128i case_bit = _mm_set1_epi8(0x20);
        const __m128i e = _mm_cmpeq_epi8(_mm_or_si128(here, case_bit), _mm_set1_epi8('e'));
        const __m128i last = _mm_or_si128(seventh, case_bit);
        for (int m = _mm_movemask_epi8(_mm_and_si128(e, _mm_cmpeq_epi8(last, _mm_set1_epi8('t'))));
             m != 0; m &= m - 1)
            endfacets_ += word_at(p + __builtin_ctz(m), "endfacet");
        for (int m = _mm_movemask_epi8(_mm_and_si128(e, _mm_cmpeq_epi8(last, _mm_set1_epi8('d'))));
             m != 0; m &= m - 1) {
            const int j = __builtin_ctz(m);
            if (word_at(p + j, "endsolid"))
                endsolid_word(x + j, lines_ + bits_set(starts & ((2 << j) - 1)));
        }
        if (starts != 0) {
            lines_ += bits_set(starts);
            last_start_ = x + 31 - __builtin_clz(starts);
        }
    }
#endif

#if defined(KELVRA_SWEEP_AVX2)
    // What block does, for 32 bytes at a time from x on, while they and the
    // 8 bytes after them lie inside the piece and the file.
    __attribute__((target("avx2,popcnt"))) void wide_blocks(std::size_t& x) {
        const __m256i lf = _mm256_set1_epi8(kLF), cr = _mm256_set1_epi8(kCR);
        const __m256i sub = _mm256_set1_epi8(kSUB), case_bit = _mm256_set1_epi8(0x20);
        for (; x + 32 <= stop_ && x + 39 <= text_.size; x += 32) {
            const char* p = text_.data + x;
            const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
            const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i seventh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 7));
            const __m256i ends = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(before, lf), _mm256_cmpeq_epi8(before, sub)),
                _mm256_andnot_si256(_mm256_cmpeq_epi8(here, lf), _mm256_cmpeq_epi8(before, cr)));
            const auto starts = static_cast<uint32_t>(_mm256_movemask_epi8(ends));
            const __m256i e =
                _mm256_cmpeq_epi8(_mm256_or_si256(here, case_bit), _mm256_set1_epi8('e'));
            const __m256i last = _mm256_or_si256(seventh, case_bit);
            for (auto m = static_cast<uint32_t>(_mm256_movemask_epi8(
                     _mm256_and_si256(e, _mm256_cmpeq_epi8(last, _mm256_set1_epi8('t')))));
                 m != 0; m &= m - 1)
                endfacets_ += word_at(p + __builtin_ctz(m), "endfacet");
            for (auto m = static_cast<uint32_t>(_mm256_movemask_epi8(
                     _mm256_and_si256(e, _mm256_cmpeq_epi8(last, _mm256_set1_epi8('d')))));
                 m != 0; m &= m - 1) {
                const int j = __builtin_ctz(m);
                if (word_at(p + j, "endsolid"))
                    endsolid_word(x + j, lines_ + __builtin_popcount(starts & ((2u << j) - 1)));
            }
            if (starts != 0) {
                lines_ += __builtin_popcount(starts);
                last_start_ = x + 31 - __builtin_clz(starts);
            }
        }
    }
#endif

    const Text& text_;
    std::size_t begin_, stop_;
    int64_t endfacets_ = 0, lines_ = 0;
    std::size_t last_start_ = kNone;
    Track tracks_[kStates];
};

PieceSummary summarise_piece(const Text& text, std::size_t begin, std::size_t stop) {
    return PieceSweep(text, begin, stop).run();
}

// x, y, z from a vertex line: the second to fourth fields between spaces.
// Bytes up to `readable_end` (the end of the file) may be looked at.
inline void parse_vertex(const char* p, const char* end, const char* readable_end,
                         PointRecord& point) {
    while (p < end && *p == ' ') ++p;
    while (p < end && *p != ' ') ++p; // the keyword, not checked
    float value[3];
    for (float& v : value) {
        while (p < end && *p == ' ') ++p;
        v = number_from_field(p, end, readable_end);
        while (p < end && *p != ' ') ++p; // what the number left of its field
    }
    point.X = value[0], point.Y = value[1], point.Z = value[2];
}

// What parsing a piece found on the way, for finishing the model: its points
// and the triangles whose three vertex lines it read, folded in order, and
// the triangle it completed whose first vertex an earlier piece read.
struct ParsedPiece {
    FinishPiece folded;
    int64_t straddling = -1; // a triangle index, or -1
};

// Reads the piece's lines from the given place in the pattern, up to facet n,
// writing X, Y, Z and the built X0, Y0, Z0 of every vertex (and into DrawPoints
// when a window procedure made them inside UM_MODEL_CHANGED), the corners, and
// the centres of the triangles whose vertices all lie in the piece.
template <bool Finish>
ParsedPiece parse_piece(const Text& text, std::size_t begin, std::size_t stop, int state,
                        int64_t facet, int64_t n, PointRecord* points, PointRecord* draw,
                        TriangleRecord* triangles) {
    ParsedPiece out;
    int64_t first_vertex_of = -1; // the facet whose vertex 1 this piece read last
    for (std::size_t q = text.first_line_start(begin, stop); q < stop && facet < n;) {
        std::size_t t;
        if (state >= 2 && state <= 4) {
            t = text.line_end(q, text.size);
            const auto index = static_cast<int32_t>(3 * facet + 1 + (state - 2));
            PointRecord& p = points[index];
            parse_vertex(text.data + q, text.data + t, text.data + text.size, p);
            if (Finish) {
                p.X0 = p.X, p.Y0 = p.Y, p.Z0 = p.Z;
                if (draw) draw[index].X = p.X, draw[index].Y = p.Y, draw[index].Z = p.Z;
                out.folded.add_point(p.X, p.Y, p.Z, index);
            }
            TriangleRecord& triangle = triangles[facet + 1];
            if (state == 2) {
                triangle.P1 = index, first_vertex_of = facet;
            } else if (state == 3) {
                triangle.P2 = index;
            } else {
                triangle.P3 = index;
                if (Finish && first_vertex_of == facet) {
                    set_mid(triangle, points[index - 2], points[index - 1], p);
                    out.folded.add_triangle(triangle.MidX, triangle.MidY, triangle.MidZ);
                } else if (Finish) {
                    out.straddling = facet + 1;
                }
            }
            ++state;
        } else {
            if (state == kSkip)
                state = 0;
            else if (state == 0)
                state = is_endsolid_line(text, q) ? kSkip : 1;
            else if (state == 6)
                state = 0, ++facet;
            else
                ++state;
            t = text.line_end(q, stop);
        }
        if (t >= stop) break;
        q = text.after_line_end(t);
    }
    return out;
}

class Mapping {
  public:
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { unmap(); }
    // False, with errno set, when the file cannot be mapped.
    bool map(const File& file) {
        if (file.size == 0) return true;
        void* p = ::mmap(nullptr, file.size, PROT_READ, MAP_PRIVATE, file.fd, 0);
        if (p == MAP_FAILED) return false;
        data_ = static_cast<const char*>(p);
        size_ = file.size;
        return true;
    }
    void unmap() {
        if (data_ == nullptr) return;
        // Taking down the page tables of a large mapping is slow work for one
        // thread; dropping them piece by piece first spreads it over all.
        constexpr std::size_t kStep = std::size_t{4} << 20;
        const auto pieces = static_cast<int64_t>(size_ / kStep);
#pragma omp parallel for schedule(static) if (pieces > 1)
        for (int64_t k = 0; k < pieces; ++k)
            ::madvise(const_cast<char*>(data_) + k * kStep, kStep, MADV_DONTNEED);
        ::munmap(const_cast<char*>(data_), size_);
        data_ = nullptr;
        size_ = 0;
    }
    Text text() const {
        return {data_ ? data_ : "", size_};
    }

  private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

std::size_t piece_bytes(std::size_t size) {
    if (chunk_bytes_override != 0) return chunk_bytes_override;
    // Many pieces a thread, so that the last ones even out; small enough that
    // the second look at a piece finds it in the cache.
    const std::size_t per_thread = size / (static_cast<std::size_t>(omp_get_max_threads()) * 32);
    return std::clamp<std::size_t>(per_thread, 64 * 1024, 1024 * 1024);
}

// A file that begins with "solid" but holds no facet text and has exactly the
// size its binary count at byte 80 asks for is a binary file whose header
// happens to begin with that word.
bool is_binary_after_all(const Text& text, int64_t endfacets) {
    if (endfacets != 0 || text.size < kHeaderBytes) return false;
    const uint64_t n = little_endian_u32(reinterpret_cast<const unsigned char*>(text.data) + 80);
    return n >= 1 && text.size == kHeaderBytes + kRecordBytes * n;
}

void read_ascii(std::string_view path) {
    File file;
    if (const char* error = open_model(path, file)) return fail(file, kAsciiPrefix, error, path);
    Mapping mapping;
    if (!mapping.map(file))
        return fail(file, kAsciiPrefix, errno == ENOMEM ? kOutOfMemory : kDeviceError, path);
    const Text text = mapping.text();

    const std::size_t piece = piece_bytes(text.size);
    const int64_t pieces = std::max<int64_t>(1, (text.size + piece - 1) / piece);
    std::vector<PieceSummary> summaries(pieces);
#pragma omp parallel for schedule(dynamic) if (pieces > 1)
    for (int64_t k = 0; k < pieces; ++k)
        summaries[k] = summarise_piece(text, k * piece, std::min(text.size, (k + 1) * piece));
    int64_t n = 0;
    for (const PieceSummary& s : summaries) n += s.endfacets;
    if (is_binary_after_all(text, n)) {
        mapping.unmap();
        return read_binary(path, file);
    }

    if (!resize_store(3 * n, n)) {
        mapping.unmap();
        return fail(file, kAsciiPrefix, kOutOfMemory, path);
    }
    if (!store_still_holds(n)) return;
    // Each piece's place in the pattern, from the top of the file down.
    std::vector<int> start_state(pieces);
    std::vector<int64_t> start_facet(pieces);
    int state = kSkip;
    int64_t facets = 0, lines = 0;
    for (int64_t k = 0; k < pieces; ++k) {
        start_state[k] = state, start_facet[k] = facets;
        facets += summaries[k].facets[state];
        state = summaries[k].end_state[state];
        lines += summaries[k].lines;
    }

    Store& s = store();
    PointRecord* points = s.points.data();
    TriangleRecord* triangles = s.triangles.data();
    PointRecord* draw = s.draw_points.size() == s.points.size() ? s.draw_points.data() : nullptr;
    // Whether the lines last is known now: the model is finished while it is
    // read, or left unfinished with what the lines give.
    const bool complete = lines > 0 && facets >= n;
    std::vector<ParsedPiece> parsed(pieces);
#pragma omp parallel for schedule(dynamic) if (pieces > 1)
    for (int64_t k = 0; k < pieces; ++k) {
        if (start_facet[k] >= n) continue;
        const std::size_t begin = k * piece, stop = std::min(text.size, (k + 1) * piece);
        parsed[k] = complete ? parse_piece<true>(text, begin, stop, start_state[k], start_facet[k],
                                                 n, points, draw, triangles)
                             : parse_piece<false>(text, begin, stop, start_state[k], start_facet[k],
                                                  n, points, draw, triangles);
    }

    mapping.unmap();
    file.close();
    if (!complete) return report(kAsciiPrefix, kInputPastEnd, path);

    // The triangles that straddle pieces come before everything else their
    // piece folded.
    std::vector<FinishPiece> folded;
    folded.reserve(2 * parsed.size());
    for (const ParsedPiece& p : parsed) {
        if (p.straddling >= 0) {
            TriangleRecord& t = triangles[p.straddling];
            set_mid(t, points[t.P1], points[t.P2], points[t.P3]);
            folded.emplace_back().add_triangle(t.MidX, t.MidY, t.MidZ);
        }
        folded.push_back(p.folded);
    }
    finish_filled_model(folded.data(), folded.size());
}

} // namespace

void set_reader_chunk_bytes(std::size_t bytes) {
    chunk_bytes_override = bytes;
}

void set_reader_wide_sweep(bool allowed) {
    wide_sweep_allowed = allowed;
}

void load_object_from_file(std::string_view path) {
    platform::set_cursor(platform::Cursor::Wait);
    if (starts_with_solid(path))
        read_ascii(path);
    else
        read_binary(path);
    platform::set_cursor(platform::Cursor::None);
}

} // namespace engine
