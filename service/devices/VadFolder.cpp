#include "service/devices/VadFolder.h"

#include <sys/time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/log/LogFront.h"
#include "service/core/paths/DataPaths.h"

namespace fs = std::filesystem;

std::string SlideImageName(std::time_t seconds, int milliseconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    std::snprintf(name, sizeof name, "%4d%02d%02d%02d%02d%02d%03d.png", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
    return name;
}

std::string SlideImageName() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return SlideImageName(now.tv_sec, static_cast<int>(now.tv_usec / 1000));
}

std::string MakeSlideImagePath() { return GetCourseVadDir() + "/" + SlideImageName(); }

// The presentation application runs as the teacher, like the service: the
// owner's full access is all it needs. The folder is never opened to others.
int GrantFolderAccess(const std::string& path) {
    Log::Info("judge ppt path right: ", path);
    try {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
        return 1;
    } catch (const std::exception& e) {
        Log::Error("PptRegEdit::open path right error! : ", path, " ", e.what());
        return 0;
    }
}

bool PrepareVadFolder() {
    const std::string folder = GetCourseVadDir();
    try {
        fs::create_directories(folder);
        GrantFolderAccess(folder);
        const std::string list = GetCourseVadJsonPath();
        if (!fs::exists(list)) {
            std::ofstream create(list, std::ios::app);
            if (!create) Log::Error("the picture list cannot be created: ", list);
        }
    } catch (const std::exception& e) {
        Log::Error("the picture folder cannot be prepared: ", folder, " ", e.what());
    }
    return true;
}
