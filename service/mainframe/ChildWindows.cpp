#include "service/mainframe/ChildWindows.h"

#include "common/log/LogFront.h"
#include "platform/window/Window.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/speech/BackWindow.h"
#include "service/speech/CaptionWnd.h"
#include "service/windows/AnimationWindows.h"
#include "service/windows/FocusTransitWnd.h"
#include "service/windows/ReminderWindows.h"
#include "service/windows/TimeWnd.h"

namespace {

// Makes one window; none, with the line, when it cannot be built.
template <class Wnd, class... Args>
std::unique_ptr<Wnd> Make(const char* name, std::atomic<platform::WindowHandle>& handle, Args... args) {
    try {
        auto window = std::make_unique<Wnd>(args...);
        handle = window->handle();
        return window;
    } catch (const std::exception& e) {
        Log::Error("no ", name, ": ", e.what());
        return nullptr;
    }
}

bool PostTo(const std::atomic<platform::WindowHandle>& handle, platform::MessageId id, platform::WParam wParam) {
    const platform::WindowHandle window = handle.load();
    return window != 0 && platform::Window::postMessage(window, id, wParam);
}

}  // namespace

ChildWindows::ChildWindows() = default;
ChildWindows::~ChildWindows() = default;

void ChildWindows::Create(platform::WindowHandle owner, int dpi) {
    _owner = owner;
    _focusTransit = Make<FocusTransitWnd>("focus hand-over window", _focusTransitHandle, owner);
    if (_focusTransit) _focusTransit->show(false);
    _diskSpace = Make<DiskSpaceUIWnd>("disk-space window", _diskSpaceHandle, 0);
    _back = Make<BACKWINDOW>("caption background window", _backHandle, static_cast<int>(owner));
    if (_back) _back->show(false);
    _recordMsgTip = Make<RecordMsgTipWnd>("recording reminder window", _recordMsgTipHandle, owner);
    _caption = Make<CaptionWnd>("caption frame", _captionHandle);
    if (_caption) _caption->show(false);
    _volume = Make<VolumnAnimationWnd>("volume animation window", _volumeHandle);
    _countdown = Make<CTimeWnd>("countdown window", _countdownHandle, owner, dpi);
    _soundCheck = Make<SoundCheckUIWnd>("sound reminder window", _soundCheckHandle, owner);
}

void ChildWindows::Close() {
    _focusTransitHandle = _diskSpaceHandle = _recordMsgTipHandle = _soundCheckHandle = _volumeHandle =
        _countdownHandle = 0;
    _backHandle = _captionHandle = 0;
    _focusTransit.reset();
    _diskSpace.reset();
    _back.reset();
    _caption.reset();
    _recordMsgTip.reset();
    _soundCheck.reset();
    _volume.reset();
    _countdown.reset();
}

void ChildWindows::HideForClose() {
    if (_diskSpace && _diskSpace->exists()) _diskSpace->show(false);
}

bool ChildWindows::PostFreeSpaceLow(int freeMegabytes) const {
    return PostTo(_diskSpaceHandle, DiskSpaceUIWnd::kFreeSpaceLow, static_cast<platform::WParam>(freeMegabytes));
}

bool ChildWindows::PostRecordRemind(int kind) const {
    if (kind == 0) return PostTo(_recordMsgTipHandle, RecordMsgTipWnd::kMicConnected, 0);
    return PostTo(_recordMsgTipHandle, RecordMsgTipWnd::kRecordRemind, static_cast<platform::WParam>(kind));
}

bool ChildWindows::PostSoundRemind(int kind) const {
    return PostTo(_soundCheckHandle, SoundCheckUIWnd::kSoundRemind, static_cast<platform::WParam>(kind));
}

void ChildWindows::CloseSoundCheck() const { PostTo(_soundCheckHandle, platform::WM_CLOSE, 0); }

bool ChildWindows::PostFocusHandOver() const { return PostTo(_focusTransitHandle, FocusTransitWnd::kHandOver, 1); }

void ChildWindows::SetHotKey(int kind, const std::string& text, bool ok) const {
    if (_countdownHandle != 0) _countdown->SetHotKey(kind, text, ok);
}

void ChildWindows::ShowCountdown(int x, int y, int width, int height) const {
    if (_countdownHandle == 0) return;
    _countdown->SetArea(x, y, width, height);
    PostTo(_countdownHandle, CTimeWnd::kStart, 0);
}

void ChildWindows::EndCountdown() const { PostTo(_countdownHandle, CTimeWnd::kEnd, 0); }

void ChildWindows::SetCountdownRecorderStarted() const {
    if (_countdownHandle != 0) _countdown->SetRecorderStarted(1);
}

void ChildWindows::SetCountdownNoRing() const {
    if (_countdownHandle != 0) _countdown->SetNoRing(1);
}

bool ChildWindows::OnVolumeAnimationStatus(const UDPEventArgs& args) const {
    const Poco::JSON::Object data = args.GetDataObject();
    const int isShow = data.has("isShow") ? data.get("isShow").convert<int>() : 0;
    const bool isFullScreen = data.has("isFullScreen") && data.get("isFullScreen").convert<bool>();
    if (_volumeHandle == 0) return true;
    const platform::WindowHandle wave = platform::Window::findByTitle("dazadoror");
    if (wave == 0) return true;
    const std::string text = std::to_string(isShow) + (isFullScreen ? "1" : "0");
    const platform::SendResult sent = platform::Window::sendCopyData(wave, _owner, 0, text, kAudioWaveTimeoutMs);
    if (!sent.ok()) Log::Warning("the audio-wave window did not take \"", text, "\" in time");
    return true;
}
