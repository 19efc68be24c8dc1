#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/DebugOutput.h"
#include "platform/FileContents.h"
#include "platform/FileStem.h"
#include "platform/UserFolders.h"

namespace platform {
namespace {

std::filesystem::path RuntimeFile(const std::string& name, const char* suffix) {
    return UserFolders::Runtime() / ("shm." + FileStem(name) + suffix);
}

// Maps the whole file; nothing when it cannot be opened or is empty.
std::optional<std::pair<void*, std::size_t>> MapFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    void* data = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    ::close(fd);
    if (data == MAP_FAILED) {
        return std::nullopt;
    }
    return std::make_pair(data, static_cast<std::size_t>(st.st_size));
}

// Creates or truncates the file at `size` bytes; false when it cannot.
bool MakeFile(const std::filesystem::path& file, std::size_t size) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return sized;
}

}  // namespace

SharedMemory SharedMemory::create(const std::string& name, std::size_t size, const std::filesystem::path& backingFile) {
    SharedMemory memory;
    FileLock guard(RuntimeFile(name, ".guard"));
    guard.lock();
    memory._presence = std::make_unique<FileLock>(RuntimeFile(name, ".open"));
    const auto entry = RuntimeFile(name, ".path");

    std::optional<std::pair<void*, std::size_t>> mapped;
    if (!memory._presence->tryLock()) {
        memory._alreadyExisted = true;
        if (const auto file = ReadFileContents(entry)) {
            mapped = MapFile(*file);
        }
    } else {
        std::filesystem::path file = std::filesystem::absolute(backingFile);
        if (!MakeFile(file, size)) {
            DebugOutput::write("shared memory " + name + ": cannot create " + file.string() +
                               ", using a file in the runtime folder");
            file = RuntimeFile(name, ".dat");
            if (!MakeFile(file, size)) {
                throw std::system_error(errno, std::generic_category(), "create " + file.string());
            }
        }
        WriteFileAtomically(entry, file.string());
        mapped = MapFile(file);
    }
    if (!mapped) {
        throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "map shared memory " + name);
    }
    memory._presence->lockShared();
    std::tie(memory._data, memory._size) = *mapped;
    return memory;
}

std::optional<SharedMemory> SharedMemory::open(const std::string& name) {
    SharedMemory memory;
    FileLock guard(RuntimeFile(name, ".guard"));
    guard.lock();
    memory._presence = std::make_unique<FileLock>(RuntimeFile(name, ".open"));
    if (memory._presence->tryLock()) {
        return std::nullopt;  // no handle holds the name
    }
    const auto file = ReadFileContents(RuntimeFile(name, ".path"));
    const auto mapped = file ? MapFile(*file) : std::nullopt;
    if (!mapped) {
        DebugOutput::write("shared memory " + name + ": its file cannot be mapped");
        return std::nullopt;
    }
    memory._presence->lockShared();
    std::tie(memory._data, memory._size) = *mapped;
    return memory;
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : _presence(std::move(other._presence)),
      _data(std::exchange(other._data, nullptr)),
      _size(std::exchange(other._size, 0)),
      _alreadyExisted(other._alreadyExisted) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        release();
        _presence = std::move(other._presence);
        _data = std::exchange(other._data, nullptr);
        _size = std::exchange(other._size, 0);
        _alreadyExisted = other._alreadyExisted;
    }
    return *this;
}

SharedMemory::~SharedMemory() { release(); }

void SharedMemory::release() {
    if (_data != nullptr) {
        ::munmap(_data, _size);
        _data = nullptr;
    }
    _presence.reset();
}

}  // namespace platform
