#include "service/mainframe/UpdateCommands.h"

#include <Poco/Delegate.h>
#include <Poco/File.h>
#include <unistd.h>

#include <optional>
#include <sstream>

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"
#include "common/runtime/ThreadBase.h"
#include "service/core/Monitors.h"
#include "service/core/config/ServiceConfig.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/core/processes/WebUIProcess.h"
#include "service/core/update/ReleaseUpdate.h"
#include "service/core/update/UpdateLaunch.h"
#include "service/core/update/UpdateRunnables.h"
#include "service/events/EventHub.h"
#include "service/mainframe/CompanionLink.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/windows/ReleaseUpdateUIWnd.h"
#include "service/windows/UpdateUIWnd.h"

namespace {

constexpr int kStartupCheck = 0;
constexpr int kRequestedCheck = 1;

// The update client's install record: a downloaded update waits.
std::string InstallRecordPath() {
    std::wstring folder;
    return lumo::app::WideToMultiByte(
        lumo::app::ResolveRelativePath(lumo::app::GetModuleDirW(folder), L"./update/info.json"), lumo::app::CP_ACP);
}

bool InstallRecordExists() {
    try {
        return Poco::File(InstallRecordPath()).exists();
    } catch (const Poco::Exception&) {
        return false;
    }
}

// The request for the log: the ticket is a secret.
std::string WithoutTicket(Poco::JSON::Object data) {
    if (data.has("tgt")) data.set("tgt", "***");
    std::ostringstream text;
    data.stringify(text);
    return text.str();
}

}  // namespace

UpdateCommands::UpdateCommands(SessionState& session, Toolbars& toolbars, CompanionLink& companions)
    : _session(session), _toolbars(toolbars), _companions(companions) {}

UpdateCommands::~UpdateCommands() { Stop(); }

void UpdateCommands::Start(platform::WindowHandle owner, int dpi) {
    _owner = owner;
    _dpi = dpi;
    EventHub::Instance()->UpdateEvent() += Poco::delegate(this, &UpdateCommands::OnUpdateEvent);
    EventHub::Instance()->ReleaseUpdateEvent() += Poco::delegate(this, &UpdateCommands::OnReleaseUpdateEvent);
    _subscribed = true;
    if (GetModle() != 1) return;
    StartCheck(kStartupCheck);
    std::lock_guard lock(_threadMutex);
    _silentThread = std::make_unique<ThreadBase>(new SilenceUpdateRunnable);
    _silentThread->Start();
}

void UpdateCommands::Stop() {
    _stopped = true;
    {
        // A check's thread that shows the prompt ends with its window. It
        // shows it inside the event's call, which holds the subscription:
        // the prompt goes first, or leaving the event would wait for it.
        std::lock_guard lock(_promptMutex);
        if (_prompt != nullptr) _prompt->close();
    }
    if (_subscribed.exchange(false)) {
        EventHub::Instance()->UpdateEvent() -= Poco::delegate(this, &UpdateCommands::OnUpdateEvent);
        EventHub::Instance()->ReleaseUpdateEvent() -= Poco::delegate(this, &UpdateCommands::OnReleaseUpdateEvent);
    }
    std::unique_ptr<ThreadBase> check;
    std::unique_ptr<ThreadBase> silent;
    std::unique_ptr<ThreadBase> release;
    std::list<std::unique_ptr<ThreadBase>> ending;
    {
        std::lock_guard lock(_threadMutex);
        check = std::move(_updateThread);
        silent = std::move(_silentThread);
        release = std::move(_releaseThread);
        ending = std::move(_endingReleases);
    }
    // The threads' destructors stop and join them.
}

void UpdateCommands::CreateWindows(platform::WindowHandle owner) {
    try {
        _releaseWindow = std::make_unique<ReleaseUpdateUIWnd>(owner);
        _release = _releaseWindow.get();
    } catch (const std::exception& e) {
        Log::Error("the firmware upgrade window cannot be built: ", e.what());
    }
}

void UpdateCommands::CloseWindows() {
    _release = nullptr;
    if (_releaseWindow && _releaseWindow->exists()) _releaseWindow->destroy();
}

bool UpdateCommands::OnReleaseUpdate(const UDPEventArgs& args) {
    ReleaseUpdateUIWnd* window = _release;
    if (window == nullptr || !window->IsIdle()) return true;
    try {
        const Poco::JSON::Object data = args.GetDataObject();
        const std::string url = data.getValue<std::string>("releaseUrl");
        const std::string name = data.getValue<std::string>("releaseName");
        const std::string version = data.getValue<std::string>("releaseVersion");
        const int hardType = data.getValue<int>("hardType");
        if (!IsReleaseRequestSafe(url, name)) {
            Log::Warning("releaseUpdate refused: the package must be a file name and an http(s) address");
            return true;
        }
        window->ShowUpgradeInfo("您正在下载", version, hardType);
        std::lock_guard lock(_threadMutex);
        if (_stopped) return true;
        // A download that was given up may still be ending: it is joined later.
        if (_releaseThread) _endingReleases.push_back(std::move(_releaseThread));
        _endingReleases.remove_if([](const std::unique_ptr<ThreadBase>& thread) { return !thread->isRunning(); });
        _releaseThread = std::make_unique<ThreadBase>(new ReleaseUpdateRunnable(url, name, [this] {
            if (ReleaseUpdateUIWnd* shown = _release) shown->DownloadFailed();
        }));
        _releaseThread->Start();
    } catch (const std::exception&) {
        // A missing key ends the request; the frame's end line follows.
    }
    return true;
}

