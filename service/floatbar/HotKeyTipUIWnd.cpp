#include "service/floatbar/HotKeyTipUIWnd.h"

#include "service/floatbar/MonitorTable.h"

namespace {

const char* const kControls[] = {"RecordStart",        "RecordStartContent", "line",
                                 "RecordPause",        "RecordPauseContent", "AllConflict",
                                 "AllConflictConText", "vlayout_background"};
constexpr const char* kConflict = "快捷键冲突，请到设置中修改";

}  // namespace

HotKeyTipUIWnd::HotKeyTipUIWnd(int dpi) : _dpi(dpi) {
    setRole(platform::WindowRole::Tooltip);
    create(0, "hottip");
    show(false);
}

HotKeyTipUIWnd::~HotKeyTipUIWnd() {
    if (exists()) destroy();
}

void HotKeyTipUIWnd::initWindow() {
    for (const char* name : kControls) {
        if (findControl(name) == nullptr) {
            throw platform::ui::LayoutError(std::string("the hot-key tip's layout has no \"") + name + "\"");
        }
    }
    if (_dpi >= 240) {
        _scaleStep = 3;
    } else if (_dpi >= 145) {
        _scaleStep = 2;
    }
    for (const char* name : kControls) {
        if (std::string(name) != "vlayout_background") {
            findControl(name)->setAttribute("font", std::to_string(_scaleStep - 1));
        }
    }
    findControl("AllConflict")->setFixedWidth(200 * _scaleStep);
    findControl("AllConflictConText")->setFixedWidth(190 * _scaleStep);
    findControl("RecordStart")->setFixedWidth(90 * _scaleStep);
    findControl("RecordPause")->setFixedWidth(90 * _scaleStep);
}

void HotKeyTipUIWnd::SetHotKeyText(int kind, const std::string& text, bool ok) {
    std::lock_guard lock(_keyMutex);
    if (kind == 0) _pauseResumeKey = ok ? text : std::string();
    if (kind == 1) _startStopKey = ok ? text : std::string();
}

void HotKeyTipUIWnd::Relayout() {
    bool oneMissing;
    {
        std::lock_guard lock(_keyMutex);
        oneMissing = _startStopKey.empty() != _pauseResumeKey.empty();
    }
    const int width = (oneMissing ? 560 : 480) * _scaleStep;
    const int height = 40 * _scaleStep;
    MonitorTable monitors;
    monitors.Refresh();
    const int screenWidth = monitors.At(monitors.Primary()).width();
    setRect({(screenWidth - width) / 2, 0, width, height});
    setTopmost(true);
    show(true);
    findControl("vlayout_background")->setFixedWidth(width);
    post(kFill);
}

void HotKeyTipUIWnd::SetBackground() {
    static const char* const kBackgrounds[] = {
        "file='S20\\hottip.png' corner='20,20,20,20'",
        "file='S20\\hottip@2x.png' corner='40,40,40,40'",
        "file='S20\\hottip@3x.png' corner='60,60,60,60'",
    };
    findControl("vlayout_background")->setBkImage(kBackgrounds[_scaleStep - 1]);
}

void HotKeyTipUIWnd::FillLine(const char* label, const char* title, const char* content, const std::string& key) {
    findControl(label)->setText(title);
    platform::ui::Control* text = findControl(content);
    if (!key.empty()) {
        text->setText(key);
        text->setAttribute("textcolor", "#FFFFFF");
        text->setFixedWidth(100 * _scaleStep);
    } else {
        text->setText(kConflict);
        text->setAttribute("textcolor", "#FD7663");
        text->setFixedWidth(190 * _scaleStep);
    }
}

void HotKeyTipUIWnd::Fill() {
    std::string startStop;
    std::string pauseResume;
    {
        std::lock_guard lock(_keyMutex);
        startStop = _startStopKey;
        pauseResume = _pauseResumeKey;
    }
    findControl("vlayout_background")->setBkImage("");
    const bool bothFailed = startStop.empty() && pauseResume.empty();
    for (const char* name : {"RecordStart", "RecordPause", "RecordPauseContent", "RecordStartContent", "line"}) {
        findControl(name)->setVisible(!bothFailed);
    }
    for (const char* name : {"AllConflict", "AllConflictConText"}) findControl(name)->setVisible(bothFailed);
    SetBackground();
    if (bothFailed) return;
    FillLine("RecordStart", "开始/结束录制", "RecordStartContent", startStop);
    FillLine("RecordPause", "暂停/继续录制", "RecordPauseContent", pauseResume);
}

platform::LResult HotKeyTipUIWnd::handleMessage(platform::MessageId id, platform::WParam wParam,
                                                platform::LParam lParam) {
    if (id == platform::WM_CLOSE) {
        show(false);
        return 0;
    }
    if (id == kFill) Fill();
    return UIWindow::handleMessage(id, wParam, lParam);
}
