#include "audio/capture/CAudioCaptureT.h"

#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

#include <memory>
#include <optional>

#include "audio/capture/PulseConnection.h"
#include "audio/capture/PulseDevices.h"
#include "common/log/LogFront.h"
#include "common/runtime/TextConversion.h"

namespace lumo::audio {
namespace {

// The stream's period: the server hands over packets of about this length, each
// taken as it comes.
constexpr int kDevicePeriodMs = 20;
// How often the capture thread looks whether the sound still comes.
constexpr int kTickMs = 10;
constexpr int kStreamStartTimeoutMs = 5000;
// Empty timer ticks in a row after which the stream counts as silent.
constexpr int kSilentTicks = 6;

std::mutex namesMutex;  // guards the two names below
std::wstring captureDeviceName;
std::wstring renderDeviceName;

void rememberName(int kind, const std::wstring& name) {
    std::lock_guard lock(namesMutex);
    (kind == 1 ? captureDeviceName : renderDeviceName) = name;
}

// The default source, as the microphone.
std::optional<CaptureEndpoint> GetDefaultCaptureDevice() {
    PulseConnection pulse;
    const std::optional<PulseDefaults> defaults = queryDefaults(pulse);
    if (!defaults) {
        return std::nullopt;
    }
    const std::optional<PulseSource> source = querySource(pulse, defaults->source);
    if (!source) {
        return std::nullopt;
    }
    const std::wstring name = lumo::text::Utf8ToWide(source->description);
    rememberName(1, name);
    return CaptureEndpoint{source->name, defaults->source, name};
}

// The monitor of the default sink, as the computer's own sound.
std::optional<CaptureEndpoint> GetDefaultRenderDevice() {
    PulseConnection pulse;
    const std::optional<PulseDefaults> defaults = queryDefaults(pulse);
    if (!defaults) {
        return std::nullopt;
    }
    const std::optional<PulseSource> monitor = querySinkMonitor(pulse, defaults->sink);
    if (!monitor) {
        return std::nullopt;
    }
    const std::wstring name = lumo::text::Utf8ToWide(monitor->description);
    rememberName(0, name);
    return CaptureEndpoint{monitor->name, defaults->sink, name};
}

// The mix format of a source as a sound engine presents it: 32-bit float in an
// extensible description, speakers in their usual order.
CaptureFormat mixFormat(const pa_sample_spec& sampleSpec) {
    CaptureFormat f;
    f.formatTag = CaptureFormat::kExtensible;
    f.channels = sampleSpec.channels;
    f.samplesPerSec = sampleSpec.rate;
    f.bitsPerSample = 32;
    f.blockAlign = uint16_t(f.channels * 4);
    f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
    f.cbSize = CaptureFormat::kExtensionBytes;
    f.validBitsPerSample = 32;
    f.channelMask = sampleSpec.channels < 32 ? (1u << sampleSpec.channels) - 1 : 0xFFFFFFFFu;
    f.subFormat = CaptureFormat::kIeeeFloat;
    return f;
}

// The stream format for what the handler left in the description.
std::optional<pa_sample_spec> toSampleSpec(const CaptureFormat& f) {
    const bool extensible = f.formatTag == CaptureFormat::kExtensible;
    const bool isFloat =
        f.formatTag == CaptureFormat::kIeeeFloat || (extensible && f.subFormat == CaptureFormat::kIeeeFloat);
    const bool isPcm = f.formatTag == CaptureFormat::kPcm || (extensible && f.subFormat == CaptureFormat::kPcm);
    pa_sample_spec sampleSpec{PA_SAMPLE_INVALID, f.samplesPerSec, uint8_t(f.channels)};
    if (f.channels == 0 || f.channels > PA_CHANNELS_MAX) {
        return std::nullopt;
    }
    if (isFloat && f.bitsPerSample == 32) {
        sampleSpec.format = PA_SAMPLE_FLOAT32LE;
    } else if (isPcm) {
        switch (f.bitsPerSample) {
            case 8:
                sampleSpec.format = PA_SAMPLE_U8;
                break;
            case 16:
                sampleSpec.format = PA_SAMPLE_S16LE;
                break;
            case 24:
                sampleSpec.format = PA_SAMPLE_S24LE;
                break;
            case 32:
                sampleSpec.format = extensible && f.validBitsPerSample == 24 ? PA_SAMPLE_S24_32LE : PA_SAMPLE_S32LE;
                break;
            default:
                break;
        }
    }
    if (!pa_sample_spec_valid(&sampleSpec) || pa_frame_size(&sampleSpec) != f.blockAlign) {
        return std::nullopt;
    }
    return sampleSpec;
}

struct StreamDeleter {
    void operator()(pa_stream* stream) const {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};

}  // namespace

std::wstring rememberedCaptureDeviceName() {
    std::lock_guard lock(namesMutex);
    return captureDeviceName;
}

std::wstring rememberedRenderDeviceName() {
    std::lock_guard lock(namesMutex);
    return renderDeviceName;
}

// The state the capture thread's callbacks share while its loop runs.
template <int T>
struct CAudioCaptureT<T>::Loop {
    ICaptureEvent* handler;
    const Endpoint* endpoint;
    PulseConnection* pulse;
    pa_stream* stream;
    pa_time_event* timer = nullptr;
    pa_usec_t tickUs = 0;
    int emptyTicks = 0;
    bool leave = false;
    bool followDefault = true;
    // Something plays into the sink whose monitor is captured (always so for a source).
    bool playing = T == 1;

