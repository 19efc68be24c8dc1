#include "common/log/LogPath.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kMaxPath = 259;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Copies `src` into a normalised text; false when it is longer than a path.
bool Normalised(const char* src, char sep, char (&buf)[kMaxPath + 2]) {
    const std::size_t len = std::strlen(src);
    if (len > kMaxPath) {
        return false;
    }
    std::memcpy(buf, src, len + 1);
    normalize_separators(buf, sep);
    return true;
}

}  // namespace

int normalize_separators(char* path, char sep) {
    char* in = path;
    char* out = path;
    if (in[0] == '\\' && in[1] == '\\') {
        in += 2;
        out += 2;
    }
    for (; *in != '\0'; ++in) {
        if (IsSeparator(*in)) {
            if (out > path && IsSeparator(out[-1])) {
                continue;
            }
            *out++ = sep;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    return static_cast<int>(out - path);
}

char* path_dir_part(char* dst, const char* src, char sep) {
    char buf[kMaxPath + 2];
    if (!Normalised(src, sep, buf)) {
        dst[0] = '\0';
        return dst;
    }
    char* last = std::strrchr(buf, sep);
    const std::size_t len = last == nullptr ? 0 : static_cast<std::size_t>(last - buf) + 1;
    std::memcpy(dst, buf, len);
    dst[len] = '\0';
    return dst;
}

char* path_file_part(char* dst, const char* src, char sep) {
    char buf[kMaxPath + 2];
    if (!Normalised(src, sep, buf)) {
        dst[0] = '\0';
        return dst;
    }
    const char* last = std::strrchr(buf, sep);
    std::strcpy(dst, last == nullptr ? buf : last + 1);
    return dst;
}

char* path_base_name(char* dst, const char* src, char sep) {
    path_file_part(dst, src, sep);
    if (char* dot = std::strrchr(dst, '.')) {
        *dot = '\0';
    }
    return dst;
}

bool is_absolute_path(const char* path) {
    if (path == nullptr) {
        return false;
    }
    return path[0] == '/' || (path[0] == '\\' && path[1] == '\\') || std::strchr(path, ':') != nullptr;
}

bool dir_exists(const char* path) {
    struct stat st {};
    return path != nullptr && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int split_path_prefixes(const char* path, std::list<std::string>& out) {
    if (path == nullptr || *path == '\0') {
        return -1;
    }
    const std::size_t len = std::strlen(path);
    std::size_t start = 0;
    if (path[0] == '\\' && path[1] == '\\') {
        start = 2;
    } else if (len > 2 && path[1] == ':') {
        start = 3;
    }
    for (std::size_t i = start; i < len; ++i) {
        if (IsSeparator(path[i])) {
            if (i > 0) {
                out.emplace_back(path, std::min(i, kMaxPath));
            }
            if (i + 1 == len) {
                return 0;
            }
        }
    }
    out.emplace_back(path, std::min(len, kMaxPath));
    return 0;
}

int make_dirs(const char* path, bool fail_if_exists, bool recursive) {
    if (dir_exists(path)) {
        return fail_if_exists ? -1 : 0;
    }
    std::list<std::string> prefixes;
    if (const int rc = split_path_prefixes(path, prefixes); rc != 0) {
        return rc;
    }
    if (!recursive && prefixes.size() > 1) {
        return -1;
    }
    // The folders are made to hold logs, which tell what the user did: the user's alone.
    for (const auto& prefix : prefixes) {
        if (!dir_exists(prefix.c_str()) && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}

char* path_join(char* folder, const char* path, char sep) {
    if (folder == nullptr || path == nullptr || std::strlen(folder) + std::strlen(path) > kMaxPath + 1) {
        return nullptr;
    }
    char tail[kMaxPath + 3];
    std::strcpy(tail, path);
    normalize_separators(folder, sep);
    normalize_separators(tail, sep);
    if (folder[0] == '\0') {
        std::strcpy(folder, tail);
    } else {
        std::strcat(folder, tail[0] == sep ? tail + 1 : tail);
    }
    return folder;
}

namespace {

// Returns the number of matches, or -errno when the folder cannot be read.
int ListMatches(const std::string& folder, const char* pattern, std::list<std::string>& out, bool recursive) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return -errno;
    }
    int found = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || ::fnmatch(pattern, name, 0) != 0) {
            continue;
        }
        ++found;
        std::string full = folder + "/" + name;
        normalize_separators(full.data(), '/');
        full.resize(std::strlen(full.c_str()));
        if (dir_exists(full.c_str())) {
            if (recursive) {
                ListMatches(full, pattern, out, recursive);
            }
        } else {
            out.push_back(std::move(full));
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

int find_backups(const char* folder, const char* pattern, std::list<std::string>& out, bool recursive) {
    const int found = ListMatches(folder, pattern, out, recursive);
    if (found < 0) {
        return -found;
    }
    return found == 0 ? ENOENT : 0;
}
