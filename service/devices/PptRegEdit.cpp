#include "service/devices/PptRegEdit.h"

#include <string>

#include "common/log/LogFront.h"
#include "platform/Registry.h"

namespace {

constexpr int kErrorFileNotFound = 2;

// One registered value: its key, its parent, its name and what it must hold.
struct RegisteredValue {
    std::string parent;
    std::string key;
    const char* name;
    const char* required;
    const char* label;  // how the log lines name it
};

RegisteredValue RunAsValue() {
    return {"AppID", std::string("AppID\\") + PptRegEdit::kAppId, "RunAs", PptRegEdit::kRunAs, "RunAs"};
}
// The 32-bit view of the classes root lies under "WOW6432Node".
RegisteredValue ClassValue(bool view32) {
    const std::string parent = view32 ? "WOW6432Node\\CLSID" : "CLSID";
    return {parent, parent + "\\" + PptRegEdit::kClsid, "AppID", PptRegEdit::kAppId,
            view32 ? "PptAppClsid32" : "PptAppClsid64"};
}

int Check(const RegisteredValue& value, const std::string& noValueLine) {
    const platform::Registry classes(platform::RegistryRoot::ClassesRoot);
    const bool isRunAs = std::string(value.name) == "RunAs";
    if (!classes.keyExists(value.key)) {
        Log::Info(isRunAs ? std::string("PptRegEdit::not found reg")
                          : std::string("PptRegEdit::not found reg ") + value.label);
        return 2;
    }
    const std::optional<platform::RegistryValue> stored = classes.value(value.key, value.name);
    if (!stored) {
        Log::Info(isRunAs ? std::string("PptRegEdit::not found key:RunAs")
                          : std::string("PptRegEdit::not found key:") + value.label + "-AppID",
                  kErrorFileNotFound);
        return 3;
    }
    const std::string* text = std::get_if<std::string>(&*stored);
    const std::string shown = text != nullptr ? *text : std::to_string(std::get<std::uint32_t>(*stored));
    Log::Info(isRunAs ? std::string("PptRegEdit::RunAs value = ")
                      : std::string("PptRegEdit::") + value.label + " AppID value = ",
              shown);
    if (text != nullptr && *text == value.required) return 1;
    Log::Info(noValueLine);
    return 4;
}

int Set(const RegisteredValue& value) {
    const bool isRunAs = std::string(value.name) == "RunAs";
    const std::string failedLine = isRunAs ? std::string("PptRegEdit::set RunAs value error")
                                           : std::string("PptRegEdit::set ") + value.label + "-AppID value error";
    try {
        platform::Registry classes(platform::RegistryRoot::ClassesRoot);
        if (!classes.keyExists(value.key) && !classes.keyExists(value.parent)) {
            Log::Error(isRunAs ? std::string("PptRegEdit::cannot found reg AppID")
                               : std::string("PptRegEdit::cannot found reg ") + value.label);
            return 2;
        }
        classes.setText(value.key, value.name, value.required);
        return 1;
    } catch (const std::exception& e) {
        Log::Error(failedLine, " ", e.what());
        return 4;
    }
}

}  // namespace

int PptRegEdit::IsInteractiveUser() { return Check(RunAsValue(), "PptRegEdit::IsInteractiveUser no value"); }
int PptRegEdit::IsRegClsid32() { return Check(ClassValue(true), "PptRegEdit::IsRegClsid32 novalue "); }
int PptRegEdit::IsRegClsid64() { return Check(ClassValue(false), "PptRegEdit::IsRegClsid64 novalue "); }
int PptRegEdit::SetInteractiveUser() { return Set(RunAsValue()); }
int PptRegEdit::SetRegClsid32() { return Set(ClassValue(true)); }
int PptRegEdit::SetRegClsid64() { return Set(ClassValue(false)); }

void PptRegEdit::Repair() {
    try {
        if (IsInteractiveUser() != 1) SetInteractiveUser();
        if (IsRegClsid32() != 1) SetRegClsid32();
        if (IsRegClsid64() != 1) SetRegClsid64();
    } catch (const std::exception& e) {
        Log::Error("qorv_Velmaro::regedit error!", e.what());
    }
}
