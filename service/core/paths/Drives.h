#pragma once

#include <functional>
#include <string>
#include <vector>

// The local file systems that can hold course data, as the data-root choice
// sees them: the drives of Windows are the mount points of block
// devices here, and its system drive "C:" is the root file system "/".
struct DriveInfo {
    std::string root;          // mount point
    bool removable = false;    // on a USB bus or removable media
    bool writable = false;     // this user may create folders in it
    double freeGigabytes = 0;  // bytes available to this user / 1024^3
};

// The mounted block devices, each mount point once.
std::vector<DriveInfo> ListDrives();

// Tests give the drives themselves; an empty source returns to the mounts.
void SetDriveSource(std::function<std::vector<DriveInfo>()> source);

// True when the drive at the mount point is removable or on a USB bus.
bool IsUsbOrRemovableDrive(const std::wstring& root);
