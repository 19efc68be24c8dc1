#include "platform/FileStem.h"

#include <cctype>
#include <cstdio>
#include <functional>

namespace platform {

std::string FileStem(std::string_view name) {
    std::string stem;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
            stem += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            stem += hex;
        }
    }
    if (stem.size() > 200) {
        char hash[20];
        std::snprintf(hash, sizeof hash, "~%016zx", std::hash<std::string_view>{}(name));
        stem = stem.substr(0, 180) + hash;
    }
    return stem;
}

}  // namespace platform
