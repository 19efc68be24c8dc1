#include "service/windows/EnvironCheckWnd.h"

#include <json/json.h>

#include "common/log/LogFront.h"
#include "platform/Process.h"
#include "platform/ui/SkinFiles.h"
#include "service/core/Monitors.h"
#include "service/devices/DeviceQueryWorker.h"

using platform::ui::Control;
using platform::ui::SkinFiles;

namespace {

// A row message is given up after this long, to look at the stop flag again.
constexpr int kSendSliceMs = 50;

// Sends and waits, in slices, until the window took the message or the run
// was stopped; false then, or when the window is gone.
bool SendUnlessStopped(platform::WindowHandle window, platform::MessageId id, platform::WParam wParam,
                       platform::LParam lParam, const std::atomic<bool>& stop, platform::LResult* result = nullptr) {
    while (!stop) {
        const platform::SendResult sent = platform::Window::sendMessage(window, id, wParam, lParam, kSendSliceMs);
        if (sent.status == platform::SendStatus::Ok) {
            if (result != nullptr) *result = sent.result;
            return true;
        }
        if (sent.status != platform::SendStatus::TimedOut) return false;
    }
    return false;
}

}  // namespace

// What the run asks of the window and the main window.
class EnvironCheckWnd::RunHost : public CheckRunHost {
public:
    explicit RunHost(EnvironCheckWnd& window) : _window(window) {}

    bool SendRow(unsigned message, int index, CheckItemState state) override {
        return SendUnlessStopped(_window.handle(), message, static_cast<platform::WParam>(index), state, _window._stop);
    }
    void SetLastRow(int index) override { _window._lastRow = index; }
    int CountReceivers() override {
        platform::LResult count = 0;
        SendUnlessStopped(_window._mainWindow, kReceiverCount, 0, 0, _window._stop, &count);
        return static_cast<int>(count);
    }
    Devices GetDevices() override {
        return {_window._releaseNumber, _window._hardType, _window._micPower, _window._micState,
                _window._micStateChanges};
    }
    void ClearMicStateChanges() override { _window._micStateChanges = 0; }
    bool IsMakerEndpointDefault(int direction) override {
        return DeviceQueryWorker::GetInstance().IsMakerEndpointDefault(direction);
    }

private:
    EnvironCheckWnd& _window;
};

EnvironCheckWnd::EnvironCheckWnd(platform::WindowHandle mainWindow, int dpi, EnvironCheckSettings settings)
    : _mainWindow(mainWindow), _dpi(dpi), _settings(std::move(settings)), _host(std::make_unique<RunHost>(*this)) {
    create(0, "故障检测");
}

EnvironCheckWnd::~EnvironCheckWnd() { StopRun(); }

std::string EnvironCheckWnd::skinFile() const {
    return SkinFiles::variantName("environcheck.xml", SkinFiles::dpiBandSuffix(_dpi));
}

std::unique_ptr<Control> EnvironCheckWnd::createControl(const std::string& type) {
    if (type == "CheckItemlist") return std::make_unique<CheckItemList>();
    return nullptr;
}

void EnvironCheckWnd::initWindow() {
    show(false);
    _list = dynamic_cast<CheckItemList*>(findControl("Checklist"));
    _progress = findControl("rin");
    _state = findControl("state");
    _complete = findControl("complete");
    _recheck = findControl("recheck");
    if (_list == nullptr || _progress == nullptr || _state == nullptr || _complete == nullptr || _recheck == nullptr) {
        throw platform::ui::LayoutError("the environment check's layout lacks its list or its state controls");
    }
    CenterOnPrimary();
    _records.Reset();
    AddCheckRows();
}

void EnvironCheckWnd::ShowCheck() { post(kShowCheck); }

void EnvironCheckWnd::DoShowCheck() {
    if (isVisible()) {
        show(true);
        setTopmost(true);
        setTopmost(false);
        activate();
        return;
    }
    CenterOnPrimary();
    show(true);
    RestartCheck();
}

void EnvironCheckWnd::CenterOnPrimary() {
    std::size_t primary = 0;
    const std::list<MonitorRect> monitors = EnumMonitors(&primary);
    if (monitors.empty()) return;
    const MonitorRect& monitor =
        *std::next(monitors.begin(), static_cast<long>(std::min(primary, monitors.size() - 1)));
    platform::Rect place = rect();
    place.x = monitor.left + (monitor.width() - place.width) / 2;
    place.y = monitor.top + (monitor.height() - place.height) / 2;
    setRect(place);  // through WM_WINDOWPOSCHANGING, as every move
}

