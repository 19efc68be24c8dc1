#include "upload/store/SqlText.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

namespace sql {

std::string int_to_text(std::int64_t value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64, value);
    return buf;
}

std::int64_t text_to_int(const std::string& text) {
    long long value = 0;
    return std::sscanf(text.c_str(), "%lld", &value) == 1 ? value : 0;
}

std::string trim_left(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    return text.substr(i);
}

std::string trim_right(const std::string& text) {
    std::size_t n = text.size();
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1])) != 0) {
        --n;
    }
    return text.substr(0, n);
}

}  // namespace sql
