#include "service/core/paths/DataPaths.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/JSON/Object.h>
#include <Poco/Net/SocketAddress.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/app/CacheFolder.h"
#include "common/app/CodePage.h"
#include "common/app/LessonFolder.h"
#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"
#include "common/runtime/UDPSender.h"
#include "common/runtime/UdpJsonMessage.h"
#include "platform/PrivateFiles.h"
#include "platform/Registry.h"
#include "platform/UserFolders.h"
#include "service/core/paths/Drives.h"
#include "service/core/processes/PeerPorts.h"

using lumo::app::CP_ACP;
using lumo::app::GetModuleDirW;
using lumo::app::ResolveRelativePath;
using lumo::app::WideToMultiByte;

namespace {

struct Paths {
    std::mutex mutex;
    std::string dataRoot;   // guarded by mutex
    std::string courseDir;  // guarded by mutex
};

// Never destroyed: the crash handler's steps read the course folder, and a
// crash during static destruction must still find it.
Paths& SharedPaths() {
    static Paths* const paths = new Paths;
    return *paths;
}

std::string CourseFile(const char* name) { return GetCourseDir() + "/" + name; }

std::string Trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

std::string DefaultForOneDrive() { return (platform::UserFolders::LocalData() / "lumo" / "data").string(); }

// Creates the folder with its parents when it is missing.
void EnsureFolder(const std::string& path) {
    Poco::File folder(path);
    if (!folder.exists()) folder.createDirectories();
}

void NotifyDataRoot(const std::string& root) {
    Poco::JSON::Object data;
    data.set("defaultPath", root);
    const std::string text = UdpJsonMessage("changeDefaultPath", 60001, data).ToString();
    UDPSender(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(WebClientPort.load()))).Send(text);
}

std::string LocalTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%4d%.2d%.2d%.2d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return stamp;
}

}  // namespace

std::string GetDataRootPath() {
    std::lock_guard lock(SharedPaths().mutex);
    return SharedPaths().dataRoot;
}

std::string GetCourseDir() {
    std::lock_guard lock(SharedPaths().mutex);
    return SharedPaths().courseDir;
}

std::string GetCourseVideoPath() { return CourseFile(lumo::app::kLessonRawVideo); }
std::string GetCourseAudioPath() { return CourseFile(lumo::app::kLessonAudio); }
std::string GetCourseInfoPath() { return CourseFile(lumo::app::kLessonInfo); }
std::string GetCourseTextPath() { return CourseFile(lumo::app::kLessonText); }
std::string GetCourseZyInfoPath() { return CourseFile(lumo::app::kLessonZyInfo); }
std::string GetCourseOfflineDir() { return CourseFile(lumo::app::kLessonOfflineFolder); }
std::string GetCourseOfflineJsonPath() { return CourseFile(lumo::app::kLessonOfflineList); }
std::string GetCourseVadDir() { return CourseFile(lumo::app::kLessonVadFolder); }
std::string GetCourseVadDir2() { return CourseFile(lumo::app::kLessonVadFolder); }
std::string GetCourseVadJsonPath() { return CourseFile(lumo::app::kLessonVadList); }
std::string GetCourseVadJsonPath2() { return CourseFile(lumo::app::kLessonVadList); }

std::string LocalDataFilePath() {
    return WideToMultiByte(ResolveRelativePath(lumo::app::CacheFolder(), L"./local.dat"), CP_ACP);
}

std::list<std::string> ReadLocalDataList() {
    std::list<std::string> roots;
    std::ifstream in(LocalDataFilePath());
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string root = Trimmed(line);
        if (!root.empty()) roots.push_back(std::move(root));
    }
    return roots;
}

std::list<std::string> GetLocalDataList() { return ReadLocalDataList(); }

void SaveLocalDataPath(std::string root) {
    std::list<std::string> roots = ReadLocalDataList();
    roots.remove(root);
    roots.push_back(root);
    // The first entry of a new user makes the list's folder.
    const std::filesystem::path file = LocalDataFilePath();
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (!platform::CreatePrivateFile(file)) {
        Log::Error("local.dat not written: ", file.string(), " cannot be made");
        return;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto& entry : roots) out << entry << "\r\n";
}

void GetDefaultDataRoot(std::string* root) {
    const std::vector<DriveInfo> drives = ListDrives();
    int fixed = 0;
    for (const auto& drive : drives) {
        if (!drive.removable) ++fixed;
    }
    const DriveInfo* best = nullptr;
    if (fixed != 1) {
        double mostFree = 0.0;
        for (const auto& drive : drives) {
            if (drive.removable || drive.root == "/" || !drive.writable) continue;
            if (drive.freeGigabytes > mostFree) {
                mostFree = drive.freeGigabytes;
                best = &drive;
            }
        }
    }
    // Without a second fixed drive that can take it, the user's own data folder.
    if (best == nullptr) {
        *root = DefaultForOneDrive();
        return;
    }
    *root = (best->root == "/" ? std::string() : best->root) + "/lumo/data";
}

void SetDataRootPath(std::string root) {
    // Paths are UTF-8 throughout: the data root names its folder as it is.
    std::string dataRoot = root;
    bool notify = false;
    if (root == "undefined") {
        GetDefaultDataRoot(&dataRoot);
        EnsureFolder(dataRoot);
        notify = true;
    } else {
        if (root.empty()) {
            std::wstring programDir;
            dataRoot = WideToMultiByte(ResolveRelativePath(GetModuleDirW(programDir), L"./data"), CP_ACP);
        }
        if (!Poco::File(dataRoot).exists()) {
            try {
                Poco::File(dataRoot).createDirectories();
            } catch (const Poco::Exception&) {
                Log::Error("error path : ", dataRoot, " change to default");
                GetDefaultDataRoot(&dataRoot);
                EnsureFolder(dataRoot);
            }
            notify = true;
        }
    }
    {
        std::lock_guard lock(SharedPaths().mutex);
        SharedPaths().dataRoot = dataRoot;
    }
    if (notify) {
        NotifyDataRoot(dataRoot);
    }
    const std::string folder = dataRoot + "/" + LocalTimeStamp();
    EnsureFolder(folder);
    Log::Info("basePath = ", folder);
    {
        std::lock_guard lock(SharedPaths().mutex);
        SharedPaths().courseDir = folder;
    }
    SaveLocalDataPath(dataRoot);
}
