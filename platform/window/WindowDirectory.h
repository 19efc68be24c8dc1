#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/WindowInfo.h"

namespace platform {

// Where the windows of all the user's processes meet: the folder "windows"
// in the runtime folder, holding for each window its socket and a small
// file with its class and title. The owner keeps that file locked (flock)
// while the window lives, so a window whose process died, even by SIGKILL,
// is told apart from a live one and its files are removed by whoever meets
// them first.
class WindowDirectory {
public:
    static std::filesystem::path folder();
    static std::filesystem::path socketPath(WindowHandle handle);

    // Writes (or replaces) the window's entry and returns the locked
    // descriptor that keeps it alive; the caller closes it to withdraw.
    static int publish(WindowHandle handle, const std::string& className, const std::string& title);
    static void withdraw(WindowHandle handle, int lockFd);

    // The live windows of other processes than `except`, by handle.
    static std::vector<WindowInfo> scan(pid_t except);
    static bool alive(WindowHandle handle);
};

}  // namespace platform
