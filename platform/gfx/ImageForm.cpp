#include "platform/gfx/ImageForm.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace platform::gfx {
namespace {

std::array<int, 4> ParseFour(const std::string& text) {
    std::array<int, 4> values{0, 0, 0, 0};
    const char* p = text.c_str();
    for (int& value : values) {
        char* end;
        value = static_cast<int>(std::strtol(p, &end, 10));
        if (*end != ',') break;
        p = end + 1;
    }
    return values;
}

std::string SlashPath(std::string file) {
    std::replace(file.begin(), file.end(), '\\', '/');
    return file;
}

}  // namespace

std::optional<ImageForm> ImageForm::parse(const std::string& attribute) {
    if (attribute.find_first_not_of(" \t") == std::string::npos) {
        return std::nullopt;
    }
    ImageForm form;
    if (attribute.find('\'') == std::string::npos) {
        form.file = SlashPath(attribute);
        return form;
    }
    std::size_t i = 0;
    while (i < attribute.size()) {
        const std::size_t equals = attribute.find('=', i);
        const std::size_t open = attribute.find('\'', i);
        if (equals == std::string::npos || open != equals + 1) break;
        const std::size_t close = attribute.find('\'', open + 1);
        if (close == std::string::npos) break;
        std::string key = attribute.substr(i, equals - i);
        key.erase(0, key.find_first_not_of(" \t"));
        const std::string value = attribute.substr(open + 1, close - open - 1);
        if (key == "file") {
            form.file = SlashPath(value);
        } else if (key == "source") {
            const auto f = ParseFour(value);
            form.source = Rect{f[0], f[1], std::max(f[2] - f[0], 0), std::max(f[3] - f[1], 0)};
        } else if (key == "corner") {
            const auto f = ParseFour(value);
            form.corner = Insets{f[0], f[1], f[2], f[3]};
        } else if (key == "fade") {
            form.fade = std::clamp(std::atoi(value.c_str()), 0, 255);
        }
        i = close + 1;
    }
    if (form.file.empty()) {
        return std::nullopt;
    }
    return form;
}

}  // namespace platform::gfx
