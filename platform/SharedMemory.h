#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/FileLock.h"

namespace platform {

// Named memory shared between processes of this user, backed by a file
// (for the microphone level "voluMem" over "./volummem.dat"). The name
// lives as long as any handle of it is open, in any process: the entry in
// the runtime folder that resolves the name to its file counts only while
// a handle holds the name's presence lock, so a creator that died leaves
// no usable name behind.
class SharedMemory {
public:
    // Creates the memory of `size` bytes over `backingFile` (created or
    // truncated, mode 0600) and maps it; when that file cannot be opened,
    // over a file of its own in the runtime folder. When a handle of that
    // name is open already, that memory is opened instead. Throws
    // std::system_error when nothing can be mapped.
    static SharedMemory create(const std::string& name, std::size_t size, const std::filesystem::path& backingFile);

    // Opens the memory another handle created, from any folder; nothing when
    // no handle of that name is open or its file is gone.
    static std::optional<SharedMemory> open(const std::string& name);

    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    ~SharedMemory();

    void* data() const { return _data; }
    std::size_t size() const { return _size; }
    // True when create() found the name taken and opened that memory.
    bool alreadyExisted() const { return _alreadyExisted; }

private:
    SharedMemory() = default;
    void release();

    std::unique_ptr<FileLock> _presence;
    void* _data = nullptr;
    std::size_t _size = 0;
    bool _alreadyExisted = false;
};

}  // namespace platform
