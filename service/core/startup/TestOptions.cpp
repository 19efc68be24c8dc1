#include "service/core/startup/TestOptions.h"

#include <algorithm>
#include <fstream>

#include "platform/SystemClock.h"

namespace {

constexpr std::string_view kCrashOption = "--test-crash=";
constexpr std::string_view kClockOption = "--test-clock=";

}  // namespace

TestOptions TakeTestOptions(std::vector<std::string>& args) {
    TestOptions options;
    std::erase_if(args, [&options](const std::string& arg) {
        if (arg.starts_with(kCrashOption)) {
            options.crashTrigger = arg.substr(kCrashOption.size());
            return true;
        }
        if (arg.starts_with(kClockOption)) {
            options.clockFile = arg.substr(kClockOption.size());
            return true;
        }
        return false;
    });
    return options;
}

void RedirectClockToFile(const std::string& file) {
    platform::SystemClock::setSetter([file](std::chrono::system_clock::time_point when) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch());
        std::ofstream out(file, std::ios::app);
        out << seconds.count() << "\n";
        return static_cast<bool>(out.flush());
    });
}
