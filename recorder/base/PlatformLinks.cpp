#include "recorder/base/PlatformLinks.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/SharedMemory.h"
#include "platform/window/Window.h"
#include "recorder/base/ServiceReporter.h"
#include "recorder/base/VolumeMemory.h"

namespace scrivo {
namespace {

// The toolbar's memory as the level writer sees it; writes past its end are refused.
class SharedRegion : public VolumeMemory::Region {
public:
    explicit SharedRegion(platform::SharedMemory memory) : memory_(std::move(memory)) {}

    bool write(size_t offset, const void* bytes, size_t count) override {
        if (offset > memory_.size() || count > memory_.size() - offset) {
            return false;
        }
        std::memcpy(static_cast<char*>(memory_.data()) + offset, bytes, count);
        return true;
    }

private:
    platform::SharedMemory memory_;
};

bool PostToService(long lParam) {
    const platform::WindowHandle window = platform::Window::findByClass(ServiceReporter::kWindowClass);
    return window != 0 && platform::Window::postMessage(window, ServiceReporter::kMessage, 0, lParam);
}

std::unique_ptr<VolumeMemory::Region> OpenSharedRegion(const std::string& name) {
    std::optional<platform::SharedMemory> memory = platform::SharedMemory::open(name);
    if (!memory) {
        return nullptr;
    }
    return std::make_unique<SharedRegion>(std::move(*memory));
}

}  // namespace

void installPlatformLinks() {
    ServiceReporter::setPoster(PostToService);
    VolumeMemory::setOpener(OpenSharedRegion);
}

}  // namespace scrivo
