#include "transfer/trbMediaType.h"

#include <Poco/Exception.h>

namespace trabex {
namespace {

bool isPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

std::string quoted(const std::string& value) {
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        throw Poco::Exception("Line break in a form field name or file name.");
    }
    bool plain = true;
    for (char c : value) {
        plain = plain && isPlain(c);
    }
    if (plain) {
        return value;
    }
    std::string text = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    return text + "\"";
}

}  // namespace

std::string trbMediaType::toString() const {
    std::string text = type_;
    if (!subtype_.empty()) {
        text += "/" + subtype_;
    }
    for (const auto& [name, value] : parameters_) {
        text += "; " + name + "=" + quoted(value);
    }
    return text;
}

}  // namespace trabex
