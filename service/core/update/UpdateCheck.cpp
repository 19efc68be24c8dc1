#include "service/core/update/UpdateCheck.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"

namespace {

using CheckFunction = int (*)(char*);

struct LibraryCloser {
    void operator()(void* library) const { ::dlclose(library); }
};

Poco::JSON::Object::Ptr AnswerObject(const std::string& text) {
    Poco::JSON::Parser parser;
    return parser.parse(text).extract<Poco::JSON::Object::Ptr>();
}

int LeadingNumber(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

int QueryUpdateInfo(char* buffer) {
    std::string folder;
    lumo::app::GetModuleDirA(folder);
    const std::string path = folder + "update/libyxo.so";
    std::unique_ptr<void, LibraryCloser> library(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!library) {
        Log::Error("Load yxo.dll error !");
        return -1;
    }
    const auto check = reinterpret_cast<CheckFunction>(::dlsym(library.get(), "YXOCheckUpdateInfo"));
    if (check == nullptr) {
        Log::Error("YXOCheckUpdateInfo function load error !");
        return -1;
    }
    const int result = check(buffer) == 0 ? 0 : -1;
    // The library is not told the size: an answer that filled the buffer
    // is cut so that it stays one zero-terminated text.
    buffer[kUpdateInfoSize - 1] = '\0';
    return result;
}

UpdateInfo ParseUpdateInfo(const std::string& text) {
    const Poco::JSON::Object::Ptr answer = AnswerObject(text);
    UpdateInfo info;
    info.enforce = answer->get("enforce").convert<bool>();
    info.hasUpdate = answer->get("hasUpdate").convert<bool>();
    return info;
}

bool ParseHasUpdate(const std::string& text) { return AnswerObject(text)->get("hasUpdate").convert<bool>(); }

int MinutesOfDay(const std::string& hhmm) {
    return LeadingNumber(hhmm.substr(0, 2)) * 60 + LeadingNumber(hhmm.substr(3, 2));
}

bool InUpdateWindow(int start, int end, int now) {
    if (start < end) return start <= now && now <= end;
    return now >= start || now <= end;
}