void EnvironCheckWnd::KeepTitleOnScreen(platform::Rect& place) const {
    if (place.y >= 0) return;
    // A screen lower than the window: its title bar stays reachable.
    static const int kHeights[] = {410, 615, 820, 1025, 1230};
    place.y = 0;
    place.height = kHeights[_dpi <= 96 ? 0 : _dpi <= 144 ? 1 : _dpi <= 192 ? 2 : _dpi <= 240 ? 3 : 4];
}

void EnvironCheckWnd::SetDeviceState(int value, int kind) {
    if (kind == 0) {
        if (value != _micState) ++_micStateChanges;
        _micState = value;
        return;
    }
    _releaseNumber = value;
    _hardType = kind;
    if (kind != 1) _micState = -1;
}

void EnvironCheckWnd::SetBatteryLevel(int level) { _micPower = level; }

void EnvironCheckWnd::StopRun() {
    _stop = true;
    _checkThread.Stop();
    _run.reset();
}

void EnvironCheckWnd::RestartCheck() {
    StopRun();
    killTimer(kAnimationTimer);
    _list->removeAll();
    _records.Reset();
    _progress->setText("0%");
    _state->setText("正在检测");
    _complete->setVisible(false);
    _recheck->setVisible(false);
    _state->setVisible(true);
    _progress->setVisible(true);
    _lastRow = 0;
    _resultsShown = 0;
    _stop = false;
    AddCheckRows();
    _run = std::make_unique<EnvironCheckRun>(_settings, _records, *_host, _stop);
    _checkThread.Rearm();
    _checkThread.Start([run = _run.get()] { run->RunChecks(); });
    setTimer(kAnimationTimer, kAnimationMs);
}

void EnvironCheckWnd::AddCheckRows() {
    for (int i = 0; i < CheckRecords::kCheckCount; ++i) {
        _list->AddItem(buildPart(SkinFiles::variantName("CheckItem.xml", SkinFiles::dpiBandSuffix(_dpi))),
                       kCheckWaiting, _records[i].text, 0, "", BuiltRowIcons());
    }
}

void EnvironCheckWnd::InsertRow(int index, CheckItemState state) {
    if (index < 0 || index >= CheckRecords::kCount) return;
    const CheckRecord& record = _records[index];
    _list->AddItem(buildPart(SkinFiles::variantName("CheckItem.xml", SkinFiles::dpiBandSuffix(_dpi))), state,
                   record.text, index, record.link, BuiltRowIcons());
}

void EnvironCheckWnd::UpdateRow(int index, CheckItemState state) {
    Control* const row = _list->Row(index);
    if (row == nullptr || index >= CheckRecords::kCount) return;
    const CheckRecord& record = _records[index];
    Control* const icon = CheckItemList::ItemOf(row, CheckItemList::kIcon);
    Control* const busy = CheckItemList::ItemOf(row, CheckItemList::kBusy);
    Control* const text = CheckItemList::ItemOf(row, CheckItemList::kText);
    if (state == kCheckWaiting) {
        icon->setVisible(true);
        busy->setVisible(false);
        text->setAttribute("font", "0");
        text->setAttribute("textcolor", "#999999");
        row->setTag(CheckItemList::kWaitingTag);
    } else if (state == kCheckChecking) {
        icon->setVisible(false);
        busy->setVisible(true);
        text->setAttribute("font", "5");
        text->setAttribute("textcolor", "#52C6F9");
        row->setTag(CheckItemList::kActiveTag);
    } else {
        busy->setVisible(false);
        icon->setVisible(true);
        const char* name = state == kCheckPassed ? "suc" : state == kCheckWarning ? "warning" : "error";
        icon->setBkImage(std::string("S10\\") + name + UpdateSuffix());
        text->setAttribute("font", "0");
        text->setAttribute("textcolor", "#999999");
        row->setTag(CheckItemList::kActiveTag);
        if (state != kCheckPassed && !record.link.empty()) {
            Control* const help = CheckItemList::ItemOf(row, CheckItemList::kHelp);
            help->setUserData(record.link);
            help->setVisible(true);
        }
    }
    text->setText(record.text);
    text->setToolTip(record.text);
    if (state < kCheckPassed) return;
    static const char* const kProgress[] = {"10%", "30%", "60%", "80%"};
    if (_resultsShown < 4) {
        _progress->setText(kProgress[_resultsShown]);
        ++_resultsShown;
    } else if (index == _lastRow && index != 0) {
        _progress->setText("100%");
        _state->setText("检测完成");
        _state->setVisible(false);
        _recheck->setVisible(true);
        _complete->setVisible(true);
        _progress->setVisible(false);
    }
}

