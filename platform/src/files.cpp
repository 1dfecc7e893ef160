#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <platform/files.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool has_wildcard(const std::string& path) {
    return path.find_first_of("*?") != std::string::npos;
}

// stat() that follows links: a link to a file is a file, to a folder a folder.
bool stat_path(const std::string& path, struct stat& st) {
    return !path.empty() && !has_wildcard(path) && ::stat(path.c_str(), &st) == 0;
}

std::string with_slash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// $variable when it holds an absolute path (relative ones are to be ignored,
// as the base-directory convention says), else the home folder + fallback.
std::string user_base(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    return with_slash(home_folder()) + fallback;
}

// mkdir -p with the mode for every folder it creates.
bool make_folders(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    // Each prefix ending before a "/" is a parent; the whole path comes last.
    for (std::size_t end = path.find('/', 1); end != std::string::npos;
         end = path.find('/', end + 1)) {
        const std::string parent = path.substr(0, end);
        if (::mkdir(parent.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Per-user folders are private, as the base-directory convention asks.
std::string user_folder(const char* variable, const char* fallback, bool create) {
    const std::string folder = with_slash(user_base(variable, fallback)) + "kelvra/";
    if (create) make_folders(folder, 0700);
    return folder;
}

// An installed program (bin/ beside share/kelvra/) keeps its files per user
// even when its folder is writable, as it is for root.
bool program_folder_private() {
    const std::string folder = program_folder();
    if (folder_exists(folder + "../share/kelvra")) return false;
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

bool file_exists(const std::string& path) {
    struct stat st;
    return stat_path(path, st) && !S_ISDIR(st.st_mode);
}

int open_regular_file(const std::string& path) {
    // O_NONBLOCK: a pipe without a writer would otherwise hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error == 0) return fd;
    ::close(fd);
    errno = error;
    return -1;
}

bool folder_exists(const std::string& path) {
    struct stat st;
    return stat_path(path, st) && S_ISDIR(st.st_mode);
}

bool create_folder(const std::string& path) {
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

bool create_folder_path(const std::string& path) {
    return make_folders(path, 0777);
}

std::vector<FolderEntry> list_folder(const std::string& path) {
    std::vector<FolderEntry> entries;
    const std::string folder = path.empty() ? "." : path;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool is_folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            is_folder = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(FolderEntry{std::string(name), is_folder, name.front() == '.'});
    }
    ::closedir(dir);
    return entries;
}

std::string program_path() {
    static const std::string path = [] {
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
        return length > 0 && std::size_t(length) < sizeof buffer ? std::string(buffer, length)
                                                                 : std::string();
    }();
    return path;
}

std::string program_folder() {
    const std::string path = program_path();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string user_config_folder(bool create) {
    return user_folder("XDG_CONFIG_HOME", ".config", create);
}

std::string user_data_folder(bool create) {
    return user_folder("XDG_DATA_HOME", ".local/share", create);
}

std::string settings_folder(bool create) {
    return program_folder_private() ? program_folder() : user_config_folder(create);
}

std::string data_folder(bool create) {
    return program_folder_private() ? program_folder() : user_data_folder(create);
}

std::string shared_data_folder() {
    const std::string installed = program_folder() + "../share/kelvra/";
    return folder_exists(installed) ? installed : program_folder();
}

} // namespace platform
