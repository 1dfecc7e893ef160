// Which reader a file goes to, and what both readers share of opening it.
#include "file.h"

#include "stl/ascii.h"
#include "stl/binary.h"
#include "stl/declared_count.h"
#include "stl_reader.h"
#include "store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <kelvra/kelvra.h>
#include <string>
#include <sys/stat.h>

namespace engine {

namespace stl {

namespace {

bool folder_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder that would hold `path`.
std::string parent_of(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // With trailing slashes gone, "a/b/" gives "a", "/b" gives "/" and a bare "b" gives ".".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ENOENT covers both a missing file and a missing folder, so a second lookup of the parent tells
// them apart.
const char* describe_open_error(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
        return folder_exists(parent_of(path)) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
        return kPathNotFound;
    case EACCES:
    case EPERM:
        return kPermissionDenied;
    case EISDIR:
        return kIsADirectory;
    case ENAMETOOLONG:
        return kBadFileName;
    default:
        return kAccessError;
    }
}

} // namespace

// A file that cannot be opened or read counts as not solid. It then goes to the binary reader,
// which opens it again and reports the error.
bool starts_with_solid(std::string_view path) {
    File file;
    if (open_model(path, file) != nullptr) return false;
    unsigned char head[5];
    return read_at(file.fd, head, sizeof head, 0) && begins_with_solid(head);
}

LoadResult fail(File& file, int32_t status, std::string_view prefix, std::string_view description) {
    file.close();
    return failed(status, prefix, description);
}

// Returns null on success, otherwise the reason. A failure after the open leaves the descriptor in
// `file`, for the caller's fail() to close; the size is set only on success.
const char* open_model(std::string_view path, File& file) {
    // open() would stop at an embedded NUL and take a shorter name than the one given.
    if (path.empty() || path.find('\0') != std::string_view::npos) return kBadFileName;
    const std::string name(path);
    // O_NONBLOCK: opening a pipe without a writer must not hang.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return describe_open_error(errno, name);
    file.fd = fd;
    struct stat st;
    // Asking the descriptor rather than the path ensures that the file checked is the one read.
    if (::fstat(fd, &st) != 0) return kDeviceError;
    if (S_ISDIR(st.st_mode)) return kIsADirectory;
    if (!S_ISREG(st.st_mode)) return kAccessError;
    file.size = static_cast<uint64_t>(st.st_size);
    return nullptr;
}

// False only on a read error: bytes past the end of the file come back as zeros. pread leaves the
// file position alone, so parallel pieces can share one descriptor.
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
    // An empty file's empty buffer may have no address at all.
    if (done < length) std::memset(out + done, 0, length - done);
    return true;
}

// Needs five readable bytes. Setting bit 5 folds case, as 'S' (0x53) becomes 's' (0x73).
bool begins_with_solid(const unsigned char* head) {
    static constexpr char kSolid[] = "solid";
    for (int i = 0; i < 5; ++i)
        if ((head[i] | 0x20) != kSolid[i]) return false;
    return true;
}

// The binary reader writes points 1 to 3n and triangles 1 to n through raw pointers, so it checks
// this after resizing and gives up if it fails.
bool store_still_holds(const Store& s, int64_t n) {
    return s.point_count == 3 * n && s.triangle_count == n && s.points.data() != nullptr &&
           s.triangles.data() != nullptr;
}

} // namespace stl

LoadResult load_object_from_file(Store& s, std::string_view path, const ModelInputs& inputs) {
    return stl::starts_with_solid(path) ? stl::read_ascii(s, path, inputs)
                                        : stl::read_binary(s, path, inputs);
}

LoadResult probe_model_file(std::string_view path) {
    return stl::probe_declared_count(path);
}

} // namespace engine
