#include "service/mainframe/Toolbars.h"

#include <Poco/Delegate.h>
#include <Poco/Exception.h>

#include "common/log/LogFront.h"
#include "common/runtime/TextConversion.h"
#include "platform/ui/LayoutBuilder.h"
#include "service/core/processes/PeerPorts.h"
#include "service/events/EventHub.h"
#include "service/floatbar/FloatUIWnd15.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/messaging/ToolbarCommandTable.h"

namespace {

// The user name a toolbar gets: its buffer holds 63 bytes and a zero.
constexpr std::size_t kUserNameBytes = 63;

}  // namespace

Toolbars::Toolbars() { EventHub::Instance()->UploadFloatEvent() += Poco::delegate(this, &Toolbars::OnUploadFloat); }

Toolbars::~Toolbars() { EventHub::Instance()->UploadFloatEvent() -= Poco::delegate(this, &Toolbars::OnUploadFloat); }

void Toolbars::Create(platform::WindowHandle owner, int dpi, std::function<bool()> isRecording) {
    Log::Info("create children windows begin");
    try {
        _owned = MakeFloatToolbar(owner, dpi);
        _owned->show(false);
        _owned->SetMenuContext({std::move(isRecording), [this] { return GetUploadCounts(); }});
        _toolbar = _owned.get();
    } catch (const platform::ui::LayoutError& e) {
        Log::Error("no toolbar: ", e.what());
    }
    Log::Info("create children windows end");
}

void Toolbars::Close() {
    if (FloatUIWnd* toolbar = Live()) toolbar->close(1);
}

FloatUIWnd* Toolbars::Live() const {
    FloatUIWnd* toolbar = _toolbar.load();
    return toolbar != nullptr && toolbar->exists() ? toolbar : nullptr;
}

void Toolbars::Post(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) const {
    if (FloatUIWnd* toolbar = Live()) toolbar->post(id, wParam, lParam);
}

bool Toolbars::OnFloat(const UDPEventArgs& args, const std::function<void()>& focusSlideShow) {
    const Poco::JSON::Object data = args.GetDataObject();
    const int status = data.get("status").convert<int>();
    const bool show = data.get("isShow").convert<bool>();
    const int position = data.get("zmPosition").convert<int>();
    if (data.has("isPptFocus") && data.get("isPptFocus").convert<bool>() && focusSlideShow) focusSlideShow();
    Log::Info(show ? 1 : 0, "----", status);
    PostDisplayState(show, status, position);
    return true;
}

void Toolbars::PostDisplayState(bool show, int type, int value) {
    FloatUIWnd* toolbar = Live();
    if (toolbar == nullptr) return;
    auto state = std::make_unique<ToolbarDisplayState>(ToolbarDisplayState{show, type, value});
    platform::Window::postPayload(toolbar->handle(), FloatUIWnd::kBallState, state);
}

void Toolbars::ShowUser(const std::string& userId, const std::string& userName) {
    FloatUIWnd* toolbar = Live();
    if (toolbar == nullptr) return;
    auto name = std::make_unique<std::string>(userName, 0, lumo::text::Utf8PrefixLength(userName, kUserNameBytes));
    platform::Window::postPayload(toolbar->handle(), FloatUIWnd::kUserName, name);
    toolbar->SetUserId(userId);
}

void Toolbars::SetUserId(const std::string& userId) {
    if (FloatUIWnd* toolbar = Live()) toolbar->SetUserId(userId);
}

void Toolbars::SetRemixType(int type) {
    if (FloatUIWnd* toolbar = Live()) toolbar->SetRemixType(type);
}

void Toolbars::SetAreaType(int mode) {
    if (FloatUIWnd* toolbar = Live()) toolbar->SetAreaType(mode);
}

void Toolbars::SetTranslateType(bool noCaption) {
    if (FloatUIWnd* toolbar = Live()) toolbar->SetTranslateType(noCaption);
}

