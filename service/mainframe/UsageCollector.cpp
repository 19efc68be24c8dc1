#include "service/mainframe/UsageCollector.h"

#include <Poco/JSON/Object.h>
#include <dlfcn.h>

#include <memory>

#include "common/app/ConfigFile.h"
#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"
#include "common/runtime/TextConversion.h"
#include "service/mainframe/MainFrameHelpers.h"

namespace {

constexpr std::size_t kIdBytes = 125;
constexpr std::size_t kExtBytes = 511;
constexpr int kBootRefused = -1003;

using BootFunction = int (*)(const char*, int);
using ModeFunction = int (*)(int);
using UserFunction = int (*)(const char*);
using EventFunction = int (*)(const char*, const char*, int, const char*, const char*, const char*, int);

std::string Cut(const std::string& text, std::size_t bytes) {
    return text.substr(0, lumo::text::Utf8PrefixLength(text, bytes));
}

std::string OptionalText(const Poco::JSON::Object& data, const char* key) {
    return data.has(key) ? data.get(key).convert<std::string>() : std::string();
}

struct LibraryCloser {
    void operator()(void* library) const { ::dlclose(library); }
};

// The library beside the service, loaded once per process.
void* Library() {
    static std::unique_ptr<void, LibraryCloser> library = [] {
        std::string folder;
        lumo::app::GetModuleDirA(folder);
        void* handle = ::dlopen((folder + "libTallyport.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) Log::Error("the usage collector library is missing: ", ::dlerror());
        return std::unique_ptr<void, LibraryCloser>(handle);
    }();
    return library.get();
}

template <class Function>
Function Find(const char* name) {
    void* library = Library();
    return library != nullptr ? reinterpret_cast<Function>(::dlsym(library, name)) : nullptr;
}

}  // namespace

UsageCollector::UsageCollector(int passMs) : _passMs(passMs) {}

UsageCollector::~UsageCollector() { Stop(); }

void UsageCollector::Start() {
    _thread.Start([this] { CollectorThread(); });
}

void UsageCollector::Stop() { _thread.Stop(); }

bool UsageCollector::OnCollect(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    CollectorEvent event;
    event.eventId = OptionalText(data, "eventid");
    event.moduleId = OptionalText(data, "moduleId");
    event.oid = OptionalText(data, "oid");
    event.ext = Cut(OptionalText(data, "ext"), kExtBytes);
    event.duration = data.has("duration") ? data.get("duration").convert<int>() : 0;
    Add(std::move(event));
    return true;
}

void UsageCollector::Add(CollectorEvent event) {
    event.eventId = Cut(event.eventId, kIdBytes);
    event.moduleId = Cut(event.moduleId, kIdBytes);
    event.oid = Cut(event.oid, kIdBytes);
    event.ext = Cut(event.ext, kExtBytes);
    std::lock_guard lock(_mutex);
    _events.push_back(std::move(event));
}

void UsageCollector::SetUser(const std::string& userId) {
    if (const auto setUser = Find<UserFunction>("QorvCollector_SetUser")) setUser(userId.c_str());
}

bool UsageCollector::TakeFront(CollectorEvent& event) {
    std::lock_guard lock(_mutex);
    if (_events.empty()) return false;
    event = std::move(_events.front());
    _events.pop_front();
    return true;
}

void UsageCollector::CollectorThread() {
    Log::Info("data");
    std::string appId;
    lumo::app::GetServiceConfigString("CollectorAppId", &appId);
    if (appId.empty()) {
        Log::Warning("no usage collector: CollectorAppId is not set");
        return;
    }
    const auto boot = Find<BootFunction>("QorvCollector_OnBoot");
    const auto mode = Find<ModeFunction>("QorvCollector_SetTestMode");
    const auto upload = Find<EventFunction>("QorvCollector_OnEvent");
    if (boot == nullptr || mode == nullptr || upload == nullptr) {
        Log::Error("no usage collector: the library lacks its functions");
        return;
    }
    const std::string config = "appid=" + appId + ",app_ver=1.0,appname=lumo";
    if (boot(config.c_str(), 0) == kBootRefused) {
        Log::Info("QorvCollector_OnBoot Failed");
        return;
    }
    mode(lumo::app::GetServiceConfigInt("Production") == 1 ? 0 : 1);
    do {
        CollectorEvent event;
        if (TakeFront(event)) {
            const int result =
                upload(event.eventId.c_str(), event.moduleId.c_str(), 0, event.ext.c_str(), event.oid.c_str(), "", 10);
            if (result < 0) {
                Log::Error("QorvCollector upload err: eventid:", event.eventId, "modulid:", event.moduleId,
                           "errcode:", result);
            }
        }
    } while (!_thread.WaitForStop(_passMs));
}
