#include "service/devices/DefaultAudioDevices.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <memory>
#include <optional>

#include "audio/capture/PulseConnection.h"
#include "audio/capture/PulseDevices.h"
#include "common/log/LogFront.h"
#include "service/devices/DeviceQueryWorker.h"

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr std::uint32_t kAccessDenied = 0x80070005;
constexpr std::uint32_t kFailed = 0x80004005;

struct SimpleDeleter {
    void operator()(pa_simple* stream) const { pa_simple_free(stream); }
};

}  // namespace

std::string DefaultAudioDeviceName(AudioDirection direction) {
    lumo::audio::PulseConnection connection(kConnectTimeoutMs);
    const std::optional<lumo::audio::PulseDefaults> defaults = lumo::audio::queryDefaults(connection);
    if (!defaults) return "";
    const std::optional<lumo::audio::PulseSource> device =
        direction == AudioDirection::kPlayback ? lumo::audio::querySinkMonitor(connection, defaults->sink)
                                               : lumo::audio::querySource(connection, defaults->source);
    return device ? device->description : "";
}

std::uint32_t CheckDefaultMicrophone() {
    const pa_sample_spec format{PA_SAMPLE_S16LE, 16000, 1};
    int error = 0;
    const std::unique_ptr<pa_simple, SimpleDeleter> stream(pa_simple_new(
        nullptr, "Velmaro", PA_STREAM_RECORD, nullptr, "microphone check", &format, nullptr, nullptr, &error));
    if (!stream) {
        Log::Info("the default microphone cannot be opened: ", pa_strerror(error));
        return error == PA_ERR_ACCESS ? kAccessDenied : kFailed;
    }
    return 0;
}
