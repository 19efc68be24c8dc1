#include "common/log/LogModuleInfo.h"

#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/log/LogPath.h"

namespace {

std::string ProgramPath() {
    char buf[PATH_MAX];
    const ssize_t len = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return len > 0 ? std::string(buf, static_cast<std::size_t>(len)) : std::string();
}

struct ObjectSearch {
    std::uintptr_t address = 0;
    bool isProgram = false;
    std::string name;
    bool found = false;
};

// Finds the loaded object whose segments hold the address; the first object
// reported is the program itself.
int VisitObject(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<ObjectSearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) {
            continue;
        }
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (search->address >= start && search->address < start + ph.p_memsz) {
            search->found = true;
            search->isProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
            search->name = search->isProgram ? std::string() : info->dlpi_name;
            return 1;
        }
    }
    return 0;
}

}  // namespace

Log_Module module_handle() { return reinterpret_cast<Log_Module>(&module_handle); }

std::string module_path(Log_Module module) {
    if (module == LOG_MODULE_PROGRAM) {
        return ProgramPath();
    }
    if (module == LOG_MODULE_LIBRARY) {
        module = module_handle();
    }
    ObjectSearch search;
    search.address = reinterpret_cast<std::uintptr_t>(module);
    ::dl_iterate_phdr(VisitObject, &search);
    if (!search.found || search.isProgram) {
        return search.found ? ProgramPath() : std::string();
    }
    char resolved[PATH_MAX];
    return ::realpath(search.name.c_str(), resolved) != nullptr ? std::string(resolved) : search.name;
}

char* module_dir(char* buf, Log_Module module) {
    return path_dir_part(buf, module_path(module).c_str(), '/');
}

std::string module_version(const char* file) {
    const std::string path = file != nullptr ? std::string(file) : ProgramPath();
    std::ifstream sidecar(path + ".version");
    std::string line;
    std::getline(sidecar, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}
