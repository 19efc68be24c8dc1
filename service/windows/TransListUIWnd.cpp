#include "service/windows/TransListUIWnd.h"

#include <json/json.h>

#include "common/app/ConfigFile.h"
#include "common/log/LogFront.h"
#include "platform/ui/SkinFiles.h"
#include "service/core/LocalNotice.h"
#include "service/core/Monitors.h"
#include "service/core/processes/PeerPorts.h"
#include "service/core/web/WebServiceClient.h"
#include "service/events/EventHub.h"
#include "service/windows/MsgWnd.h"
#include "service/windows/PopWnd.h"

namespace {

// The cancel click runs its question from the window's queue, so that the
// click itself returns at once.
constexpr platform::MessageId kCancelClick = platform::WM_APP + 0x30;

// A product of bytes and a percent, as the list counts them.
std::int64_t PercentOf(std::int64_t total, int percent) { return static_cast<std::int64_t>(total * percent * 0.01); }

platform::Rect WorkArea() {
    const auto monitors = EnumMonitors();
    if (monitors.empty()) return {0, 0, 1920, 1080};
    const MonitorRect& first = monitors.front();
    return {first.left, first.top, first.right - first.left, first.bottom - first.top};
}

// The list's height for the DPI, when its top edge would leave the screen.
int DefaultHeight(int dpi) {
    if (dpi <= 96) return 480;
    if (dpi <= 144) return 720;
    if (dpi <= 192) return 960;
    if (dpi <= 240) return 1200;
    return 1440;
}

}  // namespace

TransListUIWnd& TransListUIWnd::GetInstance() {
    static TransListUIWnd* const instance = new TransListUIWnd();
    return *instance;
}

std::string TransListUIWnd::skinFile() const {
    return platform::ui::SkinFiles::variantName("TransList.xml", platform::ui::SkinFiles::dpiBandSuffix(_dpi));
}

void TransListUIWnd::CreateWnd(platform::WindowHandle mainWindow, int dpi) {
    if (exists()) return;
    _mainWindow = mainWindow;
    _dpi = dpi;
    SetUserId("");
    try {
        create(0, "上传列表");
    } catch (const std::exception& e) {
        Log::Error("no upload list: ", e.what());
    }
}

void TransListUIWnd::DestroyWnd() {
    if (!exists()) return;
    killTimer(kAggregateTimer);
    destroy();
    std::lock_guard lock(_listMutex);
    _items.clear();
    _allDone = 0;
}

void TransListUIWnd::initWindow() {
    show(false);
    centerIn(WorkArea());
    setTopmost(true);
}

std::unique_ptr<platform::ui::Control> TransListUIWnd::createControl(const std::string& type) {
    if (type == "Uploadlist") return std::make_unique<CUploadListUI>();
    return nullptr;
}

void TransListUIWnd::SetUserId(const std::string& userId) {
    std::lock_guard lock(_userMutex);
    _userId = userId;
}

std::string TransListUIWnd::GetUserId() const {
    std::lock_guard lock(_userMutex);
    return _userId;
}

CUploadListUI* TransListUIWnd::List() const { return dynamic_cast<CUploadListUI*>(findControl("uploadlist")); }

platform::ui::Control* TransListUIWnd::FindRow(const std::string& path, int child, bool liveOnly) const {
    CUploadListUI* list = List();
    if (list == nullptr || path.empty()) return nullptr;
    for (const auto& row : list->children()) {
        const UploadRow view(row.get());
        if (liveOnly && !view.shown(UploadRow::kCancel)) continue;
        const platform::ui::Control* button = view.child(child);
        if (button != nullptr && button->userData() == path) return row.get();
    }
    return nullptr;
}

