#include "service/windows/ReminderWindows.h"

#include "common/log/LogFront.h"
#include "service/core/LocalNotice.h"
#include "service/core/processes/PeerPorts.h"
#include "service/windows/StrongRemind.h"

namespace {

// The words of 1263's kinds 1 to 5.
const char* RecordRemindWord(platform::WParam kind) {
    switch (kind) {
        case 1:
            return "micLowPower";
        case 2:
            return "micDisConnect";
        case 3:
            return "netException";
        case 4:
            return "memShortage";
        case 5:
            return "diskCacheShortage";
        default:
            return nullptr;
    }
}

const char* SoundRemindWord(platform::WParam kind) {
    switch (kind) {
        case 6035:
            return "noAudio";
        case 6036:
            return "audioIsLittle";
        case 6040:
            return "isNotQorvane";
        default:
            return nullptr;
    }
}

}  // namespace

DiskSpaceUIWnd::DiskSpaceUIWnd(int value) : _value(value) {
    setRole(platform::WindowRole::Dialog);
    create(0, "磁盘空间");
    show(false);
}

void DiskSpaceUIWnd::initWindow() {
    _text = findControl("diskspace");
    const platform::Rect own = rect();
    setRect(AboveTaskBar(own.width, own.height));
    setTopmost(true);
}

void DiskSpaceUIWnd::ShowFreeSpace(int megabytes) {
    if (_text != nullptr) {
        const std::string amount =
            megabytes >= 1024 ? std::to_string(megabytes / 1024) + "G, 为保证软件\n正常运行，请清理磁盘或更换缓存位置。"
                              : std::to_string(megabytes) + "MB, 为保证软\n件正常运行，请清理磁盘或更换缓存位置。";
        _text->setText("文件缓存磁盘空间剩余" + amount);
        _text->setVisible(true);
    }
    const platform::Rect own = rect();
    setRect(AboveTaskBar(own.width, own.height));
    setTopmost(true);
    show(true);
    _ticks = 0;
    setTimer(kShownTimer, 1000);
}

void DiskSpaceUIWnd::Dismiss() {
    killTimer(kShownTimer);
    if (_text != nullptr) {
        _text->setText("");
        _text->setVisible(false);
    }
    show(false);
}

void DiskSpaceUIWnd::onClick(platform::ui::Notification& notification) {
    const std::string name = notification.sender->name();
    if (name != "btn_close" && name != "btn_cancel" && name != "btn_min" && name != "btn_set") return;
    // The task bar button would bring a minimised note back; there is none, so
    // minimising hides it as the other buttons do.
    if (name == "btn_set") NotifyPeer(WebClientPort, "setdiskcache", 60009, Poco::JSON::Object());
    Dismiss();
}

platform::LResult DiskSpaceUIWnd::handleMessage(platform::MessageId id, platform::WParam wParam,
                                                platform::LParam lParam) {
    if (id == kFreeSpaceLow) {
        _freeMegabytes = static_cast<int>(wParam);
        Poco::JSON::Object data;
        data.set("data", std::to_string(static_cast<int>(wParam)));
        SendStrongRemind("diskSpaceNotEnough", data);
        ShowFreeSpace(static_cast<int>(wParam));
    } else if (id == platform::WM_TIMER && wParam == kShownTimer) {
        if (++_ticks >= 6) Dismiss();
        return 0;
    } else if (id == platform::WM_CLOSE) {
        show(false);
        return 0;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

RecordMsgTipWnd::RecordMsgTipWnd(platform::WindowHandle owner) {
    create(owner, "录制异常提示");
    show(false);
}

platform::LResult RecordMsgTipWnd::handleMessage(platform::MessageId id, platform::WParam wParam,
                                                 platform::LParam lParam) {
    if (id == kRecordRemind) {
        _lastKind = static_cast<int>(wParam);
        if (const char* word = RecordRemindWord(wParam)) SendStrongRemind(word);
    } else if (id == kMicConnected) {
        SendStrongRemind("micConnect");
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

SoundCheckUIWnd::SoundCheckUIWnd(platform::WindowHandle owner) {
    setRole(platform::WindowRole::Dialog);
    create(owner, "声音检测");
    show(false);
}

void SoundCheckUIWnd::initWindow() {
    const platform::Rect own = rect();
    setRect(AboveTaskBar(own.width, own.height));
    setTopmost(true);
}

void SoundCheckUIWnd::onClick(platform::ui::Notification& notification) {
    const std::string name = notification.sender->name();
    const platform::MessageId answer = name == "btn_nogive" ? kStopWarnings : name == "btn_close" ? kGoOn : 0;
    if (answer == 0) return;
    show(false);
    platform::Window::postMessage(ownerWindow(), answer);
}

platform::LResult SoundCheckUIWnd::handleMessage(platform::MessageId id, platform::WParam wParam,
                                                 platform::LParam lParam) {
    if (id == kSoundRemind) {
        _lastKind = static_cast<int>(wParam);
        if (const char* word = SoundRemindWord(wParam)) SendStrongRemind(word);
    } else if (id == platform::WM_CLOSE) {
        show(false);
        return 0;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}
