// Profile (INI) files, read and rewritten whole on every call; a write goes
// to a temporary file in the same folder that then replaces the old one.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <platform/profile.h>
#include <platform/text_field.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// ---- Parsing ---------------------------------------------------------------

// A line as offsets into the file: its text [begin, text_end), then its line
// end ("\n" or "\r\n", none on an unterminated last line) up to `end`.
struct Line {
    std::size_t begin, text_end, end;
};

std::vector<Line> split_lines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < content.size()) {
        const std::size_t newline = content.find('\n', begin);
        if (newline == std::string_view::npos) {
            lines.push_back(Line{begin, content.size(), content.size()});
            break;
        }
        const std::size_t text_end =
            newline > begin && content[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back(Line{begin, text_end, newline + 1});
        begin = newline + 1;
    }
    return lines;
}

std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

enum class Kind { Blank, Comment, Section, Key, Other };

struct Parsed {
    Kind kind;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed
};

Parsed parse(std::string_view line) {
    const std::string_view text = trim(line);
    if (text.empty()) return {Kind::Blank, {}, {}};
    if (text.front() == ';' || text.front() == '#') return {Kind::Comment, {}, {}};
    if (text.front() == '[') {
        const std::string_view inside = text.substr(1);
        return {Kind::Section, trim(inside.substr(0, inside.find(']'))), {}};
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {Kind::Other, {}, {}};
    return {Kind::Key, trim(text.substr(0, equals)), trim(text.substr(equals + 1))};
}

// Where a key lives in a file, or where it would go. Every section of the
// name counts, in file order; a new key joins the first of them.
struct Location {
    std::optional<std::size_t> key_line;     // the first line holding the key
    std::optional<std::size_t> section_line; // the first header of the section
    std::size_t last_line_of_section = 0;    // its header or its last key line
    std::string_view value;
};

Location locate(std::string_view content, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
    Location where;
    bool in_section = false, in_first_section = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const Parsed p = parse(content.substr(line.begin, line.text_end - line.begin));
        if (p.kind == Kind::Section) {
            in_section = same_name(p.name, section);
            in_first_section = in_section && !where.section_line;
            if (in_first_section) where.section_line = where.last_line_of_section = i;
        } else if (p.kind == Kind::Key && in_section) {
            if (same_name(p.name, key)) {
                where.key_line = i;
                where.value = p.value;
                return where;
            }
            if (in_first_section) where.last_line_of_section = i;
        }
    }
    return where;
}

// The file's content with the key set: replaced in place, or appended after
// the last key line of its section, or in a new section at the end. New lines
// take the line end the file already uses.
std::string rewrite(std::string_view content, std::string_view section, std::string_view key,
                    std::string_view value) {
    const std::vector<Line> lines = split_lines(content);
    const Location where = locate(content, lines, section, key);
    std::string_view newline = "\n";
    for (const Line& line : lines) {
        if (line.end > line.text_end) {
            newline = content.substr(line.text_end, line.end - line.text_end);
            break;
        }
    }
    std::string entry;
    entry.append(key).append("=").append(value);

    std::string out;
    out.reserve(content.size() + section.size() + entry.size() + 8);
    if (where.key_line) {
        const Line& line = lines[*where.key_line];
        out.append(content.substr(0, line.begin))
            .append(entry)
            .append(content.substr(line.text_end));
    } else if (where.section_line) {
        const Line& after = lines[where.last_line_of_section];
        out.append(content.substr(0, after.end));
        if (after.end == after.text_end) out.append(newline); // an unterminated last line
        out.append(entry).append(newline).append(content.substr(after.end));
    } else {
        out.append(content);
        if (!lines.empty()) {
            const Line& last = lines.back();
            if (last.end == last.text_end) out.append(newline);
            if (parse(content.substr(last.begin, last.text_end - last.begin)).kind != Kind::Blank)
                out.append(newline); // a blank line between sections
        }
        out.append("[").append(section).append("]").append(newline);
        out.append(entry).append(newline);
    }
    return out;
}

// Names and values that would change the file's structure if written: a line
// break splits the line, "=" moves the key's end, a leading "[" ";" "#"
// turns the key line into a header or a comment, "]" ends a header early.
bool writable_entry(std::string_view section, std::string_view key, std::string_view value) {
    const auto breaks_line = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    const std::string_view bare_key = trim(key);
    if (trim(section).empty() || bare_key.empty()) return false;
    if (breaks_line(section) || breaks_line(key) || breaks_line(value)) return false;
    if (section.find(']') != std::string_view::npos) return false;
    if (key.find('=') != std::string_view::npos) return false;
    return bare_key.front() != '[' && bare_key.front() != ';' && bare_key.front() != '#';
}

// ---- Files -----------------------------------------------------------------

// The whole file; nothing when it cannot be read. `missing` tells a file that
// does not exist from one that exists but cannot be read.
std::optional<std::string> read_file(const std::string& path, struct stat* info = nullptr,
                                     bool* missing = nullptr) {
    if (missing) *missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (missing) *missing = errno == ENOENT;
        return std::nullopt;
    }
    struct stat st;
    std::string content;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        content.resize(std::size_t(st.st_size));
        std::size_t done = 0;
        while (ok) {
            if (done == content.size()) content.resize(content.size() * 2 + 4096); // it grew
            const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            done += std::size_t(n);
        }
        content.resize(done);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    if (info) *info = st;
    return content;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

// A link is written through, so that the link itself survives the rename.
std::string write_target(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

// Writes `content` to a new file beside `target` and renames it over
// `target`. The temporary file never outlives a failure.
bool replace_file(const std::string& target, std::string_view content, const struct stat* old) {
    static std::atomic<unsigned> serial{0};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "." + name + "." + std::to_string(::getpid()) + "." +
               std::to_string(serial.fetch_add(1)) + ".tmp";
        // 0666 under the umask, as any new file; an old file's mode is restored below.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = true;
    if (old) {
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
        if (ok && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()))
            (void)!::fchown(fd, old->st_uid, old->st_gid); // best effort, as a copy would
    }
    ok = ok && write_all(fd, content) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Keys are written one call at a time; two threads writing the same file
// must not lose each other's key between reading and renaming.
std::mutex write_mutex;

} // namespace

std::string profile_get(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view fallback, std::size_t capacity) {
    const auto fit = [capacity](std::string_view text) {
        if (capacity == 0) return std::string();
        return std::string(text.substr(0, utf8_prefix_length(text, capacity - 1)));
    };
    const std::optional<std::string> content = read_file(path);
    if (!content) return fit(fallback);
    const Location where = locate(*content, split_lines(*content), section, key);
    return where.key_line ? fit(where.value) : fit(fallback);
}

bool profile_set(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value) {
    if (path.empty() || !writable_entry(section, key, value)) return false;
    std::lock_guard lock(write_mutex);
    const std::string target = write_target(path);
    struct stat old;
    bool missing = false;
    const std::optional<std::string> content = read_file(target, &old, &missing);
    if (!content && !missing) return false; // never replace what we could not read
    // A file its owner made read-only stays as it is, though the folder
    // would let us replace it.
    if (content && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;

    const std::string updated = rewrite(content.value_or(std::string()), section, key, value);
    if (content && updated == *content) return true;
    return replace_file(target, updated, content ? &old : nullptr);
}

} // namespace platform
