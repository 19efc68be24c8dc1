// The usage-data collector library's stand-in ("libTallyport.so" beside the
// service). It records every call as one line in "Tallyport.calls" beside
// it, and refuses the boot (-1003) while "Tallyport.refuse" lies there.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;

std::string OwnFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) return "./";
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void Record(const std::string& line) {
    std::lock_guard lock(g_mutex);
    std::ofstream(OwnFolder() + "Tallyport.calls", std::ios::app) << line << '\n';
}

std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

}  // namespace

#define TALLYPORT_EXPORT extern "C" __attribute__((visibility("default")))

TALLYPORT_EXPORT int QorvCollector_OnBoot(const char* config, int flags) {
    Record("boot " + Text(config) + " " + std::to_string(flags));
    return std::filesystem::exists(OwnFolder() + "Tallyport.refuse") ? -1003 : 0;
}

TALLYPORT_EXPORT int QorvCollector_SetTestMode(int test) {
    Record("mode " + std::to_string(test));
    return 0;
}

TALLYPORT_EXPORT int QorvCollector_SetUser(const char* userId) {
    Record("user " + Text(userId));
    return 0;
}

TALLYPORT_EXPORT int QorvCollector_OnEvent(const char* eventId, const char* moduleId, int count, const char* ext,
                                           const char* userId, const char* extra, int kind) {
    Record("event " + Text(eventId) + "|" + Text(moduleId) + "|" + std::to_string(count) + "|" + Text(ext) + "|" +
           Text(userId) + "|" + Text(extra) + "|" + std::to_string(kind));
    // An event id "fail" is refused, for the error path.
    return Text(eventId) == "fail" ? -2 : 0;
}
