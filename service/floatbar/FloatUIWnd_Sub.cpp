#include "service/floatbar/FloatUIWnd_Sub.h"

#include <json/json.h>

#include "platform/ui/SkinFiles.h"
#include "platform/window/MessageQueue.h"

namespace {

struct SourceButton {
    const char* name;
    int type;
    const char* base;  // image base name: "_off" not chosen, "_on" chosen
    const char* tip;
};

const SourceButton kButtons[] = {
    {"AudioCapture", 0, "S20/mic", "仅录麦克风声音"},
    {"CapAndRen", 1, "S20/mix", "录麦和系统声音\n      (混音录制)"},
    {"AudioRender", 2, "S20/render", "仅录系统声音"},
};

}  // namespace

FloatUIWnd_Sub::FloatUIWnd_Sub(platform::WindowHandle owner, int step) : FloatUIWnd_Sub(owner, step, Deferred{}) {
    Create();
}

FloatUIWnd_Sub::FloatUIWnd_Sub(platform::WindowHandle owner, int step, Deferred) : _owner(owner), _step(step) {
    setRole(platform::WindowRole::Utility);
}

void FloatUIWnd_Sub::Create() {
    create(0, "Lumora悬浮窗2");
    _tip = std::make_unique<FloatTip>(handle());
}

FloatUIWnd_Sub::~FloatUIWnd_Sub() = default;

// Steps 2 and 3 have "FloatUI@2X_Sub.xml" and "FloatUI@3X_Sub.xml"; step 1 its own.
std::string FloatUIWnd_Sub::skinFile() const {
    return "FloatUI" + platform::ui::SkinFiles::scaleStepSuffix(_step) + "_Sub.xml";
}

void FloatUIWnd_Sub::initWindow() {
    for (const SourceButton& button : kButtons) {
        if (findControl(button.name) == nullptr) {
            throw platform::ui::LayoutError(std::string("the audio-source layout has no button \"") + button.name +
                                            "\"");
        }
    }
    UpdateSourceButtons(_remixType);
}

void FloatUIWnd_Sub::SetRemixType(int type) {
    _remixType = type;
    if (platform::MessageQueue::currentThreadId() == threadId()) {
        UpdateSourceButtons(type);
    } else {
        post(kShowRemixType, static_cast<platform::WParam>(type));
    }
}

// Every button not chosen, then the chosen one; any other type chooses none.
void FloatUIWnd_Sub::UpdateSourceButtons(int type) {
    const std::string suffix = platform::ui::SkinFiles::imageSuffix(platform::ui::SkinFiles::scaleStepSuffix(_step));
    for (const SourceButton& button : kButtons) {
        const std::string base = std::string(button.base) + (button.type == type ? "_on" : "_off") + suffix;
        platform::ui::Control* control = findControl(button.name);
        control->setAttribute("normalimage", base + ".png");
        control->setAttribute("hotimage", base + "_h.png");
        control->setAttribute("pushedimage", base + "_h.png");
        control->setToolTip(button.tip);
    }
}

void FloatUIWnd_Sub::onClick(platform::ui::Notification& notification) {
    const std::string name = notification.sender->name();
    if (name == "AudioCapture") {
        Choose(0, "选择后，录制时只录制麦克风的声音。");
    } else if (name == "AudioRender") {
        Choose(2, "选择后，录制时只录制电脑内应用的声音。");
    } else if (name == "CapAndRen") {
        Choose(1, nullptr);
    }
}

void FloatUIWnd_Sub::Choose(int type, const char* tip) {
    UpdateSourceButtons(type);
    platform::Window::postMessage(_owner, kSourceChosen, 0, type);
    if (tip != nullptr) {
        _tip->SetTipText(tip);
        _tip->send(FloatTip::kShowByOwner);
    }
    show(false);
}

platform::LResult FloatUIWnd_Sub::handleMessage(platform::MessageId id, platform::WParam wParam,
                                                platform::LParam lParam) {
    if (id == kShowRemixType) {
        UpdateSourceButtons(static_cast<int>(wParam));
        return 0;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

void FloatUIWnd_Sub::describe(Json::Value& state) const {
    UIWindow::describe(state);
    state["floatbar"]["remixType"] = _remixType.load();
}
