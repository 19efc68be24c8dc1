// The microphone receiver through hidapi (hidraw).
#include <hidapi/hidapi.h>

#include <codecvt>
#include <locale>

#include "common/log/LogFront.h"
#include "service/devices/HidBackend.h"

namespace {

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

class HidapiHandle : public HidHandle {
public:
    explicit HidapiHandle(hid_device* device) : _device(device) {}
    ~HidapiHandle() override { hid_close(_device); }
    int Read(std::uint8_t* data, std::size_t length, int timeoutMs) override {
        return hid_read_timeout(_device, data, length, timeoutMs);
    }
    int Write(const std::uint8_t* data, std::size_t length) override { return hid_write(_device, data, length); }

private:
    hid_device* _device;
};

class HidapiBackend : public HidBackend {
public:
    HidapiBackend() {
        if (hid_init() != 0) Log::Error("hid_init failed");
    }
    ~HidapiBackend() override { hid_exit(); }

    std::vector<HidInterfaceInfo> Enumerate(std::uint16_t vendor, std::uint16_t product) override {
        std::vector<HidInterfaceInfo> list;
        hid_device_info* all = hid_enumerate(vendor, product);
        for (const hid_device_info* info = all; info; info = info->next) {
            HidInterfaceInfo entry;
            entry.path = info->path ? info->path : "";
            entry.releaseNumber = info->release_number;
            entry.interfaceNumber = info->interface_number;
            if (info->product_string) entry.product = Narrow(info->product_string);
            list.push_back(std::move(entry));
        }
        hid_free_enumeration(all);
        return list;
    }
    std::unique_ptr<HidHandle> Open(std::uint16_t vendor, std::uint16_t product) override {
        hid_device* device = hid_open(vendor, product, nullptr);
        if (!device) return nullptr;
        return std::make_unique<HidapiHandle>(device);
    }
};

}  // namespace

std::unique_ptr<HidBackend> CreateHidapiBackend() { return std::make_unique<HidapiBackend>(); }

std::unique_ptr<HidBackend> HidBackend::Create() {
    if (const char* socket = std::getenv("LUMO_HID_SOCKET"); socket && *socket) return CreateSocketHidBackend(socket);
    return CreateHidapiBackend();
}
