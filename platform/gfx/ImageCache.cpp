#include "platform/gfx/ImageCache.h"

#include "platform/window/WindowTrace.h"

namespace platform::gfx {

ImageCache& ImageCache::shared() {
    static ImageCache cache;
    return cache;
}

std::shared_ptr<const Image> ImageCache::load(const std::filesystem::path& file) {
    const std::string key = file.lexically_normal().string();
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _images.find(key);
    if (it != _images.end()) {
        return it->second;
    }
    std::string error;
    std::shared_ptr<const Image> image = Image::loadPng(key, error);
    if (!image) {
        WindowTrace("image %s cannot be read: %s", key.c_str(), error.c_str());
    }
    _images.emplace(key, image);
    return image;
}

std::size_t ImageCache::decodedCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _images.size();
}

}  // namespace platform::gfx
