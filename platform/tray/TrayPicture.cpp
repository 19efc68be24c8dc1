#include "platform/tray/TrayPicture.h"

#include <string>

#include "platform/gfx/ImageCache.h"
#include "platform/ui/SkinFiles.h"

namespace platform::tray {

std::unique_ptr<gfx::Canvas> DrawTrayPicture(int iconId, int size) {
    const auto file = ui::SkinFiles::instanceFolder() / "skin" / "icons" / (std::to_string(iconId) + ".png");
    const auto image = gfx::ImageCache::shared().load(file);
    if (!image || size <= 0) return nullptr;
    auto picture = std::make_unique<gfx::Canvas>(size, size);
    picture->drawImage(*image, Rect{0, 0, size, size}, gfx::ImageForm{});
    return picture;
}

std::vector<std::uint8_t> ArgbBytes(const gfx::Canvas& picture) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(picture.width()) * picture.height() * 4);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint32_t argb = picture.pixel(x, y).argb;
            for (const int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(argb >> shift));
        }
    }
    return bytes;
}

}  // namespace platform::tray
