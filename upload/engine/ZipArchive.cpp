#include "upload/engine/ZipArchive.h"

#include <minizip/zip.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

struct ZipArchive {
    zipFile file = nullptr;
};

namespace {

constexpr unsigned kUnixFile = 0100644;
constexpr unsigned kUnixFolder = 040755;
constexpr unsigned kDosFolder = 0x10;
constexpr std::size_t kCopyBlockBytes = 65536;

zip_fileinfo EntryInfo(unsigned attributes) {
    zip_fileinfo info{};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    info.external_fa = attributes;
    return info;
}

int CheckWriting(const ZipArchive* archive) {
    if (archive == nullptr) {
        return kArchiveNoHandle;
    }
    return archive->file == nullptr ? kArchiveNotWriting : 0;
}

// Opens an entry, lets `write` fill it, and closes it.
template <typename Write>
int AddEntry(ZipArchive* archive, const std::string& name, unsigned attributes, int method, bool large, Write write) {
    const zip_fileinfo info = EntryInfo(attributes);
    int result = zipOpenNewFileInZip64(archive->file, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                       Z_DEFAULT_COMPRESSION, large ? 1 : 0);
    if (result != ZIP_OK) {
        return result;
    }
    result = write();
    const int closed = zipCloseFileInZip(archive->file);
    return result != ZIP_OK ? result : closed;
}

std::string SlashNames(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

}  // namespace

void ZipArchiveDeleter::operator()(ZipArchive* archive) const {
    ArchiveClose(archive);
    delete archive;
}

ZipArchiveHandle ArchiveCreate(const std::string& path) {
    zipFile file = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (file == nullptr) {
        return nullptr;
    }
    ZipArchiveHandle archive(new ZipArchive);
    archive->file = file;
    return archive;
}

int ArchiveAddFile(ZipArchive* archive, std::string name, const std::string& source) {
    if (const int state = CheckWriting(archive); state != 0) {
        return state;
    }
    std::error_code error;
    std::ifstream in(source, std::ios::binary);
    if (!std::filesystem::is_regular_file(source, error) || !in) {
        return kArchiveNoSource;
    }
    const bool large = std::filesystem::file_size(source, error) >= 0xFFFFFFFFu;
    return AddEntry(archive, SlashNames(std::move(name)), kUnixFile << 16, Z_DEFLATED, large, [&] {
        std::vector<char> block(kCopyBlockBytes);
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
            const int written = zipWriteInFileInZip(archive->file, block.data(), static_cast<unsigned>(in.gcount()));
            if (written != ZIP_OK) {
                return written;
            }
        }
        return in.bad() ? kArchiveNoSource : ZIP_OK;
    });
}

int ArchiveAddFolder(ZipArchive* archive, std::string name) {
    if (const int state = CheckWriting(archive); state != 0) {
        return state;
    }
    name = SlashNames(std::move(name));
    if (name.empty() || name.back() != '/') {
        name += '/';
    }
    return AddEntry(archive, name, (kUnixFolder << 16) | kDosFolder, 0, false, [] { return ZIP_OK; });
}

int ArchiveClose(ZipArchive* archive) {
    if (const int state = CheckWriting(archive); state != 0) {
        return state;
    }
    const int result = zipClose(archive->file, nullptr);
    archive->file = nullptr;
    return result;
}
