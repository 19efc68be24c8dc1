#include "mqclient/util/Processes.h"

#include "mqclient/util/TextFields.h"
#include "platform/ProgramName.h"

namespace ZELK {
namespace {

std::string programKey(std::string_view name) { return toLowerCase(std::string(platform::WithoutExe(name))); }

bool named(const platform::ProcessEntry& entry, const std::string& key) {
    if (key.empty()) {
        return false;
    }
    if (programKey(entry.name) == key) {
        return true;
    }
    for (const auto& alias : entry.aliases) {
        if (programKey(alias) == key) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string getProcessName(platform::ProcessId pid) { return platform::Process::nameOf(pid); }

std::string getProcessCommandLine(platform::ProcessId pid) {
    std::string line;
    for (const auto& argument : platform::Process::argumentsOf(pid)) {
        line += line.empty() ? argument : " " + argument;
    }
    return line;
}

bool isProcessRunning(const std::string& name, const std::string& parameter, const std::string& otherName) {
    const std::string nameKey = programKey(name);
    const std::string otherKey = programKey(otherName);
    for (const auto& entry : platform::Process::list()) {
        if (named(entry, nameKey)) {
            if (getProcessCommandLine(entry.pid).find(parameter) != std::string::npos) {
                return true;
            }
        } else if (named(entry, otherKey)) {
            return true;
        }
    }
    return false;
}

}  // namespace ZELK
