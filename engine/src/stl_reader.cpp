// Binary files: the facet records are read in parallel pieces straight into
// the store. ASCII files: the file is mapped once; a first parallel pass
// counts "endfacet" and summarises each piece's lines, a short serial pass
// turns the summaries into each piece's place in the seven-line pattern, and
// a second parallel pass parses the vertex lines. The result is that of
// reading the lines one after another.
#include "stl_reader.h"

#include "number_text.h"
#include "store.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <kelvra/kelvra.h>
#include <omp.h>
#include <platform/services.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
static double tnow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
               .count() *
           1e3;
}

#if defined(__SSE2__)
#include <emmintrin.h>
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
// description of the failure otherwise. A folder is refused as "Permission
// denied", as opening a folder as a file is refused on the system the file
// format comes from; other non-regular files (pipes, devices) are not read.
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

// ---- Binary ----

constexpr uint64_t kHeaderBytes = 84;
constexpr uint64_t kRecordBytes = 50;

// Fills points and corners of the n facets from the open file; the store is
// sized already and zero. False on a read error.
bool decode_binary(const File& file, int64_t n) {
    Store& s = store();
    PointRecord* points = s.points.data();
    TriangleRecord* triangles = s.triangles.data();
    constexpr int64_t kFacets = 8192;
    const int64_t pieces = (n + kFacets - 1) / kFacets;
    std::atomic<bool> failed{false};
#pragma omp parallel if (pieces > 1)
    {
        std::vector<unsigned char> records;
#pragma omp for schedule(dynamic, 2)
        for (int64_t k = 0; k < pieces; ++k) {
            const int64_t first = k * kFacets, last = std::min(n, first + kFacets);
            for (int64_t f = first; f < last; ++f) {
                const auto p = static_cast<int32_t>(3 * f + 1);
                triangles[f + 1].P1 = p, triangles[f + 1].P2 = p + 1, triangles[f + 1].P3 = p + 2;
            }
            const uint64_t begin = kHeaderBytes + kRecordBytes * static_cast<uint64_t>(first);
            if (begin >= file.size) continue; // beyond the end: zero, as the store is
            const std::size_t length = static_cast<std::size_t>(kRecordBytes * (last - first));
            records.resize(length);
            if (!read_at(file.fd, records.data(), length, begin)) {
                failed.store(true, std::memory_order_relaxed);
                continue;
            }
            for (int64_t f = first; f < last; ++f) {
                const unsigned char* vertices = records.data() + kRecordBytes * (f - first) + 12;
                for (int v = 0; v < 3; ++v)
                    std::memcpy(&points[3 * f + 1 + v].X, vertices + 12 * v, 12);
            }
        }
    }
    return !failed.load();
}

void read_binary(std::string_view path, File& file) {
    unsigned char head[kHeaderBytes];
    if (!read_at(file.fd, head, sizeof head, 0))
        return fail(file, kBinaryPrefix, kDeviceError, path);
    const int64_t n = little_endian_u32(head + 80);
    if (!resize_store(3 * n, n)) return fail(file, kBinaryPrefix, kOutOfMemory, path);
    const bool read = decode_binary(file, n);
    file.close();
    if (!read) return report(kBinaryPrefix, kDeviceError, path);
    finish_model();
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

// Occurrences of "endfacet", in any case, that begin in [begin, stop).
int64_t count_endfacet(const Text& text, std::size_t begin, std::size_t stop) {
    if (text.size < 8) return 0;
    stop = std::min(stop, text.size - 7);
    int64_t count = 0;
    std::size_t i = begin;
#if defined(__SSE2__)
    const __m128i case_bit = _mm_set1_epi8(0x20), e = _mm_set1_epi8('e'), t = _mm_set1_epi8('t');
    for (; i + 16 <= stop; i += 16) {
        const char* p = text.data + i;
        const __m128i first =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), case_bit);
        const __m128i last =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 7)), case_bit);
        for (int mask = _mm_movemask_epi8(
                 _mm_and_si128(_mm_cmpeq_epi8(first, e), _mm_cmpeq_epi8(last, t)));
             mask != 0; mask &= mask - 1)
            count += word_at(p + __builtin_ctz(mask), "endfacet");
    }
#endif
    for (; i < stop; ++i) count += word_at(text.data + i, "endfacet");
    return count;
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

PieceSummary summarise_piece(const Text& text, std::size_t begin, std::size_t stop) {
    PieceSummary out;
    out.endfacets = count_endfacet(text, begin, stop);
    Track tracks[kStates];
    for (int s = 0; s < kStates; ++s) tracks[s] = {0, s, 0};
    int64_t i = 0;
    for (std::size_t q = text.first_line_start(begin, stop); q < stop; ++i) {
        if (is_endsolid_line(text, q))
            for (Track& track : tracks)
                if (track.state_at(i) == 0) track = {i + 1, kSkip, track.facets_before(i)};
        const std::size_t t = text.line_end(q, stop);
        q = t < stop ? text.after_line_end(t) : stop;
    }
    out.lines = i;
    for (int s = 0; s < kStates; ++s) {
        out.end_state[s] = tracks[s].state_at(i);
        out.facets[s] = tracks[s].facets_before(i);
    }
    return out;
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

// Reads the piece's lines from the given place in the pattern, up to facet n.
void parse_piece(const Text& text, std::size_t begin, std::size_t stop, int state, int64_t facet,
                 int64_t n, PointRecord* points, TriangleRecord* triangles) {
    for (std::size_t q = text.first_line_start(begin, stop); q < stop && facet < n;) {
        std::size_t t;
        if (state >= 2 && state <= 4) {
            t = text.line_end(q, text.size);
            const auto index = static_cast<int32_t>(3 * facet + 1 + (state - 2));
            parse_vertex(text.data + q, text.data + t, text.data + text.size, points[index]);
            TriangleRecord& triangle = triangles[facet + 1];
            (state == 2 ? triangle.P1 : state == 3 ? triangle.P2 : triangle.P3) = index;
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
        if (data_) ::munmap(const_cast<char*>(data_), size_);
        data_ = nullptr;
        size_ = 0;
    }
    Text text() const { return {data_ ? data_ : "", size_}; }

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
    double T0 = tnow();

    const std::size_t piece = piece_bytes(text.size);
    const int64_t pieces = std::max<int64_t>(1, (text.size + piece - 1) / piece);
    std::vector<PieceSummary> summaries(pieces);
#pragma omp parallel for schedule(dynamic) if (pieces > 1)
    for (int64_t k = 0; k < pieces; ++k)
        summaries[k] = summarise_piece(text, k * piece, std::min(text.size, (k + 1) * piece));

    double T1 = tnow();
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

    double T2 = tnow();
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
#pragma omp parallel for schedule(dynamic) if (pieces > 1)
    for (int64_t k = 0; k < pieces; ++k)
        if (start_facet[k] < n)
            parse_piece(text, k * piece, std::min(text.size, (k + 1) * piece), start_state[k],
                        start_facet[k], n, s.points.data(), s.triangles.data());

    double T3 = tnow();
    mapping.unmap();
    file.close();
    double T4 = tnow();
    if (lines == 0 || facets < n) return report(kAsciiPrefix, kInputPastEnd, path);
    finish_model();
    double T5 = tnow();
    fprintf(stderr, "scan %.1f resize %.1f parse %.1f unmap %.1f finish %.1f\n", T1 - T0, T2 - T1,
            T3 - T2, T4 - T3, T5 - T4);
}

} // namespace

void set_reader_chunk_bytes(std::size_t bytes) {
    chunk_bytes_override = bytes;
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
