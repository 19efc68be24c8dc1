#include "common/log/LogBlocks.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/log/LogModuleInfo.h"
#include "common/log/LogPrefixes.h"

namespace {

const char kRule[] = "=============================================================\n";

int WriteBlock(Log_IO* io, const Log_Cfg_T& cfg, const std::string& block) {
    if (cfg.style() == LOG_STYLE_NONE || io == nullptr) {
        return 0;
    }
    const int rc = io->puts(block.c_str());
    io->flush();
    return rc;
}

}  // namespace

int log_write_head(Log_IO* io, const Log_Cfg_T& cfg, bool created) {
    if (cfg.style() == LOG_STYLE_NONE) {
        return 0;
    }
    char time[128];
    log_time_text(cfg, time, false, false);
    const std::string program = module_path(LOG_MODULE_PROGRAM);
    const std::string module = cfg.module() != LOG_MODULE_PROGRAM ? module_path(cfg.module()) : program;
    const std::string version = module_version(module.empty() ? program.c_str() : module.c_str());
    const unsigned pid = static_cast<unsigned>(::getpid());
    std::vector<char> buf(1024 + std::strlen(cfg.title()) + program.size() + version.size());
    std::snprintf(
        buf.data(), buf.size(),
        "%s\tQorvane log file\n\tSubject:\t%s\n\t%s-Time:\t%s\n\tApplication:\t%s\n\tPID: %d (0x%04x) Version: "
        "%s\n%s",
        kRule, cfg.title(), created ? "Created" : "Continued", time, program.c_str(), pid, pid, version.c_str(), kRule);
    return WriteBlock(io, cfg, buf.data());
}

int log_write_tail(Log_IO* io, const Log_Cfg_T& cfg, bool end) {
    if (cfg.style() == LOG_STYLE_NONE) {
        return 0;
    }
    char time[128];
    log_time_text(cfg, time, false, false);
    const unsigned pid = static_cast<unsigned>(::getpid());
    std::vector<char> buf(512 + std::strlen(cfg.title()));
    std::snprintf(buf.data(), buf.size(), "%s\t%s %s-Time: %s\n\tPID: %d (0x%04x)\n%s", kRule, cfg.title(),
                  end ? "End" : "Continue", time, pid, pid, kRule);
    return WriteBlock(io, cfg, buf.data());
}
