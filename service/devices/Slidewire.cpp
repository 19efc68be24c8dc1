#include "service/devices/Slidewire.h"

#include <poll.h>
#include <sys/inotify.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "common/log/LogFront.h"
#include "common/runtime/TextConversion.h"
#include "platform/UniqueFd.h"
#include "platform/UnixLineConnection.h"
#include "platform/UserFolders.h"
#include "platform/Waker.h"
#include "platform/WorkerThreads.h"

namespace {

constexpr int kReadSliceMs = 200;
// A socket that is there but does not answer yet (its program is starting)
// is tried again this soon; an absent one when its folder changes, or at
// the latest after kAbsentRetryMs.
constexpr int kReconnectMs = 500;
constexpr int kAbsentRetryMs = 5000;

std::string SocketPath() {
    if (const char* path = std::getenv("LUMO_SLIDESHOW_SOCKET"); path != nullptr && *path != '\0') return path;
    return (platform::UserFolders::Runtime() / "slideshow.sock").string();
}

class SlideControl {
public:
    static SlideControl& Instance() {
        static SlideControl control;
        return control;
    }

    ~SlideControl() { Stop(); }

    bool Start() {
        std::unique_lock<std::mutex> guard(_threadMutex);
        if (_thread) {
            if (!*_stop) return true;
            if (_thread->OnOwnThread()) {
                // Started again by the listener that stopped it: this reader
                // goes on and connects anew.
                _stopWake.drain();
                *_stop = false;
                return true;
            }
            // Stopped by its listener: the reader ends once the listener is back.
            std::unique_ptr<platform::WorkerThreads> stopped = std::move(_thread);
            guard.unlock();
            stopped->Stop();
            guard.lock();
            if (_thread) return true;  // another start came meanwhile
        }
        // Each reader has its own stop flag, so a reader that was stopped
        // stays stopped whatever comes after.
        _stopWake.drain();
        _stop = std::make_shared<std::atomic<bool>>(false);
        _thread = std::make_unique<platform::WorkerThreads>();
        _thread->Start([this, stop = _stop] { Run(*stop); });
        return true;
    }

    void Stop() {
        std::unique_lock<std::mutex> guard(_threadMutex);
        *_stop = true;
        {
            std::lock_guard<std::mutex> lock(_stateMutex);
            _listener = nullptr;
        }
        _stopWake.signal();
        // A reader stopped from its own listener cannot wait for itself: it
        // ends after the listener, and the next Start or Stop joins it. The
        // join runs unlocked, so that a listener that starts or stops the
        // control meanwhile does not wait for its own end.
        if (_thread && !_thread->OnOwnThread()) {
            std::unique_ptr<platform::WorkerThreads> stopped = std::move(_thread);
            guard.unlock();
            stopped->Stop();
            guard.lock();
            if (_thread) return;  // started again meanwhile: the connection is the new reader's
        }
        std::lock_guard<std::mutex> lock(_lineMutex);
        _line.reset();
        _pending.clear();
        _currentWanted = false;
    }

    void SetListener(SlideMessageListener listener) {
        std::lock_guard<std::mutex> lock(_stateMutex);
        _listener = listener;
    }

    // Asks for the current state; without a connection the question waits
    // for the next one.
    void AskCurrent() {
        std::lock_guard<std::mutex> lock(_lineMutex);
        _currentWanted = !_line || !_line->send("current");
    }

    // Sends the request and waits for its answer; the states that come
    // meanwhile wait for the control's thread.
    bool SavePicture(const SlideRecord& slide, const std::string& path, int mode) {
        std::lock_guard<std::mutex> lock(_lineMutex);
        if (!_line) return false;
        std::ostringstream request;
        request << "save " << slide.index << " " << slide.anime << " " << mode << " " << path;
        if (!_line->send(request.str())) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSlideSaveTimeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const std::optional<std::string> answer = _line->next(static_cast<int>(left.count()));
            if (!answer) break;
            if (*answer == "saved " + path) return true;
            if (*answer == "failed " + path) return false;
            _pending.push_back(*answer);
        }
        Log::Warning("slide show: no answer to the picture request for ", path);
        return false;
    }

