#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WorkerThreads.h"
#include "service/devices/HidBackend.h"

// The service's one link to the microphone receiver box (vendor 0x040B):
// it opens the receiver's report interface (product 0x2803), counts the
// receivers, reads the input reports on its own thread and raises each as
// the event hub's UsbHidArgs, asks the release interface (product 0x2804)
// for the firmware release number, and writes the 9-byte output reports
// that show the recording state and the volume on the microphone.
class UsbHidDevice {
public:
    static constexpr std::uint16_t kVendor = 0x040B;
    static constexpr std::uint16_t kReportProduct = 0x2803;
    static constexpr std::uint16_t kReleaseProduct = 0x2804;
    // The reader takes at most one report per period.
    static constexpr int kReadPeriodMs = 150;
    // How long the release-number answer is waited for.
    static constexpr int kReleaseAnswerMs = 1000;
    // Firmware up to this release takes no output reports.
    static constexpr int kLastSilentRelease = 28;

    explicit UsbHidDevice(std::unique_ptr<HidBackend> backend);
    // Stops the reader and the writer.
    ~UsbHidDevice();
    UsbHidDevice(const UsbHidDevice&) = delete;
    UsbHidDevice& operator=(const UsbHidDevice&) = delete;

    // The process's link, on HidBackend::Create.
    static UsbHidDevice& GetInstance();

    // 0 when the link is open (also when it already was), -1 when no
    // receiver can be opened.
    int Open();
    // Stops the reader and closes the link; always 0. Called from inside a
    // report's handler (the reader's own thread) it does not wait for the
    // reader, which then ends by itself.
    int Close();
    bool IsOpen() const { return _state == 1; }
    // Receivers of the open link: an interface named "Dorvix" counts one,
    // unnamed interfaces count one per pair. 0 while closed.
    int CountDevices();
    // The release number read from the release interface (0 to 255), 0
    // when it gave no answer in time, -1 when it cannot be opened.
    int GetReleaseNumber();
    // The release number of the first interface when the link was opened.
    int GetStoredReleaseNumber() const { return _releaseNumber; }
    // Shows the recording state (0 stopped, 1 paused, 2 recording) and a
    // volume (1-15, 0 for none) on the microphone; -1 when the link is
    // closed or its firmware takes no output reports.
    int Write(int recordState, std::uint8_t value);

    // The device name of a device-change notice names that identity:
    // broadcast type 5 (a device interface) and a name holding both texts.
    static bool IsMatchingDevice(int broadcastType, const std::string& deviceName, const std::string& vid,
                                 const std::string& pid);
    static int CountReceivers(const std::vector<HidInterfaceInfo>& interfaces);

private:
    // The reader thread and what it shares with the link.
    struct Reader {
        std::atomic<bool> running{true};
        std::atomic<bool> inHandler{false};  // a report's handlers run
        std::atomic<bool> finished{false};
        platform::WorkerThreads thread;  // last: it ends before what it uses goes
    };
    void ReadLoop(std::shared_ptr<HidHandle> handle, Reader* reader);
    // Stops the reader; waits for it unless a report's handler runs (which
    // may be waiting on the caller), else it is joined later.
    void StopReader();
    // Joins the stopped readers that have ended (all of them at `all`).
    void JoinRetired(bool all);

    std::unique_ptr<HidBackend> _backend;
    std::mutex _lock;  // guards the members below against Open, Close and Write from several threads
    std::shared_ptr<HidHandle> _handle;
    std::unique_ptr<Reader> _reader;
    std::vector<std::unique_ptr<Reader>> _retired;  // stopped readers not joined yet
    platform::WorkerThreads _writer;
    std::array<std::uint8_t, 9> _report{0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::atomic<int> _state{2};
    std::atomic<int> _releaseNumber{0};
    std::atomic<int> _deviceCount{0};
};