void EnvironCheckWnd::AnimateWaitIcons() {
    bool waiting = false;
    for (int i = 0; i < _list->RowCount(); ++i) {
        Control* const row = _list->Row(i);
        if ((row->tag() & 0xF) != CheckItemList::kWaitingTag) continue;
        waiting = true;
        const std::uintptr_t frame = (((row->tag() >> 8) & 0xF) + 1) % 3;
        CheckItemList::ItemOf(row, CheckItemList::kIcon)
            ->setBkImage("file='S10\\wait_" + std::to_string(frame) + UpdateSuffix() + "'");
        row->setTag(frame << 8);
    }
    if (!waiting) killTimer(kAnimationTimer);
}

CheckItemList::Icons EnvironCheckWnd::BuiltRowIcons() const {
    const std::string suffix = _dpi <= 96 ? "" : _dpi <= 240 ? "@2x" : "@3x";
    return {"S10\\wait_0" + suffix + ".png", "S10\\suc" + suffix + ".png", "S10\\warning" + suffix + ".png",
            "S10\\error" + suffix + ".png"};
}

std::string EnvironCheckWnd::UpdateSuffix() const {
    return SkinFiles::imageSuffix(SkinFiles::dpiBandSuffix(_dpi)) + ".png";
}

void EnvironCheckWnd::onClick(platform::ui::Notification& notification) {
    const std::string name = notification.sender->name();
    if (name == "btn_close") {
        show(false);
    } else if (name == "btn_min") {
        send(platform::WM_SYSCOMMAND, platform::SC_MINIMIZE);
    } else if (name == "recheck") {
        RestartCheck();
    } else if (name == "nethelp") {
        OpenHelp(notification.sender->userData());
    }
}

void EnvironCheckWnd::OpenHelp(const std::string& link) const {
    if (link.empty()) return;
    try {
        platform::Process::spawn({"xdg-open", link});
    } catch (const std::exception& e) {
        Log::Warning("the help page ", link, " cannot be opened: ", e.what());
    }
}

platform::LResult EnvironCheckWnd::handleMessage(platform::MessageId id, platform::WParam wParam,
                                                 platform::LParam lParam) {
    switch (id) {
        case kUpdateRow:
            UpdateRow(static_cast<int>(wParam), static_cast<CheckItemState>(lParam));
            return 0;
        case kInsertRow:
            InsertRow(static_cast<int>(wParam), static_cast<CheckItemState>(lParam));
            return 0;
        case kShowCheck:
            DoShowCheck();
            return 0;
        case kDeviceState:
            SetDeviceState(static_cast<int>(lParam), static_cast<int>(wParam));
            return 0;
        case kBatteryLevel:
            SetBatteryLevel(static_cast<int>(lParam));
            return 0;
        case kSpeechTestResult:
            if (const auto* text = handedOver<std::string>()) _speechTestResult = *text;
            return 0;
        case platform::WM_TIMER:
            if (wParam == kAnimationTimer) {
                AnimateWaitIcons();
                return 0;
            }
            break;
        case platform::WM_CLOSE:
            show(false);
            return 0;
        case platform::WM_WINDOWPOSCHANGING:
            if (auto* place = handedOver<platform::Rect>()) KeepTitleOnScreen(*place);
            return 0;
        case platform::WM_DESTROY:
            StopRun();
            break;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

void EnvironCheckWnd::describe(Json::Value& state) const {
    UIWindow::describe(state);
    Json::Value& check = state["envcheck"];
    check["speechTestResult"] = _speechTestResult;
    check["lastRow"] = _lastRow.load();
    check["resultsShown"] = _resultsShown;
}
