#include "service/core/paths/Drives.h"

#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "common/app/CodePage.h"

using lumo::app::CP_ACP;
using lumo::app::WideToMultiByte;

namespace {

std::mutex g_sourceMutex;
std::function<std::vector<DriveInfo>()> g_source;  // guarded by g_sourceMutex

// The block device behind a mount point, from sysfs: removable media, or a
// device whose path runs through a USB bus.
bool IsRemovableMount(const std::string& root) {
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0) return false;
    const std::filesystem::path block =
        "/sys/dev/block/" + std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(block, error);
    if (error) return false;
    if (device.string().find("/usb") != std::string::npos) return true;
    // A partition's flag lies with its disk, one folder up.
    for (const auto& folder : {device, device.parent_path()}) {
        std::ifstream flag(folder / "removable");
        int removable = 0;
        if (flag >> removable && removable == 1) return true;
    }
    return false;
}

std::vector<DriveInfo> MountedDrives() {
    std::vector<DriveInfo> drives;
    FILE* mounts = ::setmntent("/proc/self/mounts", "r");
    if (mounts == nullptr) return drives;
    std::set<std::string> seen;
    while (const mntent* entry = ::getmntent(mounts)) {
        const std::string device = entry->mnt_fsname;
        const std::string root = entry->mnt_dir;
        if (device.rfind("/dev/", 0) != 0 || !seen.insert(root).second) continue;
        struct statvfs space {};
        if (::statvfs(root.c_str(), &space) != 0) continue;
        DriveInfo drive;
        drive.root = root;
        drive.removable = IsRemovableMount(root);
        drive.writable = ::access(root.c_str(), W_OK) == 0;
        drive.freeGigabytes = static_cast<double>(space.f_bavail) * space.f_frsize / 1024.0 / 1024.0 / 1024.0;
        drives.push_back(drive);
    }
    ::endmntent(mounts);
    return drives;
}

}  // namespace

std::vector<DriveInfo> ListDrives() {
    std::function<std::vector<DriveInfo>()> source;
    {
        std::lock_guard lock(g_sourceMutex);
        source = g_source;
    }
    return source ? source() : MountedDrives();
}

void SetDriveSource(std::function<std::vector<DriveInfo>()> source) {
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}

bool IsUsbOrRemovableDrive(const std::wstring& root) {
    const std::string mount = WideToMultiByte(root, CP_ACP);
    for (const auto& drive : ListDrives()) {
        if (drive.root == mount) return drive.removable;
    }
    return false;
}