    std::string FullName() {
        std::lock_guard<std::mutex> lock(_stateMutex);
        return _fullName;
    }

private:
    void Run(const std::atomic<bool>& stop) {
        const std::string path = SocketPath();
        bool saidAbsent = false;
        while (!stop) {
            if (!Connected()) {
                auto line = std::make_unique<platform::UnixLineConnection>(path);
                if (line->connected()) {
                    Log::Info("slide show connected: ", path);
                    std::lock_guard<std::mutex> lock(_lineMutex);
                    _line = std::move(line);
                    if (_currentWanted) _currentWanted = !_line->send("current");
                    saidAbsent = false;
                } else {
                    if (!saidAbsent) Log::Info("slide show not reachable: ", path);
                    saidAbsent = true;
                    WaitForTheSocket(path, stop);
                    continue;
                }
            }
            std::optional<std::string> text;
            {
                std::lock_guard<std::mutex> lock(_lineMutex);
                if (!_pending.empty()) {
                    text = _pending.front();
                    _pending.pop_front();
                } else if (_line) {
                    text = _line->next(kReadSliceMs);
                    if (!text && _line->closed()) {
                        Log::Info("slide show gone");
                        _line.reset();
                    }
                }
            }
            if (text) Handle(*text);
        }
    }

    // Until the socket may answer: its folder changed (the slide show's
    // program made it), a stop came, or a retry is due. An absent slide show
    // thus costs no wake-ups.
    void WaitForTheSocket(const std::string& path, const std::atomic<bool>& stop) {
        const std::filesystem::path socket(path);
        platform::UniqueFd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
        const bool watching = watch && ::inotify_add_watch(watch.get(), socket.parent_path().c_str(),
                                                           IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF) >= 0;
        std::error_code error;
        const int waitMs = !watching || std::filesystem::exists(socket, error) ? kReconnectMs : kAbsentRetryMs;
        pollfd waits[2] = {{_stopWake.fd(), POLLIN, 0}, {watch.get(), POLLIN, 0}};
        if (!stop) ::poll(waits, watching ? 2 : 1, waitMs);
    }

    bool Connected() {
        std::lock_guard<std::mutex> lock(_lineMutex);
        return _line != nullptr;
    }

    void Handle(const std::string& text) {
        std::istringstream in(text);
        std::string word;
        in >> word;
        SlideRecord slide;
        int onShow = 0;
        std::string name;
        if (word == "slide") {
            if (!(in >> slide.index >> slide.anime >> onShow)) {
                Log::Warning("slide show: a state that cannot be read dropped: ", text);
                return;
            }
            std::getline(in >> std::ws, name);
        } else if (word != "none") {
            return;
        }
        std::array<unsigned char, kSlideMessageSize> message{};
        const std::string shownName = name.substr(0, lumo::text::Utf8PrefixLength(name, kSlideFullNameSize - 1));
        std::memcpy(message.data() + kSlideMessageNameOffset, shownName.data(), shownName.size());
        const SlideRecord* pointer = word == "slide" ? &slide : nullptr;
        std::memcpy(message.data() + kSlideMessageSlideOffset, &pointer, sizeof pointer);
        message[kSlideMessageOnShowOffset] = onShow != 0 ? 1 : 0;
        SlideMessageListener listener;
        {
            std::lock_guard<std::mutex> lock(_stateMutex);
            _fullName = shownName;
            listener = _listener;
        }
        if (listener != nullptr) listener(message.data());
    }

    std::mutex _threadMutex;                           // guards _thread and _stop
    std::unique_ptr<platform::WorkerThreads> _thread;  // moved out to be joined unlocked
    std::shared_ptr<std::atomic<bool>> _stop = std::make_shared<std::atomic<bool>>(true);  // the reader's

    std::mutex _stateMutex;
    platform::Waker _stopWake;                 // ends the wait for the socket
    SlideMessageListener _listener = nullptr;  // guarded by _stateMutex
    std::string _fullName;                     // guarded by _stateMutex

    std::mutex _lineMutex;
    std::unique_ptr<platform::UnixLineConnection> _line;  // guarded by _lineMutex
    std::deque<std::string> _pending;                     // guarded by _lineMutex: states read during a save
    bool _currentWanted = false;                          // guarded by _lineMutex: asked while not connected
};

}  // namespace

bool PptControlInit() { return SlideControl::Instance().Start(); }

void RegisterMessageListener(SlideMessageListener listener) { SlideControl::Instance().SetListener(listener); }

void CurrentPptInfo() { SlideControl::Instance().AskCurrent(); }

void PptControlSavePng(const void* slide, const char* path, int mode) {
    if (slide == nullptr || path == nullptr) return;
    SlideRecord record;
    std::memcpy(&record, slide, sizeof record);
    SlideControl::Instance().SavePicture(record, path, mode);
}

void PptControlUnInit() { SlideControl::Instance().Stop(); }

void PptControlGetFullName(char* buffer) {
    if (buffer == nullptr) return;
    const std::string name = SlideControl::Instance().FullName();
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
}
