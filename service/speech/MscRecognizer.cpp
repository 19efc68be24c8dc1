#include "service/speech/MscRecognizer.h"

#include <dlfcn.h>

#include <chrono>
#include <thread>

#include "common/app/ConfigFile.h"
#include "common/log/LogFront.h"
#include "common/speech/QorvrecSdk.h"
#include "platform/Module.h"
#include "platform/TickCount.h"
#include "service/events/EventHub.h"
#include "service/speech/AudioRecordFactory.h"
#include "service/speech/RecognizerAudio.h"

namespace {

constexpr std::uint32_t kRestartWindowMs = 120000;
constexpr auto kRestartPause = std::chrono::milliseconds(2000);

}  // namespace

// The SDK's five functions, resolved from the library in the program's folder.
struct MscRecognizer::Library {
    void* handle = nullptr;
    QorvrecInitialize initialize = nullptr;
    QorvrecSessionBegin sessionBegin = nullptr;
    QorvrecPutRecordData putRecordData = nullptr;
    QorvrecSessionEnd sessionEnd = nullptr;
    QorvrecDestroy destroy = nullptr;

    bool Load() {
        const auto file = platform::Module::programDir() / "libqorvrecSDK.so";
        handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            Log::Error("speech SDK not loaded: ", ::dlerror());
            return false;
        }
        initialize = reinterpret_cast<QorvrecInitialize>(::dlsym(handle, "initialize"));
        sessionBegin = reinterpret_cast<QorvrecSessionBegin>(::dlsym(handle, "sessionBegin"));
        putRecordData = reinterpret_cast<QorvrecPutRecordData>(::dlsym(handle, "putRecordData"));
        sessionEnd = reinterpret_cast<QorvrecSessionEnd>(::dlsym(handle, "sessionEnd"));
        destroy = reinterpret_cast<QorvrecDestroy>(::dlsym(handle, "destroy"));
        if (initialize && sessionBegin && putRecordData && sessionEnd && destroy) return true;
        Log::Error("speech SDK lacks a function: ", file.string());
        ::dlclose(handle);
        *this = {};
        return false;
    }
    bool Loaded() const { return handle != nullptr; }
};

MscRecognizer* MscRecognizer::GetInstance() {
    static MscRecognizer* const instance = new MscRecognizer;  // lives as long as the process
    return instance;
}

MscRecognizer::MscRecognizer() : _library(std::make_unique<Library>()) {}

MscRecognizer::SessionParams MscRecognizer::ReadSessionParams() {
    return {lumo::app::GetServiceConfigStringOr("SdkAppId", "q7Rm2K"),
            lumo::app::GetServiceConfigStringOr("SdkKeyId", "Vn4Xc8Lp2W"),
            lumo::app::GetServiceConfigStringOr("SdkSecret", "Hs6tB1yQ9wE3rU7iO5pA2sD8fG4jK0lZ")};
}

int MscRecognizer::Init(int) {
    if (!_library->Loaded() && !_library->Load()) {
        Log::Error("speech recognizer init failed");
        return -1;
    }
    static const QorvrecCallbacks callbacks{&MscRecognizer::OnFinishCode, &MscRecognizer::OnResult,
                                            &MscRecognizer::OnSessionId};
    const int result = _library->initialize(&callbacks);
    if (result != 0) Log::Error("speech recognizer init failed");
    // A new microphone source; the one it replaces is released, and a
    // capture it had running goes on in the new one.
    const bool capturing = _audioRecord && _audioRecord->IsStarted();
    if (capturing) _audioRecord->Stop();
    _audioRecord = AudioRecordFactory::Create(AudioRecordFactory::kMicrophone);
    if (capturing) StartSource();
    return result;
}

int MscRecognizer::StartSource() {
    const WAVEFORMATEX format = CaptionAudioFormat();
    return _audioRecord ? _audioRecord->Start(-1, &format, &MscRecognizer::OnAudio, nullptr, false, false, false) : -3;
}

void MscRecognizer::BeginSession() {
    const SessionParams params = ReadSessionParams();
    _library->sessionBegin(params.appId.c_str(), params.keyId.c_str(), params.secret.c_str(), "ist", "edu");
}

int MscRecognizer::SessionStart() {
    if (!_library->Loaded()) return -1;
    BeginSession();
    const int result = StartSource();
    if (result != 0) {
        _library->sessionEnd();
        if (_audioRecord && _audioRecord->IsStarted()) _audioRecord->Stop();
        return result;
    }
    // The raw copy of the session's audio is a debugging aid only.
    if (lumo::app::GetServiceConfigInt("SdkRawCopy") == 1) {
        std::lock_guard lock(_rawMutex);
        _raw.open("rec.pcm", std::ios::binary | std::ios::trunc);
        if (!_raw.is_open()) Log::Error("error open file failed");
    }
    return 0;
}

int MscRecognizer::SessionEnd() {
    if (_audioRecord && _audioRecord->IsStarted()) {
        try {
            _audioRecord->Stop();
        } catch (const std::exception& e) {
            Log::Error("Stop m_AudioRecord exception:", e.what());
        }
        if (_library->Loaded()) _library->sessionEnd();
    }
    {
        std::lock_guard lock(_rawMutex);
        if (_raw.is_open()) _raw.close();
    }
    if (_offline.IsOpen()) EndOfflineAudio(0, 0, 0);
    return 0;
}

int MscRecognizer::Start(RecognizerStartParams) {
    StartEventThread();
    Log::Info(L"start listen\n");
    const int result = SessionStart();
    if (result != 0) Log::Error("start listen failed = ", result);
    _started = true;
    _paused = false;
    return result;
}