platform::LResult TransListUIWnd::handleMessage(platform::MessageId id, platform::WParam wParam,
                                                platform::LParam lParam) {
    switch (id) {
        case kResumeAll:
            ResumeAll();
            return 0;
        case kPauseAll:
            PauseAll();
            return 0;
        case kAddTask:
            if (const auto* task = handedOver<UploadTaskInfo>()) OnAddTask(*task);
            return 0;
        case kResetList:
            ResetList();
            return 0;
        case kTaskPreparing:
            if (const auto* record = handedOver<UploadPathRecord>()) OnTaskPreparing(record->lessonPath);
            return 0;
        case kStageResult:
            if (const auto* result = handedOver<UploadStageResult>()) OnStageResult(*result);
            return 0;
        case kTaskOver:
            if (const auto* record = handedOver<UploadPathRecord>()) OnTaskOver(record->lessonPath);
            return 0;
        case kProgress:
            if (const auto* progress = handedOver<UploadProgressInfo>()) OnProgress(*progress);
            return 0;
        case kListStage:
            OnListStage(static_cast<int>(static_cast<std::intptr_t>(wParam)));
            return 0;
        case kShowToFront:
            ShowToFront();
            return 0;
        case kShowCover:
            ShowCover();
            return 0;
        case kCancelClick:
            if (const auto* path = handedOver<std::string>()) OnCancelClick(*path);
            return 0;
        case platform::WM_TIMER:
            if (wParam == kAggregateTimer) {
                OnAggregateTimer();
                return 0;
            }
            break;
        case platform::WM_CLOSE:
            Log::Info("uploadlist receive close command");
            show(false);
            Log::Info("uploadlist receive close command end");
            return 0;
        case platform::WM_NCLBUTTONDBLCLK:
            return 0;
        case platform::WM_SYSCOMMAND:
            // Nothing is drawn: a minimised list is a hidden one.
            if (wParam == platform::SC_MINIMIZE) {
                show(false);
                return 0;
            }
            break;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

void TransListUIWnd::onClick(platform::ui::Notification& notification) {
    platform::ui::Control* sender = notification.sender;
    const std::string name = sender->name();
    if (name == "btn_close" || name == "btn_cancel") {
        show(false);
    } else if (name == "btn_min") {
        post(platform::WM_SYSCOMMAND, platform::SC_MINIMIZE);
    } else if (name == "pause") {
        OnPauseClick(sender->userData());
    } else if (name == "resume") {
        OnResumeClick(sender->userData());
    } else if (name == "cancel") {
        auto path = std::make_unique<std::string>(sender->userData());
        platform::Window::postPayload(handle(), kCancelClick, path);
    } else if (name == "course") {
        OnCourseClick(sender->userData());
    }
}

void TransListUIWnd::ShowToFront() {
    // The top edge stays on the screen and the list above the work area's end.
    platform::Rect place = rect();
    const platform::Rect area = WorkArea();
    if (place.y < area.y) {
        place.y = area.y;
        place.height = DefaultHeight(_dpi);
    }
    if (place.y + 10 > area.y + area.height) place.y = area.y + area.height - 10;
    setRect(place);
    show(true);
    setTopmost(true);
    setTopmost(false);
    activate();
}

void TransListUIWnd::OnAddTask(const UploadTaskInfo& task) {
    {
        std::lock_guard lock(_listMutex);
        CUploadListUI* list = List();
        if (list == nullptr) return;
        if (FindRow(task.lessonPath, UploadRow::kCancel) != nullptr) return;
        if (task.userId != GetUserId()) {
            Log::Info("upload list: the task ", task.lessonPath, " is not the user's");
            return;
        }
        const int percent = task.totalBytes > 0 ? static_cast<int>(task.uploadedBytes * 100.0 / task.totalBytes) : 0;
        if (!list->AddUploadItem(
                platform::ui::SkinFiles::variantName("Item_load.xml", platform::ui::SkinFiles::dpiBandSuffix(_dpi)),
                task, percent)) {
            return;
        }
        _items.push_back({task.lessonPath, task.taskState != 0 ? 1 : 0, task.uploadedBytes, task.totalBytes, percent});
        _allDone = 0;
        for (const char* name : {"empty", "emptypic"}) {
            if (platform::ui::Control* control = findControl(name)) control->setVisible(false);
        }
    }
    setTimer(kAggregateTimer, 1000);
}

void TransListUIWnd::OnTaskPreparing(const std::string& path) {
    std::lock_guard lock(_listMutex);
    platform::ui::Control* row = FindRow(path, UploadRow::kCancel);
    if (row == nullptr) return;
    UploadRow view(row);
    if (!view.shown(UploadRow::kCancel) || !view.shown(UploadRow::kPause)) return;
    view.Preparing();
}

void TransListUIWnd::OnProgress(const UploadProgressInfo& progress) {
    std::lock_guard lock(_listMutex);
    platform::ui::Control* row = FindRow(progress.lessonPath, UploadRow::kCancel, true);
    if (row == nullptr) return;
    UploadRow view(row);
    if (!view.shown(UploadRow::kPause)) return;
    view.Progress(progress);
    if (progress.speed < 0) return;
    const std::int64_t total = view.total();
    UpdateItemState(progress.lessonPath, progress.overallPercent, PercentOf(total, progress.overallPercent), total, 1);
}

void TransListUIWnd::OnStageResult(const UploadStageResult& result) {
    std::lock_guard lock(_listMutex);
    platform::ui::Control* row = FindRow(result.lessonPath, UploadRow::kCancel, true);
    if (row == nullptr) return;
    UploadRow view(row);
    if (view.shown(UploadRow::kResume)) return;
    const std::int64_t total = view.total();
    if (result.transStatus == 1) {
        if (result.stageChunk == -2 || result.stageChunk == -1) {
            if (result.stageChunk == -2) {
                view.TextDone();
            } else {
                view.AudioDone();
            }
            UpdateItemState(result.lessonPath, result.overallPercent, PercentOf(total, result.overallPercent), total,
                            1);
        } else if (result.stageChunk >= 0) {
            view.Finished(result.totalSeconds, result.averageSpeed);
            UpdateItemState(result.lessonPath, 100, total, total, 3);
        }
        return;
    }
    if (!view.shown(UploadRow::kPause)) return;
    view.Failed(result.returnCode);
}

void TransListUIWnd::OnTaskOver(const std::string& path) {
    std::lock_guard lock(_listMutex);
    platform::ui::Control* row = FindRow(path, UploadRow::kCancel, true);
    if (row == nullptr) return;
    UploadRow view(row);
    if (view.shown(UploadRow::kResume)) return;
    view.FinishedWithoutFigures();
    const std::int64_t total = view.total();
    UpdateItemState(path, 100, total, total, 3);
}

void TransListUIWnd::UpdateItemState(const std::string& path, int percent, std::int64_t done, std::int64_t total,
                                     int state) {
    for (ItemState& item : _items) {
        if (item.path != path) continue;
        item.state = state;
        item.done = done;
        item.total = total;
        item.percent = percent;
    }
}

void TransListUIWnd::OnPauseClick(const std::string& path) {
    if (path.empty()) return;
    {
        std::lock_guard lock(_listMutex);
        platform::ui::Control* row = FindRow(path, UploadRow::kPause);
        if (row == nullptr) return;
        UploadRow view(row);
        SendUploadControl(path, 0);
        view.Paused();
        const std::int64_t total = view.total();
        UpdateItemState(path, view.percent(), PercentOf(total, view.percent()), total, 0);
    }
    RaiseUploadFloat(false);
}

void TransListUIWnd::OnResumeClick(const std::string& path) {
    if (path.empty()) return;
    {
        std::lock_guard lock(_listMutex);
        platform::ui::Control* row = FindRow(path, UploadRow::kResume);
        if (row == nullptr) return;
        UploadRow view(row);
        view.Preparing();
        SendUploadControl(path, 1);
        const std::int64_t total = view.total();
        UpdateItemState(path, view.percent(), PercentOf(total, view.percent()), total, 1);
    }
    RaiseUploadFloat(true);
}

void TransListUIWnd::OnCancelClick(const std::string& path) {
    if (path.empty()) return;
    std::string type;
    std::string question;
    bool running = false;
    {
        std::lock_guard lock(_listMutex);
        platform::ui::Control* row = FindRow(path, UploadRow::kCancel);
        if (row == nullptr) return;
        const UploadRow view(row);
        if (view.shown(UploadRow::kTextPending)) {
            type = "0";
            question = "取消上传后，已录制课程不能进行观看";
        } else if (view.shown(UploadRow::kAudioPending)) {
            type = "1";
            question = "取消后则不能播放录音和视频";
        } else if (view.shown(UploadRow::kVideoPending)) {
            type = "2";
            question = "取消后则不能播放视频";
        }
        running = !view.shown(UploadRow::kResume);
    }
    if (!type.empty()) {
        if (running) SendQuickPause(path, 0);
        const int answer = ShowMessageBox(handle(), "提示", question);
        if (running) SendQuickPause(path, 1);
        if (answer == 0) return;
    }
    std::string lessonId;
    {
        // The box ran the window's messages: the row may have finished or
        // gone with a log-out meanwhile.
        std::lock_guard lock(_listMutex);
        platform::ui::Control* row = FindRow(path, UploadRow::kCancel, true);
        if (row == nullptr) {
            Log::Info("upload list: the cancel of ", path, " is dropped: the row finished or went");
            return;
        }
        UploadRow view(row);
        if (type == "0") view.child(UploadRow::kCourse)->setEnabled(false);
        view.Cancelled();
        SendUploadControl(path, 2);
        const std::int64_t total = view.total();
        const int percent = view.percent();
        UpdateItemState(path, percent, PercentOf(total, percent), total - PercentOf(total, 100 - percent), 2);
        lessonId = view.lessonId();
    }
    RaiseUploadFloat(false);
    const Poco::JSON::Object answer = CancelCourseUpload({{"weikeClientId", lessonId}, {"type", type}});
    if (answer.has("code")) Log::Info("cancel upload answered ", answer.get("code").toString());
}

void TransListUIWnd::OnCourseClick(const std::string& lessonId) {
    std::string address;
    lumo::app::GetUIConfigString("getQrcodeWeikeUrl", &address);
    Poco::JSON::Object data;
    data.set("weikeurl", address + lessonId);
    NotifyPeer(WebClientPort, "openweikeurl", 60009, data);
}

void TransListUIWnd::PauseAll() {
    std::lock_guard lock(_listMutex);
    CUploadListUI* list = List();
    if (list == nullptr) return;
    for (const auto& row : list->children()) {
        UploadRow view(row.get());
        if (!view.shown(UploadRow::kPause)) continue;
        view.HeldByAll(true);
        SendUploadControl(view.path(), 0);
        const std::int64_t total = view.total();
        UpdateItemState(view.path(), view.percent(), PercentOf(total, view.percent()), total, 0);
    }
}

void TransListUIWnd::ResumeAll() {
    std::lock_guard lock(_listMutex);
    CUploadListUI* list = List();
    if (list == nullptr) return;
    for (const auto& row : list->children()) {
        UploadRow view(row.get());
        if (!view.shown(UploadRow::kResume)) continue;
        view.HeldByAll(false);
        SendUploadControl(view.path(), 1);
        const std::int64_t total = view.total();
        UpdateItemState(view.path(), view.percent(), PercentOf(total, view.percent()), total, 1);
    }
}

void TransListUIWnd::ResetList() {
    CloseMessageBox();
    {
        std::lock_guard lock(_listMutex);
        if (CUploadListUI* list = List()) {
            while (!list->children().empty()) list->remove(list->children().back().get());
        }
        ShowEmpty("当前没有文件上传哦~", true);
        _items.clear();
    }
    platform::Window::postMessage(_mainWindow, kOverallProgress, 0, 0);
    show(false);
}

void TransListUIWnd::OnListStage(int value) {
    std::lock_guard lock(_listMutex);
    CUploadListUI* list = List();
    if (list != nullptr && !list->children().empty()) return;
    if (value == -1) {
        ShowEmpty("上传列表数据获取中...", false);
    } else {
        ShowEmpty("当前用户无上传任务", true);
    }
}

void TransListUIWnd::ShowEmpty(const std::string& text, bool picture) {
    if (platform::ui::Control* empty = findControl("empty")) {
        empty->setText(text);
        empty->setVisible(true);
    }
    if (picture) {
        if (platform::ui::Control* emptyPicture = findControl("emptypic")) emptyPicture->setVisible(true);
    }
}

void TransListUIWnd::GetUploadCounts(int* running, int* paused) const {
    std::lock_guard lock(_listMutex);
    const CUploadListUI* list = List();
    if (list == nullptr) return;
    for (const auto& row : list->children()) {
        const UploadRow view(row.get());
        if (view.shown(UploadRow::kPause)) ++*running;
        if (view.shown(UploadRow::kResume)) ++*paused;
    }
}

void TransListUIWnd::OnUploadControlResult(const std::string& path, int controlType, int result) {
    Log::Debug("uploadControlRes ", path, " ", controlType, " ", result);
}

void TransListUIWnd::OnAggregateTimer() {
    bool allDone = true;
    int pending = 0;
    int noneRunning = 1;
    std::int64_t sumDone = 0;
    std::int64_t sumTotal = 1;
    int allDoneFlag = 0;
    {
        std::lock_guard lock(_listMutex);
        for (const ItemState& item : _items) {
            if (item.state == 0 || item.state == 1) {
                allDone = false;
                pending = 1;
            }
            if (item.state == 1) noneRunning = 0;
            sumDone += item.done;
            sumTotal += item.total;
        }
        if (!_items.empty() && allDone) _allDone = 1;
        if (allDone) {
            _items.clear();
            killTimer(kAggregateTimer);
        }
        allDoneFlag = _allDone;
        _allDone = 0;
    }
    RaiseUploadFloat(noneRunning == 0);
    const auto percent =
        static_cast<platform::WParam>(static_cast<int>(sumDone * 100.0 / static_cast<double>(sumTotal)));
    const auto bits = static_cast<platform::LParam>((allDoneFlag << 12) | (pending << 8) | noneRunning);
    platform::Window::postMessage(_mainWindow, kOverallProgress, percent, bits);
}

void TransListUIWnd::ShowCover() {
    try {
        CPopWnd cover(handle());
        cover.showModal();
    } catch (const std::exception& e) {
        Log::Error("no cover: ", e.what());
    }
}

void TransListUIWnd::SendUploadControl(const std::string& path, int controlType) const {
    Poco::JSON::Object data;
    data.set("weike", path);
    data.set("controltype", controlType);
    NotifyPeer(UploadToolPort, "uploadControl", 60009, data);
}

void TransListUIWnd::SendQuickPause(const std::string& path, int pauseType) const {
    Poco::JSON::Object hold;
    hold.set("weike", path);
    hold.set("pausetype", pauseType);
    NotifyPeer(UploadToolPort, "quickpause", 60009, hold);
    Poco::JSON::Object status;
    status.set("uploadStatus", pauseType == 1);
    status.set("uploadProcessValue", 0);
    status.set("uploadUserId", GetUserId());
    NotifyPeer(WebClientPort, "uploadStatus", 60009, status);
}

void TransListUIWnd::RaiseUploadFloat(bool uploading) const {
    UploadFloatEventArgs args("", uploading ? 0 : -100);
    EventHub::Instance()->UploadFloatEvent().notify(nullptr, args);
}

void TransListUIWnd::describe(Json::Value& state) const {
    UIWindow::describe(state);
    Json::Value& list = state["uploadlist"];
    list["userId"] = GetUserId();
    list["items"] = Json::arrayValue;
    std::lock_guard lock(_listMutex);
    for (const ItemState& item : _items) {
        Json::Value entry;
        entry["path"] = item.path;
        entry["state"] = item.state;
        entry["done"] = static_cast<Json::Int64>(item.done);
        entry["total"] = static_cast<Json::Int64>(item.total);
        entry["percent"] = item.percent;
        list["items"].append(entry);
    }
}
