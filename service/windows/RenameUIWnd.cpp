#include "service/windows/RenameUIWnd.h"

#include "common/log/LogFront.h"
#include "common/runtime/TextConversion.h"
#include "platform/window/Keys.h"

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// At most `count` characters of a UTF-8 text, whole characters only.
std::string FirstCharacters(const std::string& text, std::size_t count) {
    std::wstring wide = lumo::text::Utf8ToWide(text);
    if (wide.size() > count) wide.resize(count);
    return lumo::text::WideToUtf8(wide);
}

}  // namespace

TipUIWnd::TipUIWnd(platform::WindowHandle owner) : TipWindow(owner) {
    create(owner, "tip");
    show(false);
}

void TipUIWnd::SetTipText(const std::string& text) {
    if (platform::ui::Control* label = findControl("tip")) label->setText(text);
}

void TipUIWnd::ShowByOwner() {
    setRect(CentredAboveOwner());
    show(true);
    setTopmost(true);
    setTopmost(false);
    setTimer(kHideTimer, 2000);
}

void TipUIWnd::TellOwnerClosed() { platform::Window::postMessage(_owner, RenameUIWnd::kNamed, 0); }

RenameUIWnd::RenameUIWnd(platform::WindowHandle owner, int dpi) : _owner(owner), _dpi(dpi) {
    setRole(platform::WindowRole::Dialog);
    create(owner, "微课命名");
    show(false);
    if (platform::ui::Control* edit = findControl("edt_name")) {
        edit->setAttribute("maxchar", std::to_string(kMaxNameCharacters));
    }
    _tip = std::make_unique<TipUIWnd>(handle());
}

void RenameUIWnd::SetCourseName(const std::string& name) {
    std::lock_guard lock(_nameMutex);
    _proposedName = ReplaceAll(name, "%2B", "+");
}

platform::LResult RenameUIWnd::handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
    switch (id) {
        case kShow: {
            std::string proposed;
            {
                std::lock_guard lock(_nameMutex);
                proposed = _proposedName;
            }
            if (platform::ui::Control* edit = findControl("edt_name")) edit->setText(proposed);
            show(true);
            // Shown as Windows shows a window: it takes the keyboard.
            activate();
            setTopmost(true);
            setTopmost(false);
            return 0;
        }
        case kShake:
            Shake();
            return 0;
        case kNamed:
            if (wParam == 1) show(false);
            return 0;
        case platform::WM_COPYDATA:
            // What the teacher types: the edit takes 50 characters.
            if (const auto* data = reinterpret_cast<const platform::CopyData*>(lParam)) {
                if (platform::ui::Control* edit = findControl("edt_name")) {
                    edit->setText(FirstCharacters(std::string(data->text()), kMaxNameCharacters));
                }
            }
            return 1;
        case platform::WM_CLOSE:
            // Closing the window is its close button: the lesson is not
            // named and not uploaded, and the tip says so.
            Log::Info("rename wnd close begin");
            Decline();
            return 0;
        case platform::WM_KEYDOWN:
            // Enter saves as the save button does; Escape closes the dialog.
            if (wParam == platform::VK_RETURN) {
                if (platform::ui::Control* confirm = findControl("confirm")) {
                    platform::ui::Notification click{"click", confirm, 0, 0};
                    onClick(click);
                }
                return 0;
            }
            if (wParam == platform::VK_ESCAPE) {
                post(platform::WM_CLOSE);
                return 0;
            }
            break;
        case platform::WM_TIMER:
            if (wParam == kShakeTimer) {
                ShakeStep();
                return 0;
            }
            break;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

void RenameUIWnd::onClick(platform::ui::Notification& notification) {
    const std::string name = notification.sender->name();
    if (name == "confirm" || name == "confirmOpen") {
        const platform::ui::Control* edit = findControl("edt_name");
        const std::string text = edit != nullptr ? edit->text() : std::string();
        if (text.empty()) {
            Warn("微课名称不能为空");
        } else if (text.find_first_not_of(' ') == std::string::npos) {
            Warn("微课名称不能全为空格");
        } else if (text.find_first_of("$\\") != std::string::npos) {
            Warn("微课名称不支持$\\字符");
        } else {
            show(false);
            Answer(text, name == "confirmOpen" ? 1 : 0);
        }
    } else if (name == "savecancel" || name == "btn_close") {
        Decline();
    } else if (name == "btn_min") {
        show(false);
    }
}

void RenameUIWnd::Warn(const std::string& text) {
    _tip->SetTipText(text);
    _tip->send(TipUIWnd::kShowByOwner);
}

void RenameUIWnd::Decline() {
    _tip->SetTipText("取消保存后将不上传微课");
    _tip->post(TipUIWnd::kShowByOwner);
    show(false);
    Answer("", 0);
}

void RenameUIWnd::Answer(const std::string& name, int open) {
    std::string copy = name;
    platform::Window::sendMessage(_owner, kNamed, reinterpret_cast<platform::WParam>(&copy),
                                  static_cast<platform::LParam>(open));
}

void RenameUIWnd::Shake() {
    show(true);
    activate();
    setTopmost(true);
    setTopmost(false);
    _shakeDirection = 0;
    _shakeTicks = 0;
    setTimer(kShakeTimer, 50);
}

void RenameUIWnd::ShakeStep() {
    ++_shakeTicks;
    platform::Rect place = rect();
    if (_shakeDirection == 1) {
        place.x -= 3;
        _shakeDirection = 0;
        if (_shakeTicks > 10) killTimer(kShakeTimer);
    } else {
        place.x += 3;
        _shakeDirection = 1;
    }
    setRect(place);
}
