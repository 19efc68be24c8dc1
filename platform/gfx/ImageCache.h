#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/gfx/Image.h"

namespace platform::gfx {

// Every image file of the process, decoded once and kept for the life of
// the process: the windows show the same few dozen skin pictures again and
// again. A file that cannot be decoded is remembered as missing, so its
// error is logged once. Safe between threads.
class ImageCache {
public:
    static ImageCache& shared();

    // The picture of a file, or null when it cannot be read.
    std::shared_ptr<const Image> load(const std::filesystem::path& file);
    // How many files were decoded so far (missing ones included).
    std::size_t decodedCount() const;

private:
    mutable std::mutex _mutex;
    std::map<std::string, std::shared_ptr<const Image>> _images;  // guarded by _mutex
};

}  // namespace platform::gfx
