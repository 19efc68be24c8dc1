#include "gateway/GatewayText.h"

#include <cstdint>
#include <cstdio>
#include <random>

#include "common/runtime/TextConversion.h"

namespace Portaxe {

std::string NewRequestId() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::uint64_t high = random();
    const std::uint64_t low = random();
    std::uint8_t tail[8];
    for (int i = 0; i < 8; ++i) tail[i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                  static_cast<unsigned>(high & 0xFFFF), tail[0], tail[1], tail[2], tail[3], tail[4], tail[5], tail[6],
                  tail[7]);
    return text;
}

std::string AnsiToUtf8(const std::string& text) {
    if (text.empty()) return text;
    using namespace lumo::text;
    return Convert(Convert(text, kAnsi, kUtf16), kUtf16, kUtf8);
}

std::string Utf8ToAnsi(const std::string& text) {
    if (text.empty()) return text;
    using namespace lumo::text;
    return Convert(Convert(text, kUtf8, kUtf16), kUtf16, kAnsi);
}

}  // namespace Portaxe
