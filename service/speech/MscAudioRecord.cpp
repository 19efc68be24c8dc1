#include "service/speech/MscAudioRecord.h"

#include <Poco/JSON/Object.h>
#include <Poco/Net/SocketAddress.h>

#include <memory>
#include <mutex>
#include <optional>

#include "audio/capture/PulseConnection.h"
#include "audio/capture/PulseDevices.h"
#include "audio/capture/WaveInDevice.h"
#include "common/log/LogFront.h"
#include "common/runtime/UDPSender.h"
#include "common/runtime/UdpJsonMessage.h"
#include "platform/Event.h"
#include "service/core/config/ServiceConfig.h"
#include "service/core/processes/PeerPorts.h"
#include "service/speech/SpeakingLevel.h"

namespace {

// Wave-in's error numbers, negated as the steps return them.
constexpr int kBadDeviceId = 2;
constexpr int kNoDriver = 6;
constexpr int kBadFormat = 32;

enum State { kClosed = 0, kOpen = 1, kStopping = 2, kRecording = 3 };

struct CaptureRecord {
    AudioDataCallback callback = nullptr;
    void* user = nullptr;
    std::atomic<int> state{kClosed};
    std::unique_ptr<lumo::audio::WaveInDevice> device;
};

// The one microphone capture of the process.
struct MicCapture {
    std::mutex mutex;  // guards record's life (Start and Stop)
    std::unique_ptr<CaptureRecord> record;
    std::atomic<bool> warnNotMaker{false};
    std::atomic<bool> quiet{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> enabled{false};
    platform::Event watcherStop{platform::Event::Reset::Manual};
    SpeakingLevelMeter meter{GetMinVolumValue()};  // read once, at the first use
};

MicCapture& Mic() {
    static MicCapture capture;
    return capture;
}

// The recorder thread: one filled block.
void OnBlock(const void* bytes, int count, void* owner) {
    try {
        auto* record = static_cast<CaptureRecord*>(owner);
        if (record == nullptr || record->callback == nullptr || record->state != kRecording) return;
        MicCapture& mic = Mic();
        const bool quiet = mic.quiet;
        const bool paused = mic.paused;
        if (!quiet && !paused) record->callback(bytes, static_cast<std::uint32_t>(count), record->user);
        if (paused) return;
        if (const std::optional<bool> speaking = mic.meter.Measure(bytes, static_cast<std::uint32_t>(count), !quiet)) {
            LevelNoticeSender::Send(*speaking);
        }
    } catch (...) {
        // A failing consumer loses its block, never the capture.
    }
}

int create_recorder(AudioDataCallback callback, void* user) {
    auto record = std::make_unique<CaptureRecord>();
    record->callback = callback;
    record->user = user;
    Mic().record = std::move(record);
    return 0;
}

int open_recorder_internal(CaptureRecord& record, int device, const WAVEFORMATEX* format) {
    int blockBytes = 1280;  // 40 ms of 16 kHz mono
    if (format != nullptr) {
        if (format->formatTag != WAVEFORMATEX::kPcm || format->channels != 1 || format->samplesPerSec != 16000 ||
            format->bitsPerSample != 16) {
            Log::Info("waveInOpen--fail");
            return -kBadFormat;
        }
        blockBytes = format->blockAlign * static_cast<int>(format->samplesPerSec / 50) * 2;
    }
    Log::Info("waveInOpen--begin");
    // Only the default device is reachable here: the capture follows the
    // sound server's default source.
    if (device != -1) {
        Log::Info("waveInOpen--fail");
        return -kBadDeviceId;
    }
    record.device = std::make_unique<lumo::audio::WaveInDevice>(blockBytes);
    if (record.device->open(&OnBlock, &record) != 1) {
        record.device.reset();
        Log::Info("waveInOpen--fail");
        return -kNoDriver;
    }
    Log::Info("waveInOpen--end");
    Log::Info(L"qorv_Velmaro::opened record!");
    return 0;
}

int open_recorder(int device, const WAVEFORMATEX* format) {
    CaptureRecord* record = Mic().record.get();
    if (record == nullptr) return -3;
    if (record->state != kClosed) return 0;
    const int result = open_recorder_internal(*record, device, format);
    if (result != 0) {
        Log::Info("open_recorder_internal---fail");
        return result;
    }
    record->state = kOpen;
    return 0;
}

int start_record() {
    CaptureRecord* record = Mic().record.get();
    if (record == nullptr) return -3;
    if (record->state == kRecording) return 0;
    if (record->state != kOpen) return -4;
    record->state = kRecording;
    return 0;
}

int stop_record() {
    CaptureRecord* record = Mic().record.get();
    if (record == nullptr) return -3;
    if (record->state != kRecording) return 0;
    record->state = kStopping;
    record->state = kOpen;
    return 0;
}

void close_recorder() {
    CaptureRecord* record = Mic().record.get();
    if (record == nullptr) return;
    if (record->state == kRecording) stop_record();
    if (record->device) {
        record->device->close();  // joins the recorder thread
        record->device.reset();
        Log::Info("qorv_Velmaro::closed record!");
    }
    record->state = kClosed;
}

void destroy_recorder() { Mic().record.reset(); }

}  // namespace

MscAudioRecord::~MscAudioRecord() { Stop(); }

int MscAudioRecord::Start(int device, const WAVEFORMATEX* format, AudioDataCallback callback, void* user,
                          bool warnNotMaker, bool quiet, bool noWatcher) {
    MicCapture& mic = Mic();
    {
        std::lock_guard lock(mic.mutex);
        if (_started) return 0;
        Log::Info("create_recorder");
        int result = create_recorder(callback, user);
        if (result != 0) {
            Log::Info("create_recorder failed", result);
            return result;
        }
        Log::Info("open_recorder");
        result = open_recorder(device, format);
        if (result != 0) {
            Log::Info("open_recorder failed", result);
            destroy_recorder();
            return result;
        }
        Log::Info("start_record--begin");
        result = start_record();
        if (result != 0) {
            Log::Info("start_record failed", result);
            close_recorder();
            destroy_recorder();
            return result;
        }
        Log::Info("start_record--end");
        _started = true;
        mic.quiet = quiet;
    }
    if (!noWatcher) {
        mic.watcherStop.reset();
        mic.warnNotMaker = warnNotMaker;
        _watcher.Rearm();
        _watcher.Start([this] { WatchDevice(); });
    }
    return 0;
}

int MscAudioRecord::Stop() {
    MicCapture& mic = Mic();
    std::lock_guard lock(mic.mutex);
    if (!_started) return 0;
    stop_record();
    // The watcher can only be in its check or sending its notice, both
    // bounded: it is waited for, so that nothing of it outlives the stop.
    mic.watcherStop.set();
    _watcher.Stop();
    close_recorder();
    destroy_recorder();
    _started = false;
    mic.meter.Reset();
    return 0;
}

int MscAudioRecord::SetPaused(bool paused) {
    Mic().paused = paused;
    Mic().meter.Reset();
    return 1;
}

bool MscAudioRecord::SetEnabled(bool enabled) {
    Mic().enabled = enabled;
    return true;
}

void MscAudioRecord::WatchDevice() {
    MicCapture& mic = Mic();
    for (;;) {
        if (!mic.enabled) {
            if (mic.watcherStop.wait(100)) return;
            continue;
        }
        if (mic.watcherStop.wait(5000)) return;
        if (mic.paused || !mic.warnNotMaker) continue;
        break;
    }
    if (MakerMicrophoneCheck()) return;
    const int port = ServicePort.load() & 0xFFFF;
    Poco::JSON::Object data;
    data.set("type", "isNotQorvane");
    try {
        UDPSender(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port)))
            .Send(UdpJsonMessage("notQorvane", 60001, data).ToString());
    } catch (const std::exception& e) {
        Log::Warning("notQorvane not sent: ", e.what());
    }
    Log::Info(" msc device is not qorvane micphone");
}

bool MakerMicrophoneCheck() {
    lumo::audio::PulseConnection pulse;
    const auto sources = lumo::audio::queryCaptureSources(pulse);
    if (!sources) return true;
    bool makerPresent = false;
    for (const auto& source : *sources) {
        if (source.description.find("Qorvane") != std::string::npos) makerPresent = true;
    }
    if (!makerPresent) return true;
    const auto defaults = lumo::audio::queryDefaults(pulse);
    if (!defaults) return false;
    const auto source = lumo::audio::querySource(pulse, defaults->source);
    return source && source->description.find("Qorvane") != std::string::npos;
}
