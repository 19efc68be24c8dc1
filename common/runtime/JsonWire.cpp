#include "common/runtime/JsonWire.h"

#include <sstream>

std::string CompactJson(const Poco::JSON::Object& object) {
    std::ostringstream out;
    object.stringify(out, 0, -1);
    // Poco leaves "/" as it is; outside strings JSON has no slash, so every
    // slash of the text lies inside a string.
    const std::string text = out.str();
    std::string wire;
    wire.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '/') {
            wire += '\\';
        }
        wire += c;
    }
    return wire;
}