    // The device went away or failed: the owner restarts the capture.
    void deviceLost(const char* message) {
        if (leave) {
            return;
        }
        Log::Error(message, " ", kLogValue);
        handler->OnCaptureActive(false);
        handler->OnCaptureError(true);
        leave = true;
    }

    // Hands on every fragment the stream holds; false when nothing was there.
    bool takeReadable() {
        bool any = false;
        for (;;) {
            const size_t readable = pa_stream_readable_size(stream);
            if (readable == size_t(-1)) {
                Log::Error("设备插拔、更改、无效 ", kLogValue);
                handler->OnCaptureError(true);
                break;
            }
            if (readable == 0) {
                break;
            }
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0) {
                Log::Error("设备初始化成功，开始获取数据 ", kLogValue, " 获取数据失败");
                break;
            }
            if (bytes == 0) {
                break;
            }
            // A hole (a stretch the server lost, on an overrun) has no bytes to hand on;
            // an idle sink's silence is not handed on either.
            if (data != nullptr && playing) {
                any = true;
                emptyTicks = 0;
                handler->OnCaptureActive(true);
                handler->OnCaptureData(static_cast<const uint8_t*>(data), int(bytes));
            }
            pa_stream_drop(stream);
        }
        return any;
    }

    // Each fragment is taken as soon as the server has sent it; the timer only
    // tells when the sound has stopped coming.
    void onReadable() { takeReadable(); }

    void onTimer() {
        if (!takeReadable() && ++emptyTicks > kSilentTicks) {
            handler->OnCaptureActive(false);
            emptyTicks = 0;
        }
        pa_context_rttime_restart(pulse->context(), timer, pa_rtclock_now() + tickUs);
    }

    void onServerEvent(pa_subscription_event_type_t type) {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER && followDefault) {
            pa_operation* op = pa_context_get_server_info(
                pulse->context(),
                [](pa_context*, const pa_server_info* info, void* data) {
                    static_cast<Loop*>(data)->onServerInfo(info);
                },
                this);
            if (op != nullptr) {
                pa_operation_unref(op);
            }
        } else if (facility == PA_SUBSCRIPTION_EVENT_SINK && T == 0) {
            querySink();
        }
    }

    void onServerInfo(const pa_server_info* info) {
        if (info == nullptr) {
            return;
        }
        const char* current = T == 1 ? info->default_source_name : info->default_sink_name;
        if (current != nullptr && endpoint->followedDefault != current) {
            Log::Info("device channged ", kLogValue, " ", endpoint->followedDefault, " -> ", current);
            deviceLost("default device changed");
        }
    }

