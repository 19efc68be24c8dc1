#include "platform/LayerTrace.h"

#include <cstdio>

namespace platform {

void LayerTrace(const char* prefix, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::fprintf(stderr, "%s%s\n", prefix, line);
}

}  // namespace platform
