#include "service/devices/UsbHidDevice.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "common/log/LogFront.h"
#include "service/events/EventHub.h"

UsbHidDevice::UsbHidDevice(std::unique_ptr<HidBackend> backend) : _backend(std::move(backend)) {}

UsbHidDevice::~UsbHidDevice() {
    Close();
    std::lock_guard<std::mutex> guard(_lock);
    _writer.Stop();
    JoinRetired(true);
}

UsbHidDevice& UsbHidDevice::GetInstance() {
    static UsbHidDevice device(HidBackend::Create());
    return device;
}

int UsbHidDevice::CountReceivers(const std::vector<HidInterfaceInfo>& interfaces) {
    int receivers = 0;
    int unnamed = 0;
    for (const HidInterfaceInfo& info : interfaces) {
        if (info.product && info.product->find("Dorvix") != std::string::npos) {
            ++receivers;
        } else if (++unnamed == 2) {
            ++receivers;
            unnamed = 0;
        }
    }
    return receivers;
}

int UsbHidDevice::Open() {
    _deviceCount = 0;
    {
        std::lock_guard<std::mutex> guard(_lock);
        if (_state == 1 && _reader) return 0;
    }
    StopReader();
    std::lock_guard<std::mutex> guard(_lock);
    JoinRetired(false);
    Log::Info("open device");
    std::shared_ptr<HidHandle> handle = _backend->Open(kVendor, kReportProduct);
    if (!handle) {
        Log::Info("unable to open device");
        return -1;
    }
    Log::Info("enumerate device");
    const std::vector<HidInterfaceInfo> interfaces = _backend->Enumerate(kVendor, kReportProduct);
    if (interfaces.empty()) {
        Log::Error("qorv_Velmaro::read device info error1!");
        return -1;
    }
    const HidInterfaceInfo& first = interfaces.front();
    if (first.product) {
        Log::Info("qorv_Velmaro::device info:", first.interfaceNumber, " release number:", first.releaseNumber);
    } else {
        Log::Info("qorv_Velmaro::device info: NULL ", " release number:", first.releaseNumber);
    }
    _deviceCount = CountReceivers(interfaces);
    _releaseNumber = first.releaseNumber;
    _handle = handle;
    _reader = std::make_unique<Reader>();
    _reader->thread.Start([this, handle, reader = _reader.get()] { ReadLoop(handle, reader); });
    _state = 1;
    return 0;
}

void UsbHidDevice::ReadLoop(std::shared_ptr<HidHandle> handle, Reader* reader) {
    std::ostringstream id;
    id << std::this_thread::get_id();
    Log::Info("usb info thread id", id.str());
    while (reader->running) {
        UsbHidArgs::Report report{};
        // The wait for a report is the loop's period, so a stop is seen
        // within one period and an idle link blocks nothing else.
        const auto started = std::chrono::steady_clock::now();
        const int got = handle->Read(report.data(), 30, kReadPeriodMs);
        if (got > 0 && got != 4 && reader->running) {
            reader->inHandler = true;
            UsbHidArgs args(report, got);
            EventHub::Instance()->UsbHidEvent().notify(this, args);
            reader->inHandler = false;
        }
        // At most one report per period, also when they come faster.
        const auto spent = std::chrono::steady_clock::now() - started;
        if (reader->running && spent < std::chrono::milliseconds(kReadPeriodMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kReadPeriodMs) - spent);
        }
    }
    reader->finished = true;
}

void UsbHidDevice::StopReader() {
    std::unique_ptr<Reader> reader;
    {
        std::lock_guard<std::mutex> guard(_lock);
        reader = std::move(_reader);
    }
    if (!reader) return;
    reader->running = false;
    if (reader->thread.OnOwnThread() || reader->inHandler) {
        std::lock_guard<std::mutex> guard(_lock);
        _retired.push_back(std::move(reader));
        return;
    }
    reader->thread.Stop();
}

void UsbHidDevice::JoinRetired(bool all) {
    for (auto it = _retired.begin(); it != _retired.end();) {
        Reader& reader = **it;
        if (reader.thread.OnOwnThread() || (!all && !reader.finished)) {
            ++it;
            continue;
        }
        reader.thread.Stop();
        it = _retired.erase(it);
    }
}

int UsbHidDevice::Close() {
    StopReader();
    std::lock_guard<std::mutex> guard(_lock);
    _state = 0;
    _handle.reset();
    _deviceCount = 0;
    return 0;
}

int UsbHidDevice::CountDevices() {
    std::lock_guard<std::mutex> guard(_lock);
    if (_state != 1) return 0;
    const auto interfaces = _backend->Enumerate(kVendor, kReportProduct);
    if (interfaces.empty()) {
        Log::Error("qorv_Velmaro::read device info error2!");
        return 0;
    }
    _deviceCount = CountReceivers(interfaces);
    return _deviceCount;
}

int UsbHidDevice::GetReleaseNumber() {
    try {
        const std::unique_ptr<HidHandle> device = _backend->Open(kVendor, kReleaseProduct);
        if (!device) {
            Log::Info("unable to open microphone device");
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::uint8_t request[2] = {0x00, 0x02};
        device->Write(request, sizeof request);
        std::uint8_t answer[4] = {};
        // The receiver answers at once; a silent one must not hold the caller.
        if (device->Read(answer, sizeof answer, kReleaseAnswerMs) > 0) {
            Log::Info("get micrphone release number", static_cast<int>(answer[0]));
            return answer[0];
        }
        Log::Info("unable to get micrphone release number");
        return 0;
    } catch (const std::exception& error) {
        Log::Error("Get micrphone release number exception: ", error.what());
        return -1;
    }
}

int UsbHidDevice::Write(int recordState, std::uint8_t value) {
    std::lock_guard<std::mutex> guard(_lock);
    if (_state != 1 || !_handle || _releaseNumber <= kLastSilentRelease) return -1;
    switch (recordState) {
        case 0:
            _report[3] = 0;
            break;
        case 1:
            _report[3] = 2;
            break;
        case 2:
            _report[3] = 1;
            break;
        default:
            break;
    }
    if (recordState >= 0 && recordState <= 2) _report[5] = value;
    // Writes go out one after the other.
    _writer.Stop();
    _writer.Rearm();
    _writer.Start([handle = _handle, bytes = _report] {
        try {
            for (const std::uint8_t byte : bytes) Log::Info("qorv_Velmaro::usb hid write data = ", int{byte});
            if (handle->Write(bytes.data(), bytes.size()) < 0) Log::Info("qorv_Velmaro::usb hid unable to write");
        } catch (const std::exception& error) {
            Log::Error("qorv_Velmaro::usb hid write data exception: ", error.what());
        }
    });
    return 0;
}

bool UsbHidDevice::IsMatchingDevice(int broadcastType, const std::string& deviceName, const std::string& vid,
                                    const std::string& pid) {
    return broadcastType == 5 && !deviceName.empty() && deviceName.find(vid) != std::string::npos &&
           deviceName.find(pid) != std::string::npos;
}
