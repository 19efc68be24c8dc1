#include "mqclient/util/ExePath.h"

#include "platform/Module.h"

namespace ZELK {

std::string getExeFileName() { return platform::Module::programPath().filename().string(); }

std::string getExeDir() { return platform::Module::programDir().string(); }

std::string getExeBaseName() {
    const std::string name = getExeFileName();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace ZELK
