#include "service/mainframe/PptFollowing.h"

#include <Poco/Delegate.h>
#include <Poco/JSON/Object.h>

#include <array>
#include <filesystem>

#include "common/log/LogFront.h"
#include "service/core/paths/DataPaths.h"
#include "service/devices/Slidewire.h"
#include "service/devices/VadJsonFile.h"
#include "service/events/EventHub.h"

namespace {

constexpr std::size_t kTimeNameLength = 17;

// The picture's time name: the 17 characters after the path's last
// separator (from the start when it has none).
std::string TimeName(const std::string& imagePath) {
    const std::size_t slash = imagePath.find_last_of("/\\");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return imagePath.substr(start, kTimeNameLength);
}

}  // namespace

PptFollowing::PptFollowing(Hooks hooks) : _hooks(std::move(hooks)) {}

PptFollowing::~PptFollowing() { Stop(); }

void PptFollowing::Start() {
    PptBindEvent::Instance().SetCaptureSettings(_hooks.captureSettings);
    if (!_subscribed) {
        EventHub::Instance()->PptEvent() += Poco::delegate(this, &PptFollowing::OnPptEvent);
        _subscribed = true;
    }
    _thread.Start([this] { PPTEventThread(); });
}

void PptFollowing::Stop() {
    {
        std::lock_guard<std::mutex> guard(_queueMutex);
        _stopping = true;
    }
    _queued.notify_all();
    _thread.Stop();
    if (_subscribed) {
        EventHub::Instance()->PptEvent() -= Poco::delegate(this, &PptFollowing::OnPptEvent);
        _subscribed = false;
        PptBindEvent::Instance().UnInit();
    }
}

void PptFollowing::QueueFollow(bool follow) {
    std::lock_guard<std::mutex> guard(_queueMutex);
    _pptQueryQueue.push_back(follow);
    _queued.notify_one();
}

void PptFollowing::QueryCurrentNow() { PptBindEvent::Instance().QueryCurrentPpt(true); }

void PptFollowing::PPTEventThread() {
    Log::Info("PPTEventThread");
    PptBindEvent::Instance().Init();
    for (;;) {
        bool follow = false;
        {
            std::unique_lock<std::mutex> guard(_queueMutex);
            _queued.wait(guard, [this] { return _stopping || !_pptQueryQueue.empty(); });
            if (_stopping) return;
            follow = _pptQueryQueue.front();
            _pptQueryQueue.pop_front();
        }
        Log::Info("PPTEventThread follow ", follow ? 1 : 0);
        PptBindEvent::Instance().QueryCurrentPpt(follow);
    }
}

void PptFollowing::OnPptEvent(const void*, PptEventArgs& args) {
    const PptNotice notice = ReadPptNotice(args.GetNotice());
    const std::string imagePath = args.GetImagePath();
    _hooks.setPptExists(notice.onShow);
    if (!notice.onShow) return;
    const std::string name = TimeName(imagePath);
    if (notice.index == 0) return;
    std::array<char, kSlideFullNameSize> fullName{};
    PptControlGetFullName(fullName.data());
    if (!std::filesystem::exists(imagePath)) {
        Log::Warning("the slide's picture is missing, no line for it: ", imagePath);
        return;
    }
    Poco::JSON::Object line;
    line.set("anime", notice.anime);
    line.set("imageType", "ppt");
    line.set("index", notice.index);
    line.set("thumbname", name + ".png");
    line.set("time", _hooks.elapsed());
    VadJsonFile(GetCourseVadJsonPath()).Append(line);
    _hooks.postSlideShown(notice.followFlag == 1 ? 1 : 0);
}
