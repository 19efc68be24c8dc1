#include "service/core/UrlEncode.h"

char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }

std::string UrlEncode(const std::string& text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.' || c == '~';
        if (kept) {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += HexDigit(byte >> 4);
            encoded += HexDigit(byte);
        }
    }
    return encoded;
}