void Toolbars::PostCamera(bool on) { Post(FloatUIWnd::kCamera, on ? 1 : 0, 0); }

void Toolbars::PostHotKeyTip(int which, const std::string& key) {
    FloatUIWnd* toolbar = Live();
    if (toolbar == nullptr) return;
    auto tip = std::make_unique<HotKeyTip>(HotKeyTip{which, key});
    platform::Window::postPayload(toolbar->handle(), FloatUIWnd::kHotKeyTip, tip);
}

void Toolbars::SetPptTop(int top) {
    if (FloatUIWnd* toolbar = Live()) toolbar->SetPptTop(top);
}

void Toolbars::SetHasCamera(bool present) {
    if (FloatUIWnd* toolbar = Live()) toolbar->SetHasCamera(present);
}

bool Toolbars::PostRecordEvent(RecordEvent event) {
    FloatUIWnd* toolbar = Live();
    if (toolbar == nullptr) return false;
    toolbar->post(FloatUIWnd::kRecordEvent, static_cast<platform::WParam>(event), 0);
    return true;
}

void Toolbars::SetRecordTiming(int seconds) {
    if (FloatUIWnd* toolbar = Live()) toolbar->SetRecordTiming(seconds);
}

void Toolbars::PostUploadProgress(platform::WParam percent, platform::LParam bits) {
    Post(FloatUIWnd::kUploadProgress, percent, bits);
}

void Toolbars::PostKeepOnTop(bool stop) { Post(FloatUIWnd::kKeepOnTop, 0, stop ? 1 : 0); }

// The caption and area names change the toolbar's own mode first and the
// audio names the next recording's mix; then every name of the command
// table runs its command. The camera names only tell the web page.
void Toolbars::OnMenuItem(const std::string& name, const MenuActions& actions) {
    FloatUIWnd* toolbar = Live();
    if (name == "zimu" || name == "nozimu") {
        if (toolbar != nullptr) toolbar->ToggleTranslateType();
    } else if (name == "area") {
        SetAreaType(1);
    } else if (name == "fullscreen") {
        SetAreaType(0);
    } else if (name == "audiomic") {
        actions.setRemixType(0);
    } else if (name == "audioall") {
        actions.setRemixType(1);
    } else if (name == "audiorender") {
        actions.setRemixType(2);
    }
    if (name == "videoOpen" || name == "videoClose") {
        Poco::JSON::Object data;
        data.set("cmdtype", "c2nw_cameraOperate");
        data.set("type", name == "videoOpen" ? 1 : 0);
        try {
            SendLocalMessage(WebClientPort, UdpJsonMessage("clientcmd", 60009, data));
        } catch (const Poco::Exception& e) {
            Log::Error("clientcmd not sent: ", e.displayText());
        }
        return;
    }
    if (const ToolbarCommand* command = FindToolbarCommand(name)) actions.clientCommand(command->id);
}

bool Toolbars::IsBallShown() const {
    const FloatUIWnd* toolbar = Live();
    return toolbar != nullptr && toolbar->IsBallShown();
}

void Toolbars::SetUploadCounts(std::function<UploadCounts()> counts) { _uploadCounts = std::move(counts); }

UploadCounts Toolbars::GetUploadCounts() const { return _uploadCounts ? _uploadCounts() : UploadCounts{}; }

bool Toolbars::GetModes(bool& noCaption, bool& areaMode) const {
    FloatUIWnd* toolbar = Live();
    if (toolbar == nullptr) return false;
    noCaption = toolbar->IsNoCaption();
    areaMode = toolbar->GetAreaType() != 0;
    return true;
}

void Toolbars::OnUploadFloat(const void*, UploadFloatEventArgs& args) {
    try {
        if (FloatUIWnd* toolbar = Live()) toolbar->SetUploadStatus(args.GetValue(), args.GetUserId());
    } catch (const std::exception& e) {
        Log::Warning("toolbar: upload state not taken: ", e.what());
    }
}
