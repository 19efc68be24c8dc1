#pragma once

#include <memory>
#include <string>

// A ZIP archive being written: standard ZIP, file entries deflated, no
// encryption. Entry names are stored exactly as given (a backslash becomes
// a slash, a folder entry gets a trailing slash), so names such as
// "/ppt//1.png" stay as they are.
struct ZipArchive;

// The codes the operations return besides 0 and the writer's own failures.
inline constexpr int kArchiveNoHandle = 65536;     // no archive was created
inline constexpr int kArchiveNotWriting = 524288;  // the archive is closed
inline constexpr int kArchiveNoSource = 512;       // the file to add cannot be read

struct ZipArchiveDeleter {
    void operator()(ZipArchive* archive) const;
};
using ZipArchiveHandle = std::unique_ptr<ZipArchive, ZipArchiveDeleter>;

// Creates or replaces the archive file; empty on failure.
ZipArchiveHandle ArchiveCreate(const std::string& path);
// Adds the file's bytes under the entry name.
int ArchiveAddFile(ZipArchive* archive, std::string name, const std::string& source);
// Adds an empty folder entry.
int ArchiveAddFolder(ZipArchive* archive, std::string name);
// Writes the central directory and closes the file.
int ArchiveClose(ZipArchive* archive);
