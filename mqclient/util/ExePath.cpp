#include "mqclient/util/ExePath.h"

#include "common/log/LogModuleInfo.h"

namespace ZELK {

std::string getExeFileName() {
    const std::string path = module_path(LOG_MODULE_PROGRAM);
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string getExeDir() {
    const std::string path = module_path(LOG_MODULE_PROGRAM);
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string getExeBaseName() {
    const std::string name = getExeFileName();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace ZELK
