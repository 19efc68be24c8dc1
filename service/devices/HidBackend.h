#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One HID interface as an enumeration lists it.
struct HidInterfaceInfo {
    std::string path;
    int releaseNumber = 0;
    int interfaceNumber = 0;
    std::optional<std::string> product;  // none when the device gives no product text
};

// An open HID interface. Reads and writes may come from two threads.
class HidHandle {
public:
    virtual ~HidHandle() = default;
    // Up to `length` bytes of the next input report; waits at most
    // `timeoutMs` (0: not at all). 0 when none came, -1 on an error.
    virtual int Read(std::uint8_t* data, std::size_t length, int timeoutMs) = 0;
    // Writes one output report (its first byte the report id); the bytes
    // written or -1.
    virtual int Write(const std::uint8_t* data, std::size_t length) = 0;
};

// The HID calls of the microphone link: hidapi on the real receiver, or a
// stand-in device on a Unix socket when LUMO_HID_SOCKET names one (the
// tests' receiver peer).
class HidBackend {
public:
    virtual ~HidBackend() = default;
    virtual std::vector<HidInterfaceInfo> Enumerate(std::uint16_t vendor, std::uint16_t product) = 0;
    // The first interface of that identity, or null.
    virtual std::unique_ptr<HidHandle> Open(std::uint16_t vendor, std::uint16_t product) = 0;

    static std::unique_ptr<HidBackend> Create();
};

// The stand-in device's backend, on the socket at `path`.
std::unique_ptr<HidBackend> CreateSocketHidBackend(std::string path);
// hidapi's backend; initialises hidapi and shuts it down when it goes.
std::unique_ptr<HidBackend> CreateHidapiBackend();