int MscRecognizer::Stop(bool) {
    int result = 0;
    try {
        result = SessionEnd();
        if (result != 0) Log::Error("stop listen failed = ", result);
    } catch (const std::exception& e) {
        Log::Error("stop listen failed = ", e.what());
        result = -1;
    }
    _started = false;
    _paused = false;
    StopEventThread();
    return result;
}

void MscRecognizer::Pause() {
    if (_audioRecord && _audioRecord->IsStarted()) {
        _audioRecord->Stop();
        if (_library->Loaded()) _library->sessionEnd();
    }
    _paused = true;
}

void MscRecognizer::Resume() {
    if (_library->Loaded()) {
        BeginSession();
        if (StartSource() != 0) _library->sessionEnd();
    }
    _paused = false;
}

bool MscRecognizer::HandleError(int error) { return RestartSession(error, ++_attempts); }

bool MscRecognizer::RestartSession(int error, int attempt) {
    const auto giveUp = [this] {
        _attempts = 0;
        _firstRestart = 0;
        return false;
    };
    if (!_audioRecord || !_audioRecord->IsStarted()) {
        Log::Info("qorv_Velmaro::msc is not running : ", _started ? 1 : 0);
        return giveUp();
    }
    const std::uint32_t now = platform::TickCount::now();
    std::uint32_t first = _firstRestart;
    if (first == 0) {
        first = now == 0 ? 1 : now;
        _firstRestart = first;
    }
    if (now - first > kRestartWindowMs) {
        Log::Info("qorv_Velmaro::msc restart session retrySessionTime false: ", now - first);
        return giveUp();
    }
    if (error == 0 || error >= 30000) {
        Log::Info("qorv_Velmaro::msc restart session errorcode false: ", error);
        return giveUp();
    }
    if (error == 10132) {
        Log::Info("qorv_Velmaro::msc errorcode: ", error, " restart msc");
        _library->destroy();
        Init(-1);
    }
    Log::Info("qorv_Velmaro::msc restart session times: ", attempt);
    std::this_thread::sleep_for(kRestartPause);
    BeginSession();
    return true;
}

void MscRecognizer::StartOfflineAudio(std::string file, int, std::int64_t) { _offline.Open(file); }

void MscRecognizer::EndOfflineAudio(int, std::int64_t, int) { _offline.Close(); }

void MscRecognizer::OnAudio(const void* bytes, std::uint32_t length, void*) {
    if (length == 0) return;
    MscRecognizer& self = *GetInstance();
    {
        std::lock_guard lock(self._rawMutex);
        if (self._raw.is_open()) self._raw.write(static_cast<const char*>(bytes), length);
    }
    if (self._offline.IsOpen()) self._offline.Write(bytes, length);
    if (RecognizerAudio::IsSilentBlock(bytes, length)) return;
    self._library->putRecordData(bytes, static_cast<int>(length));
}

void MscRecognizer::OnFinishCode(int code) {
    Log::Error("qorv_Velmaro:onFinshCode", code);
    if (code == 0) return;
    MscRecognizer& self = *GetInstance();
    self._library->sessionEnd();
    self.Raise(std::make_unique<RecognizerResultEventArgs>("", false, code));
}

void MscRecognizer::OnResult(const char* text) {
    MscRecognizer& self = *GetInstance();
    self._attempts = 0;
    self._firstRestart = 0;
    self.Raise(std::make_unique<RecognizerResultEventArgs>(text ? text : "", false, 0));
}

void MscRecognizer::OnSessionId(const char* id) { Log::Info("qorv_Velmaro:onSessionId", id ? id : ""); }

void MscRecognizer::Raise(std::unique_ptr<RecognizerResultEventArgs> record) {
    {
        std::lock_guard lock(_eventMutex);
        if (_eventsStopping) return;
        _events.push_back(std::move(record));
    }
    _eventReady.notify_one();
}

void MscRecognizer::StartEventThread() {
    std::lock_guard threadLock(_eventThreadMutex);
    if (_eventThread.HasThreads()) {
        const bool ownThread = _eventThread.OnOwnThread();
        std::lock_guard lock(_eventMutex);
        if (!_eventsStopping) return;
        if (ownThread) {
            // Started again by a handler that stopped it: this thread goes on.
            _eventsStopping = false;
            return;
        }
    }
    _eventThread.Stop();
    {
        std::lock_guard lock(_eventMutex);
        _events.clear();
        _eventsStopping = false;
    }
    _eventThread.Rearm();
    _eventThread.Start([this] { EventThread(); });
}

void MscRecognizer::StopEventThread() {
    std::lock_guard threadLock(_eventThreadMutex);
    {
        std::lock_guard lock(_eventMutex);
        _eventsStopping = true;
        _events.clear();
    }
    _eventReady.notify_all();
    if (_eventThread.HasThreads() && !_eventThread.OnOwnThread()) _eventThread.Stop();
}

void MscRecognizer::EventThread() {
    for (;;) {
        std::unique_ptr<RecognizerResultEventArgs> record;
        {
            std::unique_lock lock(_eventMutex);
            _eventReady.wait(lock, [this] { return !_events.empty() || _eventsStopping; });
            if (_eventsStopping) return;
            record = std::move(_events.front());
            _events.pop_front();
        }
        try {
            EventHub::Instance()->RecognizerResultEvent().notify(this, *record);
        } catch (const std::exception& e) {
            Log::Error("recognizer result handler: ", e.what());
        }
    }
}