    // A sink runs while a stream plays into it and idles otherwise; its monitor hands
    // out silence all along, but the computer's own sound, like a loopback of the sound
    // card, is there only while something plays.
    void querySink() {
        pa_operation* op = pa_context_get_sink_info_by_name(
            pulse->context(), endpoint->followedDefault.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                if (eol == 0 && info != nullptr) {
                    static_cast<Loop*>(data)->playing = info->state == PA_SINK_RUNNING;
                }
            },
            this);
        if (op != nullptr) {
            pa_operation_unref(op);
        }
    }
};

template <int T>
CAudioCaptureT<T>::~CAudioCaptureT() {
    Stop();
    Uninitialize();
}

template <int T>
bool CAudioCaptureT<T>::Initialize(ICaptureEvent* handler) {
    if (initialized_) {
        return true;
    }
    if (handler == nullptr) {
        return false;
    }
    handler_ = handler;
    const std::optional<Endpoint> endpoint = T == 1 ? GetDefaultCaptureDevice() : GetDefaultRenderDevice();
    if (!endpoint) {
        Log::Warning("no default device ", kLogValue);
        Uninitialize();
        return false;
    }
    device_ = *endpoint;
    initialized_ = true;
    return true;
}

template <int T>
void CAudioCaptureT<T>::Uninitialize() {
    handler_ = nullptr;
    device_ = {};
    initialized_ = false;
}

template <int T>
void CAudioCaptureT<T>::setThreadState(ThreadState state) {
    {
        std::lock_guard lock(stateMutex_);
        threadState_ = state;
    }
    stateChanged_.notify_all();
}

template <int T>
void CAudioCaptureT<T>::publishConnection(PulseConnection* connection) {
    std::lock_guard lock(stateMutex_);
    liveConnection_ = connection;
}

template <int T>
bool CAudioCaptureT<T>::Start() {
    if (!initialized_) {
        return false;
    }
    if (thread_.HasThreads()) {
        return true;
    }
    stopEvent_ = false;
    threadState_ = ThreadState::Starting;
    thread_.Rearm();
    thread_.Start([this, device = device_, handler = handler_] { _CaptureThreadProc(device, handler); });
    std::unique_lock lock(stateMutex_);
    stateChanged_.wait(lock, [this] { return threadState_ != ThreadState::Starting; });
    if (threadState_ == ThreadState::Ended) {
        lock.unlock();
        thread_.Stop();
        return false;
    }
    return true;
}

template <int T>
void CAudioCaptureT<T>::Stop() {
    if (!thread_.HasThreads()) {
        return;
    }
    stopEvent_ = true;
    {
        std::lock_guard lock(stateMutex_);
        if (liveConnection_ != nullptr) {
            liveConnection_->wakeup();
        }
    }
    thread_.Stop();
}

template <int T>
void CAudioCaptureT<T>::_CaptureThreadProc(Endpoint endpoint, ICaptureEvent* handler) {
    Log::Info("start capturing ", kLogValue);
    try {
        _CaptureAudio(endpoint, handler);
    } catch (const std::exception& e) {
        Log::Error("capture thread ", kLogValue, ": ", e.what());
    }
    Log::Info("end capturing ", kLogValue);
    setThreadState(ThreadState::Ended);
}

