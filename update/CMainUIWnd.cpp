#include "update/CMainUIWnd.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/log/LogFront.h"
#include "platform/Process.h"
#include "transfer/trabex.h"
#include "update/Installation.h"
#include "update/ProductSite.h"
#include "update/UpdateCheck.h"
#include "update/UpdaterSettings.h"

namespace {

// A change for the window's controls, posted from another thread.
constexpr platform::MessageId kApplyChange = platform::WM_USER + 301;
using Change = std::function<void(CMainUIWnd&)>;

std::atomic<CMainUIWnd*> g_window{nullptr};
std::atomic<platform::WindowHandle> g_handle{0};

constexpr const char* kRed = "#FFe52a2a";

bool IsFile(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// The shell's "open" of the product's web site: the desktop's opener when
// there is one.
void OpenProductSite() {
    try {
        platform::Process::spawn({"xdg-open", ProductSiteUrl()});
    } catch (const std::system_error& e) {
        Log::Info("no opener for ", ProductSiteUrl(), ": ", e.what());
    }
}

}  // namespace

CMainUIWnd::CMainUIWnd(RunMode mode)
    : _checkHolder([](TaskHolder& holder) { return new CheckUpdateRunnable(holder); }) {
    SetRunMode(mode);
    g_window.store(this);
}

CMainUIWnd::~CMainUIWnd() {
    g_handle.store(0);
    g_window.store(nullptr);
}

CMainUIWnd* CMainUIWnd::Instance() { return g_window.load(); }

void CMainUIWnd::Post(std::function<void(CMainUIWnd&)> change) {
    auto payload = std::make_unique<Change>(std::move(change));
    platform::Window::postPayload(g_handle.load(), kApplyChange, payload);
}

std::string CMainUIWnd::windowClassName() const { return IsSilentVariant() ? "CMainUIWnd" : "Lumora更新"; }

platform::ui::Control* CMainUIWnd::Find(const std::string& name) { return findControl(name); }

void CMainUIWnd::SetTip(const std::string& text) {
    if (auto* tip = Find("process_tip")) tip->setText(text);
}

void CMainUIWnd::SetRedTip(const std::string& text, bool markup) {
    if (auto* tip = Find("process_tip")) {
        if (markup) tip->setAttribute("showhtml", "true");
        tip->setText(text);
        tip->setAttribute("textcolor", kRed);
    }
}

void CMainUIWnd::ShowBar() {
    for (const char* name : {"processBar_Background", "processBar_Foreground"}) {
        if (auto* bar = Find(name)) bar->setVisible(true);
    }
}

void CMainUIWnd::SetBarWidth(int width) {
    if (auto* bar = Find("processBar")) bar->setFixedWidth(width);
}

void CMainUIWnd::StartInstallation(bool fromRecord) {
    if (fromRecord) {
        ShowBar();
        SetBarWidth(64000);
    }
    SetTip("下载完成，正在安装..");
    _installHolder = std::make_unique<TaskHolder>(
        [snapshot = TheInstallMap()](TaskHolder&) { return new InstallUpdateRunnable(snapshot); });
    Log::Info("Starting install update...");
    StartTask(*_installHolder);
    if (auto* enabled = Find("closebtnEnable")) enabled->setVisible(false);
    if (auto* disabled = Find("closebtnDisabled")) disabled->setVisible(true);
}

void CMainUIWnd::ShowCompletion() {
    if (auto* panel = Find("processPanel")) panel->setVisible(false);
    if (auto* panel = Find("completePanel")) panel->setVisible(true);
}

void CMainUIWnd::notify(platform::ui::Notification& notification) {
    if (notification.type == "windowinit") {
        OnWindowInit();
    } else if (notification.type == "click" && notification.sender != nullptr) {
        OnClick(notification.sender->name());
    } else if (notification.type == "link" && !IsSilentVariant()) {
        OpenProductSite();
    }
    UIWindow::notify(notification);
}

void CMainUIWnd::OnWindowInit() {
    g_handle.store(handle());
    UpdaterSettings settings;
    ReadUpdaterSettings(settings);
    if (auto* title = Find("windowTitle")) title->setText(settings.product.title + "-自动更新");
    SetTip("正在检测更新...");
    StartTask(_checkHolder);
    _startsHidden = IsSilentVariant() || settings.settings.updateMode != 0 || GetRunMode() == RunMode::kDownload;
    if (_startsHidden) show(false);
}

void CMainUIWnd::OnClick(const std::string& name) {
    if (name == "closebtnEnable") {
        trabex_destroy();
        close(1);
    } else if (name == "finishbtn") {
        UpdaterSettings settings;
        ReadUpdaterSettings(settings);
        if (IsFile(settings.product.launcher)) {
            RunProgram(settings.product.launcher, 1, false);
        } else {
            Log::Info("Launcher file : ", settings.product.launcher, " not exist !");
        }
        close(1);
    }
}

void CMainUIWnd::OnUpdateCommand() {
    SetRunMode(RunMode::kUpdate);
    _startsHidden = false;
    show(true);
    activate();
    setTopmost(true);
}

CMainUIWnd::Point CMainUIWnd::ScreenPoint(Point client) const {
    const platform::Rect place = rect();
    return {place.x + client.x, place.y + client.y};
}

void CMainUIWnd::OnButtonDown(Point client) {
    _pressPoint = _lastPoint = ScreenPoint(client);
    _buttonDown = true;
}

void CMainUIWnd::OnMouseMove(Point client) {
    const Point cursor = ScreenPoint(client);
    if (_buttonDown && (std::abs(cursor.x - _pressPoint.x) > 2 || std::abs(cursor.y - _pressPoint.y) > 2)) {
        _dragging = true;
    }
    if (_dragging) {
        const platform::Rect place = rect();
        setRect({place.x + cursor.x - _lastPoint.x, place.y + cursor.y - _lastPoint.y, place.width, place.height});
        setTopmost(true);
        _lastPoint = cursor;
    }
}

void CMainUIWnd::OnButtonUp() {
    _buttonDown = false;
    if (_dragging) {
        _dragging = false;
        _pressPoint = _lastPoint = {};
    }
}

platform::LResult CMainUIWnd::handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
    const Point client{platform::PointParamX(lParam), platform::PointParamY(lParam)};
    switch (id) {
        case kApplyChange:
            if (wParam != 0) (*reinterpret_cast<Change*>(wParam))(*this);
            return 0;
        case platform::WM_LBUTTONDOWN:
            OnButtonDown(client);
            break;
        case platform::WM_MOUSEMOVE:
            OnMouseMove(client);
            break;
        case platform::WM_LBUTTONUP:
            OnButtonUp();
            break;
        case kUpdateCommand:
            if (!IsSilentVariant()) OnUpdateCommand();
            break;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}
