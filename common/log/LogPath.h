#pragma once

#include <list>
#include <string>

// Narrow path helpers of the logging library. Paths are UTF-8 texts of at
// most 259 bytes; both '/' and '\\' count as separators on input.

// Rewrites `path` in place: every separator becomes `sep` and runs of them
// collapse into one, except a leading double backslash. Returns the new length.
int normalize_separators(char* path, char sep);

// `src` normalised and cut after its last separator (kept); empty when it has
// none. `dst` may be `src`; it must hold 260 bytes. Returns `dst`.
char* path_dir_part(char* dst, const char* src, char sep);
// The text after the last separator of the normalised `src`.
char* path_file_part(char* dst, const char* src, char sep);
// `path_file_part` without its last '.' and what follows.
char* path_base_name(char* dst, const char* src, char sep);

// True for "/x", a network path, or any path holding ':'.
bool is_absolute_path(const char* path);
bool dir_exists(const char* path);

// Appends the part of `path` before each separator and the whole path; -1 for
// an absent or empty path, else 0.
int split_path_prefixes(const char* path, std::list<std::string>& out);

// Creates the folders of `path` one prefix after the other, each with mode 0700
// (what exists keeps its mode). Returns 0, -1 (the
// folder exists and fail_if_exists, or several prefixes without recursive),
// or the errno of the first creation that failed.
int make_dirs(const char* path, bool fail_if_exists, bool recursive);

// Appends `path` to `folder` (which must hold 261 bytes and end with a
// separator); nullptr when either is too long together or `folder` is absent.
char* path_join(char* folder, const char* path, char sep);

// Lists the files of `folder` whose names match the wildcard `pattern`
// (fnmatch), as folder "/" name; a matching sub-folder is searched the same
// way when `recursive`. Returns 0, or ENOENT when nothing matched at all, or
// the errno when `folder` cannot be read. A sub-folder that holds no match or
// cannot be read is passed over.
int find_backups(const char* folder, const char* pattern, std::list<std::string>& out, bool recursive);