void UpdateCommands::OnReleaseUpdateEvent(const void*, ReleaseUpdateEventArgs& args) {
    if (ReleaseUpdateUIWnd* window = _release) window->UpdateProgress(args.GetTotal(), args.GetDone());
}

void UpdateCommands::StartCheck(int kind) {
    _updateCheckRunning = 1;
    std::unique_ptr<ThreadBase> previous;
    std::lock_guard lock(_threadMutex);
    if (_stopped) {
        _updateCheckRunning = 0;
        return;
    }
    previous = std::move(_updateThread);
    _updateThread = std::make_unique<ThreadBase>(new CheckUpdateRunnable(kind, [this] { _updateCheckRunning = 0; }));
    _updateThread->Start();
}

bool UpdateCommands::OnUpdate(const UDPEventArgs& args) {
    if (_updateCheckRunning != 0) return false;
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("install")) {
        const bool install = data.get("install").convert<bool>();
        _session.WriteStartInfo(data);
        Log::Info("updateAbot", WithoutTicket(data));
        if (install) {
            const std::string record = InstallRecordPath();
            Log::Info("updateAbot", record);
            if (InstallRecordExists()) {
                // The update would end the recorder host with the lesson.
                if (_session.IsRecording()) {
                    Log::Warning("update not installed: a recording runs");
                    return false;
                }
                HandOverToUpdater();
            }
        }
        return false;
    }
    if (ShowExistingPrompt()) return false;
    StartCheck(kRequestedCheck);
    return true;
}

void UpdateCommands::OnUpdateEvent(const void*, UpdateEventArgs& args) {
    if (_session.IsRecording()) {
        Log::Info("update answer left: a recording runs");
        return;
    }
    if (args.GetRequester() != kStartupCheck) {
        if (args.GetRequester() == kRequestedCheck) BeginUpdate(args);
        return;
    }
    if (!args.HasUpdate()) return;
    // A start by another product (wyn) leaves the installation to a
    // normal start.
    const bool otherProduct = _session.WynMode();
    if (InstallRecordExists()) {
        if (!otherProduct) HandOverToUpdater();
    } else if (otherProduct || !args.Enforce()) {
        StartUpdaterDownload();
    } else {
        BeginUpdate(args);
    }
}

int UpdateCommands::BeginUpdate(const UpdateEventArgs& args) {
    _companions.BeginUpdate(args, [this] { _toolbars.PostDisplayState(false, 1, -1); });
    ShowPrompt(args);
    return 0;
}

void UpdateCommands::HandOverToUpdater() {
    {
        std::lock_guard lock(_session.stateMutex);
        WebUIProcess::Instance().Stop();
        _session.quitting = true;
    }
    _toolbars.PostDisplayState(false, 1, -1);
    Log::Info("kill process");
    KillProcessByName("Wardel.exe");
    KillProcessByName("Sendrel.exe");
    Log::Info("Start update ");
    SendUpdateCommandToUpdater();
    Log::Info("end update ");
    KillProcessById(::getpid());
}

bool UpdateCommands::ShowExistingPrompt() {
    std::lock_guard lock(_promptMutex);
    if (_prompt == nullptr || !_prompt->exists()) return false;
    _prompt->show(true);
    _prompt->activate();
    return true;
}

void UpdateCommands::ShowPrompt(const UpdateEventArgs& args) {
    if (_stopped) return;
    std::optional<UpdateUIWnd> built;
    try {
        built.emplace(_owner, WebUIProcess::Instance().GetProcessId(), args.Enforce(), args.HasUpdate(), _dpi);
    } catch (const std::exception& e) {
        Log::Error("the update prompt cannot be built: ", e.what());
        return;
    }
    UpdateUIWnd& prompt = *built;
    const auto monitors = EnumMonitors();
    if (!monitors.empty()) {
        const MonitorRect& first = monitors.front();
        prompt.centerIn({first.left, first.top, first.right - first.left, first.bottom - first.top});
    }
    {
        std::lock_guard lock(_promptMutex);
        // A stop that came after the first look closed no prompt: none is shown.
        if (_stopped) return;
        _prompt = &prompt;
    }
    Log::Info("update prompt shown: hasUpdate ", args.HasUpdate(), " enforce ", args.Enforce());
    prompt.showModal();
    std::lock_guard lock(_promptMutex);
    _prompt = nullptr;
}
