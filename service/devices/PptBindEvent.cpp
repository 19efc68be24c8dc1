#include "service/devices/PptBindEvent.h"

#include <cstring>
#include <filesystem>

#include "common/log/LogFront.h"
#include "service/core/paths/DataPaths.h"
#include "service/devices/Slidewire.h"
#include "service/devices/VadFolder.h"
#include "service/events/EventHub.h"

PptNotice ReadPptNotice(const PptEventArgs::Notice& notice) {
    // The record may come unaligned: every field is copied out, never
    // read in place.
    PptNotice read;
    std::memcpy(&read.slide, notice.data() + kSlideMessageSlideOffset, sizeof read.slide);
    read.followFlag = notice[kSlideMessageOnShowOffset];
    read.onShow = read.followFlag != 0;
    if (read.slide != nullptr) {
        SlideRecord slide;
        std::memcpy(&slide, read.slide, sizeof slide);
        read.index = slide.index;
        read.anime = slide.anime;
    }
    return read;
}

PptBindEvent& PptBindEvent::Instance() {
    static PptBindEvent binding;
    return binding;
}

bool PptBindEvent::InitControl() {
    try {
        Log::Info("start ppt control init");
        if (!PptControlInit()) {
            Log::Error("ppt control init failed!");
            return false;
        }
        Log::Info("ppt control init success");
        _initialised = true;
        RegisterMessageListener(&PptBindEvent::OnFunPptMessage);
        Log::Info("PptBindEvent::OnFunPptMessage", reinterpret_cast<const void*>(&PptBindEvent::OnFunPptMessage));
        _follow = false;
        return true;
    } catch (const std::exception& e) {
        Log::Error("ppt control exception", e.what());
        return false;
    }
}

bool PptBindEvent::UnInitControl() {
    try {
        PptControlUnInit();
        _initialised = false;
        _follow = false;
        return true;
    } catch (const std::exception& e) {
        Log::Error("ppt control exception", e.what());
        return false;
    }
}

void PptBindEvent::QueryCurrentPpt(bool follow) {
    _follow = follow;
    if (_initialised && _follow) CurrentPptInfo();
}

void PptBindEvent::SetCaptureSettings(std::function<CaptureSettings()> settings) {
    std::lock_guard<std::mutex> guard(_settingsMutex);
    _settings = std::move(settings);
}

void PptBindEvent::OnFunPptMessage(const unsigned char* message) { Instance().OnMessage(message); }

void PptBindEvent::OnMessage(const unsigned char* message) {
    Log::Info("receive ppt msg");
    if (message == nullptr) return;
    CaptureSettings settings;
    {
        std::lock_guard<std::mutex> guard(_settingsMutex);
        if (_settings) settings = _settings();
    }
    if (settings.isDecreasePic || settings.capturePaused) {
        Log::Info("ppt msg dropped: ", settings.isDecreasePic ? "no slide pictures" : "slide pictures paused");
        return;
    }
    const int saveMode = settings.isCompressPic ? 2 : 1;
    if (!_initialised || !_follow) {
        Log::Info("ppt msg dropped: not following");
        return;
    }

    const std::string path = MakeSlideImagePath();
    try {
        if (!std::filesystem::is_directory(GetCourseVadDir())) {
            Log::Info("PPT Path not exist:", path);
            return;
        }
    } catch (const std::exception&) {
        Log::Info("PPT Path not exist:", path);
        return;
    }
    Log::Info("PPT image path:", path);

    PptEventArgs::Notice notice;
    std::memcpy(notice.data(), message, notice.size());
    if (const PptNotice read = ReadPptNotice(notice); read.onShow) {
        PptControlSavePng(read.slide, path.c_str(), saveMode);
    }
    PptEventArgs args(notice, path);
    EventHub::Instance()->PptEvent().notify(this, args);
}