template <int T>
int CAudioCaptureT<T>::_CaptureAudio(const Endpoint& endpoint, ICaptureEvent* handler) {
    PulseConnection pulse;
    if (!pulse.isReady()) {
        Log::Error("Activate failed ", kLogValue, " ", pulse.errorCode(), " (", pulse.errorText(), ")");
        return 0;
    }
    // Stop() wakes the loop through the connection while it lives.
    publishConnection(&pulse);
    const std::unique_ptr<CAudioCaptureT, void (*)(CAudioCaptureT*)> unpublish(
        this, [](CAudioCaptureT* self) { self->publishConnection(nullptr); });
    const std::optional<PulseSource> source = querySource(pulse, endpoint.source);
    if (!source) {
        Log::Error("GetMixFormat failed ", kLogValue, " ", pulse.errorCode(), " (", pulse.errorText(), ")");
        return 0;
    }
    CaptureFormat format = mixFormat(source->sampleSpec);
    handler->OnCaptureFormat(&format);
    const std::optional<pa_sample_spec> sampleSpec = toSampleSpec(format);
    pa_channel_map map{};
    if (!sampleSpec || pa_channel_map_init_extend(&map, sampleSpec->channels, PA_CHANNEL_MAP_WAVEEX) == nullptr) {
        handler->OnCaptureError(true);
        Log::Error("AUDCLNT_SHAREMODE_SHARED failed ", kLogValue, " ", PA_ERR_INVALID,
                   " (no PulseAudio stream for the mix format)");
        return 0;
    }
    std::unique_ptr<pa_stream, StreamDeleter> stream(
        pa_stream_new(pulse.context(), T == 1 ? "microphone" : "system sound", &*sampleSpec, &map));
    if (!stream) {
        handler->OnCaptureError(true);
        Log::Error("AUDCLNT_SHAREMODE_SHARED failed ", kLogValue, " ", pulse.errorCode(), " (", pulse.errorText(), ")");
        return 0;
    }
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = uint32_t(pa_usec_to_bytes(pa_usec_t(kDevicePeriodMs) * 1000, &*sampleSpec));
    // The stream stays on its device: when that goes away the stream fails, and the
    // owner's restart takes the new default.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream.get(), endpoint.source.c_str(), &attr, flags) < 0 ||
        !pulse.runUntil(
            [&] {
                const pa_stream_state_t s = pa_stream_get_state(stream.get());
                return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
            },
            kStreamStartTimeoutMs) ||
        pa_stream_get_state(stream.get()) != PA_STREAM_READY) {
        handler->OnCaptureError(true);
        Log::Error("Start failed ", kLogValue, " ", pulse.errorCode(), " (", pulse.errorText(), ")");
        return 0;
    }

    Loop loop{handler, &endpoint, &pulse, stream.get()};
    loop.tickUs = pa_usec_t(kTickMs) * 1000;
    pa_stream_set_state_callback(
        stream.get(),
        [](pa_stream* s, void* data) {
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) {
                static_cast<Loop*>(data)->deviceLost("Device pluged, changed, invalid");
            }
        },
        &loop);
    pa_stream_set_read_callback(
        stream.get(), [](pa_stream*, size_t, void* data) { static_cast<Loop*>(data)->onReadable(); }, &loop);
    pa_context_set_state_callback(
        pulse.context(),
        [](pa_context* c, void* data) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c))) {
                static_cast<Loop*>(data)->deviceLost("Device pluged, changed, invalid");
            }
        },
        &loop);
    loop.followDefault = followDefault_;
    pa_context_set_subscribe_callback(
        pulse.context(),
        [](pa_context*, pa_subscription_event_type_t type, uint32_t, void* data) {
            static_cast<Loop*>(data)->onServerEvent(type);
        },
        &loop);
    // The computer's sound follows whether anything plays into its sink.
    const auto mask = pa_subscription_mask_t((followDefault_ ? PA_SUBSCRIPTION_MASK_SERVER : 0) |
                                             (T == 0 ? PA_SUBSCRIPTION_MASK_SINK : 0));
    if (pa_operation* op = pa_context_subscribe(pulse.context(), mask, nullptr, nullptr)) {
        pa_operation_unref(op);
    }
    if (T == 0) {
        loop.querySink();
    }
    loop.timer = pa_context_rttime_new(
        pulse.context(), pa_rtclock_now() + loop.tickUs,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
            static_cast<Loop*>(data)->onTimer();
        },
        &loop);

    handler->OnCaptureStart(int(loop.tickUs / 1000));
    handler->OnCaptureError(false);
    handler->OnDeviceName(endpoint.name);
    // Only a stream that runs is a started capture.
    setThreadState(ThreadState::Running);

    while (!stopEvent_ && !loop.leave) {
        if (!pulse.iterate(-1)) {
            loop.deviceLost("Device pluged, changed, invalid");
        }
    }

    pa_context_set_subscribe_callback(pulse.context(), nullptr, nullptr);
    pa_context_set_state_callback(pulse.context(), nullptr, nullptr);
    pa_stream_set_state_callback(stream.get(), nullptr, nullptr);
    pa_stream_set_read_callback(stream.get(), nullptr, nullptr);
    if (loop.timer != nullptr) {
        pulse.api()->time_free(loop.timer);
    }
    return 0;
}

template class CAudioCaptureT<0>;
template class CAudioCaptureT<1>;

}  // namespace lumo::audio
