#include "service/core/paths/LocalDataCleanup.h"

#include <Poco/Util/Timer.h>
#include <Poco/Util/TimerTaskAdapter.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <vector>

#include "common/log/LogFront.h"
#include "service/core/config/ServiceConfig.h"
#include "service/core/paths/DataPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned long long kRoomThreshold = 1024ULL * 1024 * 1024;
constexpr long long kDaySeconds = 86400;

bool IsCourseFolderName(const std::string& name) {
    return name.size() == 14 && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Whole seconds since the folder last changed; 0 for a time in the future.
long long AgeSeconds(const fs::path& folder) {
    const auto changed = fs::last_write_time(folder);
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::now() - changed);
    return std::max<long long>(age.count(), 0);
}

std::vector<fs::path> CourseFolders(const fs::path& root) {
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        if (entry.is_directory() && IsCourseFolderName(entry.path().filename().string())) {
            folders.push_back(entry.path());
        }
    }
    return folders;
}

void CleanRoot(const std::string& root, int keepDays, const std::function<bool(const std::string&)>& enoughRoom,
               const std::atomic<bool>& stop) {
    std::error_code error;
    if (!fs::is_directory(root, error)) return;
    std::vector<fs::path> folders = CourseFolders(root);
    const fs::path current = GetCourseDir();
    for (int days = keepDays; days >= 1 && !stop; --days) {
        for (auto it = folders.begin(); it != folders.end() && !stop;) {
            if (*it != current && AgeSeconds(*it) > days * kDaySeconds) {
                fs::remove_all(*it);
                Log::Info("FREELOCALDATA|delete file:", it->string());
                it = folders.erase(it);
            } else {
                ++it;
            }
        }
        if (enoughRoom(root)) return;
    }
}

}  // namespace

bool HasEnoughFreeSpace(std::string root) {
    struct statvfs space {};
    if (::statvfs(root.c_str(), &space) != 0) return true;
    return static_cast<unsigned long long>(space.f_bavail) * space.f_frsize > kRoomThreshold;
}

void FreeLocalData(const std::function<bool(const std::string&)>& enoughRoom, const std::atomic<bool>& stop) {
    const int keepDays = GetDataKeepDays();
    const std::list<std::string> roots = GetLocalDataList();
    Log::Info(L"FREELOCALDATA|begin");
    if (keepDays <= 0) {
        Log::Info("FREELOCALDATA|no DataKeepDays, nothing deleted");
        return;
    }
    for (const std::string& root : roots) {
        try {
            CleanRoot(root, keepDays, enoughRoom, stop);
        } catch (const fs::filesystem_error& e) {
            Log::Info("FreeLocalData::Poco Exception:", e.what());
        }
    }
}

LocalDataCleanup::LocalDataCleanup() : _dailyTimer(std::make_unique<Poco::Util::Timer>()) {}

LocalDataCleanup::~LocalDataCleanup() { Stop(); }

void LocalDataCleanup::ScheduleDailyTask(int hour, int minute, int second) {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    today.tm_hour = hour;
    today.tm_min = minute;
    today.tm_sec = second;
    today.tm_isdst = -1;
    const std::time_t at = std::mktime(&today);
    Log::Info(L"checkTime:", static_cast<long long>(at), L"h-", hour, L"m-", minute, L"s-", second);
    _dailyTimer->scheduleAtFixedRate(
        new Poco::Util::TimerTaskAdapter<LocalDataCleanup>(*this, &LocalDataCleanup::OnDailyTask),
        Poco::Timestamp::fromEpochTime(at), kDaySeconds * 1000);
}

void LocalDataCleanup::OnDailyTask(Poco::Util::TimerTask&) { StartFreeLocalDataThread(); }

void LocalDataCleanup::StartFreeLocalDataThread() {
    std::lock_guard lock(_mutex);
    if (_running) return;
    _running = true;
    _thread.Start([this] {
        // A run that throws ends too, and the next day's may start.
        struct Done {
            std::atomic<bool>& running;
            ~Done() { running = false; }
        } done{_running};
        FreeLocalData(HasEnoughFreeSpace, _stop);
    });
}

void LocalDataCleanup::Stop() {
    _dailyTimer->cancel(true);
    std::lock_guard lock(_mutex);
    _stop = true;
    _thread.Stop();
    _thread.Rearm();
    _stop = false;
}
