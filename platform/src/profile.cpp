// Profile (INI) files, read whole and rewritten whole in one pass; a write
// goes to a temporary file in the same folder that then replaces the old one.
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <platform/ascii.h>
#include <platform/files.h>
#include <platform/profile.h>
#include <platform/text_field.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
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
    return platform::same_ignoring_case(a, b);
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

std::string lower_case(std::string_view name) {
    return platform::ascii_lower(name);
}

// Calls `on_key(line index, name, value)` for every key line of every section
// named `section`, in file order, and `on_header(line index)` for each of
// their headers.
template <class OnHeader, class OnKey>
void walk_section(std::string_view content, const std::vector<Line>& lines,
                  std::string_view section, OnHeader on_header, OnKey on_key) {
    bool in_section = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const Parsed p = parse(content.substr(line.begin, line.text_end - line.begin));
        if (p.kind == Kind::Section) {
            in_section = same_name(p.name, section);
            if (in_section) on_header(i);
        } else if (p.kind == Kind::Key && in_section) {
            on_key(i, p.name, p.value);
        }
    }
}

// The file's content with every entry set, as one rewrite per entry in order
// would leave it: each key replaced in place on the first line holding it
// (in any section of the name), else after the last key line of the
// section's first header, else in a new section at the end. New lines take
// the line end the file already uses.
std::string rewrite(std::string_view content, std::string_view section,
                    std::span<const ProfileEntry> entries) {
    // A later entry for the same key wins, spelled as it spells it; a new key
    // takes the place of its first entry.
    std::unordered_map<std::string, std::size_t> entry_of;
    std::vector<std::string> order;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        std::string name = lower_case(entries[e].key);
        const auto [it, added] = entry_of.insert_or_assign(name, e);
        if (added) order.push_back(std::move(name));
    }

    const std::vector<Line> lines = split_lines(content);
    std::vector<std::optional<std::size_t>> replaces(lines.size()); // entry replacing a line
    std::vector<bool> placed(entries.size(), false);
    std::optional<std::size_t> first_header;
    std::size_t last_line_of_first = 0;
    std::size_t headers = 0;
    walk_section(
        content, lines, section,
        [&](std::size_t i) {
            if (headers++ == 0) first_header = last_line_of_first = i;
        },
        [&](std::size_t i, std::string_view name, std::string_view) {
            if (headers == 1) last_line_of_first = i;
            const auto it = entry_of.find(lower_case(name));
            if (it != entry_of.end() && !placed[it->second]) {
                placed[it->second] = true;
                replaces[i] = it->second;
            }
        });

    std::string_view newline = "\n";
    for (const Line& line : lines) {
        if (line.end > line.text_end) {
            newline = content.substr(line.text_end, line.end - line.text_end);
            break;
        }
    }
    const auto append_entry = [&](std::string& out, std::size_t e) {
        out.append(entries[e].key).append("=").append(entries[e].value);
    };
    std::string added;
    for (const std::string& name : order) {
        const std::size_t e = entry_of.at(name);
        if (placed[e]) continue;
        append_entry(added, e);
        added.append(newline);
    }

    std::string out;
    out.reserve(content.size() + added.size() + section.size() + 8 + entries.size() * 16);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (replaces[i]) {
            append_entry(out, *replaces[i]);
            out.append(content.substr(line.text_end, line.end - line.text_end));
        } else {
            out.append(content.substr(line.begin, line.end - line.begin));
        }
        if (first_header && i == last_line_of_first && !added.empty()) {
            if (line.end == line.text_end) out.append(newline); // an unterminated last line
            out.append(added);
        }
    }
    if (!first_header && !added.empty()) {
        if (!lines.empty()) {
            const Line& last = lines.back();
            if (last.end == last.text_end) out.append(newline);
            if (parse(content.substr(last.begin, last.text_end - last.begin)).kind != Kind::Blank)
                out.append(newline); // a blank line between sections
        }
        out.append("[").append(section).append("]").append(newline);
        out.append(added);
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

// Why a file could not be read or written, in a few words.
std::string describe(int error) {
    if (error == EINVAL || error == EISDIR) return "it is not a regular file";
    return std::strerror(error);
}

// The whole file; nothing when it cannot be read, with `error` saying why
// (ENOENT: it does not exist). Pipes, devices and sockets are refused
// unopened, without blocking.
std::optional<std::string> read_file(const std::string& path, int& error,
                                     struct stat* info = nullptr) {
    error = 0;
    const int fd = open_regular_file(path);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    struct stat st;
    std::string content;
    bool ok = ::fstat(fd, &st) == 0;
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
    if (!ok) error = errno ? errno : EIO;
    ::close(fd);
    if (!ok) return std::nullopt;
    if (info) *info = st;
    return content;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a write replaces: a link is written through, so that the link
// itself survives the rename, and a dangling link names the file to create.
std::string write_target(const std::string& path) {
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) { // the kernel's own limit on a chain
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        std::string link(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0) return target;
        link.resize(std::size_t(n));
        target = link.front() == '/' ? link : folder_of(target) + link;
    }
    return target;
}

// "." + name + ".<pid>.<serial>.tmp": the temporary files replace_file makes.
std::string temporary_name(const std::string& name, long pid, unsigned serial) {
    return "." + name + "." + std::to_string(pid) + "." + std::to_string(serial) + ".tmp";
}

// The writer's process id when `entry` is one of our temporary files for
// `name`, else 0.
long temporary_writer(std::string_view entry, const std::string& name) {
    const std::string prefix = "." + name + ".";
    constexpr std::string_view suffix = ".tmp";
    if (entry.size() <= prefix.size() + suffix.size() || !entry.starts_with(prefix) ||
        !entry.ends_with(suffix))
        return 0;
    const std::string_view middle =
        entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    const std::size_t dot = middle.find('.');
    const auto digits = [](std::string_view s) {
        return !s.empty() && s.size() < 12 && s.find_first_not_of("0123456789") == s.npos;
    };
    if (dot == middle.npos || !digits(middle.substr(0, dot)) || !digits(middle.substr(dot + 1)))
        return 0;
    return std::stol(std::string(middle.substr(0, dot)));
}

// Removes the temporary files a killed writer left beside `folder` + `name`.
// A writer still running (or of another user, whom we may not signal) keeps
// its file.
void remove_stale_temporaries(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const long pid = temporary_writer(entry->d_name, name);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Writes `content` to a new file beside `target`, flushes it and renames it
// over `target`. The temporary file never outlives a failure.
bool replace_file(const std::string& target, std::string_view content, const struct stat* old,
                  int& error) {
    static std::atomic<unsigned> serial{0};
    const std::string folder = folder_of(target);
    const std::string name = target.substr(folder.size());
    remove_stale_temporaries(folder, name);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + temporary_name(name, ::getpid(), serial.fetch_add(1));
        // 0666 under the umask, as any new file; an old file's mode is restored below.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    if (fd < 0) {
        error = EEXIST;
        return false;
    }

    bool ok = true;
    if (old) {
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
        if (ok && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()))
            (void)!::fchown(fd, old->st_uid, old->st_gid); // best effort, as a copy would
    }
    ok = ok && write_all(fd, content) && ::fsync(fd) == 0;
    if (!ok) error = errno;
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false, error = errno;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself survives a crash once the folder is flushed too.
    if (const int dir =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Keys are written one call at a time; two threads writing the same file
// must not lose each other's key between reading and renaming.
std::mutex write_mutex;

std::string fit(std::string_view text, std::size_t capacity) {
    if (capacity == 0) return std::string();
    return std::string(text.substr(0, utf8_prefix_length(text, capacity - 1)));
}

} // namespace

std::vector<ProfileSection> profile_read_sections(const std::string& path,
                                                  std::span<const std::string_view> sections) {
    std::vector<ProfileSection> result(sections.size());
    int error = 0;
    const std::optional<std::string> content = read_file(path, error);
    if (!content) return result;
    const std::vector<Line> lines = split_lines(*content);
    for (std::size_t s = 0; s < sections.size(); ++s) {
        result[s].readable = true;
        walk_section(
            *content, lines, sections[s], [](std::size_t) {},
            [&](std::size_t, std::string_view name, std::string_view value) {
                result[s].values.try_emplace(lower_case(name), value); // the first line wins
            });
    }
    return result;
}

ProfileSection profile_read_section(const std::string& path, std::string_view section) {
    return std::move(profile_read_sections(path, std::span(&section, 1)).front());
}

std::string profile_get(const ProfileSection& section, std::string_view key,
                        std::string_view fallback, std::size_t capacity) {
    const auto it = section.values.find(lower_case(key));
    return fit(it == section.values.end() ? fallback : std::string_view(it->second), capacity);
}

std::string profile_get(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view fallback, std::size_t capacity) {
    return profile_get(profile_read_section(path, section), key, fallback, capacity);
}

bool profile_write(const std::string& path, std::string_view section,
                   std::span<const ProfileEntry> entries, std::string* why) {
    const ProfileSectionEntries one{section, entries};
    return profile_write(path, std::span(&one, 1), why);
}

namespace {

// Whether `content` is blank or holds a header of section `own`.
bool may_hold_our_section(std::string_view content, std::string_view own) {
    if (content.find_first_not_of(" \t\r\n") == std::string_view::npos) return true;
    bool found = false;
    walk_section(
        content, split_lines(content), own, [&](std::size_t) { found = true; },
        [](std::size_t, std::string_view, std::string_view) {});
    return found;
}

bool write_sections(const std::string& path, std::string_view own,
                    std::span<const ProfileSectionEntries> sections, std::string* why) {
    const auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (path.empty()) return fail("no file name");
    std::vector<std::vector<ProfileEntry>> writable(sections.size());
    bool any = false, asked = false;
    for (std::size_t s = 0; s < sections.size(); ++s)
        for (const ProfileEntry& e : sections[s].entries) {
            asked = true;
            if (writable_entry(sections[s].section, e.key, e.value)) {
                writable[s].push_back(e);
                any = true;
            }
        }
    if (!any) return !asked || fail("nothing that can be written");

    std::lock_guard lock(write_mutex);
    const std::string target = write_target(path);
    struct stat old;
    int error = 0;
    const std::optional<std::string> content = read_file(target, error, &old);
    // Never replace what we could not read.
    if (!content && error != ENOENT) return fail(describe(error));
    // A file its owner made read-only stays as it is, though the folder
    // would let us replace it.
    if (content && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return fail(errno == EACCES ? "the file is read-only" : describe(errno));
    if (content && !own.empty() && !may_hold_our_section(*content, own))
        return fail("it is not a settings file");

    std::string updated = content.value_or(std::string());
    for (std::size_t s = 0; s < sections.size(); ++s)
        if (!writable[s].empty()) updated = rewrite(updated, sections[s].section, writable[s]);
    if (content && updated == *content) return true;
    if (!replace_file(target, updated, content ? &old : nullptr, error))
        return fail(describe(error));
    return true;
}

} // namespace

bool profile_write(const std::string& path, std::span<const ProfileSectionEntries> sections,
                   std::string* why) {
    return write_sections(path, {}, sections, why);
}

bool profile_write_own(const std::string& path, std::string_view own,
                       std::span<const ProfileSectionEntries> sections, std::string* why) {
    return write_sections(path, own, sections, why);
}

bool profile_set(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value) {
    if (!writable_entry(section, key, value)) return false;
    return profile_write(path, section, {{key, value}});
}

} // namespace platform
